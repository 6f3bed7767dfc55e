#pragma once

#include "provalue.h"
#include "provaluelist.h"

#include <QSet>

#include <functional>

// The distinct values of one variable's list in a hashed set, so that unique
// appends and removals need not go through a long list each time.
// The index holds a copy of the list it describes. A list is copied before it is
// changed while its storage is shared, so as long as the variable still shares
// that storage, nothing has changed the list since the index was made.
class ProValueIndex
{
public:
    // Shorter lists are searched directly.
    static const int MinimumSize = 32;

    bool describes(const ProValueList &list) const;
    // True once the variable no longer holds the list described.
    bool isOutdated() const;
    // Each long walk below asks mustStop every so many values; true from it ends
    // the walk (false): the index must then be dropped.
    using MustStop = std::function<bool()>;
    static const int ValuesPerQuestion = 256;
    bool rebuild(const ProValueList &list, const MustStop &mustStop);

    // The operations below take the list the index describes and keep the index
    // describing it.
    // Appends the values (empty ones already removed).
    bool append(ProValueList &list, const ProValueList &values, const MustStop &mustStop);
    // Appends each non-empty value that the list does not hold yet, in order.
    bool appendUnique(ProValueList &list, const ProValueList &values, const MustStop &mustStop);
    // Removes every element equal to a non-empty one of the values, keeping the
    // order of the others. Returns the number of elements kept when some were
    // removed (those were moved), else 0.
    // -1 when stopped.
    int removeEach(ProValueList &list, const ProValueList &values, const MustStop &mustStop);

private:
    ProValueList m_list;
    QSet<ProValue> m_values;
};
