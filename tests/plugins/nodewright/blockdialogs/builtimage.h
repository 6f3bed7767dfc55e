#pragma once

// A saved diagram built as Build builds it, for the tests that follow a value from the
// dialog into the device image.

#include "compileandload.h"
#include "compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "records/fbdcommondef.h"

// The device image a Build of the diagram file makes.
inline QByteArray builtImage(const QByteArray &file)
{
    CompileFixture project;
    ProjectData *model = KvoFileProcessor::loadFileData(file);
    if (!model)
        return QByteArray();
    project.projectTree()->insertKvoData(QStringLiteral("main.kvo"), model);
    project.initNumbers();
    // A type no device runs (Build refuses it) is compiled for its record alone; the
    // engine is asked to load every other image.
    bool runnable = true;
    for (const BlockLoadData_t *block : qAsConst(model->blocks))
        runnable = runnable && fbdTypeRunnable(block->blockType());
    if (!(runnable ? compileAndLoad(&project, 18) : KvoCompiler::instance()->compileProject(&project, 18)))
        return QByteArray();
    return KvoCompiler::instance()->compiledBinary();
}
