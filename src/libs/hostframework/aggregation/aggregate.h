#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>

namespace Aggregation {

// Binds several objects into one: asking any of them for an interface finds the
// component that has it. The aggregate owns its components.
class Aggregate : public QObject
{
    Q_OBJECT
public:
    explicit Aggregate(QObject *parent = nullptr);
    ~Aggregate() override;

    void add(QObject *component);
    void remove(QObject *component);
    QList<QObject *> components() const;

    template <typename T>
    T *component() const
    {
        for (QObject *obj : components())
            if (T *result = qobject_cast<T *>(obj))
                return result;
        return nullptr;
    }

    // The aggregate the object belongs to, or null.
    static Aggregate *parentAggregate(QObject *obj);

signals:
    void changed();

private:
    void componentDestroyed(QObject *obj);
    QList<QObject *> m_components;
};

// The object itself when it is a T, else the aggregate's component that is one.
template <typename T>
T *query(QObject *obj)
{
    if (!obj)
        return nullptr;
    if (T *result = qobject_cast<T *>(obj))
        return result;
    if (Aggregate *aggregate = Aggregate::parentAggregate(obj))
        return aggregate->component<T>();
    return nullptr;
}

} // namespace Aggregation
