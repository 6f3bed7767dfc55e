/*
 * Turns seven day check boxes and an all-days box into a bit mask and back, both ways reaching the
 * day boxes through one index-to-box table.
 */
#include "blockdialogs/daysselectwidget.h"
#include "ui_daysselectwidget.h"

DaysSelectWidget::DaysSelectWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::DaysSelectWidget)
{
    m_form->setupUi(this);
}

DaysSelectWidget::~DaysSelectWidget()
{
    delete m_form;
}

quint8 DaysSelectWidget::mask() const
{
    if (m_form->d7->isChecked())
        return AllDays;
    quint8 mask = 0;
    for (int i = 0; i < 7; ++i)
        if (dayBox(i)->isChecked())
            mask |= quint8(1u << i);
    return mask;
}

void DaysSelectWidget::setMask(quint8 mask)
{
    // The full mask 127 shows as d7 alone, with the day boxes cleared and locked; mask 5 checks
    // boxes 0 and 2 and leaves the seven enabled.
    const bool all = (mask & AllDays) == AllDays;
    m_form->d7->setChecked(all);
    for (int i = 0; i < 7; ++i) {
        dayBox(i)->setChecked(!all && (mask & (1u << i)));
        dayBox(i)->setEnabled(!all);
    }
}

QCheckBox *DaysSelectWidget::dayBox(int i) const
{
    QCheckBox *boxes[] = {m_form->d0, m_form->d1, m_form->d2, m_form->d3,
                          m_form->d4, m_form->d5, m_form->d6, m_form->d7};
    return i >= 0 && i < 8 ? boxes[i] : nullptr;
}

QGroupBox *DaysSelectWidget::daysGroupBox() const
{
    return m_form->days_gbox;
}
