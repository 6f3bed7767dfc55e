/*
 * Appends commands, submenus and separators to the wrapped QMenu; the group and context arguments
 * have no effect on the position. Without a menu nothing is added, and addSeparator gives null,
 * also through outSeparator.
 */
#include "coreplugin/actioncontainer.h"

#include "coreplugin/command.h"

#include <QMenu>

namespace Core {

ActionContainer::ActionContainer(Id id, QMenu *menu, QObject *parent)
    : QObject(parent), m_id(id), m_menu(menu)
{
}

void ActionContainer::addAction(Command *command, Id)
{
    if (command && m_menu)
        m_menu->addAction(command->action());
}

void ActionContainer::addMenu(ActionContainer *container, Id)
{
    if (container && m_menu)
        m_menu->addMenu(container->menu());
}

QAction *ActionContainer::addSeparator(const Context &, Id, QAction **outSeparator)
{
    QAction *separator = m_menu ? m_menu->addSeparator() : nullptr;
    if (outSeparator)
        *outSeparator = separator;
    return separator;
}

} // namespace Core
