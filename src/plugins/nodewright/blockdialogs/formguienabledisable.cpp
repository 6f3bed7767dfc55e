/*
 * Turns the wiring of a block's inputs, and some choices made in its dialog, into enabled or
 * disabled fields. updateInputField first applies the matching rows of PlainRules, then a switch
 * for the types whose rule depends on another field or on a composite widget. The change handlers
 * run the other way, from an edited field to the fields that depend on it. They read the wiring
 * from m_sources, while updateInputField acts on the source it is given and does not store it, so
 * new wiring has to go through setInputSource as well.
 */
#include "blockdialogs/formguienabledisable.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/yearinputwidget.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTimeEdit>

#include <algorithm>

namespace {

// One input whose connection disables one field.
struct InputRule
{
    // Compared with m_gateType; several rows may share a type, one for each wired field.
    int gateType;
    // Zero-based, and below InputCount to be reached by updateAllInputFields.
    int input;
    const char *field;
};

// The plain rules; the comparison operands, the weekly and yearly timers are below.
const InputRule PlainRules[] = {
    {0, 1, "comboBox1"}, {0, 2, "radiobox_gbox1"},
    {11, 0, "textedit1"},
    {16, 1, "textedit4"},
    {17, 1, "integerSpinBox1"}, {18, 1, "integerSpinBox1"}, {21, 1, "integerSpinBox1"}, {22, 1, "integerSpinBox1"},
    {19, 1, "integerSpinBox1"}, {19, 2, "integerSpinBox2"},
    {20, 2, "integerSpinBox1"},
    {23, 2, "radiobox_gbox1"},
    {25, 1, "textedit4"},
    {26, 1, "textedit4"},
    {27, 1, "textedit1"}, {27, 2, "textedit2"},
    {35, 1, "textedit1"}, {35, 2, "textedit2"}, {35, 3, "textedit3"}, {35, 4, "textedit4"}, {35, 5, "textedit5"},
    {35, 6, "textedit6"}, {35, 7, "textedit7"}, {35, 8, "textedit8"}, {35, 9, "textedit9"},
    // Mode and Direction are the PID's inputs 10 and 11.
    {35, 10, "comboBox1"}, {35, 11, "comboBox2"},
    {36, 2, "doubleSpinBox1"}, {36, 3, "doubleSpinBox2"}, {36, 4, "integerSpinBox1"},
    {39, 1, "textedit1"}, {60, 1, "textedit1"},
    {42, 0, "textedit1"},
    {45, 1, "textedit1"}, {45, 2, "textedit2"},
    {51, 1, "textedit4"},
    {52, 1, "textedit1"}, {52, 3, "textedit3"}, {52, 4, "textedit4"}, {52, 5, "textedit5"},
    {55, 0, "textedit1"}, {55, 1, "textedit2"}, {55, 2, "textedit3"}, {55, 3, "textedit4"},
    {61, 2, "radiobox_gbox1"},
    {66, 0, "textedit1"},
    {69, 1, "textedit4"},
    {70, 1, "textedit4"},
    {71, 0, "textedit1"}, {71, 1, "textedit2"}, {71, 2, "textedit3"},
    {76, 2, "textedit1"}, {76, 3, "textedit2"}, {76, 4, "textedit3"},
};

// Comparison types that need no third operand: "greater than", "less than", "equalsTo".
bool needsNoThirdOperand(int index)
{
    // Indexes follow the order of the entries in comboBox1, so reordering that list means changing
    // this test and the one in applyThirdOperandRule.
    return index == 1 || index == 2 || index == 4;
}

} // namespace

FormGuiEnableDisable::FormGuiEnableDisable(int gateType, QObject *parent)
    : QObject(parent)
    , m_gateType(gateType)
{
    // int(...) passes a temporary: std::fill takes its value by reference, which before C++17
    // would need an out-of-class definition of the constant. Without the fill the array would hold
    // indeterminate values.
    std::fill(std::begin(m_sources), std::end(m_sources), int(Unconnected));
}

void FormGuiEnableDisable::setBuilder(DialogFormBuilder *builder)
{
    // Only the pointer changes here; the fields of a newly opened dialog follow the wiring once
    // updateAllInputFields runs. The QPointer turns null by itself when the builder is destroyed.
    m_builder = builder;
}

void FormGuiEnableDisable::setInputSource(int input, int source)
{
    // An input outside 0 to 13 is ignored here and reads as Unconnected in inputSource.
    if (input >= 0 && input < InputCount)
        m_sources[input] = source;
}

int FormGuiEnableDisable::inputSource(int input) const
{
    return input >= 0 && input < InputCount ? m_sources[input] : int(Unconnected);
}

QWidget *FormGuiEnableDisable::field(const char *name) const
{
    // Null while no dialog is open, which the callers have to expect.
    return m_builder ? m_builder->widget(QLatin1String(name)) : nullptr;
}

