#pragma once

// A project of the core alone on a device set of the catalogue, whose one diagram is
// replaced by each test step.

#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <memory>

// A project on one device set (a CPU model and its modules), in a folder of its own;
// Build's Output lines are kept as the pane shows them.
class ModelProject
{
public:
    explicit ModelProject(int model, const QList<int> &modules = {})
        : m_dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/modelproject-XXXXXX")
                                                           : QDir::tempPath() + QStringLiteral("/modelproject-XXXXXX"))
        , m_modules(modules)
    {
        QFile file(projectFile());
        if (file.open(QIODevice::WriteOnly))
            file.write("KVO_FILES += main.kvo\n");
        file.close();
        reopen(model);
    }
    ~ModelProject() { replaceDiagram(nullptr); }

    QString projectFile() const { return m_dir.filePath(QStringLiteral("p.kvopro")); }
    LumaflwProjectCore *core() const { return m_core.get(); }

    // The project opened again, as a later session finds its database.
    void reopen(int model)
    {
        replaceDiagram(nullptr);
        m_core.reset();
        m_core = std::make_unique<LumaflwProjectCore>(projectFile());
        m_core->projectTree()->mainDeviceCode = model;
        m_core->projectTree()->extDeviceCodes = m_modules;
        // Opened as the host opens it: every table's rows read.
        m_core->syncProjectData({}, {}, nullptr);
        QObject::connect(m_core.get(), &LumaflwProjectCore::outputLine, [this](const QString &line) {
            m_output.append(QTextDocumentFragment::fromHtml(line).toPlainText());
        });
    }

    // A diagram of the blocks, numbered by hand, each on its channel.
    void setBlocks(const QList<BlockLoadData_t *> &blocks)
    {
        auto *diagram = new ProjectData;
        for (BlockLoadData_t *block : blocks)
            diagram->addBlock(block);
        replaceDiagram(diagram);
        m_core->init();
    }

    bool build(QStringList *output)
    {
        m_output.clear();
        const bool built = m_core->buildImage();
        *output = m_output;
        return built;
    }

private:
    void replaceDiagram(ProjectData *diagram)
    {
        if (!m_core)
            return;
        const QString name = m_dir.filePath(QStringLiteral("main.kvo"));
        if (ProjectData *old = m_core->projectTree()->getData(name)) {
            m_core->projectTree()->removeKvoData(name);
            old->erase();
            delete old;
        }
        if (diagram)
            m_core->projectTree()->insertKvoData(name, diagram);
    }

    QTemporaryDir m_dir;
    QList<int> m_modules;
    std::unique_ptr<LumaflwProjectCore> m_core;
    QStringList m_output;
};

