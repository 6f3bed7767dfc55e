#pragma once

#include <QLineEdit>
#include <QTimer>

// A read-only MAC address field that becomes editable after ten quick clicks.
class MagicMacLabel : public QLineEdit
{
    Q_OBJECT
public:
    explicit MagicMacLabel(QWidget *parent = nullptr);

    // Longest pause between two counted clicks.
    void setClickInterval(int milliseconds) { m_clickInterval = milliseconds; }

public slots:
    void onClickCountTimeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer m_clickTimer;
    int m_clickCount = 0;
    int m_clickInterval = 1000;
};
