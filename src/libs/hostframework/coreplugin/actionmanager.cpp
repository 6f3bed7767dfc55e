/*
 * Keeps the commands and menus by id behind static functions that all work on the one instance.
 * The first registration of an id creates its Command; later ones add their action to that same
 * Command, so several actions can share an id. setContext stores the active context and passes it
 * to every command. m_commands serves lookup while m_commandOrder holds the same pointers in
 * registration order, so both must change together.
 */
#include "coreplugin/actionmanager.h"

#include "coreplugin/actioncontainer.h"
#include "coreplugin/command.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace Core {

ActionManager *ActionManager::instance()
{
    static ActionManager *manager = new ActionManager;
    return manager;
}

Command *ActionManager::registerAction(QAction *action, Id id, const Context &context, bool)
{
    ActionManager *am = instance();
    Command *command = am->m_commands.value(id);
    const bool added = !command;
    if (added) {
        command = new Command(id, am);
        // A new command catches up with the context and window set earlier, as setContext and
        // setMainWindow reach only the commands that exist when they run.
        command->setCurrentContext(am->m_context, am->m_owners);
        if (am->m_mainWindow)
            am->m_mainWindow->addAction(command->action());
        am->m_commands.insert(id, command);
        am->m_commandOrder.append(command);
    }
    command->addOverrideAction(action, context);
    // Announced only now, so that a listener finds the command in the table with its first action
    // already added.
    if (added) {
        emit am->commandAdded(id);
        emit am->commandListChanged();
    }
    return command;
}

void ActionManager::unregisterAction(QAction *action, Id id)
{
    Command *command = instance()->m_commands.value(id);
    // The command's own action is the host's proxy, never a registration: handing it
    // over removes nothing, so no other editor loses its action and the host's own
    // action keeps the menu text.
    if (!command || !action || action == command->action())
        return;
    command->removeOverrideAction(action);
}

Command *ActionManager::command(Id id)
{
    return instance()->m_commands.value(id);
}

QList<Command *> ActionManager::commands()
{
    return instance()->m_commandOrder;
}

ActionContainer *ActionManager::createMenu(Id id)
{
    ActionManager *am = instance();
    if (ActionContainer *existing = am->m_containers.value(id))
        return existing;
    auto *menu = new QMenu;
    menu->setObjectName(id.toString());
    auto *container = new ActionContainer(id, menu, am);
    // The menu is created without a parent, so it is tied to the container's lifetime here.
    connect(container, &QObject::destroyed, menu, &QObject::deleteLater);
    am->m_containers.insert(id, container);
    return container;
}

ActionContainer *ActionManager::registerMenu(Id id, QMenu *menu)
{
    ActionManager *am = instance();
    auto *container = new ActionContainer(id, menu, am);
    // A container already registered under the id is replaced, unlike in createMenu, which returns
    // it. Deleting null is harmless when there was none.
    delete am->m_containers.value(id);
    am->m_containers.insert(id, container);
    // The container keeps a plain pointer to a menu it does not own, so it must go when the menu
    // does.
    connect(menu, &QObject::destroyed, container, [am, id, container] {
        if (am->m_containers.value(id) == container)
            am->m_containers.remove(id);
        container->deleteLater();
    });
    return container;
}

ActionContainer *ActionManager::actionContainer(Id id)
{
    return instance()->m_containers.value(id);
}

void ActionManager::setContext(const QList<Id> &context, const QList<QWidget *> &owners)
{
    ActionManager *am = instance();
    // The owners count as well: focus moving between two widgets with equal context ids still has
    // to reach the commands.
    if (context == am->m_context && owners == am->m_owners)
        return;
    am->m_context = context;
    am->m_owners = owners;
    for (Command *command : qAsConst(am->m_commandOrder))
        command->setCurrentContext(context, owners);
}

QList<Id> ActionManager::currentContext()
{
    return instance()->m_context;
}

void ActionManager::setMainWindow(QWidget *window)
{
    ActionManager *am = instance();
    if (am->m_mainWindow == window)
        return;
    if (am->m_mainWindow)
        for (Command *command : qAsConst(am->m_commandOrder))
            am->m_mainWindow->removeAction(command->action());
    am->m_mainWindow = window;
    if (window)
        for (Command *command : qAsConst(am->m_commandOrder))
            window->addAction(command->action());
}

void ActionManager::reset()
{
    ActionManager *am = instance();
    // The hash holds the same pointers as the list, so the commands are deleted through one of
    // them only. Context, owners and main window stay set for commands registered afterwards.
    qDeleteAll(am->m_commandOrder);
    am->m_commands.clear();
    am->m_commandOrder.clear();
    qDeleteAll(am->m_containers);
    am->m_containers.clear();
}

} // namespace Core
