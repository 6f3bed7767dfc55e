/*
 * Keeps the list of modes in step with the object pool and switches the stack between their pages.
 * Pool signals lead to addMode() and removeMode(), which update m_modes, m_modeActions and the
 * stack and then let rebuildBar() refill the tool bar from scratch. Clicks, the first enabled mode
 * and the removal of the current one all go through activateMode(), which sets m_current and
 * announces the change. The static methods work on the single instance and do nothing, or return
 * empty results, without one.
 */
#include "coreplugin/modemanager.h"

#include "coreplugin/editormanager.h"
#include "coreplugin/icore.h"
#include "coreplugin/ieditor.h"
#include "coreplugin/imode.h"
#include "extensionsystem/pluginmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace Core {

namespace {
ModeManager *s_modeManager = nullptr;
}

ModeManager::ModeManager(QToolBar *modeBar, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_modeBar(modeBar), m_stack(stack), m_group(new QActionGroup(this))
{
    // Set before the loop below, because addMode() is static and returns at once while instance()
    // is null.
    s_modeManager = this;
    m_group->setExclusive(true);
    auto *pool = ExtensionSystem::PluginManager::instance();
    connect(pool, &ExtensionSystem::PluginManager::objectAdded, this, &ModeManager::objectAdded);
    connect(pool, &ExtensionSystem::PluginManager::aboutToRemoveObject, this, &ModeManager::aboutToRemoveObject);
    for (IMode *mode : ExtensionSystem::PluginManager::getObjects<IMode>())
        addMode(mode);
}

ModeManager::~ModeManager()
{
    if (s_modeManager == this)
        s_modeManager = nullptr;
}

ModeManager *ModeManager::instance()
{
    return s_modeManager;
}

void ModeManager::objectAdded(QObject *obj)
{
    if (auto *mode = qobject_cast<IMode *>(obj))
        addMode(mode);
}

void ModeManager::aboutToRemoveObject(QObject *obj)
{
    if (auto *mode = qobject_cast<IMode *>(obj))
        removeMode(mode);
}

// Inserts by priority and after equals: with 90, 50 and 10 present, a new mode of 50 passes 90 and
// 50 and lands at index 2. Null and already listed modes are ignored, so a mode announced twice
// gets one button.
void ModeManager::addMode(IMode *mode)
{
    ModeManager *mm = instance();
    if (!mm || !mode || mm->m_modes.contains(mode))
        return;
    int index = 0;
    while (index < mm->m_modes.size() && mm->m_modes.at(index)->priority() >= mode->priority())
        ++index;
    mm->m_modes.insert(index, mode);
    if (mode->widget())
        mm->m_stack->addWidget(mode->widget());

    auto *action = new QAction(mode->icon(), mode->displayName(), mm->m_group);
    action->setCheckable(true);
    action->setEnabled(mode->isEnabled());
    action->setObjectName(mode->id().toString());
    const Id id = mode->id();
    connect(action, &QAction::triggered, mm, [id] { activateMode(id); });
    connect(mode, &IMode::enabledStateChanged, action, &QAction::setEnabled);
    mm->m_modeActions.insert(mode, action);
    // Covers a mode deleted without removeMode(). When destroyed is emitted the IMode part is
    // already gone, so the pointer serves only as a key and for comparison, and no mode method may
    // be called here.
    connect(mode, &QObject::destroyed, mm, [mm, mode] {
        mm->m_modes.removeAll(mode);
        delete mm->m_modeActions.take(mode);
        if (mm->m_current == mode)
            mm->m_current = nullptr;
        mm->rebuildBar();
    });
    mm->rebuildBar();
    if (!mm->m_current && mode->isEnabled())
        activateMode(mode->id());
}

void ModeManager::removeMode(IMode *mode)
{
    ModeManager *mm = instance();
    if (!mm || !mm->m_modes.removeAll(mode))
        return;
    // Drops the destroyed handler from addMode(), so a later deletion of the mode does not clean
    // up a second time.
    disconnect(mode, nullptr, mm, nullptr);
    delete mm->m_modeActions.take(mode);
    if (mode->widget())
        mm->m_stack->removeWidget(mode->widget());
    const bool wasCurrent = mm->m_current == mode;
    // Cleared before a successor is chosen, so currentModeChanged reports a null old mode instead
    // of the one being removed. With no enabled mode left, m_current stays null and no signal is
    // sent.
    if (wasCurrent)
        mm->m_current = nullptr;
    mm->rebuildBar();
    if (wasCurrent) {
        for (IMode *other : qAsConst(mm->m_modes))
            if (other->isEnabled()) {
                activateMode(other->id());
                break;
            }
    }
}

void ModeManager::activateMode(Id id)
{
    ModeManager *mm = instance();
    if (!mm)
        return;
    IMode *target = mode(id);
    if (!target || target == mm->m_current || !target->isEnabled())
        return;
    // Listeners of this signal still get the old mode from currentMode(); those of
    // currentModeChanged get the new one, after the stack has switched.
    emit mm->currentModeAboutToChange(target);
    IMode *old = mm->m_current;
    mm->m_current = target;
    if (QWidget *widget = target->widget()) {
        if (mm->m_stack->indexOf(widget) < 0)
            mm->m_stack->addWidget(widget);
        mm->m_stack->setCurrentWidget(widget);
    }
    // setChecked() does not emit triggered, so this does not call activateMode() again; the
    // exclusive group unchecks the previous button.
    if (QAction *action = mm->m_modeActions.value(target))
        action->setChecked(true);
    emit mm->currentModeChanged(target, old);
    // Must follow the signal: placeholders move the shared widgets into the new page while
    // handling it, and focusCurrentPage() only accepts an editor that is already inside the page.
    mm->focusCurrentPage();
    ICore::updateContext();
}

void ModeManager::focusCurrentPage()
{
    QWidget *page = m_current ? m_current->widget() : nullptr;
    if (!page)
        return;
    // A window over the main window (a dialog) keeps the keyboard.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != page->window())
        return;
    IEditor *editor = EditorManager::currentEditor();
    QWidget *shown = editor ? editor->widget() : nullptr;
    if (shown && shown->isVisible() && page->isAncestorOf(shown))
        shown->setFocus(Qt::OtherFocusReason);
}

IMode *ModeManager::currentMode()
{
    return instance() ? instance()->m_current : nullptr;
}

IMode *ModeManager::mode(Id id)
{
    if (!instance())
        return nullptr;
    for (IMode *m : instance()->m_modes)
        if (m->id() == id)
            return m;
    return nullptr;
}

QList<IMode *> ModeManager::modes()
{
    return instance() ? instance()->m_modes : QList<IMode *>();
}

void ModeManager::addAction(QAction *action, int priority)
{
    ModeManager *mm = instance();
    if (!mm || !action)
        return;
    int index = 0;
    while (index < mm->m_actions.size() && mm->m_actions.at(index).second >= priority)
        ++index;
    mm->m_actions.insert(index, {action, priority});
    action->installEventFilter(mm);
    // A tool button resets its text from the action on every change of the action.
    connect(action, &QAction::changed, mm, [mm, action] { mm->updateTitledAction(action); });
    connect(action, &QObject::destroyed, mm, [mm, action] {
        for (int i = 0; i < mm->m_actions.size(); ++i)
            if (mm->m_actions.at(i).first == action) {
                mm->m_actions.removeAt(i);
                break;
            }
    });
    mm->rebuildBar();
}

bool ModeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        // The event arrives after the property has its new value, so the text can be updated at
        // once. The cast holds because addAction() installs this filter on actions only.
        if (name == "heading" || name == "titledAction")
            updateTitledAction(static_cast<QAction *>(watched));
    }
    return QObject::eventFilter(watched, event);
}

void ModeManager::updateTitledAction(QAction *action)
{
    auto *button = qobject_cast<QToolButton *>(m_modeBar->widgetForAction(action));
    if (!button)
        return;
    const QString heading = action->property("heading").toString();
    if (action->property("titledAction").toBool() && !heading.isEmpty())
        button->setText(heading);
    else
        button->setText(action->text());
}

void ModeManager::rebuildBar()
{
    // clear() discards the generated buttons, so object names and headings have to be set again on
    // the new ones.
    m_modeBar->clear();
    for (IMode *m : qAsConst(m_modes)) {
        QAction *action = m_modeActions.value(m);
        m_modeBar->addAction(action);
        if (QWidget *button = m_modeBar->widgetForAction(action))
            button->setObjectName(m->id().toString());
    }
    if (!m_actions.isEmpty())
        m_modeBar->addSeparator();
    for (const auto &entry : qAsConst(m_actions)) {
        m_modeBar->addAction(entry.first);
        updateTitledAction(entry.first);
    }
}

} // namespace Core
