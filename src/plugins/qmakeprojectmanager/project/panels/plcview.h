#pragma once

#include <QGraphicsView>

class QPushButton;

// The rail's view, with a button that asks the owner to remove the selected modules.
class PlcView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PlcView(QWidget *parent = nullptr);

    QPushButton *removeButton() const { return m_remove; }

signals:
    void deleteSelected();

private:
    QPushButton *m_remove;
};