void FormGuiEnableDisable::enable(QWidget *widget, bool on) const
{
    // The handlers for combo boxes and check boxes do not test the builder themselves, so a
    // missing field has to be harmless here.
    if (widget)
        widget->setEnabled(on);
}

void FormGuiEnableDisable::enable(const char *name, bool on) const
{
    enable(field(name), on);
}

int FormGuiEnableDisable::comboIndex(const char *name) const
{
    // -1 stands both for a field that is missing or no combo box and for a combo box with no
    // current entry.
    auto *box = qobject_cast<QComboBox *>(field(name));
    return box ? box->currentIndex() : -1;
}

void FormGuiEnableDisable::applyThirdOperandRule(const char *name, bool connected) const
{
    const int index = comboIndex("comboBox1");
    // The operand needs a free input and a choice of 0 or 3; with no combo box the index is -1 and
    // the field is disabled.
    enable(name, !connected && (index == 0 || index == 3));
}

void FormGuiEnableDisable::updateAllInputFields()
{
    for (int input = 0; input < InputCount; ++input)
        updateInputField(input, m_sources[input]);
}

void FormGuiEnableDisable::updateInputField(int input, int source)
{
    if (!m_builder)
        return;
    // Any value but 0xFFFF counts as a connection, 0 included.
    const bool connected = source != Unconnected;
    // The whole table is scanned, as one input may own several rows. For type 19 with input 2
    // wired, only integerSpinBox2 is disabled; integerSpinBox1 belongs to input 1 and is left as
    // it is.
    for (const InputRule &rule : PlainRules)
        if (rule.gateType == m_gateType && rule.input == input)
            enable(rule.field, !connected);

    switch (m_gateType) {
    case 16:
    case 25:
    case 70:
        if (input == 2)
            applyThirdOperandRule("textedit5", connected);
        break;
    case 52:
        if (input == 2) {
            applyThirdOperandRule("textedit2", connected);
            if (connected)
                comboBox1Changed(comboIndex("comboBox1"));
        }
        break;
    case 53: {
        auto *period = qobject_cast<HourPeriodWidget *>(field("hourperiod"));
        if (input == 0) {
            // Only the group box inside the days widget is switched, not the widget around it.
            if (auto *days = qobject_cast<DaysSelectWidget *>(field("days")))
                enable(days->daysGroupBox(), !connected);
        } else if (period && (input == 1 || input == 2)) {
            enable(input == 1 ? static_cast<QWidget *>(period->startTimeEdit()) : period->endTimeEdit(), !connected);
            enable(period->allDayBox(), !connected);
        }
        break;
    }
    case 54:
        if (auto *year = qobject_cast<YearInputWidget *>(field("yearinput"))) {
            if (input == 0)
                enable(year->openCalendar(), !connected);
            else if (input == 1)
                enable(year->closeCalendar(), !connected);
        }
        break;
    default:
        break;
    }
}

void FormGuiEnableDisable::comboBox1Changed(int index)
{
    // The third operand comes from input 2, counted from zero; while that is wired, no choice in
    // the combo box may free the field.
    const bool thirdInputFree = m_sources[2] == Unconnected;
    switch (m_gateType) {
    case 16:
    case 25:
    case 70:
        enable("textedit5", !needsNoThirdOperand(index) && thirdInputFree);
        break;
    case 52:
        enable("textedit2", !needsNoThirdOperand(index) && thirdInputFree);
        break;
    case 63:
        // Entry 8 alone uses the text field; every other choice disables it.
        enable("textedit2", index == 8);
        break;
    default:
        break;
    }
}

void FormGuiEnableDisable::comboBox2Changed(int index)
{
    if (m_gateType != 108)
        return;
    // Exactly one of the two fields is enabled: entries 6 and 7 take comboBox3, the others
    // textedit2.
    const bool textOffset = index == 6 || index == 7;
    enable("comboBox3", textOffset);
    enable("textedit2", !textOffset);
}

void FormGuiEnableDisable::onCheckboxUpper1Clicked(bool checked)
{
    // Both ends belong to the range: types 118 to 123 have this check box rule.
    if (m_gateType < 118 || m_gateType > 123)
        return;
    enable("radiobox_gbox1", checked);
    enable("textedit1", checked);
}

void FormGuiEnableDisable::onAllDayToggled(bool checked)
{
    if (m_gateType != 53)
        return;
    auto *period = qobject_cast<HourPeriodWidget *>(field("hourperiod"));
    if (!period)
        return;
    // A time a wired input brings stays disabled.
    enable(period->startTimeEdit(), !checked && m_sources[1] == Unconnected);
    // Each time has its own input. With "All Day" cleared, input 1 wired and input 2 free, the
    // start stays disabled and the end can be edited.
    enable(period->endTimeEdit(), !checked && m_sources[2] == Unconnected);
}
