/*
 * Keeps one process-wide map from object to aggregate in step with each aggregate's own component
 * list, both guarded by the same lock. An aggregate is mapped to itself, so a lookup gives the
 * same answer from it or from a component. The lock is not recursive, so changed() is emitted only
 * after it is released: a slot may call components() without deadlock.
 */
#include "aggregation/aggregate.h"

namespace Aggregation {

namespace {
// Component -> aggregate, for every aggregate in the process.
QHash<QObject *, Aggregate *> &aggregateMap()
{
    static QHash<QObject *, Aggregate *> map;
    return map;
}
QReadWriteLock &mapLock()
{
    static QReadWriteLock lock;
    return lock;
}
} // namespace

Aggregate::Aggregate(QObject *parent)
    : QObject(parent)
{
    QWriteLocker locker(&mapLock());
    aggregateMap().insert(this, this);
}

Aggregate::~Aggregate()
{
    // Deletion works on a copy after the lock is released, because a component's destructor may
    // itself look up its aggregate.
    QList<QObject *> components;
    {
        QWriteLocker locker(&mapLock());
        for (QObject *component : qAsConst(m_components)) {
            disconnect(component, &QObject::destroyed, this, nullptr);
            aggregateMap().remove(component);
        }
        components = m_components;
        m_components.clear();
        aggregateMap().remove(this);
    }
    qDeleteAll(components);
}

void Aggregate::add(QObject *component)
{
    if (!component)
        return;
    {
        QWriteLocker locker(&mapLock());
        Aggregate *owner = aggregateMap().value(component);
        if (owner == this)
            return;
        // Another aggregate ends here too, since it is mapped to itself.
        if (owner)
            return; // already part of another aggregate
        m_components.append(component);
        aggregateMap().insert(component, this);
    }
    connect(component, &QObject::destroyed, this, &Aggregate::componentDestroyed);
    emit changed();
}

// Ownership goes back to the caller, as the destructor deletes only what is still listed.
void Aggregate::remove(QObject *component)
{
    if (!component)
        return;
    {
        QWriteLocker locker(&mapLock());
        if (!m_components.removeOne(component))
            return;
        aggregateMap().remove(component);
    }
    disconnect(component, &QObject::destroyed, this, nullptr);
    emit changed();
}

QList<QObject *> Aggregate::components() const
{
    QReadLocker locker(&mapLock());
    return m_components;
}

Aggregate *Aggregate::parentAggregate(QObject *obj)
{
    QReadLocker locker(&mapLock());
    return aggregateMap().value(obj);
}

void Aggregate::componentDestroyed(QObject *obj)
{
    {
        QWriteLocker locker(&mapLock());
        m_components.removeAll(obj);
        aggregateMap().remove(obj);
    }
    emit changed();
}

} // namespace Aggregation
