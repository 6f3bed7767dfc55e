#pragma once

#include <QFrame>
#include <QLabel>

struct FBlock_t;
class QCheckBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QTimer;

// One tile of the simulated I/O panel: an input the user drives or an output that
// follows the engine on every clock tick.
class IoDisplayWidget : public QFrame
{
    Q_OBJECT
public:
    IoDisplayWidget(FBlock_t *block, QTimer *clock, QWidget *parent = nullptr);
    ~IoDisplayWidget() override;

    // Whether the panel shows a tile for blocks of this gate type.
    static bool hasTile(int fbdType);
    // Inputs go to the panel's input grid, the rest to its output grid.
    bool isInput() const;
    // The kind's prefix and the channel: the local number, or a pulse-train output's
    // channel parameter counted from 1.
    QString defaultName() const;
    void setName(const QString &name);
    QString name() const;
    int gateType() const { return m_type; }
    // The channel of a physical I/O block (the local number, from 0).
    int channel() const;
    QString valueText() const { return m_valueLabel.text(); }
    QString pictureName() const { return m_pictureName; }
    QCheckBox *checkBox() const { return m_checkBox; }
    QDoubleSpinBox *spinBox() const { return m_spinBox; }
    // The number the engine holds for an input tile.
    double inputValue() const;

public slots:
    void changeDinput(bool checked);
    void checkDoutput();
    void changeAinput(double value);
    void changeTempinput(double value);
    void checkAoutput();
    void checkRLYoutput();
    void checkPTOoutput();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int blockNo() const;
    void setPicture(const QString &name);
    // A box of the range that takes every float of it as typed, once Enter is pressed
    // or the box is left; a text it cannot read is refused there.
    QDoubleSpinBox *makeSpinBox(double minimum, double maximum);
    // The typed text is no number of the box's range: the box shows the engine's
    // number again, marked with the reason.
    void refuseTyped();
    // A number taken: the mark of an earlier refusal goes.
    void clearRefusal();

    QLabel m_valueLabel;
    FBlock_t *m_block;
    QTimer *m_clock;
    int m_type;
    QLabel *m_iconLabel;
    QLabel *m_nameLabel;
    QHBoxLayout *m_layout;
    QCheckBox *m_checkBox = nullptr;
    QDoubleSpinBox *m_spinBox = nullptr;
    quint16 m_lastDigital = 0;
    float m_lastAnalog = 0.0f;
    QString m_pictureName;
};
