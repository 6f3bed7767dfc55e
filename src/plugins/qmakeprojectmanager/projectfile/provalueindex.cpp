/*
 * Keeps a hashed set of a list's values in step with the list, so that membership is a look-up
 * instead of a walk. m_list is both the mark of which list is described and the way to notice
 * changes: it shares the list's storage until one side is altered. Every changing operation clears
 * it first and sets it last, so a walk that is stopped midway leaves an index that describes
 * nothing.
 */
#include "provalueindex.h"

bool ProValueIndex::describes(const ProValueList &list) const
{
    // An empty m_list stands for "no list described", so an empty list is never reported as
    // described.
    return !m_list.isEmpty() && list.isSharedWith(m_list);
}

bool ProValueIndex::isOutdated() const
{
    // Detached means nobody else shares the storage any more: the variable was changed or is gone.
    return m_list.isEmpty() || m_list.isDetached();
}

namespace {

bool asksNow(int i, const ProValueIndex::MustStop &mustStop)
{
    // Asks at 0, 256, 512 and so on, thus also before the first value.
    return i % ProValueIndex::ValuesPerQuestion == 0 && mustStop();
}

} // namespace

bool ProValueIndex::rebuild(const ProValueList &list, const MustStop &mustStop)
{
    m_list = ProValueList();
    m_values.clear();
    m_values.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        if (asksNow(i, mustStop))
            return false;
        m_values.insert(list.at(i));
    }
    m_list = list;
    return true;
}

// Each operation lets go of its copy first, so that the list grows or shrinks
// in place instead of being copied, and takes a new copy at the end.

bool ProValueIndex::append(ProValueList &list, const ProValueList &values, const MustStop &mustStop)
{
    m_list = ProValueList();
    for (int i = 0; i < values.size(); ++i) {
        if (asksNow(i, mustStop))
            return false;
        list.append(values.at(i));
        m_values.insert(values.at(i));
    }
    m_list = list;
    return true;
}

bool ProValueIndex::appendUnique(ProValueList &list, const ProValueList &values, const MustStop &mustStop)
{
    m_list = ProValueList();
    for (int i = 0; i < values.size(); ++i) {
        if (asksNow(i, mustStop))
            return false;
        const ProValue &v = values.at(i);
        if (v.isEmpty() || m_values.contains(v))
            continue;
        // Inserting at once also keeps a value repeated within values from being appended twice.
        m_values.insert(v);
        list.append(v);
    }
    m_list = list;
    return true;
}

int ProValueIndex::removeEach(ProValueList &list, const ProValueList &values, const MustStop &mustStop)
{
    QSet<ProValue> present;
    for (int i = 0; i < values.size(); ++i) {
        if (asksNow(i, mustStop))
            return -1;
        const ProValue &v = values.at(i);
        if (!v.isEmpty() && m_values.contains(v))
            present.insert(v);
    }
    // Nothing was touched so far, so the index still describes the list.
    if (present.isEmpty())
        return 0;
    m_list = ProValueList();
    list.removeAll(present);
    int i = 0;
    for (const ProValue &v : qAsConst(present)) {
        if (asksNow(i++, mustStop))
            return -1;
        m_values.remove(v);
    }
    m_list = list;
    // Also 0 when the removal emptied the list, as no element was kept.
    return list.size();
}
