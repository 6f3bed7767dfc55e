/*
 * Shows one simulated I/O channel as a small tile and ties it to the engine. The constructor picks
 * the control by gate type: input tiles write to the engine when the user changes them, and output
 * tiles read it again on each tick of the shared clock. Digital, analog and relay channels go
 * through `slot` into the engine's arrays, while temperature inputs and pulse-train outputs are
 * reached by block number. Number boxes are watched by an event filter, which puts the engine's
 * number back when the typed text is no number.
 */
#include "shell/iodisplaywidget.h"

#include "blockdialogs/fieldcheck.h"
#include "database/realspinbox.h"
#include "engine/fbdengine.h"
#include "records/fblock.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// These are compared with a block's fbdType, so they must stay equal to the gate types in the
// records.
enum IoType { DigitalIn = 28, DigitalOut = 29, AnalogIn = 30, AnalogOut = 31, RelayOut = 32, RtdIn = 34, PulseTrainOut = 76 };
// Where readU16 finds the channel in a physical I/O block's record.
constexpr int ChannelOffset = 8;
// The pulse-train output's channel choice in its record.
constexpr int PtoChannelOffset = 24;

// The tile kinds: gate type, name prefix, input or output.
struct TileKind
{
    int type;
    const char *prefix;
    bool input;
};
// hasTile, isInput and defaultName answer from this table, but the constructor's switch picks the
// control. A new kind needs an entry in both.
const TileKind TileKinds[] = {{DigitalIn, "DI", true},   {AnalogIn, "AI", true},   {RtdIn, "RTD", true},
                              {DigitalOut, "DQ", false}, {AnalogOut, "AQ", false}, {RelayOut, "RLY", false},
                              {PulseTrainOut, "PTO", false}};

const TileKind *tileKind(int type)
{
    for (const TileKind &kind : TileKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

// The engine's array slot of a channel, or null when the loaded image has no such channel.
template <typename T>
T *slot(T *array, int channel, int count)
{
    // The count is the first channel that does not exist: with a count of 8, channel 7 has a slot
    // and channel 8 gives null. The -1 of a tile without a block gives null too.
    return array && channel >= 0 && channel < count ? array + channel : nullptr;
}

} // namespace

// Without a block the type is -1, which no case matches, so the tile stays a bare name.
IoDisplayWidget::IoDisplayWidget(FBlock_t *block, QTimer *clock, QWidget *parent)
    : QFrame(parent)
    , m_block(block)
    , m_clock(clock)
    , m_type(block ? block->fbdType : -1)
    , m_iconLabel(new QLabel(this))
    , m_nameLabel(new QLabel(QStringLiteral("ioItem"), this))
    , m_layout(new QHBoxLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(100, 40);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_layout->addWidget(m_nameLabel);
    m_layout->addWidget(m_iconLabel);
    m_valueLabel.setText(QStringLiteral("0"));
    // Only the analog and pulse-train outputs put this label into the layout and show it.
    m_valueLabel.hide();

    // Output tiles show the engine's state at once, not only from the first tick.
    switch (m_type) {
    // The engine's input is set to 0 so that it agrees with the unticked box. `clicked` comes from
    // the user's clicks, not from setChecked.
    case DigitalIn:
        m_checkBox = new QCheckBox(this);
        m_layout->addWidget(m_checkBox);
        setPicture(QStringLiteral(":/images/noInput.png"));
        if (uint8_t *input = slot(vPtrPHYDI, channel(), vPLCMain.diCount))
            *input = 0;
        connect(m_checkBox, &QCheckBox::clicked, this, &IoDisplayWidget::changeDinput);
        break;
    case AnalogIn:
        m_nameLabel->setMaximumWidth(25);
        m_spinBox = makeSpinBox(0, 20);
        if (float *input = slot(vPtrPHYAI, channel(), vPLCMain.aiCount))
            *input = 0.0f;
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &IoDisplayWidget::changeAinput);
        break;
    case RtdIn:
        m_nameLabel->setMaximumWidth(25);
        m_spinBox = makeSpinBox(-200, 850);
        // A temperature input has no array here; its value is set in the block itself.
        fbd_update_blockvalue(quint16(blockNo()), 0.0f);
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &IoDisplayWidget::changeTempinput);
        break;
    case DigitalOut:
        // The "off" picture matches the initial m_lastDigital of 0, so the first check changes it
        // only for an output that is on.
        setPicture(QStringLiteral(":/images/ledOff.png"));
        connect(m_clock, &QTimer::timeout, this, &IoDisplayWidget::checkDoutput);
        checkDoutput();
        break;
    case AnalogOut:
        setPicture(QStringLiteral(":/images/gauge.png"));
        m_layout->addWidget(&m_valueLabel);
        m_valueLabel.show();
        connect(m_clock, &QTimer::timeout, this, &IoDisplayWidget::checkAoutput);
        checkAoutput();
        break;
    case RelayOut:
        setPicture(QStringLiteral(":/images/relay_off.png"));
        connect(m_clock, &QTimer::timeout, this, &IoDisplayWidget::checkRLYoutput);
        checkRLYoutput();
        break;
    case PulseTrainOut:
        m_nameLabel->setMaximumWidth(25);
        m_layout->addWidget(&m_valueLabel);
        m_valueLabel.show();
        connect(m_clock, &QTimer::timeout, this, &IoDisplayWidget::checkPTOoutput);
        checkPTOoutput();
        break;
    default:
        break;
    }
}

