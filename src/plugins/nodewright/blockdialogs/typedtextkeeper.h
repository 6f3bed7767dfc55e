#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QAbstractSpinBox;

// Puts a spin box's typed text back after the box's own handling of an event that
// would replace a text it does not take by its last value (leaving the box, Enter):
// the text stays, to be refused by the dialog's OK.
class TypedTextKeeper
{
public:
    TypedTextKeeper(QAbstractSpinBox *box, QLineEdit *edit);
    ~TypedTextKeeper();

private:
    QPointer<QLineEdit> m_edit;
    QString m_text;
    bool m_keep;
};
