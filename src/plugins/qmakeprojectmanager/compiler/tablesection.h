#pragma once

#include "compiler/kvocompiler.h"
#include "database/modeltableset.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QSet>
#include <QStringList>

#include <type_traits>

// Plugs a project table's image section into the compiler, once per process: the
// table the tree holds under `member`, placed only when `placed` says so, its bytes
// from `build`; registerCheckedBuilder also checks the table's limits first.
namespace TableSection {

// Whether the table is worth a section, and the writing of its fields (the block
// numbers of the build at hand given); not deduced, so that plain lambdas can be passed.
template <class Table>
using Placed = typename std::common_type<bool (*)(Table &)>::type;
template <class Table>
using Build = typename std::common_type<void (*)(Table &, BlockNoManager *, SectionWriter &)>::type;

inline bool firstRegistration(ImageSection section)
{
    static QSet<int> registered;
    if (registered.contains(int(section)))
        return false;
    registered.insert(int(section));
    return true;
}

template <class Table>
void setBuilder(ImageSection section, Table *ProjectDataTree::*member, Placed<Table> placed,
                Build<Table> build)
{
    KvoCompiler::setSectionPlaced(section, [member, placed](ProjectDataTree *tree) {
        Table *table = tree ? tree->*member : nullptr;
        return table && placed(*table);
    });
    KvoCompiler::setSectionBuilder(section, [member, placed, build](ProjectDataTree *tree, BlockNoManager *numbers,
                                                                     int, SectionWriter *writer) {
        Table *table = tree->*member;
        if (!table || !placed(*table))
            return false;
        build(*table, numbers, *writer);
        return true;
    });
}

template <class Table>
void registerBuilder(ImageSection section, Table *ProjectDataTree::*member, Placed<Table> placed,
                     Build<Table> build)
{
    if (firstRegistration(section))
        setBuilder(section, member, placed, build);
}

// The builder, and the table's sectionLimitErrors() (counts and sizes of the whole
// section) checked before any build.
template <class Table>
void registerCheckedBuilder(ImageSection section, Table *ProjectDataTree::*member, Placed<Table> placed,
                            Build<Table> build)
{
    if (!firstRegistration(section))
        return;
    KvoCompiler::setSectionLimitCheck(section, [member](ProjectDataTree *tree) {
        const Table *table = tree->*member;
        return table ? table->sectionLimitErrors() : QStringList();
    });
    setBuilder(section, member, placed, build);
}

} // namespace TableSection
