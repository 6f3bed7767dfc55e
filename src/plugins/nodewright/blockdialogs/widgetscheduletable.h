#pragma once

#include <QWidget>

class QCheckBox;

namespace Ui {
class WidgetScheduleTable;
}

// The time plan picker's 64 numbered entries as check boxes.
class WidgetScheduleTable : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetScheduleTable(const QString &title, QWidget *parent = nullptr);
    ~WidgetScheduleTable() override;

    // Check box of entry i for i = 0 ... 63, else null.
    QCheckBox *checkBoxAt(int i) const;

    // The selection mask: bit i set exactly when entry i is checked.
    void setMask(quint64 mask);
    quint64 mask() const;

private:
    Ui::WidgetScheduleTable *m_form;
};
