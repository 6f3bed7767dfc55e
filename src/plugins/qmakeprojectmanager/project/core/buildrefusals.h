#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class ProjectDataTree;

// What Build refuses in the project's diagrams, each a line naming the diagram and why:
// an image built from them would not be what they show.
class BuildRefusals
{
    Q_DECLARE_TR_FUNCTIONS(BuildRefusals)
public:
    // The packs placed in the diagrams whose file cannot be read or is refused.
    static QStringList unreadableBlockPacks(const ProjectDataTree &tree, const QString &libDir);
    // Blocks the diagrams keep without knowing them, and links the compiler cannot wire
    // as drawn (at blocks and at the pins of placed packs).
    static QStringList unbuildableLinks(const ProjectDataTree &tree, const QString &libDir);
    // Links from a line label that stands for no block of the project.
    static QStringList unboundLineLabels(const ProjectDataTree &tree);
    // Blocks whose records take more than the device's block memory (the memory bar's
    // measure), naming both figures.
    static QStringList overBlockMemory(const ProjectDataTree &tree);
    // The last line of a failed build, saying why: the problems listed before it, or
    // what stopped the build when none were.
    static QString failedLine(int problems, quint8 imageFormat, bool diagramsRead);
};
