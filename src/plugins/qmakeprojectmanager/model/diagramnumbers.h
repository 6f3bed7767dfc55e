#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ProjectData;
struct ArrowLoadData_t;
struct BlockLoadData_t;
struct LLabelLoadData_t;

// The block numbers, pack names and link ends of a diagram as they stood when taken,
// to tell what a renumbering changed since.
class DiagramNumbers
{
public:
    DiagramNumbers() = default;
    explicit DiagramNumbers(const ProjectData *diagram);

    // One text per block, pack or pack pin whose number or name changed since, in the
    // diagram's order: "block 0 becomes 3", "pack pump0 (35000) becomes pump1 (35008)",
    // "pump0 inner block 0 becomes 3"; a block's line labels that followed it are named
    // with it ("block 0 becomes 3 with its line label at 200, 280"). When blocks changed,
    // the labels that name a number none of its blocks had are named too.
    QStringList changesIn(const ProjectData *diagram) const;
    // One text per link end at a pack that names a connection now and did not then (a
    // link of a file written before links named them, bound by its pin), in the
    // diagram's order: "the link from block 5 takes two0's input connection 0".
    QStringList bindingsIn(const ProjectData *diagram) const;
    // A diagram come in from elsewhere: each line label naming a number none of its
    // blocks has stood for a block of another diagram there, which may be another block
    // here. It is left without a block, its links feeding nothing; one text per label:
    // "the line label at 200, 580 names block 3, which none of its blocks had".
    static QStringList letGoOfLabelsNamingNoOwnBlock(ProjectData *diagram);

private:
    struct Held
    {
        int number = -1;
        QString name;
    };
    struct Ends
    {
        qint32 startItem = -1;
        qint32 endItem = -1;
        qint32 startSub = -1;
        qint32 endSub = -1;
        qint32 startConnection = -1;
        qint32 endConnection = -1;
    };
    QHash<const BlockLoadData_t *, Held> m_blocks;
    QHash<const ArrowLoadData_t *, Ends> m_links;
    QHash<const LLabelLoadData_t *, qint32> m_labels;
};
