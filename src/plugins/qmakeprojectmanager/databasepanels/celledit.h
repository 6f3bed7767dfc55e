#pragma once

class QWidget;

// Commits a cell of an item view inside `panel` that is still in edit, as leaving the
// cell commits it: its delegate writes the editor's value into the model, which stores
// it through the panel, and closes the editor. Each panel calls it first thing in its
// destructor, while the slots the commit reaches are whole (a panel shown on its own
// would otherwise take the commit of its window's deactivation after they are gone).
void commitCellInEdit(QWidget *panel);
