#pragma once

#include "coreplugin/id.h"
#include "coreplugin/imode.h"

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace Core {

class IMode;

// Keeps the modes in the mode bar, ordered by priority (highest first), with the
// actions that plug-ins add below them. Modes added to the object pool, also late,
// are picked up.
class ModeManager : public QObject
{
    Q_OBJECT
public:
    ModeManager(QToolBar *modeBar, QStackedWidget *stack, QObject *parent = nullptr);
    ~ModeManager() override;

    static ModeManager *instance();

    static void addMode(IMode *mode);
    static void removeMode(IMode *mode);
    // A disabled or unknown mode is refused.
    static void activateMode(Id id);
    static IMode *currentMode();
    static IMode *mode(Id id);
    static QList<IMode *> modes();
    // An action under the modes, ordered by priority (highest first). An action with
    // the property "titledAction" shows its property "heading", and follows it.
    static void addAction(QAction *action, int priority);

signals:
    void currentModeAboutToChange(Core::IMode *mode);
    void currentModeChanged(Core::IMode *mode, Core::IMode *oldMode = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void objectAdded(QObject *obj);
    void aboutToRemoveObject(QObject *obj);
    void rebuildBar();
    void updateTitledAction(QAction *action);
    // A page that shows the editor area gives the keyboard to the editor in front.
    void focusCurrentPage();

    QToolBar *m_modeBar;
    QStackedWidget *m_stack;
    QActionGroup *m_group;
    QList<IMode *> m_modes;
    QHash<IMode *, QAction *> m_modeActions;
    QList<QPair<QAction *, int>> m_actions;
    IMode *m_current = nullptr;
};

} // namespace Core
