/*
 * Moves one shared widget between mode pages by reparenting it: a placeholder takes it from its
 * previous parent when its own mode becomes current, and lets it go before being destroyed.
 */
#include "coreplugin/modeplaceholder.h"

#include "coreplugin/modemanager.h"

#include <QLayout>
#include <QVBoxLayout>

namespace Core {

ModePlaceHolder::ModePlaceHolder(IMode *mode, QWidget *parent)
    : QWidget(parent), m_mode(mode)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ModePlaceHolder::~ModePlaceHolder()
{
    // The shared widget outlives any one mode page.
    QWidget *shared = m_held;
    // m_held is used because the subclass's sharedWidget() can no longer be called in the base
    // destructor. Left as a child, the shared widget would be deleted together with this one.
    if (shared && shared->parentWidget() == this) {
        layout()->removeWidget(shared);
        shared->hide();
        shared->setParent(nullptr);
    }
}

bool ModePlaceHolder::holdsSharedWidget() const
{
    QWidget *shared = sharedWidget();
    return shared && shared->parentWidget() == this;
}

void ModePlaceHolder::followMode()
{
    if (ModeManager *manager = ModeManager::instance())
        connect(manager, &ModeManager::currentModeChanged, this, [this](IMode *mode) { currentModeChanged(mode); });
    // The mode may already be current, in which case no signal would come.
    if (m_mode && ModeManager::currentMode() == m_mode)
        adopt();
}

void ModePlaceHolder::currentModeChanged(IMode *mode)
{
    if (mode && mode == m_mode)
        adopt();
}

void ModePlaceHolder::adopt()
{
    QWidget *shared = sharedWidget();
    if (!shared || shared->parentWidget() == this)
        return;
    if (QWidget *old = shared->parentWidget())
        if (old->layout())
            old->layout()->removeWidget(shared);
    layout()->addWidget(shared);
    // Reparenting hides a widget, so it has to be shown again.
    shared->show();
    m_held = shared;
}

} // namespace Core
