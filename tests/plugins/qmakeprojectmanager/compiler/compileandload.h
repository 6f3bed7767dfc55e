#pragma once

#include "compiler/compilableproject.h"
#include "compiler/kvocompiler.h"
#include "engine/fbdengine.h"

#include <QtTest>

// Compiles the project as Build does. The engine must load every image a compile builds,
// as the compiler handed it over and as Start Simulation loads it: one it refuses fails
// the test at hand.
inline bool compileAndLoad(CompilableProject *project, int format)
{
    if (!KvoCompiler::instance()->compileProject(project, quint8(format)))
        return false;
    const int loaded = NetLoadsNetworks();
    if (loaded != FbdLoaded)
        QTest::qFail(qPrintable(QStringLiteral("the engine refuses the image of a compile in format %1: %2 (%3, block %4)")
                                    .arg(format)
                                    .arg(QString::fromLatin1(fbd_load_result_text(loaded)))
                                    .arg(loaded)
                                    .arg(fbd_get_error_block())),
                     __FILE__, __LINE__);
    return true;
}
