#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class ProjectData;

// Block numbers, block-pack numbers and block-pack instance names that two blocks of a
// project hold. The compiler wires a link to the first block of a number and reads one
// model per instance name, so a project that holds either twice is not built as it is
// shown.
class NumberClashes
{
public:
    // What of a diagram can clash: each block's run of numbers (first, length) and each
    // placed pack's number and instance name.
    struct Holding
    {
        QVector<QPair<int, int>> runs;
        QVector<QPair<int, QString>> packs;
    };
    static Holding holding(const ProjectData *diagram);

    // One line per clash, naming the number or instance and both diagrams (given by
    // file path). main.kvo counts as first, the others in the order of their paths.
    static QStringList find(const QHash<QString, Holding> &diagrams);
};
