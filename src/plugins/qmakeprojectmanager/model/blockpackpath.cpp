#include "model/blockpackpath.h"

#include "model/arrowloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

QString blockPackPath(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || !fileName.endsWith(QLatin1String(".skvo"))
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(QDir(folder).filePath(fileName)).canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return QString();
    return QDir(folder).filePath(fileName);
}

QString blockPackRefusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // What the reader would tell of the file is told where the file is read for placing.
    KvoFileProcessor::LoadMessages untold;
    const auto erase = [](ProjectData *data) {
        if (data)
            data->erase();
        delete data;
    };
    const std::unique_ptr<ProjectData, decltype(erase)> model(
        KvoFileProcessor::loadFileData(file.readAll(), nullptr, QString(), &untold), erase);
    return model ? blockPackRefusal(*model, path) : QString();
}

QString blockPackRefusal(const ProjectData &model, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    if (!model.blockPacks.isEmpty())
        return QCoreApplication::translate("BlockPack",
                                           "%1 holds a block pack itself; a block pack cannot be placed inside "
                                           "another")
            .arg(file);
    constexpr int InputConnector = 65000;
    constexpr int OutputConnector = 65001;
    constexpr int Connections = 8;
    int fromInput[Connections] = {};
    int toOutput[Connections] = {};
    for (const ArrowLoadData_t *link : model.arrows) {
        if (link->startItemNo == InputConnector && link->startIndexNo < quint32(Connections))
            ++fromInput[link->startIndexNo];
        else if (link->endItemNo == OutputConnector && link->endIndexNo < quint32(Connections))
            ++toOutput[link->endIndexNo];
    }
    for (int c = 0; c < Connections; ++c)
        if (fromInput[c] > 1)
            return QCoreApplication::translate("BlockPack", "%1: input connection %2 is linked to two gates")
                .arg(file)
                .arg(c);
    for (int c = 0; c < Connections; ++c)
        if (toOutput[c] > 1)
            return QCoreApplication::translate("BlockPack", "%1: output connection %2 is linked to two gates")
                .arg(file)
                .arg(c);
    return QString();
}
