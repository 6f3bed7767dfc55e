#include "coreplugin/actioncontainer.h"

#include "coreplugin/command.h"

#include <QMenu>

namespace Core {

ActionContainer::ActionContainer(Id id, QMenu *menu, QObject *parent)
    : QObject(parent), m_id(id), m_menu(menu)
{
}

void ActionContainer::addAction(Command *command)
{
    if (command && command->action())
        m_menu->addAction(command->action());
}

void ActionContainer::addMenu(ActionContainer *container)
{
    if (container)
        m_menu->addMenu(container->menu());
}

void ActionContainer::addSeparator(const Context &)
{
    m_menu->addSeparator();
}

} // namespace Core
