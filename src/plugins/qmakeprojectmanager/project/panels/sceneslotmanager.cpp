/*
 * Keeps the list of modules from left to right, with the CPU at index 0, and holds the neighbour
 * links and scene positions in step with it. setCpu and insertModule link a module first and then
 * place it, since placing follows the links. renumber sets only addresses and channel starts and
 * must be called separately after an insertion.
 */
#include "project/panels/sceneslotmanager.h"

#include "project/panels/plcscene.h"
#include "project/panels/plcwidget.h"
#include "project/panels/railmodules.h"

SceneSlotManager::SceneSlotManager(PlcScene *scene)
    : QObject(nullptr)
    , m_scene(scene)
{
}

PlcWidget *SceneSlotManager::setCpu(pProductFeature_t *record)
{
    if (!m_rail.isEmpty()) {
        // The first entry is taken to be the CPU; its neighbour's link back is overwritten below.
        PlcWidget *old = m_rail.takeFirst();
        m_scene->removeItem(old);
        old->rightNeighbour = nullptr;
        old->deleteLater();
    }
    auto *cpu = new PlcWidget(m_scene, record);
    m_rail.insert(0, cpu);
    if (m_rail.size() > 1) {
        PlcWidget *next = m_rail.at(1);
        cpu->rightNeighbour = next;
        next->leftNeighbour = cpu;
    }
    m_scene->addItem(cpu);
    // Moves the modules along when the new picture has another width.
    cpu->placeFrom(0);
    return cpu;
}

void SceneSlotManager::insertModule(PlcWidget *module, int index)
{
    if (index < 0 || index > m_rail.size())
        return;
    m_rail.insert(index, module);
    PlcWidget *left = index > 0 ? m_rail.at(index - 1) : nullptr;
    PlcWidget *right = index + 1 < m_rail.size() ? m_rail.at(index + 1) : nullptr;
    module->leftNeighbour = left;
    module->rightNeighbour = right;
    if (left)
        left->rightNeighbour = module;
    if (right)
        right->leftNeighbour = module;
    module->placeFrom(left ? int(left->x()) + left->pictureWidth() : 0);
    m_scene->addItem(module);
}

void SceneSlotManager::renumber()
{
    using namespace RailModules;
    QList<PlcWidget *> buckets[GroupCount];
    int counters[ChannelKindCount] = {};
    for (int i = 1; i < m_rail.size(); ++i)
        buckets[moduleGroup(m_rail.at(i)->record())].append(m_rail.at(i));

    // The temperature kinds share one numbering.
    const auto advance = [&counters](int kind, int count) {
        if (kind == Rtd || kind == Thermocouple || kind == LoadCell) {
            // With 6 channels in group 11, the first module of group 12 starts at 6 although its
            // kind differs.
            counters[Rtd] += count;
            counters[Thermocouple] += count;
            counters[LoadCell] += count;
        } else {
            counters[kind] += count;
        }
    };
    // Buckets go by ascending group, each in rail order. Addresses restart at 0 per group, but
    // channel counters run on: two modules with 8 inputs in group 1 start at 0 and 8, and the
    // inputs of an 8 and 8 module in group 4 at 16.
    for (const QList<PlcWidget *> &bucket : buckets) {
        for (int address = 0; address < bucket.size(); ++address) {
            PlcWidget *module = bucket.at(address);
            module->setModuleId(address);
            const QList<int> kinds = channelKinds(module->record());
            int starts[2] = {0, 0};
            for (int i = 0; i < qMin(2, kinds.size()); ++i) {
                starts[i] = counters[kinds.at(i)];
                advance(kinds.at(i), channelCount(module->record(), kinds.at(i)));
            }
            module->setStarts(starts[0], starts[1]);
            module->update();
        }
    }
}
