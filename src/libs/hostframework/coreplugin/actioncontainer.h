#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QMenu;

namespace Core {

class Command;

// A menu of the host that plug-ins add commands to.
class ActionContainer : public QObject
{
    Q_OBJECT
public:
    ActionContainer(Id id, QMenu *menu, QObject *parent = nullptr);

    Id id() const { return m_id; }
    QMenu *menu() const { return m_menu; }

    void addAction(Command *command);
    void addMenu(ActionContainer *container);
    void addSeparator(const Context &context = Context());

private:
    Id m_id;
    QMenu *m_menu;
};

} // namespace Core
