#pragma once

#include <QList>
#include <QObject>

class PlcScene;
class PlcWidget;
struct pProductFeature_t;

// The rail order of the modules, the CPU first; addresses and channel numbers follow it.
class SceneSlotManager : public QObject
{
    Q_OBJECT
public:
    explicit SceneSlotManager(PlcScene *scene);

    // Replaces the CPU module (the old one is deleted later) and returns the new one.
    PlcWidget *setCpu(pProductFeature_t *record);
    // Nothing when the index lies beyond the rail.
    void insertModule(PlcWidget *module, int index);
    // Addresses per group and channel start numbers per kind, in rail order.
    void renumber();

    QList<PlcWidget *> &rail() { return m_rail; }
    const QList<PlcWidget *> &rail() const { return m_rail; }

private:
    PlcScene *m_scene;
    QList<PlcWidget *> m_rail;
};
