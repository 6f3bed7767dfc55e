#include "coreplugin/modemanager.h"

#include "coreplugin/imode.h"

#include <QAction>
#include <QActionGroup>
#include <QStackedWidget>
#include <QToolBar>

namespace Core {

namespace {
ModeManager *s_modeManager = nullptr;
}

ModeManager::ModeManager(QToolBar *modeBar, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_modeBar(modeBar), m_stack(stack), m_group(new QActionGroup(this))
{
    s_modeManager = this;
    m_group->setExclusive(true);
}

ModeManager::~ModeManager()
{
    if (s_modeManager == this)
        s_modeManager = nullptr;
}

ModeManager *ModeManager::instance()
{
    return s_modeManager;
}

void ModeManager::addMode(IMode *mode)
{
    ModeManager *mm = instance();
    if (!mm || !mode || mm->m_modes.contains(mode))
        return;
    int index = 0;
    while (index < mm->m_modes.size() && mm->m_modes.at(index)->priority() >= mode->priority())
        ++index;
    mm->m_modes.insert(index, mode);
    if (mode->widget())
        mm->m_stack->addWidget(mode->widget());
    connect(mode, &QObject::destroyed, mm, [mm, mode] {
        mm->m_modes.removeAll(mode);
        if (mm->m_current == mode)
            mm->m_current = nullptr;
        mm->rebuildBar();
    });
    mm->rebuildBar();
    if (!mm->m_current)
        activateMode(mode->id());
}

void ModeManager::removeMode(IMode *mode)
{
    ModeManager *mm = instance();
    if (!mm || !mm->m_modes.removeAll(mode))
        return;
    if (mode->widget())
        mm->m_stack->removeWidget(mode->widget());
    if (mm->m_current == mode)
        mm->m_current = nullptr;
    mm->rebuildBar();
    if (!mm->m_current && !mm->m_modes.isEmpty())
        activateMode(mm->m_modes.first()->id());
}

void ModeManager::activateMode(Id id)
{
    ModeManager *mm = instance();
    if (!mm)
        return;
    IMode *target = mode(id);
    if (!target || target == mm->m_current)
        return;
    IMode *old = mm->m_current;
    mm->m_current = target;
    if (target->widget())
        mm->m_stack->setCurrentWidget(target->widget());
    for (QAction *action : mm->m_group->actions())
        action->setChecked(action->data().toByteArray() == id.name());
    emit mm->currentModeChanged(target, old);
}

IMode *ModeManager::currentMode()
{
    return instance() ? instance()->m_current : nullptr;
}

IMode *ModeManager::mode(Id id)
{
    if (!instance())
        return nullptr;
    for (IMode *m : instance()->m_modes)
        if (m->id() == id)
            return m;
    return nullptr;
}

QList<IMode *> ModeManager::modes()
{
    return instance() ? instance()->m_modes : QList<IMode *>();
}

void ModeManager::rebuildBar()
{
    for (QAction *action : m_group->actions()) {
        m_group->removeAction(action);
        delete action;
    }
    for (IMode *m : qAsConst(m_modes)) {
        auto *action = new QAction(m->icon(), m->displayName(), m_group);
        action->setCheckable(true);
        action->setEnabled(m->isEnabled());
        action->setData(m->id().name());
        action->setChecked(m == m_current);
        const Id id = m->id();
        connect(action, &QAction::triggered, this, [id] { activateMode(id); });
        connect(m, &IMode::enabledStateChanged, action, &QAction::setEnabled);
        m_modeBar->addAction(action);
    }
}

} // namespace Core
