#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QAction;
class QMenu;

namespace Core {

class ActionContainer;
class Command;

// Registry of the host's commands and menus.
class ActionManager : public QObject
{
    Q_OBJECT
public:
    static ActionManager *instance();

    static Command *registerAction(QAction *action, Id id, const Context &context = Context(Id(Constants::C_GLOBAL)),
                                   bool scriptable = false);
    static Command *command(Id id);
    static ActionContainer *createMenu(Id id);
    static ActionContainer *actionContainer(Id id);
    // Adds an existing menu (one of the main window's) under its id.
    static ActionContainer *registerMenu(Id id, QMenu *menu);
    static void reset();

private:
    ActionManager() = default;
    QHash<Id, Command *> m_commands;
    QHash<Id, ActionContainer *> m_containers;
};

} // namespace Core
