#include "coreplugin/command.h"

#include <QAction>

namespace Core {

Command::Command(Id id, QAction *action, const Context &context, QObject *parent)
    : QObject(parent), m_id(id), m_action(action), m_context(context)
{
}

} // namespace Core
