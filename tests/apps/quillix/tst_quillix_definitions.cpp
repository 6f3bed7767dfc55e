// Reading command-definition files and naming their device entries.

#include "quillix/commanddefinitions.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Komut and StaticKomut records alternate here so that the regrouping by kind shows in the result.
// The oddities are deliberate too: a template with no name or content, a ReadWrite that is no
// number, an empty WizardImage beside records without one, a name with a space and a line break
// around it, and a second Komutlar. The tests address records by index, so adding or moving one
// shifts their expectations.
const char sample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<KomutDosyasi>
  <Description>sample</Description>
  <KomutSablon name="Network">
    <KomutAdi>AT+LOCALIP</KomutAdi>
    <KomutAdi>AT+GATEWAY</KomutAdi>
  </KomutSablon>
  <KomutSablon/>
  <Komutlar>
    <StaticKomut>
      <KomutAdi>AT+MAC</KomutAdi>
      <Aciklama><en>MAC address</en><tr>MAC adresi</tr></Aciklama>
      <ReadWrite>2</ReadWrite>
      <Level>ETHERNET</Level>
    </StaticKomut>
    <Komut>
      <KomutAdi>AT+LOCALIP</KomutAdi>
      <Aciklama><en>Local address</en><tr>Yerel adres</tr></Aciklama>
      <Default>192.168.2.1</Default>
      <ReadWrite>x</ReadWrite>
      <Level>ETHERNET</Level>
      <WizardImage></WizardImage>
    </Komut>
    <StaticKomut>
      <KomutAdi>AT+VERSION</KomutAdi>
      <Aciklama><en>Version</en></Aciklama>
      <ReadWrite>1</ReadWrite>
      <Level>PLCSTATUS</Level>
    </StaticKomut>
    <Komut>
      <KomutAdi> AT+SETTIME
</KomutAdi>
      <ReadWrite>1</ReadWrite>
      <Level>PLCTIME</Level>
      <WizardImage>clock.gif</WizardImage>
    </Komut>
  </Komutlar>
  <Komutlar>
    <Komut><KomutAdi>AT+IGNORED</KomutAdi></Komut>
  </Komutlar>
</KomutDosyasi>
)";

// Gives the path of the written file, or an empty string when it can't be opened or is written
// short. An existing file of that name is overwritten, which lets each data row reuse the same
// name. The QFile is closed on return, so the bytes are on disk before the caller loads them.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList namesOf(const QList<CommandDefinition> &commands)
{
    QStringList names;
    for (const CommandDefinition &command : commands)
        names << command.name;
    return names;
}

} // namespace

class TestDefinitions : public QObject
{
    Q_OBJECT

private slots:
    void readsRecordsInFileOrder();
    // Qt Test runs the _data slot first, then the slot of the same name once for each row it
    // added.
    void descriptionFollowsLanguage_data();
    void descriptionFollowsLanguage();
    void unreadableFilesGiveNothing_data();
    void unreadableFilesGiveNothing();
    void templatesWithoutCommandList();
    void builtInFile();
    void deviceEntryFromFileName_data();
    void deviceEntryFromFileName();

private:
    // Shared by all the tests and removed with the test object. Files stay from one test to the
    // next, so "missing.cmdx" must not be used as a name for writeFile().
    QTemporaryDir dir;
};

