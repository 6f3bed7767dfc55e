#pragma once

#include <QStyledItemDelegate>

// A cell edited in a line edit that takes only numbers of one kind.
class NumberFieldDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Kind { Real, UInt16 };
    explicit NumberFieldDelegate(Kind kind, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Kind m_kind;
};

// A secret cell: shown masked, never as its text.
class MaskedTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
