/*
 * Keeps the host's shared state in one object created on first use, and works out which contexts
 * are active. Focus changes, context registration and widget changes lead to updateContext(),
 * which walks from the focus widget up through its parents, collects the context objects it meets,
 * adds the ids of the current mode and the global id, and hands the result to ActionManager. The
 * focus code remembers the last widget worked in, so that menus and closed dialogs do not lose the
 * user's context. The rest covers settings, the closing of the main window, file opening and two
 * dialogs.
 */
#include "coreplugin/icore.h"

#include "coreplugin/actionmanager.h"
#include "coreplugin/editormanager.h"
#include "coreplugin/idocumentfactory.h"
#include "coreplugin/ieditorfactory.h"
#include "coreplugin/mimedatabase.h"
#include "extensionsystem/pluginmanager.h"
#include "coreplugin/icontext.h"
#include "coreplugin/imode.h"
#include "coreplugin/mainwindow.h"
#include "coreplugin/modemanager.h"
#include "coreplugin/newdialog.h"
#include "coreplugin/optionsdialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>

namespace Core {

ICore::ICore()
{
    // The cast yields null without a QApplication, and then no focus changes are followed. The
    // constructor runs once, on the first instance() call, so the application object has to exist
    // before that.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &ICore::focusChanged);
}

ICore *ICore::instance()
{
    static ICore *core = new ICore;
    return core;
}

QMainWindow *ICore::mainWindow()
{
    return instance()->m_mainWindow;
}

MainWindow *ICore::hostWindow()
{
    return instance()->m_mainWindow;
}

void ICore::setMainWindow(MainWindow *window)
{
    ICore *core = instance();
    core->m_mainWindow = window;
    // UniqueConnection keeps a repeated call with the same window from emitting coreAboutToClose
    // twice for one close.
    if (window)
        connect(window, &MainWindow::aboutToClose, core, &ICore::coreAboutToClose, Qt::UniqueConnection);
}

void ICore::addPreCloseListener(const std::function<bool()> &listener)
{
    instance()->m_preCloseListeners.append(listener);
}

bool ICore::askPreCloseListeners()
{
    // Loops over a copy, so a listener may register another one meanwhile; the newcomer is not
    // asked in this round.
    const QList<std::function<bool()>> listeners = instance()->m_preCloseListeners;
    for (const std::function<bool()> &listener : listeners)
        if (!listener())
            return false;
    return true;
}

QString ICore::resourcePath()
{
    return instance()->m_resourcePath;
}

void ICore::setResourcePath(const QString &path)
{
    instance()->m_resourcePath = path;
}

QSettings *ICore::settings()
{
    ICore *core = instance();
    if (!core->m_settings)
        core->m_settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                         QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"), core);
    return core->m_settings;
}

void ICore::addContextObject(IContext *context)
{
    ICore *core = instance();
    if (!context || core->m_contextObjects.contains(context))
        return;
    core->m_contextObjects.append(context);
    connect(context, &QObject::destroyed, core, [core] {
        // Qt clears QPointers before it emits destroyed(), so the dying context is already a null
        // entry here and is found by comparing with nullptr.
        core->m_contextObjects.removeAll(nullptr);
        updateContext();
    });
    updateContext();
}

void ICore::removeContextObject(IContext *context)
{
    ICore *core = instance();
    if (!core->m_contextObjects.removeAll(context))
        return;
    // Otherwise adding the same object again later would connect it a second time.
    disconnect(context, &QObject::destroyed, core, nullptr);
    updateContext();
}

IContext *ICore::currentContextObject()
{
    const QList<IContext *> &active = instance()->m_activeContexts;
    return active.isEmpty() ? nullptr : active.first();
}

namespace {
bool isMenu(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget);
}
} // namespace

namespace {
// A widget of a window that is closed: its window's activation came after it closed.
bool inClosedWindow(const QWidget *widget)
{
    return widget && !widget->window()->isVisible();
}
} // namespace

void ICore::focusChanged(QWidget *old, QWidget *now)
{
    // Menus and closed windows can receive focus without the user working in them, so they do not
    // replace the remembered widget.
    if (now && !isMenu(now) && !inClosedWindow(now))
        m_lastFocus = now;
    updateContext();
    // A window of ours closed with the keyboard (a dialog; it is still being hidden), or
    // given it after it closed: once nothing else took it, the keyboard goes back to the
    // window the user returns to.
    const bool closedWithIt = !now && old && old->window()->isHidden() && old->window()->windowType() != Qt::Popup;
    // The zero timer waits for the event loop, which gives another window the chance to become
    // active before the checks below run.
    if (closedWithIt || inClosedWindow(now))
        QTimer::singleShot(0, this, [this] {
            updateContext();
            QWidget *active = QApplication::activeWindow();
            if ((active && active->isVisible()) || QApplication::activeModalWidget()
                || QApplication::activePopupWidget())
                return;
            if (QWidget *back = windowReturnedTo())
                back->activateWindow();
        });
}

