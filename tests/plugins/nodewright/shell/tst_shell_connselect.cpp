/*
 * Checks the connection dialog without any real hardware: how the ports are listed and
 * preselected, how a port name is taken out of a list entry, and how the choice of interface
 * steers the other controls. The tests share one host and one open project. The port lister and
 * the project's interface outlive a single dialog, so cleanup puts both back after each test.
 */
#include "shellfixture.h"

#include "shell/connectionselectdialog.h"

#include "comm/intercommunicator.h"

#include <coreplugin/modemanager.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using Ports = QList<QPair<QString, QString>>;
// Lets the list travel through the test data table. The alias is needed because the comma in the
// pair type would split the macro's argument.
Q_DECLARE_METATYPE(Ports)

// The dialog that chooses USB serial or TCP when connecting from the editor.
class TestShellConnSelect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void entries_data();
    void entries();
    void portOfEntry_data();
    void portOfEntry();
    void interfacePreselected_data();
    void interfacePreselected();
    void radioButtons();
    void settingsGoesToTheProject();

private:
    std::unique_ptr<ShellHost> m_host;
    // Opened once through the host and not deleted here.
    LumaflwProject *m_plant = nullptr;
};

void TestShellConnSelect::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    QVERIFY(m_plant);
}

void TestShellConnSelect::cleanupTestCase()
{
    ConnectionSelectDialog::setPortLister(nullptr);
    m_host.reset();
}

void TestShellConnSelect::cleanup()
{
    // The lister is set on the class, not on one dialog, so a replacement would otherwise stay in
    // force for the tests that follow.
    ConnectionSelectDialog::setPortLister(nullptr);
    m_plant->communicator()->setComInterface(ComSerial);
}

void TestShellConnSelect::entries_data()
{
    QTest::addColumn<Ports>("ports");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected");
    // The second name has its maker replaced and the word "Virtual" cut out. The spaces on both
    // sides of that word stay, hence the two spaces in the expected entry. Its maker also makes it
    // the preselected one, at index 1.
    QTest::newRow("maker renamed, virtual removed")
        << Ports{{"Bluetooth link", "COM3"}, {"STMicroelectronics Virtual COM Port", "COM7"}}
        << QStringList{"Bluetooth link (COM3)", "CORVANTA  COM Port (COM7)"} << 1;
    QTest::newRow("first maker entry") << Ports{{"CORVANTA A", "ttyACM0"}, {"STMicroelectronics B", "ttyACM1"}}
                                       << QStringList{"CORVANTA A (ttyACM0)", "CORVANTA B (ttyACM1)"} << 0;
    // With no entry of the known maker the first one is selected, while an empty list gives -1,
    // the combo box's value for no selection.
    QTest::newRow("no maker") << Ports{{"Modem", "ttyS0"}, {"Printer", "ttyS1"}}
                              << QStringList{"Modem (ttyS0)", "Printer (ttyS1)"} << 0;
    QTest::newRow("no ports") << Ports{} << QStringList{} << -1;
}

void TestShellConnSelect::entries()
{
    QFETCH(Ports, ports);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    // Set before the dialog is constructed, because the list is checked without ever showing it.
    // The lambda holds its own copy of the ports.
    ConnectionSelectDialog::setPortLister([ports] { return ports; });
    ConnectionSelectDialog dialog(m_plant);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Interface"));
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->itemText(i));
    QCOMPARE(shown, entries);
    QCOMPARE(list->currentIndex(), selected);
    // The name is the whole entry as shown, not just the port in parentheses, and empty when
    // nothing is selected.
    QCOMPARE(dialog.portName(), selected < 0 ? QString() : entries.at(selected));
}

void TestShellConnSelect::portOfEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("port");
    QTest::newRow("com port") << "CORVANTA Device (COM12)" << "COM12";
    QTest::newRow("device path") << "CORVANTA Device (ttyACM0)" << "ttyACM0";
    // Only the last group in parentheses counts, so "CDC" is passed over. An entry without a group
    // is returned as it stands.
    QTest::newRow("two groups") << "USB (CDC) (ttyACM0)" << "ttyACM0";
    QTest::newRow("no group") << "ttyUSB3" << "ttyUSB3";
    QTest::newRow("empty") << "" << "";
}

void TestShellConnSelect::portOfEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, port);
    QCOMPARE(ConnectionSelectDialog::portOfEntry(entry), port);
}

void TestShellConnSelect::interfacePreselected_data()
{
    QTest::addColumn<int>("link");
    QTest::newRow("serial") << int(ComSerial);
    QTest::newRow("tcp") << int(ComTcp);
}

void TestShellConnSelect::interfacePreselected()
{
    QFETCH(int, link);
    // The dialog takes its initial choice from the project's communicator, so the interface is set
    // before the dialog is built.
    m_plant->communicator()->setComInterface(ComInterface(link));
    ConnectionSelectDialog dialog(m_plant);
    QCOMPARE(dialog.interfaceType(), link);
    QCOMPARE(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp"))->isChecked(), link == ComTcp);
    QCOMPARE(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_serial"))->isChecked(), link == ComSerial);
}

void TestShellConnSelect::radioButtons()
{
    ConnectionSelectDialog dialog(m_plant);
    auto *tcp = dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp"));
    auto *serial = dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_serial"));
    auto *ports = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
    auto *settings = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_settings"));
    // Each choice enables what it needs and disables the other: TCP the settings button, serial
    // the port list. Going there and back shows that neither state sticks.
    tcp->click();
    QCOMPARE(dialog.interfaceType(), int(ComTcp));
    QVERIFY(!ports->isEnabled());
    QVERIFY(settings->isEnabled());
    serial->click();
    QCOMPARE(dialog.interfaceType(), int(ComSerial));
    QVERIFY(ports->isEnabled());
    QVERIFY(!settings->isEnabled());
}

void TestShellConnSelect::settingsGoesToTheProject()
{
    ConnectionSelectDialog dialog(m_plant);
    // The settings button is disabled for serial, and a click on a disabled button does nothing,
    // so TCP is chosen first.
    dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp"))->click();
    // Shown first, so that being invisible after the click proves that the dialog closed.
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_settings"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id("Project"));
    // Returns to Edit mode here, since cleanup does not restore the mode.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

QTEST_MAIN(TestShellConnSelect)
#include "tst_shell_connselect.moc"
