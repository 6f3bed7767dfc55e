/*
 * Tests the completion of project files through ProFileCompletionAssistProvider: the words it
 * offers and their order, the editor ids it accepts, and the proposal its processor makes for a
 * typed prefix. The expected device names are built from DeviceConfigReader at run time, so the
 * tests follow the device list, while the project keys are spelled out.
 */
#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"
#include "project/profilecompletionassistprovider.h"

#include <QTextDocument>
#include <QtTest>

using Pravane::Internal::ProFileCompletionAssistProvider;

class TestProjectCompletion : public QObject
{
    Q_OBJECT

private slots:
    void wordList();
    void builtOnce();
    void onlyTheProjectFileEditor_data();
    void onlyTheProjectFileEditor();
    void completesByPrefix();
};

void TestProjectCompletion::wordList()
{
    ProFileCompletionAssistProvider provider;
    const QStringList words = provider.completionWords();
    const QStringList keys{"KVO_FILES", "MAIN_DEVICE", "BG_COLOR", "GATE_COLOR", "SHOW_BLOCKNO", "SHOW_BLOCKIO",
                           "SHOW_MBUSREGADR", "SHOW_BLOCKNAME", "DEVICE_IP", "DEVICE_PORT", "DEVICE_ARCH",
                           "EXT_DEVICES"};
    // The 12 keys must be the tail of the list in exactly this order; everything before them is
    // compared with the device names below.
    QCOMPARE(words.mid(words.size() - keys.size()), keys);
    QVERIFY(!words.contains(QStringLiteral("PLC_LANGUAGE")));
    // The device names by ascending product code, without their tabs.
    QStringList names;
    // qstrnlen() stops at the size of the field, so a name that fills it needs no terminating
    // null.
    for (pProductFeature_t *device : DeviceConfigReader::instance()->getGlobalDeviceFeatures())
        names.append(QString::fromLatin1(device->name, int(qstrnlen(device->name, sizeof device->name)))
                         .remove(QLatin1Char('\t')));
    // Without this check, an empty device list would match an empty front part and the comparison
    // would prove nothing.
    QVERIFY(!names.isEmpty());
    QCOMPARE(words.mid(0, words.size() - keys.size()), names);
    for (const QString &word : words)
        QVERIFY(!word.contains(QLatin1Char('\t')));
    QVERIFY(provider.functionNames().isEmpty());
}

void TestProjectCompletion::builtOnce()
{
    ProFileCompletionAssistProvider provider;
    const int size = provider.completionWords().size();
    // Creating processors must not append the words again, which would show as a larger size
    // afterwards.
    delete provider.createProcessor();
    delete provider.createProcessor();
    QCOMPARE(provider.completionWords().size(), size);
}

void TestProjectCompletion::onlyTheProjectFileEditor_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("supported");
    QTest::newRow("project file") << QByteArray("Qt4.proFileEditor") << true;
    QTest::newRow("diagram") << QByteArray("Diagram File") << false;
    QTest::newRow("plain text") << QByteArray("Core.PlainTextEditor") << false;
}

void TestProjectCompletion::onlyTheProjectFileEditor()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, supported);
    ProFileCompletionAssistProvider provider;
    QCOMPARE(provider.supportsEditor(Core::Id(id)), supported);
}

void TestProjectCompletion::completesByPrefix()
{
    ProFileCompletionAssistProvider provider;
    // The cursor position 6 is the end of the text: X is at 0, the line break at 1 and "show"
    // starts at 2, the expected base position. The lower-case prefix must find the upper-case
    // keys, proposed in word list order rather than alphabetically.
    QTextDocument document(QStringLiteral("X\nshow"));
    std::unique_ptr<TextEditor::IAssistProcessor> processor(provider.createProcessor());
    std::unique_ptr<TextEditor::AssistProposal> proposal(
        processor->perform(TextEditor::AssistInterface(&document, 6, QString(), TextEditor::IdleEditor)));
    QVERIFY(proposal);
    QCOMPARE(proposal->basePosition(), 2);
    QCOMPARE(proposal->items(), QStringList({"SHOW_BLOCKNO", "SHOW_BLOCKIO", "SHOW_MBUSREGADR", "SHOW_BLOCKNAME"}));
}

QTEST_MAIN(TestProjectCompletion)
#include "tst_project_completion.moc"
