#pragma once

// A project opened with the core alone, for the table tests: its one diagram
// ("main.kvo") has blocks 5, 40, 100 and 101.

#include "../compiler/compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/deviceconfigreader.h"
#include "project/core/lumaflwprojectcore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

struct IotProject
{
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;

    IotProject()
    {
        QFile main(dir.filePath("main.kvo"));
        main.open(QIODevice::WriteOnly);
        main.write(CompileFixture::oneRungDiagram());
        main.close();
        core = std::make_unique<LumaflwProjectCore>(dir.filePath("p.kvopro"));
        core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
        core->syncProjectData({dir.filePath("main.kvo")}, {}, nullptr);
    }
    ProjectDataTree *tree() const { return core->projectTree(); }
    // The project's CPU, when it does not run the section's protocol, becomes the first
    // of the catalogue that does (Build refuses a section the device does not run).
    void useModelRunning(ImageSection section)
    {
        const QMap<int, pProductFeature_t *> catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
        if (KvoCompiler::deviceHasSection(section, catalogue.value(tree()->mainDeviceCode)))
            return;
        for (int cpu : CompileFixture::catalogueCpus())
            if (KvoCompiler::deviceHasSection(section, catalogue.value(cpu))) {
                core->setMainDevice(cpu);
                return;
            }
    }
    BlockLoadData_t *block(int number) const { return tree()->getBlock(number); }
    ProjectData *diagram() const { return tree()->getData()->cbegin().value(); }
    // The built device image, or empty when the build failed.
    QByteArray image(int format = 18) const
    {
        core->setFirmwareMajor(quint8(format));
        return core->buildImage() ? core->deviceImage() : QByteArray();
    }
};

inline quint32 wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

inline quint16 halfAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}
