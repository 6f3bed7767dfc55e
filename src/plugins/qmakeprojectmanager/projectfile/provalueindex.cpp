#include "provalueindex.h"

bool ProValueIndex::describes(const ProValueList &list) const
{
    return !m_list.isEmpty() && list.isSharedWith(m_list);
}

bool ProValueIndex::isOutdated() const
{
    return m_list.isEmpty() || m_list.isDetached();
}

void ProValueIndex::rebuild(const ProValueList &list)
{
    m_values.clear();
    m_values.reserve(list.size());
    for (const ProValue &v : list)
        m_values.insert(v);
    m_list = list;
}

// Each operation lets go of its copy first, so that the list grows or shrinks
// in place instead of being copied, and takes a new copy at the end.

void ProValueIndex::append(ProValueList &list, const ProValueList &values)
{
    m_list = ProValueList();
    list += values;
    for (const ProValue &v : values)
        m_values.insert(v);
    m_list = list;
}

void ProValueIndex::appendUnique(ProValueList &list, const ProValueList &values)
{
    m_list = ProValueList();
    for (const ProValue &v : values) {
        if (v.isEmpty() || m_values.contains(v))
            continue;
        m_values.insert(v);
        list.append(v);
    }
    m_list = list;
}

int ProValueIndex::removeEach(ProValueList &list, const ProValueList &values)
{
    QSet<ProValue> present;
    for (const ProValue &v : values) {
        if (!v.isEmpty() && m_values.contains(v))
            present.insert(v);
    }
    if (present.isEmpty())
        return 0;
    m_list = ProValueList();
    list.removeAll(present);
    for (const ProValue &v : qAsConst(present))
        m_values.remove(v);
    m_list = list;
    return list.size();
}
