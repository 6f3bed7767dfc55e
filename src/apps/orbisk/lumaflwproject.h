#pragma once

#include "project/core/lumaflwprojectcore.h"

#include "comm/commtypes.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace Orbisk {

class LumaflowManager;

// A project prepared in the IDE, opened from its database alone: the diagrams come
// from the texts in table kvofiles and are saved back there; the block packs still
// come from the "lib" folder beside the data file; the image is built beside it.
class LumaflwProject : public LumaflwProjectCore
{
    Q_OBJECT
public:
    LumaflwProject(LumaflowManager *manager, const QString &dataFilePath);
    ~LumaflwProject() override;

    QString dataFilePath() const { return projectFilePath(); }

    // (Re)loads the diagrams whose stored text changed; a diagram edited here and not
    // yet saved stays as it is.
    void syncProjectData();
    // Synchronises, compiles and writes the device image; false (images cleared,
    // nothing written) when the compile fails or the file cannot be written.
    bool buildProject();
    bool sendProject();
    bool proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish);

    // Stores the diagram's text as its kvofiles row; never writes a file.
    bool saveFileWithName(const QString &fileName) override;
    // The stored diagram texts and the data file itself.
    bool stageProjectFiles(const QString &folder, QString *error) override;

    // A stored diagram name that may be used as a file name of its own.
    static bool isPlainName(const QString &name);

signals:
    void projectSynched();
    void stopOnlinePlugin();
    void plcParametersChanged();

private:
    // The text each diagram was last read from, by name.
    QHash<QString, QString> m_storedTexts;
};

} // namespace Orbisk
