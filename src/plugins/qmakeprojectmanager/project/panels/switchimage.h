#pragma once

#include <QImage>
#include <QLabel>

// The address switch of the chosen module: a DIP switch of four binary digits, two
// rotary switches of decimal digits, or nothing.
class SwitchImage : public QLabel
{
    Q_OBJECT
public:
    enum Mode { Rotary = 0, Dip = 1, NoSwitch = 255 };

    explicit SwitchImage(QWidget *parent = nullptr);

    void setModuleId(int mode, int address);
    int mode() const { return m_mode; }
    QString digits() const { return m_digits; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintDip(QPainter &painter);
    void paintRotary(QPainter &painter);

    QString m_digits;
    QImage m_rotary;
    QImage m_idSwitch;
    QRect m_drawRect;
    int m_mode = Rotary;
    int m_address = 0;
};
