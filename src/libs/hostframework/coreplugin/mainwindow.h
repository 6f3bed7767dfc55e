#pragma once

#include "coreplugin/navigationwidget.h"
#include "coreplugin/outputpane.h"

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace Core {

class EditorManager;
class IMode;
class ModeManager;
class NavigationWidget;
class OutputPane;

// The host's main window: File, Edit, Tools and Help menus, the mode bar on the left
// and the mode pages. The Edit mode shows the sidebar, the editor area and the Output
// pane; those three move into the page of whichever mode holds placeholders for them.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *toolsMenu() const { return m_toolsMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QToolBar *modeBar() const { return m_modeBar; }
    OutputPane *outputPane() const { return m_outputPane; }
    QTabWidget *editorArea() const;
    NavigationWidget *navigationWidget() const { return m_navigationWidget; }
    QWidget *projectPage() const { return m_projectPage; }
    IMode *editMode() const { return m_editMode; }
    IMode *projectMode() const { return m_projectMode; }

signals:
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void registerDefaultActions();
    void createModes();
    void updateDocumentActions();
    void openFile();
    void showAboutPlugins();

    QMenu *m_fileMenu;
    QMenu *m_editMenu;
    QMenu *m_toolsMenu;
    QMenu *m_helpMenu;
    QToolBar *m_modeBar;
    QStackedWidget *m_modeStack;
    ModeManager *m_modeManager;
    EditorManager *m_editorManager;
    QPointer<OutputPane> m_outputPane;
    QPointer<NavigationWidget> m_navigationWidget;
    QWidget *m_projectPage = nullptr;
    IMode *m_editMode = nullptr;
    IMode *m_projectMode = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_closeAction = nullptr;
};

} // namespace Core
