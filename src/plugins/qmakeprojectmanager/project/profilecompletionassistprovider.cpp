/*
 * Supplies the word list for completion in the project-file editor: device names from the device
 * configuration, followed by fixed project keys. The list is built on the first request, by
 * whichever of createProcessor and completionWords runs first, and is then kept for the provider's
 * lifetime.
 */
#include "project/profilecompletionassistprovider.h"

#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"

#include <QMap>

namespace Pravane {
namespace Internal {

ProFileCompletionAssistProvider::ProFileCompletionAssistProvider(QObject *parent)
    : TextEditor::CompletionAssistProvider(parent)
{
}

ProFileCompletionAssistProvider::~ProFileCompletionAssistProvider() = default;

bool ProFileCompletionAssistProvider::supportsEditor(Core::Id editorId) const
{
    return editorId == Core::Id("Qt4.proFileEditor");
}

// Const because the const getters call it; the list it fills is mutable. It appends without
// clearing, so callers must run it only on an empty list.
void ProFileCompletionAssistProvider::buildWordList() const
{
    // The device names by ascending product code, tabs removed, then the keys.
    const QMap<int, pProductFeature_t *> devices = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    for (pProductFeature_t *device : devices) {
        if (!device)
            continue;
        // The length is capped at the size of the field, so a name that fills it without a
        // terminating zero is not read past its end.
        QString name = QString::fromLatin1(device->name, int(qstrnlen(device->name, sizeof device->name)));
        name.remove(QLatin1Char('\t'));
        m_wordList.append(name);
    }
    m_wordList << QStringLiteral("KVO_FILES") << QStringLiteral("MAIN_DEVICE") << QStringLiteral("BG_COLOR")
               << QStringLiteral("GATE_COLOR") << QStringLiteral("SHOW_BLOCKNO") << QStringLiteral("SHOW_BLOCKIO")
               << QStringLiteral("SHOW_MBUSREGADR") << QStringLiteral("SHOW_BLOCKNAME") << QStringLiteral("DEVICE_IP")
               << QStringLiteral("DEVICE_PORT") << QStringLiteral("DEVICE_ARCH") << QStringLiteral("EXT_DEVICES");
}

TextEditor::IAssistProcessor *ProFileCompletionAssistProvider::createProcessor() const
{
    // The fixed keys make the list non-empty even without devices, so the build happens once;
    // devices loaded later do not appear.
    if (m_wordList.isEmpty())
        buildWordList();
    return new TextEditor::KeywordsCompletionAssistProcessor(
        TextEditor::Keywords(m_wordList, m_functionList, QMap<QString, QStringList>()));
}

QStringList ProFileCompletionAssistProvider::completionWords() const
{
    if (m_wordList.isEmpty())
        buildWordList();
    return m_wordList;
}

} // namespace Internal
} // namespace Pravane
