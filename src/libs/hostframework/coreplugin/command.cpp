/*
 * Lets one proxy QAction stand for several actions registered under different contexts.
 * setCurrentContext searches the registrations and hands its choice to setActive, and updateProxy
 * then copies that action's state to the proxy; in the other direction, triggering the proxy
 * triggers the chosen action. Adding or removing an action repeats the choice with the stored
 * context and owners, so it need not wait for the next context change.
 */
#include "coreplugin/command.h"

#include <QAction>
#include <QWidget>

#include <algorithm>

namespace Core {

namespace {
// Walks up from the action's parent, so a widget counts as the owner whether it is the direct
// parent or further up the chain.
bool ownedBy(const QAction *action, const QWidget *owner)
{
    for (const QObject *obj = action->parent(); obj; obj = obj->parent())
        if (obj == owner)
            return true;
    return false;
}
} // namespace

Command::Command(Id id, QObject *parent)
    : QObject(parent), m_id(id), m_proxy(new QAction(this))
{
    // Nothing is registered yet, so there is nothing to trigger; updateProxy enables the proxy
    // once an enabled action is active.
    m_proxy->setEnabled(false);
    m_proxy->setObjectName(id.toString());
    // Listens to triggered rather than toggled: setChecked in updateProxy does not emit it, so
    // copying the state cannot trigger the action.
    connect(m_proxy, &QAction::triggered, this, [this](bool checked) {
        if (!m_active)
            return;
        // A checkable action is toggled to the proxy's new state by its own trigger.
        if (!m_active->isCheckable() || m_active->isChecked() != checked)
            m_active->trigger();
    });
}

Command::~Command() = default;

Context Command::context() const
{
    Context result;
    for (const Registration &r : m_registrations)
        if (r.action && !result.contains(r.context))
            result.add(r.context);
    return result;
}

QAction *Command::actionForContext(Id context) const
{
    // Searches from the end, so of two live actions registered for one context the later one is
    // returned.
    for (int i = m_registrations.size() - 1; i >= 0; --i)
        if (m_registrations.at(i).context == context && m_registrations.at(i).action)
            return m_registrations.at(i).action;
    return nullptr;
}

QKeySequence Command::keySequence() const
{
    return m_proxy->shortcut();
}

void Command::setDefaultKeySequence(const QKeySequence &key)
{
    m_defaultKey = key;
    m_proxy->setShortcut(key);
    emit keySequenceChanged();
}

void Command::setAttribute(CommandAttribute attribute)
{
    m_attributes |= attribute;
    updateProxy();
}

void Command::removeAttribute(CommandAttribute attribute)
{
    m_attributes &= ~attribute;
    updateProxy();
}

void Command::addOverrideAction(QAction *action, const Context &context)
{
    if (!action)
        return;
    if (m_registrations.isEmpty()) {
        // The first action gives the command its text and icon.
        m_proxy->setText(action->text());
        m_proxy->setIcon(action->icon());
        m_proxy->setToolTip(action->toolTip());
        m_proxy->setMenuRole(action->menuRole());
    }
    // An empty context registers the action under C_GLOBAL, while a context of three ids gives
    // three registrations sharing one action.
    const QList<Id> ids = context.isEmpty() ? QList<Id>{Id(Constants::C_GLOBAL)} : context.ids();
    for (const Id &id : ids) {
        // Registering again (an editor refreshing its actions) adds nothing.
        const bool known = std::any_of(m_registrations.cbegin(), m_registrations.cend(),
                                       [&](const Registration &r) { return r.context == id && r.action == action; });
        if (!known)
            m_registrations.append({id, action});
    }
    connect(action, &QObject::destroyed, this, &Command::actionDestroyed, Qt::UniqueConnection);
    // Connected once: switching the active action then costs no connect.
    connect(action, &QAction::changed, this, &Command::actionChanged, Qt::UniqueConnection);
    setCurrentContext(m_lastContext, m_lastOwners);
}

void Command::removeOverrideAction(QAction *action)
{
    // Going backwards keeps the indexes still to be visited valid after removeAt.
    for (int i = m_registrations.size() - 1; i >= 0; --i)
        if (m_registrations.at(i).action == action || !m_registrations.at(i).action)
            m_registrations.removeAt(i);
    if (action) {
        disconnect(action, &QObject::destroyed, this, &Command::actionDestroyed);
        disconnect(action, &QAction::changed, this, &Command::actionChanged);
    }
    setCurrentContext(m_lastContext, m_lastOwners);
}

void Command::actionDestroyed()
{
    // QPointer has already cleared the dead action.
    for (int i = m_registrations.size() - 1; i >= 0; --i)
        if (!m_registrations.at(i).action)
            m_registrations.removeAt(i);
    setCurrentContext(m_lastContext, m_lastOwners);
}

void Command::setCurrentContext(const QList<Id> &context, const QList<QWidget *> &owners)
{
    m_lastContext = context;
    m_lastOwners = owners;
    QAction *chosen = nullptr;
    // An earlier context wins outright: with ids {A, B}, any live action for A is taken, even if
    // just B has one that belongs to an owner. Within one context the last registered action with
    // an owner is preferred, otherwise the last registered one.
    for (const Id &id : context) {
        QAction *latest = nullptr;
        QAction *owned = nullptr;
        for (const Registration &r : qAsConst(m_registrations)) {
            if (r.context != id || !r.action)
                continue;
            latest = r.action;
            for (QWidget *owner : owners)
                if (owner && ownedBy(r.action, owner)) {
                    owned = r.action;
                    break;
                }
        }
        chosen = owned ? owned : latest;
        if (chosen)
            break;
    }
    setActive(chosen);
}

void Command::setActive(QAction *action)
{
    if (m_active == action)
        return; // the proxy follows the action's own changes
    m_active = action;
    updateProxy();
    emit activeStateChanged();
}

void Command::actionChanged()
{
    // Inactive actions stay connected and report their changes too; those must not reach the
    // proxy.
    if (sender() == m_active)
        updateProxy();
}

void Command::updateProxy()
{
    QAction *active = m_active;
    m_proxy->setEnabled(active && active->isEnabled());
    if (hasAttribute(CA_Hide))
        m_proxy->setVisible(active && active->isVisible());
    else
        m_proxy->setVisible(!active || active->isVisible());
    // Without an active action the proxy keeps its last text, icon and checked state.
    if (!active)
        return;
    m_proxy->setCheckable(active->isCheckable());
    m_proxy->setChecked(active->isChecked());
    if (hasAttribute(CA_UpdateText)) {
        m_proxy->setText(active->text());
        m_proxy->setToolTip(active->toolTip());
    }
    if (hasAttribute(CA_UpdateIcon))
        m_proxy->setIcon(active->icon());
}

} // namespace Core