// Example: dialog B has dialog A as its parent, and A has the main window. If the user last worked
// in B, closing B gives A, and closing both gives the main window. Null means that no candidate is
// visible.
QWidget *ICore::windowReturnedTo() const
{
    QWidget *window = m_lastFocus ? m_lastFocus->window() : nullptr;
    // A closed window gives way to the one it was opened over, else the main window.
    while (window && !window->isVisible())
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!window && m_mainWindow && m_mainWindow->isVisible())
        window = m_mainWindow;
    return window;
}

QWidget *ICore::contextFocusWidget() const
{
    QWidget *focus = QApplication::focusWidget();
    if (inClosedWindow(focus))
        focus = nullptr;
    // A menu with the focus passes both branches and ends at the last widget used, so menu
    // commands act on what the user was working in.
    if (focus && !isMenu(focus))
        return focus;
    if (!focus) {
        // No window of ours is active: the window the user returns to gives the
        // keyboard back to its focus child, which follows focus set meanwhile (an
        // editor activated by the program).
        QWidget *window = windowReturnedTo();
        QWidget *child = window ? window->focusWidget() : nullptr;
        if (child && child->isVisible() && !isMenu(child))
            return child;
    }
    // A hidden widget (another mode's page) no longer speaks for the user.
    return m_lastFocus && m_lastFocus->isVisible() ? m_lastFocus.data() : nullptr;
}

void ICore::updateContext()
{
    ICore *core = instance();
    // Several context objects may share a widget; the list under each widget keeps their order of
    // registration.
    QHash<QWidget *, QList<IContext *>> byWidget;
    for (const QPointer<IContext> &context : qAsConst(core->m_contextObjects))
        if (context && context->widget())
            byWidget[context->widget()].append(context);

    QList<IContext *> active;
    QList<Id> ids;
    // Runs parallel to active, with one entry per context object and not per id.
    QList<QWidget *> owners;
    // The first occurrence of an id wins, so the list runs from the innermost widget outwards,
    // then the mode, then the global id. With A on the focus widget, A and B on its parent and C
    // in the mode, it becomes A, B, C, "Global Context".
    auto addIds = [&ids](const Context &context) {
        for (const Id &id : context.ids())
            if (!ids.contains(id))
                ids.append(id);
    };
    if (!byWidget.isEmpty()) {
        for (QWidget *w = core->contextFocusWidget(); w; w = w->parentWidget()) {
            const auto it = byWidget.constFind(w);
            if (it == byWidget.constEnd())
                continue;
            for (IContext *context : it.value()) {
                active.append(context);
                owners.append(w);
                addIds(context->context());
            }
        }
    }
    if (IMode *mode = ModeManager::currentMode())
        addIds(mode->context());
    addIds(Context(Id(Constants::C_GLOBAL)));

    // The ids are passed on even when the objects stay the same, since a mode change can alter the
    // ids alone. The new list is stored before the signal, so receivers that call
    // currentContextObject() see the new state.
    const bool changed = active != core->m_activeContexts;
    core->m_activeContexts = active;
    ActionManager::setContext(ids, owners);
    if (changed)
        emit core->contextChanged(active);
}

void ICore::openFiles(const QStringList &fileNames)
{
    const QList<IDocumentFactory *> factories = ExtensionSystem::PluginManager::getObjects<IDocumentFactory>();
    for (const QString &fileName : fileNames) {
        const MimeType type = MimeDatabase::findByFile(QFileInfo(fileName));
        IDocumentFactory *opener = nullptr;
        if (!type.isNull()) {
            // Parent types count as well, so a factory for a general type also takes its subtypes.
            // Each served name is compared both as the database resolves it and as written, and
            // the first factory with a match wins.
            const QStringList types = MimeDatabase::typeAndParents(type.type());
            for (IDocumentFactory *factory : factories) {
                // Editor factories are document factories too; skipping them leaves their files to
                // openEditor() below.
                if (qobject_cast<IEditorFactory *>(factory))
                    continue;
                for (const QString &served : factory->mimeTypes())
                    if (types.contains(MimeDatabase::findByType(served).type()) || types.contains(served))
                        opener = factory;
                if (opener)
                    break;
            }
        }
        if (opener)
            opener->open(fileName);
        else
            EditorManager::openEditor(fileName);
    }
}

bool ICore::showOptionsDialog(Id category, Id page, QWidget *parent)
{
    OptionsDialog dialog(parent ? parent : instance()->m_mainWindow);
    dialog.showPage(category, page);
    return dialog.execDialog();
}

void ICore::showNewItemDialog(const QString &title, const QString &defaultLocation)
{
    NewDialog dialog(instance()->m_mainWindow);
    dialog.setWindowTitle(title);
    dialog.runChosenWizard(defaultLocation);
}

} // namespace Core
