/*
 * Ends a cell edit by taking the focus from its editor.
 */
#include "databasepanels/celledit.h"

#include <QAbstractItemView>
#include <QApplication>

void commitCellInEdit(QWidget *panel)
{
    QWidget *focus = panel ? QApplication::focusWidget() : nullptr;
    if (!focus || !panel->isAncestorOf(focus))
        return;
    // The walk starts above the focused widget, so a view that has the focus itself, with no
    // editor open, is left alone.
    for (QWidget *widget = focus->parentWidget(); widget && widget != panel; widget = widget->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (view && view->viewport()->isAncestorOf(focus)) {
            // The editor loses the focus: its delegate commits and closes it.
            focus->clearFocus();
            return;
        }
    }
}
