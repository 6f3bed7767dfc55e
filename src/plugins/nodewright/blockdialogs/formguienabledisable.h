#pragma once

#include <QObject>
#include <QPointer>

class DialogFormBuilder;
class QWidget;

// Keeps a block dialog in line with the block's wiring: a field whose value comes
// from a connected input is disabled, and a few fields follow another field's
// choice. It lives as long as its block; the dialog's fields are reached through
// the builder of the dialog that is open.
class FormGuiEnableDisable : public QObject
{
    Q_OBJECT
public:
    static constexpr int InputCount = 14;
    static constexpr int Unconnected = 0xFFFF;

    FormGuiEnableDisable(int gateType, QObject *parent = nullptr);

    void setBuilder(DialogFormBuilder *builder);
    void setInputSource(int input, int source);
    int inputSource(int input) const;
    void updateAllInputFields();
    void updateInputField(int input, int source);
    void comboBox1Changed(int index);
    void comboBox2Changed(int index);

public slots:
    void onCheckboxUpper1Clicked(bool checked);
    // The weekly timer's "All Day": the two time fields are free only without it.
    void onAllDayToggled(bool checked);

private:
    QWidget *field(const char *name) const;
    void enable(QWidget *widget, bool on) const;
    void enable(const char *name, bool on) const;
    // The third comparison operand while its input is free: only for "between"
    // and "out of range".
    void applyThirdOperandRule(const char *name, bool connected) const;
    int comboIndex(const char *name) const;

    int m_gateType;
    QPointer<DialogFormBuilder> m_builder;
    int m_sources[InputCount];
};
