#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ProjectData;

// Block numbers and block-pack instance names that two blocks of a project hold. The
// compiler wires a link to the first block of a number and reads one model per
// instance name, so a project that holds either twice is not built as it is shown.
class NumberClashes
{
public:
    // One line per clash, naming the number or instance and both diagrams (given by
    // file path). main.kvo counts as first, the others in the order of their paths.
    static QStringList find(const QHash<QString, const ProjectData *> &diagrams);
};
