#pragma once

#include "shellfixture.h"

#include <QList>
#include <QPair>

// The plant project (main.kvo on an LFC-1610.E) copied under a name, with files written
// into its folder before it opens, opened as File > Open does, and its main.kvo shown in
// the window unless asked not to: where the image tests start.
class PlantProject
{
public:
    // Paths relative to the project folder, and their contents. A diagram other than
    // main.kvo is listed in the project too.
    using Files = QList<QPair<QString, QByteArray>>;
    enum Main { Shown, NotShown };

    // lib/pump.skvo: the pump pack, In0 -> NOT -> Out0.
    static QPair<QString, QByteArray> pumpPack()
    {
        return {QStringLiteral("lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo"))};
    }

    PlantProject(ShellHost &host, const QString &name, const Files &files = {pumpPack()}, Main shown = Shown)
    {
        const QString projectFile = host.copyProject(QStringLiteral("plant"), name);
        folder = QFileInfo(projectFile).absolutePath();
        main = folder + QStringLiteral("/main.kvo");
        QByteArray listed;
        for (const auto &file : files) {
            host.write(name + QLatin1Char('/') + file.first, file.second);
            if (file.first.endsWith(QLatin1String(".kvo")) && file.first != QLatin1String("main.kvo"))
                listed += "KVO_FILES += " + file.first.toUtf8() + '\n';
        }
        if (!listed.isEmpty()) {
            QFile settings(projectFile);
            if (!settings.open(QIODevice::Append) || settings.write(listed) != listed.size())
                return;
        }
        project = ShellHost::openProjectFile(projectFile);
        if (project && shown == Shown)
            editor = host.showDiagram(main);
        m_ready = project && (shown == NotShown || editor);
    }

    // The project opened, and main.kvo shown when it was to be.
    bool isReady() const { return m_ready; }

    LumaflwProject *project = nullptr;
    QString folder;
    QString main;
    Nodewright *editor = nullptr;

private:
    bool m_ready = false;
};
