#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <optional>

class EditorScene;
class QGraphicsItem;
class QUndoStack;

// Copy, cut and paste of diagram items through the clipboard, each change an undo
// command on the diagram's stack. Nothing happens in a simulation or online view.
namespace ClipboardActions {

// Copy and cut take the selection and every link between its blocks, packs and labels.
// Copy and paste say which of the items no paste can make.
void copySelection(EditorScene *scene);
// Whether a paste would make anything: a copied block, pack, line label, note or group
// still exists (links alone are not pasted, nor are items of a closed diagram); or, with
// nothing of this window's own, whether the clipboard holds items another window of the
// IDE copied, whose paste says why it makes nothing.
bool canPaste();
// A cut is a move: what no paste can make (a stand-in of a block this version does not
// know, a pack whose file cannot be placed, a contact or coil, a pack connector) is
// left where it is, and the cut says so. False when nothing was cut.
bool cutSelection(EditorScene *scene, QUndoStack *stack);
// Pastes the clipboard's items into the scene, moved so that their top-left corner
// is at the cursor (a scene position; without one, 20 right and 40 down), and
// returns the new items, selected.
QList<QGraphicsItem *> paste(EditorScene *scene, QUndoStack *stack, std::optional<QPointF> cursor = std::nullopt);

// The description, or the first of description-1, description-2, ... no line label
// of the project uses yet.
QString uniqueLineDescription(EditorScene *scene, const QString &description);
QString uniqueLineDescription(const QSet<QString> &usedNames, const QString &description);

} // namespace ClipboardActions
