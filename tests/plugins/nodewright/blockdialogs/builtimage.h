#pragma once

// A saved diagram built as Build builds it, for the tests that follow a value from the
// dialog into the device image.

#include "compileandload.h"
#include "compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/projectdeviceconfiguration.h"
#include "model/kvofileprocessor.h"
#include "records/fbdcommondef.h"

// A CPU that has the channel of every block of the diagram: the fixture's own when it
// does, else the first of the catalogue that does (Build refuses a channel the device
// lacks).
inline int deviceWithChannels(const ProjectData &diagram)
{
    for (int code : CompileFixture::catalogueCpus(true)) {
        ProjectDeviceConfiguration devices;
        devices.updateDeviceSpec(code, {});
        const QList<int> counts = devices.getCurrentAvailableGates();
        bool fits = true;
        for (const BlockLoadData_t *block : diagram.blocks) {
            const int kind = BlockNoManager::channelType(block->blockType());
            fits = fits && (kind < 0 || block->localBlockNo < counts.value(kind));
        }
        if (fits)
            return code;
    }
    return CompileFixture::DefaultCpu;
}

// The device image a Build of the diagram file makes.
inline QByteArray builtImage(const QByteArray &file)
{
    CompileFixture project;
    ProjectData *model = KvoFileProcessor::loadFileData(file);
    if (!model)
        return QByteArray();
    project.projectTree()->insertKvoData(QStringLiteral("main.kvo"), model);
    project.projectTree()->mainDeviceCode = deviceWithChannels(*model);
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
