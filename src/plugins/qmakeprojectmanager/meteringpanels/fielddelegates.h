#pragma once

#include <QStyledItemDelegate>

// A secret cell: shown masked, never as its text.
class MaskedTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
