#pragma once

// A saved diagram built as Build builds it, for the tests that follow a value from the
// dialog into the device image.

#include "compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/kvofileprocessor.h"

// The device image a Build of the diagram file makes.
inline QByteArray builtImage(const QByteArray &file)
{
    CompileFixture project;
    ProjectData *model = KvoFileProcessor::loadFileData(file);
    if (!model)
        return QByteArray();
    project.projectTree()->insertKvoData(QStringLiteral("main.kvo"), model);
    project.initNumbers();
    if (!KvoCompiler::instance()->compileProject(&project, 18))
        return QByteArray();
    return KvoCompiler::instance()->compiledBinary();
}