IoDisplayWidget::~IoDisplayWidget()
{
    // The value label is a member; it leaves the layout before it goes.
    m_layout->removeWidget(&m_valueLabel);
    // Without a parent the label is no child that the base destructor could delete.
    m_valueLabel.setParent(nullptr);
}

// The box is a RealSpinBox behind the plainer return type; eventFilter relies on that when it
// casts m_spinBox back.
QDoubleSpinBox *IoDisplayWidget::makeSpinBox(double minimum, double maximum)
{
    auto *box = new RealSpinBox(this);
    box->setRange(minimum, maximum);
    // The engine gets the number typed whole, never the prefixes on the way to it.
    box->setKeyboardTracking(false);
    box->installEventFilter(this);
    m_layout->addWidget(box);
    return box;
}

// Enter or loss of focus ends the typing. Text that is no number by then is replaced before the
// box handles the event, which is still passed on.
bool IoDisplayWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = static_cast<RealSpinBox *>(m_spinBox);
    if (box && watched == box && !box->holdsANumber()) {
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (enter || event->type() == QEvent::FocusOut)
            refuseTyped();
    }
    return QFrame::eventFilter(watched, event);
}

// Reads the engine for an analog input, since its value is the one in force, whatever the box
// shows.
double IoDisplayWidget::inputValue() const
{
    if (m_type == AnalogIn)
        if (const float *input = slot(vPtrPHYAI, channel(), vPLCMain.aiCount))
            return double(*input);
    // The RTD block's value and an input beyond the image: the last number taken.
    return m_spinBox ? m_spinBox->value() : 0.0;
}

// Needs a spin box; eventFilter checks for one before calling.
void IoDisplayWidget::refuseTyped()
{
    QLineEdit *edit = m_spinBox->findChild<QLineEdit *>();
    // Kept before the text is overwritten, because the tip quotes it.
    const QString typed = edit->text();
    const double held = inputValue();
    {
        // Without the blocker, setValue could emit valueChanged, and the change slot would write
        // to the engine as if the user had entered the number.
        const QSignalBlocker blocker(m_spinBox);
        m_spinBox->setValue(held);
        // setValue leaves the text alone when the value is the box's own already.
        edit->setText(m_spinBox->textFromValue(held));
    }
    FieldCheck::setMark(edit, true);
    edit->setToolTip(tr("\"%1\" was not taken. %2 The input holds %3.")
                         .arg(typed, FieldCheck::reasonOf(edit), m_spinBox->textFromValue(held)));
}

void IoDisplayWidget::clearRefusal()
{
    if (QLineEdit *edit = m_spinBox ? m_spinBox->findChild<QLineEdit *>() : nullptr)
        FieldCheck::setMark(edit, false);
}

