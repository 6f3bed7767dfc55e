#pragma once

#include "coreplugin/id.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace Core {

// A registered command. Plug-ins register one action per context under the command's
// id; action() is the host's proxy, which follows the action of the active context
// (its enabled and checked state, and its text with CA_UpdateText) and triggers it.
class Command : public QObject
{
    Q_OBJECT
public:
    enum CommandAttribute { CA_Hide = 1, CA_UpdateText = 2, CA_UpdateIcon = 4, CA_NonConfigurable = 8 };

    Command(Id id, QObject *parent = nullptr);
    ~Command() override;

    Id id() const { return m_id; }
    QAction *action() const { return m_proxy; }
    // The contexts that have an action registered.
    Context context() const;
    // The action that the proxy currently follows, or null.
    QAction *activeAction() const { return m_active; }
    bool isActive() const { return m_active; }
    QAction *actionForContext(Id context) const;

    void setDefaultKeySequence(const QKeySequence &key);
    QKeySequence defaultKeySequence() const { return m_defaultKey; }
    QKeySequence keySequence() const;
    void setDescription(const QString &text) { m_description = text; }
    QString description() const { return m_description; }

    void setAttribute(CommandAttribute attribute);
    void removeAttribute(CommandAttribute attribute);
    bool hasAttribute(CommandAttribute attribute) const { return m_attributes & attribute; }

signals:
    void keySequenceChanged();
    void activeStateChanged();

private:
    friend class ActionManager;
    struct Registration
    {
        Id context;
        QPointer<QAction> action;
    };

    void addOverrideAction(QAction *action, const Context &context);
    void removeOverrideAction(QAction *action);
    // Follows the first context of the list that has an action; owners are the widgets
    // of the focused context objects (innermost first), used to pick between several
    // actions registered for one context.
    void setCurrentContext(const QList<Id> &context, const QList<QWidget *> &owners);
    void setActive(QAction *action);
    void updateProxy();
    void actionDestroyed();
    void actionChanged();

    Id m_id;
    QAction *m_proxy;
    QPointer<QAction> m_active;
    QList<Registration> m_registrations;
    QList<Id> m_lastContext;
    QList<QWidget *> m_lastOwners;
    QKeySequence m_defaultKey;
    QString m_description;
    int m_attributes = 0;
};

} // namespace Core