void TestDefinitions::readsRecordsInFileOrder()
{
    const CommandDefinitions definitions = CommandDefinitionFile::load(writeFile(dir, "sample.cmdx", sample), "en");

    // Every Komut first, then every StaticKomut; the second Komutlar is not read.
    QCOMPARE(namesOf(definitions.commands),
             QStringList({"AT+LOCALIP", " AT+SETTIME\n", "AT+MAC", "AT+VERSION"}));

    const CommandDefinition &localIp = definitions.commands.at(0);
    QCOMPARE(localIp.isStatic, 0);
    QCOMPARE(localIp.readWrite, 0); // not a number
    QCOMPARE(localIp.defaultValue, QStringLiteral("192.168.2.1"));
    QCOMPARE(localIp.level, QStringLiteral("ETHERNET"));
    // An empty element gives an empty string that is not null, while an absent one gives a null
    // string, as AT+MAC shows below. isEmpty() is true for both, so only isNull() tells them
    // apart.
    QVERIFY(!localIp.wizardImage.isNull());
    QVERIFY(localIp.wizardImage.isEmpty());

    const CommandDefinition &setTime = definitions.commands.at(1);
    QCOMPARE(setTime.readWrite, 1);
    QCOMPARE(setTime.wizardImage, QStringLiteral("clock.gif"));
    QVERIFY(setTime.description.isEmpty());
    QVERIFY(setTime.defaultValue.isEmpty());

    const CommandDefinition &mac = definitions.commands.at(2);
    QCOMPARE(mac.isStatic, 1);
    QCOMPARE(mac.readWrite, 2); // kept; the pages still show it read-only
    QVERIFY(mac.wizardImage.isNull());

    // The bare KomutSablon counts as a template as well. AT+GATEWAY is kept in the first one
    // although the sample defines no such command: template names are not matched against the
    // command list.
    QCOMPARE(definitions.templates.size(), 2);
    QCOMPARE(definitions.templates.at(0).name, QStringLiteral("Network"));
    QCOMPARE(definitions.templates.at(0).commandNames, QStringList({"AT+LOCALIP", "AT+GATEWAY"}));
    QVERIFY(definitions.templates.at(1).name.isEmpty());
    QVERIFY(definitions.templates.at(1).commandNames.isEmpty());
}

void TestDefinitions::descriptionFollowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("localIp");
    QTest::addColumn<QString>("version");

    QTest::newRow("en") << "en" << "Local address" << "Version";
    // Only "en" selects the English text; every other language row expects the Turkish one.
    // AT+VERSION has no Turkish text and is expected to come out empty, not to fall back to
    // English.
    QTest::newRow("tr") << "tr" << "Yerel adres" << "";
    QTest::newRow("any other") << "de" << "Yerel adres" << "";
    QTest::newRow("case matters") << "EN" << "Yerel adres" << "";
}

void TestDefinitions::descriptionFollowsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, localIp);
    QFETCH(QString, version);
    const CommandDefinitions definitions = CommandDefinitionFile::load(writeFile(dir, "sample.cmdx", sample), language);
    QCOMPARE(definitions.commands.at(0).description, localIp);
    // Index 3 is AT+VERSION, because both Komut records come before the two static ones.
    QCOMPARE(definitions.commands.at(3).description, version);
}

void TestDefinitions::unreadableFilesGiveNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The first mismatched tag comes after the templates and four complete records, so a loader
    // that kept what it had read before the error would fail here.
    QTest::newRow("not well-formed") << QByteArray(sample).replace("</Komutlar>", "</Komutlarr>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not xml") << QByteArray("AT+LOCALIP\r\n");
}

void TestDefinitions::unreadableFilesGiveNothing()
{
    QFETCH(QByteArray, bytes);
    const CommandDefinitions broken = CommandDefinitionFile::load(writeFile(dir, "broken.cmdx", bytes), "en");
    QVERIFY(broken.commands.isEmpty());
    QVERIFY(broken.templates.isEmpty());

    const CommandDefinitions missing = CommandDefinitionFile::load(dir.filePath("missing.cmdx"), "en");
    QVERIFY(missing.commands.isEmpty());
    QVERIFY(missing.templates.isEmpty());
}

void TestDefinitions::templatesWithoutCommandList()
{
    // The byte order mark stands before the XML declaration and must not make the file unreadable.
    // The root element has another name than in the sample, so loading can't depend on it. With no
    // Komutlar at all, the template still has to be returned.
    const QByteArray bytes = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<Root><KomutSablon name=\"Only\"><KomutAdi>AT+DHCP</KomutAdi></KomutSablon></Root>";
    const CommandDefinitions definitions = CommandDefinitionFile::load(writeFile(dir, "bom.cmdx", bytes), "en");
    QVERIFY(definitions.commands.isEmpty());
    QCOMPARE(definitions.templates.size(), 1);
    QCOMPARE(definitions.templates.at(0).commandNames, QStringList{"AT+DHCP"});
}

