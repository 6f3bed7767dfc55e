#pragma once

#include "provalue.h"

#include <QSet>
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
    // The length of join() with a separator of the given length, counted in 64 bits.
    qint64 joinedLength(int separatorLength) const;
    // A null text when the result would be longer than any text can be.
    QString join(const QString &separator) const;
    QString join(QChar separator) const;
    bool contains(const ProValue &value, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void removeDuplicates();
    void removeAll(const ProValue &value);
    // Removes every element that is in the set, in one pass; returns how many.
    int removeAll(const QSet<ProValue> &values);
    void removeEmpty();
};
