#pragma once

#include <QMainWindow>

class QDockWidget;

namespace Utils {

// A main window whose central area is surrounded by dock widgets that the user can
// show, hide and move; the docks' toggle actions can be hidden as a group.
class FancyMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit FancyMainWindow(QWidget *parent = nullptr);

    // Wraps the widget in a dock; the key names the dock and its saved state.
    QDockWidget *addDockForWidget(QWidget *widget, unsigned key = 0);
    QList<QDockWidget *> dockWidgets() const;

    QMenu *createPopupMenu() override;
    QAction *resetLayoutAction() const { return m_resetLayoutAction; }

public slots:
    void setDockActionsVisible(bool visible);
    // Puts every dock back where it was first added.
    void restoreDefaultLayout();

signals:
    // The user asked for the default layout back.
    void resetLayout();

private:
    QAction *m_resetLayoutAction;
};

} // namespace Utils
