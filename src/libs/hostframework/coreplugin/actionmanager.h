#pragma once

#include "coreplugin/id.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace Core {

class ActionContainer;
class Command;

// Registry of the host's commands and menus. A command follows the active context:
// the contexts of the focused widgets, then the current mode's, then "Global Context".
// Every command's action sits in the main window, so its shortcut works wherever its
// context is active, in a menu or not.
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
    // The window that holds the commands' actions (and so their shortcuts).
    static void setMainWindow(QWidget *window);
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
    QPointer<QWidget> m_mainWindow;
};

} // namespace Core
