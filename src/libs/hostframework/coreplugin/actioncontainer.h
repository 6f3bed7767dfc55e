#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QAction;
class QMenu;

namespace Core {

class Command;

// A menu of the host that plug-ins add commands to; entries keep the order they were added.
class ActionContainer : public QObject
{
    Q_OBJECT
public:
    ActionContainer(Id id, QMenu *menu, QObject *parent = nullptr);

    Id id() const { return m_id; }
    QMenu *menu() const { return m_menu; }

    void addAction(Command *command, Id group = Id());
    void addMenu(ActionContainer *container, Id group = Id());
    QAction *addSeparator(const Context &context = Context(Id(Constants::C_GLOBAL)), Id group = Id(),
                          QAction **outSeparator = nullptr);

private:
    Id m_id;
    QMenu *m_menu;
};

} // namespace Core
