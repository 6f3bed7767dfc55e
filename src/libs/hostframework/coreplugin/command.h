#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QAction;

namespace Core {

// A registered action: the QAction a plug-in created, known to the host by its id.
class Command : public QObject
{
    Q_OBJECT
public:
    Command(Id id, QAction *action, const Context &context, QObject *parent = nullptr);

    Id id() const { return m_id; }
    QAction *action() const { return m_action; }
    Context context() const { return m_context; }

private:
    Id m_id;
    QAction *m_action;
    Context m_context;
};

} // namespace Core