bool IoDisplayWidget::hasTile(int fbdType)
{
    return tileKind(fbdType);
}

// A type without a tile kind counts as no input.
bool IoDisplayWidget::isInput() const
{
    const TileKind *kind = tileKind(m_type);
    return kind && kind->input;
}

// A digital input on channel 3 is named "DI3". A tile without a block has no kind and returns
// early, so the record is not read through a null pointer.
QString IoDisplayWidget::defaultName() const
{
    const TileKind *kind = tileKind(m_type);
    if (!kind)
        return QString();
    const int number = m_type == PulseTrainOut ? FBlockField::readU16(m_block, PtoChannelOffset) : channel();
    return QLatin1String(kind->prefix) + QString::number(number);
}

void IoDisplayWidget::setName(const QString &name)
{
    m_nameLabel->setText(name);
    // A long name is cut by the tile's width; its tip shows it whole.
    m_nameLabel->setToolTip(name);
}

QString IoDisplayWidget::name() const
{
    return m_nameLabel->text();
}

int IoDisplayWidget::channel() const
{
    return m_block ? FBlockField::readU16(m_block, ChannelOffset) : -1;
}

int IoDisplayWidget::blockNo() const
{
    return m_block ? m_block->blockNo : 0;
}

void IoDisplayWidget::setPicture(const QString &name)
{
    m_pictureName = name;
    m_iconLabel->setPixmap(QPixmap(name).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The picture follows the tick even when the image has no such channel to write.
void IoDisplayWidget::changeDinput(bool checked)
{
    if (uint8_t *input = slot(vPtrPHYDI, channel(), vPLCMain.diCount))
        *input = checked ? 1 : 0;
    setPicture(checked ? QStringLiteral(":/images/yesInput.png") : QStringLiteral(":/images/noInput.png"));
}

void IoDisplayWidget::changeAinput(double value)
{
    clearRefusal();
    if (float *input = slot(vPtrPHYAI, channel(), vPLCMain.aiCount))
        *input = float(value);
}

void IoDisplayWidget::changeTempinput(double value)
{
    clearRefusal();
    fbd_update_blockvalue(quint16(blockNo()), float(value));
}

// The picture is loaded and scaled again only when the value changed, not on every tick.
void IoDisplayWidget::checkDoutput()
{
    const uint8_t *output = slot(vPtrPHYDQ, channel(), vPLCMain.dqCount);
    if (!output || *output == m_lastDigital)
        return;
    m_lastDigital = *output;
    setPicture(m_lastDigital ? QStringLiteral(":/images/ledOn.png") : QStringLiteral(":/images/ledOff.png"));
}

// Shares m_lastDigital with checkDoutput; a tile has one type and so is connected to just one of
// them.
void IoDisplayWidget::checkRLYoutput()
{
    const uint8_t *output = slot(vPtrPHYRLY, channel(), vPLCMain.rqCount);
    if (!output || *output == m_lastDigital)
        return;
    m_lastDigital = *output;
    setPicture(m_lastDigital ? QStringLiteral(":/images/relay_on.png") : QStringLiteral(":/images/relay_off.png"));
}

void IoDisplayWidget::checkAoutput()
{
    const float *output = slot(vPtrPHYAQ, channel(), vPLCMain.aqCount);
    // An exact comparison: any change counts, however small. NaN equals nothing, so it sets the
    // text again on each tick.
    if (!output || *output == m_lastAnalog)
        return;
    m_lastAnalog = *output;
    // Six significant digits: 12.345678 is shown as 12.3457.
    m_valueLabel.setText(QString::number(double(m_lastAnalog), 'g', 6));
}

void IoDisplayWidget::checkPTOoutput()
{
    // The engine writes up to its own text size, more than the 12 bytes the value needs.
    char text[FbdValueTextSize] = {};
    fbd_get_blockvalue(quint16(blockNo()), text);
    // Ends the text inside the buffer, whatever the engine wrote.
    text[FbdValueTextSize - 1] = '\0';
    m_valueLabel.setText(QString::fromLatin1(text));
}
