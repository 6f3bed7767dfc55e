#pragma once

#include "coreplugin/id.h"

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace Core {

class ActionContainer;
class Command;

// Registry of the host's commands and menus. A command follows the active context:
// the contexts of the focused widgets, then the current mode's, then "Global Context".
class ActionManager : public QObject
{
    Q_OBJECT
public:
    static ActionManager *instance();

    static Command *registerAction(QAction *action, Id id, const Context &context = Context(Id(Constants::C_GLOBAL)),
                                   bool scriptable = false);
    // Removes the action from the command; the command's own action() is not one of its
    // registrations and is ignored.
    static void unregisterAction(QAction *action, Id id);
    static Command *command(Id id);
    static QList<Command *> commands();
    static ActionContainer *createMenu(Id id);
    static ActionContainer *actionContainer(Id id);
    // Adds an existing menu (one of the main window's) under its id.
    static ActionContainer *registerMenu(Id id, QMenu *menu);

    // The active context, innermost first; owners are the widgets of the focused
    // context objects (innermost first).
    static void setContext(const QList<Id> &context, const QList<QWidget *> &owners = QList<QWidget *>());
    static QList<Id> currentContext();
    static void reset();

signals:
    void commandListChanged();
    void commandAdded(Core::Id id);

private:
    ActionManager() = default;
    QHash<Id, Command *> m_commands;
    QList<Command *> m_commandOrder;
    QHash<Id, ActionContainer *> m_containers;
    QList<Id> m_context{Id(Constants::C_GLOBAL)};
    QList<QWidget *> m_owners;
};

} // namespace Core
