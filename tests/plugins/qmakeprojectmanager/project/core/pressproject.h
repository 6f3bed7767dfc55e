#pragma once

#include "../../compiler/compilefixture.h"

#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// The device-link tests' project: "press", one diagram of one rung, read and ready to
// build and send, for the catalogue's default CPU; Run's one-second wait is a millisecond.
inline std::unique_ptr<LumaflwProjectCore> openPressProject(const QTemporaryDir &dir)
{
    const auto write = [](const QString &path, const QByteArray &contents) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    write(dir.filePath("press/press.kvopro"), "KVO_FILES += main.kvo\n");
    write(dir.filePath("press/main.kvo"), CompileFixture::oneRungDiagram());
    auto core = std::make_unique<LumaflwProjectCore>(dir.filePath("press/press.kvopro"));
    core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
    core->syncProjectData({dir.filePath("press/main.kvo")}, {}, nullptr);
    core->deviceLink()->setSecondLength(1);
    return core;
}
