#pragma once

#include "coreplugin/id.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSettings;
class QMainWindow;
class QWidget;

namespace Core {

class IContext;
class MainWindow;

// The host's central services: main window, resource folder, settings and the
// context objects that decide which action each command follows.
class ICore : public QObject
{
    Q_OBJECT
public:
    static ICore *instance();

    static QMainWindow *mainWindow();
    static MainWindow *hostWindow();
    // The folder of the host's shared resources (holds templates/kvoproject).
    static QString resourcePath();
    static void setResourcePath(const QString &path);
    // The host's own settings, in ini format, under "Corvanta"/"Lumaflow".
    static QSettings *settings();

    static void setMainWindow(MainWindow *window);
    // Asked in turn before the main window closes; one that answers false keeps it open
    // (and asks no further).
    static void addPreCloseListener(const std::function<bool()> &listener);
    static bool askPreCloseListeners();

    static void addContextObject(IContext *context);
    static void removeContextObject(IContext *context);
    // The innermost context object around the focus widget, or null.
    static IContext *currentContextObject();
    // Recomputes the active context from the focus widget and the current mode.
    static void updateContext();

    // Opens each file with the pooled document factory for its type that is not an
    // editor factory (a project, for example), else in an editor.
    static void openFiles(const QStringList &fileNames);

    // Tools > Options...; true when the user pressed OK or Apply.
    static bool showOptionsDialog(Id category = Id(), Id page = Id(), QWidget *parent = nullptr);
    // File > New File or Project...: the pooled wizards by category.
    static void showNewItemDialog(const QString &title, const QString &defaultLocation = QString());

signals:
    void coreAboutToClose();
    void contextChanged(const QList<Core::IContext *> &contexts);

private:
    ICore();
    void focusChanged(QWidget *old, QWidget *now);
    // The window the keyboard goes back to while none of ours has it: the one last
    // worked in, or, once that is closed, the visible one it was opened over, else
    // the main window.
    QWidget *windowReturnedTo() const;
    // The widget whose contexts are active: the focus widget, or, while a menu has the
    // keyboard or no window of ours is active, the one the user works in.
    QWidget *contextFocusWidget() const;

    MainWindow *m_mainWindow = nullptr;
    QList<std::function<bool()>> m_preCloseListeners;
    QString m_resourcePath;
    QSettings *m_settings = nullptr;
    QList<QPointer<IContext>> m_contextObjects;
    QList<IContext *> m_activeContexts;
    QPointer<QWidget> m_lastFocus;
};

} // namespace Core
