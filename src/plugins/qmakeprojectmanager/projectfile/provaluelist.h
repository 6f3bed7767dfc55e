#pragma once

#include "provalue.h"

#include <QStringList>
#include <QVector>

// Ordered list of values.
class ProValueList : public QVector<ProValue>
{
public:
    ProValueList() = default;
    ProValueList(const ProValue &value) { append(value); }
    explicit ProValueList(const QStringList &texts);

    QStringList toTextList() const;
    QString join(const QString &separator) const;
    QString join(QChar separator) const;
    bool contains(const ProValue &value, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void removeDuplicates();
    void removeAll(const ProValue &value);
    void removeEmpty();
};
