/*
 * Gives a mode's page a spot for the one editor area that EditorManager hands out, and keeps a
 * list of the live spots so that a mode can be looked up in it.
 */
#include "coreplugin/editormanagerplaceholder.h"

#include "coreplugin/editormanager.h"

#include <QTabWidget>

namespace Core {

namespace {
QList<EditorManagerPlaceHolder *> &placeHolders()
{
    static QList<EditorManagerPlaceHolder *> list;
    return list;
}
} // namespace

EditorManagerPlaceHolder::EditorManagerPlaceHolder(IMode *mode, QWidget *parent)
    : ModePlaceHolder(mode, parent)
{
    setObjectName(QStringLiteral("EditorManagerPlaceHolder"));
    placeHolders().append(this);
    // Virtual calls made from this constructor reach this class's sharedWidget(); during the base
    // constructor they would not.
    followMode();
}

EditorManagerPlaceHolder::~EditorManagerPlaceHolder()
{
    // Keeps the shared list free of dangling pointers, since modeHasPlaceHolder() dereferences
    // every entry.
    placeHolders().removeAll(this);
}

bool EditorManagerPlaceHolder::modeHasPlaceHolder(IMode *mode)
{
    for (EditorManagerPlaceHolder *holder : placeHolders())
        if (holder->mode() == mode)
            return true;
    return false;
}

QWidget *EditorManagerPlaceHolder::sharedWidget() const
{
    return EditorManager::editorArea();
}

} // namespace Core