// These expectations are tied to the contents of the built-in file: 50 commands, with 0 to 35 from
// Komut and 36 to 49 static. Adding, removing or reordering entries there means adjusting the
// numbers and names here.
void TestDefinitions::builtInFile()
{
    for (const QString language : {"en", "tr"}) {
        const CommandDefinitions definitions = CommandDefinitionFile::load(CommandDefinitionFile::builtInPath(), language);
        QCOMPARE(definitions.commands.size(), 50);
        QVERIFY(definitions.templates.isEmpty());
        for (int i = 0; i < definitions.commands.size(); ++i) {
            const CommandDefinition &command = definitions.commands.at(i);
            QCOMPARE(command.isStatic, i < 36 ? 0 : 1);
            // Checked in both languages because a missing translation leaves the description
            // empty; the failure message names the command.
            QVERIFY2(!command.description.isEmpty(), qPrintable(command.name));
            QVERIFY(command.wizardImage.isNull());
            QVERIFY(command.name.startsWith("AT+"));
        }
    }
    const CommandDefinitions definitions = CommandDefinitionFile::load(CommandDefinitionFile::builtInPath(), "en");
    const QStringList names = namesOf(definitions.commands);
    QCOMPARE(names.mid(0, 7), QStringList({"AT+LOCALIP", "AT+GATEWAY", "AT+NETMASK", "AT+DHCP", "AT+LWIPTMO",
                                           "AT+CONFIGPORT", "AT+GPRSAPN"}));
    QCOMPARE(names.mid(36, 2), QStringList({"AT+MAC", "AT+CSQ"}));
    QCOMPARE(names.last(), QStringLiteral("AT+ERROR"));
    // Looking up by name keeps these checks independent of position, but the name has to exist:
    // indexOf() gives -1 otherwise, which is not a valid index for at().
    const CommandDefinition &localIp = definitions.commands.at(names.indexOf("AT+LOCALIP"));
    QCOMPARE(localIp.defaultValue, QStringLiteral("192.168.2.1"));
    QCOMPARE(definitions.commands.at(names.indexOf("AT+CONFIGPORT")).defaultValue, QStringLiteral("502"));
    QCOMPARE(definitions.commands.at(names.indexOf("AT+DEFAULT")).readWrite, 2);
    QCOMPARE(definitions.commands.at(names.indexOf("AT+HELP")).readWrite, 0);
    QCOMPARE(definitions.commands.at(names.indexOf("AT+VERSION")).readWrite, 1);
    QCOMPARE(definitions.commands.at(names.indexOf("AT+FATFS")).level, QStringLiteral("OTHER"));
}

void TestDefinitions::deviceEntryFromFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("subGroup");

    QTest::newRow("built-in") << ":/definitions/commands.cmdx" << "General" << "Device";
    // The file name is split at "+": here "a", "RTU" and "Model 3", of which the second is the
    // group and the third the subgroup. A fourth part is ignored, and with fewer than three the
    // entry falls back to "General" and "Device".
    QTest::newRow("three parts") << "/defs/a+RTU+Model 3.cmdx" << "RTU" << "Model 3";
    QTest::newRow("four parts") << "a+b+c+d.cmdx" << "b" << "c";
    QTest::newRow("two parts") << "a+b.cmdx" << "General" << "Device";
    // The empty middle part still counts, giving three parts and an empty group instead of the
    // fallback.
    QTest::newRow("empty parts kept") << "a++c.cmdx" << "" << "c";
    QTest::newRow("suffix is case-sensitive") << "a+b.CMDX" << "General" << "Device";
    // Dropping each ".cmdx" leaves "a+b+c"; dropping just the last one would make the group
    // "b.cmdx".
    QTest::newRow("every suffix removed") << "a+b.cmdx+c.cmdx" << "b" << "c";
}

void TestDefinitions::deviceEntryFromFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, group);
    QFETCH(QString, subGroup);
    const DeviceEntry entry = CommandDefinitionFile::deviceEntry(path);
    // The name is the same for every row; only group and subgroup come from the path. The rows'
    // files are not created here, so the entry has to come from the path text alone.
    QCOMPARE(entry.name, QStringLiteral("commands"));
    QCOMPARE(entry.filePath, path);
    QCOMPARE(entry.group, group);
    QCOMPARE(entry.subGroup, subGroup);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDefinitions)
#include "tst_quillix_definitions.moc"
