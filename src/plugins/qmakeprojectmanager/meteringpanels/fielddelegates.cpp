#include "meteringpanels/fielddelegates.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>

NumberFieldDelegate::NumberFieldDelegate(Kind kind, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_kind(kind)
{
}

QWidget *NumberFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    if (m_kind == Real) {
        auto *validator = new QDoubleValidator(editor);
        // The stored text is read with a dot, whatever the desktop's locale.
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        editor->setValidator(validator);
    } else {
        editor->setValidator(new QIntValidator(0, 65535, editor));
    }
    return editor;
}

QString MaskedTextDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return value.toString().isEmpty() ? QString() : QString(8, QChar(0x2022));
}
