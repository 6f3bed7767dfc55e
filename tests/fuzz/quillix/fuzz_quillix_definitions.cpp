// A command-definition file chosen as Quillix's device: it is read in both
// languages, and its templates become the wizard's pages.

#include "quillix/commanddefinitions.h"
#include "quillix/sphandler.h"
#include "quillix/wizarddialog.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QTemporaryDir dir;

    // "a+b+c.cmdx" names its group and subgroup.
    const QString path = dir.filePath(QStringLiteral("device+group+sub.cmdx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();

    CommandDefinitionFile::deviceEntry(path);
    CommandDefinitionFile::load(path, QStringLiteral("tr"));
    const CommandDefinitions definitions = CommandDefinitionFile::load(path, QStringLiteral("en"));
    if (!definitions.templates.isEmpty()) {
        WizardDialog wizard(&definitions.commands, &definitions.templates, SpHandler::instance());
    }
    return 0;
}
