/*
 * Maps a 16-bit word to sixteen spin boxes, box 1 holding the lowest bit.
 */
#include "blockdialogs/widgetlogicoperationtable.h"
#include "ui_widgetlogicoperationtable.h"

WidgetLogicOperationTable::WidgetLogicOperationTable(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::WidgetLogicOperationTable)
{
    m_form->setupUi(this);
    m_form->logicTable_gbox->setTitle(title);
}

WidgetLogicOperationTable::~WidgetLogicOperationTable()
{
    delete m_form;
}

QSpinBox *WidgetLogicOperationTable::spinBoxAt(int n) const
{
    if (n < 1 || n > 16)
        return nullptr;
    // Found by object name, so the form must have spinBox_logi1 to spinBox_logi16; setWord and
    // word use the result directly.
    return findChild<QSpinBox *>(QStringLiteral("spinBox_logi%1").arg(n));
}

void WidgetLogicOperationTable::setWord(quint16 word)
{
    // Passes the masked bit, not 0 or 1: for word 5, box 3 gets 4. word() tests the lowest bit, so
    // the round trip relies on a box maximum of 1 to clamp it.
    for (int n = 1; n <= 16; ++n)
        spinBoxAt(n)->setValue(word & (1u << (n - 1)));
}

quint16 WidgetLogicOperationTable::word() const
{
    quint16 word = 0;
    for (int n = 1; n <= 16; ++n)
        if (spinBoxAt(n)->value() & 1)
            word |= quint16(1u << (n - 1));
    return word;
}
