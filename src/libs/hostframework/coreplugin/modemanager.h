#pragma once

#include "coreplugin/id.h"

#include <QObject>

class QStackedWidget;
class QToolBar;
class QActionGroup;

namespace Core {

class IMode;

// Keeps the modes in the mode bar, ordered by priority (highest first).
class ModeManager : public QObject
{
    Q_OBJECT
public:
    ModeManager(QToolBar *modeBar, QStackedWidget *stack, QObject *parent = nullptr);
    ~ModeManager() override;

    static ModeManager *instance();

    static void addMode(IMode *mode);
    static void removeMode(IMode *mode);
    static void activateMode(Id id);
    static IMode *currentMode();
    static IMode *mode(Id id);
    static QList<IMode *> modes();

signals:
    void currentModeChanged(Core::IMode *mode, Core::IMode *oldMode);

private:
    void rebuildBar();

    QToolBar *m_modeBar;
    QStackedWidget *m_stack;
    QActionGroup *m_group;
    QList<IMode *> m_modes;
    IMode *m_current = nullptr;
};

} // namespace Core
