#pragma once

#include <QWidget>

namespace Ui {
class KomutWidget;
}

// One device command as a row: name, "=", parameter field, Write and Read. The
// row only builds the command text; its owner sends it.
class KomutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KomutWidget(QWidget *parent = nullptr);
    ~KomutWidget() override;

    void setCommandName(const QString &commandName);
    void setDescription(const QString &text);
    void setDefaultValue(const QString &value);
    // 1 read only, 2 write only, anything else both.
    void setReadWrite(int mode);

signals:
    void sendCommand(const QString &command);

private slots:
    void on_write_clicked();
    void on_read_clicked();

private:
    Ui::KomutWidget *ui;
    QString name;
    QString description;
    QString parameter;
};
