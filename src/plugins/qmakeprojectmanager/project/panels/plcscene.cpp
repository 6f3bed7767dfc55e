/*
 * Keeps the modules on a drawn rail and the lists that describe them. addDevice sends a CPU record
 * to the slot manager; for an expansion record it checks the group's limit, creates the module and
 * sorts it in, then has the rail renumbered and its picture stretched. m_modules holds the
 * expansion modules in order of addition, while the slot manager's list holds the CPU and the
 * modules from left to right, so adding and removing must change both. The Delete key leaves as a
 * signal for the owner to act on.
 */
#include "project/panels/plcscene.h"

#include "model/deviceconfigreader.h"
#include "project/panels/plcwidget.h"
#include "project/panels/railmodules.h"
#include "project/panels/sceneslotmanager.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QTransform>

// Q_INIT_RESOURCE must be used outside any namespace, hence this global function.
static void initRailResources()
{
    Q_INIT_RESOURCE(railview);
}

namespace {
constexpr int RailPictureWidth = 650;
constexpr int RailPictureHeight = 50;
constexpr int RailCentre = 200;
constexpr int RailOverhang = 200;
} // namespace

PlcScene::PlcScene(QObject *parent)
    : QGraphicsScene(parent)
{
    initRailResources();
    setBackgroundBrush(Qt::white);
    m_slots = new SceneSlotManager(this);
    m_rail = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/qmakeprojectmanager/images/railmount.png")));
    m_rail->setPos(-RailOverhang, RailCentre - RailPictureHeight / 2);
    m_rail->setZValue(-10);
    addItem(m_rail);
    stretchRail(2 * RailOverhang);
}

PlcScene::~PlcScene()
{
    // The manager has no QObject parent, so the scene deletes it here.
    delete m_slots;
}

void PlcScene::stretchRail(int width)
{
    // Width 1300 gives a scale of 2.0 on the 650 pixel picture; the height stays as it is.
    m_rail->setTransform(QTransform::fromScale(double(width) / RailPictureWidth, 1.0));
}

void PlcScene::stretchToLastModule()
{
    const QList<PlcWidget *> &rail = m_slots->rail();
    if (rail.isEmpty())
        return;
    const PlcWidget *last = rail.last();
    // The rail starts at -200, so twice the overhang leaves 200 on the right: a last module from
    // 300 to 400 gives width 800 and an end at 600.
    stretchRail(int(last->x()) + last->pictureWidth() + 2 * RailOverhang);
}

PlcWidget *PlcScene::addDevice(pProductFeature_t *record)
{
    if (!record)
        return nullptr;
    if (DeviceConfigReader::isMainDevice(record)) {
        m_cpu = m_slots->setCpu(record);
        stretchToLastModule();
        return m_cpu;
    }
    const int group = moduleGroup(record);
    int inGroup = 0;
    for (const PlcWidget *module : qAsConst(m_modules))
        inGroup += moduleGroup(module->record()) == group ? 1 : 0;
    if (inGroup >= RailModules::groupLimit(group, record->kind))
        return nullptr;

    auto *module = new PlcWidget(this, record);
    m_modules.append(module);

    // Just before the last module of its own group, else before the first of a greater one.
    const QList<PlcWidget *> &rail = m_slots->rail();
    const int n = rail.size();
    int index = n;
    // With groups 1, 1, 3 after the CPU, a new group 1 module goes to index 2, between the two,
    // and a group 2 module to index 3, before the 3.
    if (n > 1) {
        int firstGreater = -1;
        int lastEqual = -1;
        for (int i = 1; i < n; ++i) {
            const int other = moduleGroup(rail.at(i)->record());
            if (other > group && firstGreater < 0)
                firstGreater = i;
            if (other == group)
                lastEqual = i;
        }
        index = lastEqual >= 0 ? lastEqual : firstGreater >= 0 ? firstGreater : n;
    }
    m_slots->insertModule(module, index);
    m_slots->renumber();
    stretchToLastModule();
    return module;
}

void PlcScene::clearDevices()
{
    // Modules are deleted later: the owner may still read the one it just added.
    for (PlcWidget *module : qAsConst(m_slots->rail())) {
        removeItem(module);
        module->leftNeighbour = nullptr;
        module->rightNeighbour = nullptr;
        module->deleteLater();
    }
    m_slots->rail().clear();
    m_modules.clear();
    m_cpu = nullptr;
}

QList<int> PlcScene::removeSelectedModules()
{
    QList<int> codes;
    const QList<QGraphicsItem *> chosen = selectedItems();
    for (QGraphicsItem *item : chosen) {
        auto *module = dynamic_cast<PlcWidget *>(item);
        if (!module || module->isCpu() || !m_modules.contains(module))
            continue;
        codes.append(DeviceConfigReader::instance()->getUidOfDevice(module->record()));
        m_modules.removeOne(module);
        removeItem(module);
        PlcWidget *left = module->leftNeighbour;
        PlcWidget *right = module->rightNeighbour;
        if (left)
            left->rightNeighbour = right;
        if (right) {
            right->leftNeighbour = left;
            // Closes the gap by moving the right neighbour, and those after it, to where the left
            // one ends.
            right->placeFrom(left ? int(left->x()) + left->pictureWidth() : 0);
        }
        module->leftNeighbour = nullptr;
        module->rightNeighbour = nullptr;
        m_slots->rail().removeOne(module);
        module->deleteLater();
    }
    return codes;
}

QList<int> PlcScene::moduleCodes() const
{
    QList<int> codes;
    for (const PlcWidget *module : m_modules)
        codes.append(DeviceConfigReader::instance()->getUidOfDevice(module->record()));
    return codes;
}

int PlcScene::cpuCode() const
{
    return m_cpu ? DeviceConfigReader::instance()->getUidOfDevice(m_cpu->record()) : 0;
}

void PlcScene::selectCpu()
{
    clearSelection();
    if (!m_cpu)
        return;
    // setSelected alone sends no widgetSelected, which otherwise comes from a mouse press.
    m_cpu->setSelected(true);
    emit widgetSelected(m_cpu);
}

void PlcScene::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        emit deleteEvent();
    event->accept();
}
