#pragma once

#include <QDialog>

namespace Ui {
class About;
}

// The program's logo, name, version and framework; a click anywhere closes it.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);
    ~About() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::About *ui;
};
