/*
 * Builds one diagram with a block for each label and puts it into a project tree, from which the
 * dialogs take their block choices. The destructor tears the tree down, so the object must outlive
 * a dialog that was given its tree.
 */
#pragma once

// A project tree whose blocks carry the given line labels (block numbers from 3001,
// names WREG0, WREG1, ...), for the row dialogs' block choosers.

#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <QStringList>

struct LabelledProject
{
    ProjectDataTree tree;
    explicit LabelledProject(const QStringList &labels)
    {
        auto *diagram = new ProjectData;
        for (int i = 0; i < labels.size(); ++i) {
            auto *block = new BlockLoadData_t;
            block->blockCategory = GateConfigReader::instance()->getGenericGateDataByFbdtype(11)->category;
            quint16 *in = nullptr;
            quint16 *out = nullptr;
            BlockRecords::initGateData(block->blockCategory, &block->fblock, &in, &out, false);
            // Number and name run in step: index 1 gets block 3002 and the name WREG1, so with the
            // label PUMP a chooser shows "PUMP :: WREG1".
            block->setBlockNo(3001 + i);
            block->lineDescription = labels.at(i);
            block->customBlockName = QStringLiteral("WREG%1").arg(i);
            diagram->blocks.append(block);
        }
        tree.insertKvoData(QStringLiteral("main.kvo"), diagram);
    }
    ~LabelledProject() { tree.selfDestruct(); }
};
