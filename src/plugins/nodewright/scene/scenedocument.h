#pragma once

class BlockNoManager;
class LumaflwProjectCore;
class ProjectData;
class ProjectDataTree;
class QObject;
class QString;

// What a scene reads from the document it shows: the diagram's model and, inside a
// project, the project's tree, block numbering and core. The editor's document
// implements it; the scene knows nothing of the host around it.
class SceneDocument
{
public:
    virtual ~SceneDocument() = default;

    // The document as an object: the scene forgets it when it is destroyed.
    virtual QObject *documentObject() = 0;
    virtual ProjectData *projectData() const = 0;
    virtual ProjectDataTree *projectTree() = 0;
    // The project's numbering; null outside a project and for block packs.
    virtual BlockNoManager *projectBlockNumbers() const = 0;
    // The project's host-free core, or null outside a project.
    virtual LumaflwProjectCore *projectCore() const = 0;
    // The diagram's file, as the host names it; empty before it has one.
    virtual QString diagramPath() const = 0;
};
