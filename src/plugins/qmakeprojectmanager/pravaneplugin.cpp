#include "pravaneplugin.h"

#include "comm/myserialportinfo.h"
#include "model/kvofileprocessor.h"
#include "model/programsettings.h"
#include "userprompt/userprompt.h"
#include "records/blockrecords.h"

#include <coreplugin/messagemanager.h>

#include <QMessageBox>

namespace QmakeProjectManager {
namespace Internal {

namespace {
// Record errors found while the IDE runs are shown as a plain box.
void showRecordError(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    UserPrompt::exec(box);
}
} // namespace

PravanePlugin::PravanePlugin() = default;

PravanePlugin::~PravanePlugin()
{
    BlockRecords::setErrorReporter(nullptr);
    KvoFileProcessor::setOutputReporter(nullptr);
}

bool PravanePlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    BlockRecords::setErrorReporter(showRecordError);
    KvoFileProcessor::setOutputReporter([](const QString &text) {
        Core::MessageManager::writeHtml(Core::MessageManager::statusLine(QStringLiteral("#FF0000"), text.toHtmlEscaped()));
    });
    // The settings offer the serial ports that the port watcher found last.
    ProgramSettings::setPortListProvider([] { return MySerialPortInfo::instance()->devicesAvailable(); });
    return true;
}

void PravanePlugin::extensionsInitialized()
{
}

} // namespace Internal
} // namespace QmakeProjectManager
