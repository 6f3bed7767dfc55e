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
    // Clicks are being counted: the pause after the last one has not run out.
    bool countingClicks() const { return m_clickTimer.isActive(); }

public slots:
    void onClickCountTimeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer m_clickTimer;
    int m_clickCount = 0;
    int m_clickInterval = 1000;
};
