#pragma once

#include <QGraphicsScene>
#include <QList>

class PlcWidget;
class QGraphicsPixmapItem;
class SceneSlotManager;
struct pProductFeature_t;

// The device on its DIN rail: the CPU at the left, the expansion modules in group order.
class PlcScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit PlcScene(QObject *parent = nullptr);
    ~PlcScene() override;

    // A CPU record replaces the CPU; an expansion record joins its group. Null for a
    // null record or a full group.
    PlcWidget *addDevice(pProductFeature_t *record);
    // Takes every module off the rail; they are deleted later.
    void clearDevices();
    // Takes the selected expansion modules off the rail (never the CPU) and returns
    // their product codes.
    QList<int> removeSelectedModules();
    // Product codes of the expansion modules in the order of their addition.
    QList<int> moduleCodes() const;
    int cpuCode() const;
    PlcWidget *cpu() const { return m_cpu; }
    QList<PlcWidget *> modules() const { return m_modules; }
    SceneSlotManager *slotManager() const { return m_slots; }
    QGraphicsPixmapItem *railItem() const { return m_rail; }
    void selectCpu();
    // Scales the rail picture to the width.
    void stretchRail(int width);

signals:
    void deleteEvent();
    void widgetSelected(PlcWidget *module);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void stretchToLastModule();

    PlcWidget *m_cpu = nullptr;
    QGraphicsPixmapItem *m_rail;
    QList<PlcWidget *> m_modules;
    SceneSlotManager *m_slots;
};
