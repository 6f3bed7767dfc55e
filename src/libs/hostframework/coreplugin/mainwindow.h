#pragma once

#include <QMainWindow>

class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace Core {

class IMode;
class ModeManager;
class OutputPane;

// The host's main window: File, Tools and Help menus, the mode bar on the left, the
// mode pages in the middle and the Output pane below them.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *toolsMenu() const { return m_toolsMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    OutputPane *outputPane() const { return m_outputPane; }
    QTabWidget *editorArea() const { return m_editorArea; }
    QWidget *projectPage() const { return m_projectPage; }
    IMode *editMode() const { return m_editMode; }
    IMode *projectMode() const { return m_projectMode; }

signals:
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showAboutPlugins();

    QMenu *m_fileMenu;
    QMenu *m_toolsMenu;
    QMenu *m_helpMenu;
    QToolBar *m_modeBar;
    QStackedWidget *m_modeStack;
    ModeManager *m_modeManager;
    OutputPane *m_outputPane;
    QTabWidget *m_editorArea;
    QWidget *m_projectPage;
    IMode *m_editMode;
    IMode *m_projectMode;
};

} // namespace Core
