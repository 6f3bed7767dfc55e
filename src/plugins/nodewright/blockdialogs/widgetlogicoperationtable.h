#pragma once

#include <QWidget>

class QSpinBox;

namespace Ui {
class WidgetLogicOperationTable;
}

// The custom gate's truth table: one 0/1 spin box per combination of its four inputs.
class WidgetLogicOperationTable : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetLogicOperationTable(const QString &title, QWidget *parent = nullptr);
    ~WidgetLogicOperationTable() override;

    // Spin box of row n - 1 for n = 1 ... 16, else null.
    QSpinBox *spinBoxAt(int n) const;

    // The truth-table word: bit i is the output of row i.
    void setWord(quint16 word);
    quint16 word() const;

private:
    Ui::WidgetLogicOperationTable *m_form;
};
