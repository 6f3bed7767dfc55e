/*
 * Fallbacks for a shell that overrides nothing: a name is free without a tree, and notices are
 * dropped.
 */
#include "scene/editorshell.h"

#include "scene/editorscene.h"

#include "model/projectdatatree.h"

bool EditorShell::isLineLabelNameFree(const QString &name)
{
    const ProjectDataTree *tree = scene() ? scene()->projectTree() : nullptr;
    return !tree || tree->isLineLabelNameFree(name);
}

void EditorShell::showNotice(const QString &)
{
}

void EditorShell::projectChanged()
{
}
