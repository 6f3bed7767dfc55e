#pragma once

#include <QString>

class BlockNoManager;
class ProjectDataTree;

// What the compiler needs of a project: its diagrams, its block numbering and the
// path of its project file. The project class implements it.
class CompilableProject
{
public:
    virtual ~CompilableProject() = default;
    virtual ProjectDataTree *projectTree() const = 0;
    virtual BlockNoManager *blockNumberManager() const = 0;
    virtual QString projectFilePath() const = 0;
};
