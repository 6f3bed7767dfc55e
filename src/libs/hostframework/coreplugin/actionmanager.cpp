#include "coreplugin/actionmanager.h"

#include "coreplugin/actioncontainer.h"
#include "coreplugin/command.h"

#include <QAction>
#include <QMenu>

namespace Core {

ActionManager *ActionManager::instance()
{
    static ActionManager *manager = new ActionManager;
    return manager;
}

Command *ActionManager::registerAction(QAction *action, Id id, const Context &context, bool)
{
    ActionManager *am = instance();
    if (Command *existing = am->m_commands.value(id))
        return existing;
    auto *command = new Command(id, action, context, am);
    am->m_commands.insert(id, command);
    return command;
}

Command *ActionManager::command(Id id)
{
    return instance()->m_commands.value(id);
}

ActionContainer *ActionManager::createMenu(Id id)
{
    ActionManager *am = instance();
    if (ActionContainer *existing = am->m_containers.value(id))
        return existing;
    auto *menu = new QMenu;
    menu->setObjectName(id.toString());
    auto *container = new ActionContainer(id, menu, am);
    connect(container, &QObject::destroyed, menu, &QObject::deleteLater);
    am->m_containers.insert(id, container);
    return container;
}

ActionContainer *ActionManager::registerMenu(Id id, QMenu *menu)
{
    ActionManager *am = instance();
    auto *container = new ActionContainer(id, menu, am);
    delete am->m_containers.value(id);
    am->m_containers.insert(id, container);
    return container;
}

ActionContainer *ActionManager::actionContainer(Id id)
{
    return instance()->m_containers.value(id);
}

void ActionManager::reset()
{
    ActionManager *am = instance();
    qDeleteAll(am->m_commands);
    am->m_commands.clear();
    qDeleteAll(am->m_containers);
    am->m_containers.clear();
}

} // namespace Core
