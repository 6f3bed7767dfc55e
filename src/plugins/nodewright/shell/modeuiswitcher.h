#pragma once

#include <utils/fancymainwindow.h>

#include <QObject>
#include <QPointer>

class QDockWidget;
class QSplitter;
class QStackedWidget;

namespace Core {
class IMode;
}

class ModeUiSwitcher;

// The one control dock of a run mode and whether it shows when the mode is entered.
struct ModeDockRecord
{
    QPointer<QDockWidget> dock;
    bool visibleByDefault = false;
};

// The main window of a run mode: its popup menu offers only the control dock.
class ModeMainWindow : public Utils::FancyMainWindow
{
    Q_OBJECT
public:
    explicit ModeMainWindow(ModeUiSwitcher *switcher);

    QMenu *createPopupMenu() override;

private:
    ModeUiSwitcher *m_switcher;
};

// Builds the page of a run mode (editors over the Output pane, the sidebar on the
// left, a control dock at the bottom) and shows the dock only inside the mode.
class ModeUiSwitcher : public QObject
{
    Q_OBJECT
public:
    ~ModeUiSwitcher() override;

    QDockWidget *addDock(unsigned key, QWidget *widget, Qt::DockWidgetArea area, bool visibleByDefault);
    const ModeDockRecord &modeDock() const { return m_dock; }
    ModeMainWindow *mainWindow() const { return m_mainWindow; }
    QWidget *modeWidget() const;
    bool isInMode() const { return m_inMode; }

signals:
    void dockArranged();

public slots:
    void modeChanged(Core::IMode *mode);
    void resetDebuggerLayout();

protected:
    ModeUiSwitcher(Core::IMode *mode, const QByteArray &modeId, QObject *parent);
    // Builds the page; the online mode adds the right pane and a tool-bar strip.
    void build(ModeMainWindow *mainWindow, bool withRightPaneAndToolBar);

private:
    QPointer<Core::IMode> m_mode;
    QByteArray m_modeId;
    ModeMainWindow *m_mainWindow = nullptr;
    // Shown by the host's mode stack, which may delete it first.
    QPointer<QSplitter> m_outerSplitter;
    QStackedWidget *m_toolBarStack = nullptr;
    ModeDockRecord m_dock;
    bool m_inMode = false;
};
