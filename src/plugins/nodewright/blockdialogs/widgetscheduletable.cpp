/*
 * Shows a 64-bit mask as check boxes and reads it back from them; the boxes hold the only copy of
 * the state.
 */
#include "blockdialogs/widgetscheduletable.h"
#include "ui_widgetscheduletable.h"

WidgetScheduleTable::WidgetScheduleTable(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::WidgetScheduleTable)
{
    m_form->setupUi(this);
    m_form->scheduleTable_gbox->setTitle(title);
}

WidgetScheduleTable::~WidgetScheduleTable()
{
    delete m_form;
}

QCheckBox *WidgetScheduleTable::checkBoxAt(int i) const
{
    if (i < 0 || i > 63)
        return nullptr;
    // Object names count from 1: entry 0 is checkBox1, entry 63 is checkBox64.
    return findChild<QCheckBox *>(QStringLiteral("checkBox%1").arg(i + 1));
}

void WidgetScheduleTable::setMask(quint64 mask)
{
    // The 1 is widened before the shift, since a 32-bit one could not reach bits 32 to 63.
    for (int i = 0; i < 64; ++i)
        checkBoxAt(i)->setChecked(mask & (quint64(1) << i));
}

quint64 WidgetScheduleTable::mask() const
{
    quint64 mask = 0;
    for (int i = 0; i < 64; ++i)
        if (checkBoxAt(i)->isChecked())
            mask |= quint64(1) << i;
    return mask;
}
