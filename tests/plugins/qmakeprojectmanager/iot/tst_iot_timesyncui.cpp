// The time-sync source dialog and the "Time Sync Order" panel, offscreen, by object name.

#include "iotpanelfixture.h"

#include "protocolpanels/timesyncsourcetableform.h"

#include "database/itemcombobox.h"
#include "database/programsettingstable.h"
#include "iot/timesyncsourcedialog.h"
#include "records/ipv4address.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// A project with the real panel on top. The base class is built first, so core exists when the two
// members are initialised from it, and the form is destroyed while core is still there.
struct TimeSyncPanel : IotPanelFixture
{
    TimeSyncSourceTableData *sources = core->projectTree()->timeSyncTable;
    std::unique_ptr<TimeSyncSourceTableForm> form = std::make_unique<TimeSyncSourceTableForm>(core.get(), nullptr);

    ~TimeSyncPanel() { form.reset(); }

    QTreeView *view() const { return child<QTreeView>(form.get(), "treeView_timeSyncOrder"); }
    QStandardItemModel *model() const { return sources->timeSyncTableModel(); }

    void addSources(int count)
    {
        // Kinds cycle through 0, 1, 2, and the port 100 + i marks a source for good: order numbers
        // change with moves and removals, the port doesn't. The NTP rows get no address, which
        // insertRow() accepts, since the address rule is tested on the dialog.
        for (int i = 0; i < count; ++i) {
            pTimeSyncTableRow_t row;
            row.resourceType = i % 3;
            row.serverPort = 100 + i;
            form->insertRow(row);
        }
    }
    // Order number and port of every row, top to bottom.
    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < model()->rowCount(); ++row)
            texts << model()->item(row, 0)->text() + QLatin1Char('/') + model()->item(row, 4)->text();
        return texts;
    }
    // Goes to the database past the model, so a test can tell a change that was saved from one
    // that is merely displayed.
    QVariant stored(const QString &sql) { return sources->queryCustomCommand(sql); }
};

} // namespace

// The tests up to twinBlocksKeepTheirOwnEntry() are about the dialog, alone or opened from the
// panel, and the rest about the panel. Each test builds its own fixture, so none depends on what
// an earlier one stored, and they can be run singly.
class TestIotTimeSyncUi : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false")); }

    void rtcConfirmableAtOnce();
    void ntpNeedsAWholeAddress_data();
    void ntpNeedsAWholeAddress();
    void otherKindsReenable();
    void portIsAPortNumber();
    void editKeepsRowAndOrder();
    void twinBlocksKeepTheirOwnEntry();

    void newProjectDefaults();
    void sourcesNumberedInOrder();
    void moving();
    void removingTheMiddleRenumbers();
    void kindChosenInPlace();
    void saveConfigWritesThisProjectsSettings();
    void reloadKeepsOrderAndHeaders();
    void typedPeriodIsSavedOrRefused_data();
    void typedPeriodIsSavedOrRefused();
};

void TestIotTimeSyncUi::rtcConfirmableAtOnce()
{
    IotPanelFixture fixture;
    // The dialog gets the project tree and nothing else, and starts on RTC with no block chosen.
    // That state must already be confirmable, since RTC needs no address.
    NewTimeSyncSourceDialog dialog(fixture.core->projectTree());
    QCOMPARE(IotPanelFixture::child<QComboBox>(&dialog, "comboBox_timeSource")->currentText(), QStringLiteral("RTC"));
    for (const char *chooser : {"widget_statusBlock", "widget_manualTrigBlock", "widget_busyBlock"})
        QCOMPARE(IotPanelFixture::child<ItemComboBox>(&dialog, chooser)->currentText(), QStringLiteral("-----"));
    QVERIFY(IotPanelFixture::child<QPushButton>(&dialog, "pushButton_addAndCont")->isEnabled());
    // The dialog is neither shown nor run with exec(). The click on the button is enough to set
    // the result.
    IotPanelFixture::click(&dialog, "pushButton_ok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pTimeSyncTableRow_t row = dialog.getRow();
    QCOMPARE(row.resourceType, 0);
    QVERIFY(row.serverIp.isEmpty());
    QCOMPARE(row.serverPort, 0);
    // The "-----" entry stands for no block and comes out of getRow() as 0xFFFF, the same number
    // the table stores.
    QCOMPARE(row.statusBlockNo, 0xFFFF);
    QCOMPARE(row.manualTrigBlockNo, 0xFFFF);
    QCOMPARE(row.busyBlockNo, 0xFFFF);
}

void TestIotTimeSyncUi::ntpNeedsAWholeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("three groups") << "192.168.1" << false;
    QTest::newRow("whole address") << "192.168.1.10" << true;
    // Four groups in the right shape, but out of range: counting dots and digits isn't enough to
    // accept an address.
    QTest::newRow("octets above 255") << "999.999.999.999" << false;
    QTest::newRow("empty") << "" << false;
    // Leading zeros read as decimal; blanks and a line break around a pasted address
    // are no part of it. The address is stored as the record reads it.
    QTest::newRow("leading zeros") << "192.168.001.010" << true;
    QTest::newRow("a leading zero before 8") << "192.168.1.08" << true;
    QTest::newRow("pasted with blanks and a line break") << " 192.168.1.10 \r\n" << true;
    QTest::newRow("only blanks") << "  " << false;
}

void TestIotTimeSyncUi::ntpNeedsAWholeAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, enabled);
    IotPanelFixture fixture;
    NewTimeSyncSourceDialog dialog(fixture.core->projectTree());
    // The kind is chosen before the text is set, so the buttons are judged by the rule for NTP,
    // which doesn't accept an empty address.
    IotPanelFixture::child<QComboBox>(&dialog, "comboBox_timeSource")->setCurrentText(QStringLiteral("NTP"));
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_serverIp")->setText(address);
    QCOMPARE(IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok")->isEnabled(), enabled);
    QCOMPARE(IotPanelFixture::child<QPushButton>(&dialog, "pushButton_addAndCont")->isEnabled(), enabled);
    // getRow() can be read even while the buttons are disabled: the kind is 2 for the refused
    // addresses as well.
    QCOMPARE(dialog.getRow().resourceType, 2);
    quint32 value = 0;
    if (enabled && Ipv4Address::fieldValue(address, &value))
        QCOMPARE(dialog.getRow().serverIp, Ipv4Address::text(value));
}

void TestIotTimeSyncUi::otherKindsReenable()
{
    IotPanelFixture fixture;
    NewTimeSyncSourceDialog dialog(fixture.core->projectTree());
    auto *kind = IotPanelFixture::child<QComboBox>(&dialog, "comboBox_timeSource");
    kind->setCurrentText(QStringLiteral("NTP"));
    // Half an address, left in the field while the kind changes below.
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_serverIp")->setText(QStringLiteral("10.0"));
    QVERIFY(!IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    // Another kind takes an empty address or a whole one: the rule Build asks.
    kind->setCurrentText(QStringLiteral("GPS"));
    // Changing the kind alone doesn't enable the button: "10.0" is neither empty nor whole, so GPS
    // refuses it too. Completing or clearing the field does.
    QVERIFY(!IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_serverIp")->setText(QStringLiteral("10.0.0.1"));
    QVERIFY(IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_serverIp")->clear();
    QVERIFY(IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    IotPanelFixture::child<ItemComboBox>(&dialog, "widget_busyBlock")->setCurrentText(QStringLiteral("VALVE :: EDG-1"));
    // The "add and continue" button hands rows out by signal and leaves the dialog open. The spy
    // keeps the argument as a QVariant, from which the row struct is unpacked below.
    QSignalSpy rows(&dialog, &NewTimeSyncSourceDialog::addRow);
    IotPanelFixture::click(&dialog, "pushButton_addAndCont");
    IotPanelFixture::click(&dialog, "pushButton_addAndCont");
    QCOMPARE(rows.size(), 2);
    // The second row is the one checked, so kind and busy block must have survived the first click
    // and not been reset by it.
    const auto row = rows.last().first().value<pTimeSyncTableRow_t>();
    QCOMPARE(row.resourceType, 1);
    QCOMPARE(row.serverIp, QString());
    QCOMPARE(row.busyBlockNo, 3002);
}

void TestIotTimeSyncUi::portIsAPortNumber()
{
    IotPanelFixture fixture;
    NewTimeSyncSourceDialog dialog(fixture.core->projectTree());
    auto *port = IotPanelFixture::child<QSpinBox>(&dialog, "spinBox_srvPort");
    port->setValue(99999);
    // setValue() on a spin box clamps to its range, so 99999 becomes 65535, the largest port
    // number.
    QCOMPARE(port->value(), 65535);
    QCOMPARE(dialog.getRow().serverPort, 65535);
}

void TestIotTimeSyncUi::editKeepsRowAndOrder()
{
    TimeSyncPanel panel;
    pTimeSyncTableRow_t row;
    row.resourceType = 2;
    row.serverIp = QStringLiteral("10.1.1.1");
    row.serverPort = 123;
    row.statusBlockNo = 3001;
    panel.form->insertRow(row);
    // A second, default row below the edited one shows that the edit neither adds a row nor
    // changes the order. Its port is 0, hence "1/0" later.
    panel.form->insertRow(pTimeSyncTableRow_t());
    // Collected inside the handler and compared after it: QCOMPARE leaves its function with a
    // plain return, which a lambda returning int can't contain.
    QString status;
    QString busy;
    IotPanelFixture::onDialog([&](QDialog &dialog) {
        // isVisible() is false for any child of a hidden window, so without this the check for the
        // "add and continue" button below would pass whatever the dialog does.
        dialog.show();
        status = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_statusBlock")->currentText();
        busy = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_busyBlock")->currentText();
        // An edit concerns one existing row, so this button must be hidden. If it is visible, the
        // dialog is rejected, the port stays at 123, and the comparison of the rows fails.
        if (IotPanelFixture::child<QPushButton>(&dialog, "pushButton_addAndCont")->isVisible())
            return int(QDialog::Rejected);
        IotPanelFixture::child<QSpinBox>(&dialog, "spinBox_srvPort")->setValue(124);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    // The handler has to be in place before this, as the dialog opens and finishes within the
    // emit. Column 3, the address, isn't editable in place, so a double-click there opens the
    // dialog.
    emit panel.view()->doubleClicked(panel.model()->index(0, 3));
    QCOMPARE(status, QStringLiteral("PUMP :: EDG-1"));
    QCOMPARE(busy, QStringLiteral("-----"));
    QCOMPARE(panel.rows(), (QStringList{"0/124", "1/0"}));
    // Just the port was touched in the dialog. The blocks and the address must come back as they
    // were, with the unset busy block still at 0xFFFF.
    QCOMPARE(panel.stored(QStringLiteral("SELECT statusBlockNo FROM timesync_table WHERE rowid = 1")).toInt(), 3001);
    QCOMPARE(panel.stored(QStringLiteral("SELECT busyBlockNo FROM timesync_table WHERE rowid = 1")).toInt(), 0xFFFF);
    QCOMPARE(panel.stored(QStringLiteral("SELECT serverIp FROM timesync_table WHERE rowid = 1")).toString(),
             QStringLiteral("10.1.1.1"));
}

// Two blocks with the same label and block name: the dialog keeps each by its entry's position.
void TestIotTimeSyncUi::twinBlocksKeepTheirOwnEntry()
{
    TimeSyncPanel panel;
    panel.addBlock(3004, QStringLiteral("PUMP")); // "PUMP :: EDG-1" as 3001
    pTimeSyncTableRow_t row;
    row.resourceType = 2;
    row.serverIp = QStringLiteral("10.1.1.1");
    // Status takes the second twin and busy the first, though both choosers show the same text. A
    // lookup by text would give one number for both, and confirming without a change would alter
    // one of them.
    row.statusBlockNo = 3004;
    row.busyBlockNo = 3001;
    panel.form->insertRow(row);
    QString status;
    // Edited and confirmed as it opens.
    IotPanelFixture::onDialog([&](QDialog &dialog) {
        status = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_statusBlock")->currentText();
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    emit panel.view()->doubleClicked(panel.model()->index(0, 3));
    QCOMPARE(status, QStringLiteral("PUMP :: EDG-1"));
    const QString sql = QStringLiteral("SELECT %1 FROM timesync_table WHERE rowid = 1");
    QCOMPARE(panel.stored(sql.arg(QLatin1String("statusBlockNo"))).toInt(), 3004);
    QCOMPARE(panel.stored(sql.arg(QLatin1String("busyBlockNo"))).toInt(), 3001);

    // The second twin picked through the search of the busy chooser.
    IotPanelFixture::onDialog([&](QDialog &dialog) {
        // The handler is called for two dialogs: first the edit dialog, then the selector that its
        // search button opens. This branch serves the inner one.
        if (dialog.inherits("ItemSelector")) {
            auto *view = IotPanelFixture::child<QListView>(&dialog, "listView_tagList");
            // The -1 asks for all matches and not just the first. Both twins have the same text,
            // so their position in the list is the one thing that tells them apart.
            QModelIndexList twins = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                         QStringLiteral("PUMP :: EDG-1"), -1, Qt::MatchExactly);
            if (twins.size() == 2)
                emit view->doubleClicked(twins.at(1));
            return dialog.result();
        }
        auto *busy = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_busyBlock");
        // The selector is opened and answered within this click, so the chooser already holds the
        // second twin when OK is clicked on the next line.
        QTest::mouseClick(IotPanelFixture::child<QToolButton>(busy, "toolButton_tagSearch"), Qt::LeftButton);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    emit panel.view()->doubleClicked(panel.model()->index(0, 3));
    // Busy has moved from 3001 to 3004, and status keeps 3004: two fields may name the same block.
    QCOMPARE(panel.stored(sql.arg(QLatin1String("busyBlockNo"))).toInt(), 3004);
    QCOMPARE(panel.stored(sql.arg(QLatin1String("statusBlockNo"))).toInt(), 3004);
}

void TestIotTimeSyncUi::newProjectDefaults()
{
    TimeSyncPanel panel;
    QCOMPARE(panel.model()->rowCount(), 0);
    // With nothing saved, the panel shows the same defaults that the binary section is written
    // with: 30 and 100.
    QCOMPARE(IotPanelFixture::child<QSpinBox>(panel.form.get(), "spinBox_syncPeriod")->value(), 30);
    QCOMPARE(IotPanelFixture::child<QSpinBox>(panel.form.get(), "spinBox_retryPeriod")->value(), 100);
    QVERIFY(IotPanelFixture::child<QCheckBox>(panel.form.get(), "checkBox_remUpdateEnabled")->isChecked());
    // No setting yet: no block chosen.
    QCOMPARE(IotPanelFixture::child<ItemComboBox>(panel.form.get(), "widget_lastUpdateTimeBlock")->currentText(),
             QStringLiteral("-----"));
    QCOMPARE(panel.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Resource Type"));
    QVERIFY(!IotPanelFixture::child<QWidget>(panel.form.get(), "toolButton_import")->isEnabled());
}

void TestIotTimeSyncUi::sourcesNumberedInOrder()
{
    TimeSyncPanel panel;
    // Twelve rows take the order numbers past 9. Sorted as texts, "10" and "11" would come before
    // "2".
    panel.addSources(12);
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("%1/%2").arg(i).arg(100 + i);
    QCOMPARE(panel.rows(), expected);
    QCOMPARE(panel.stored(QStringLiteral("SELECT orderNo FROM timesync_table WHERE serverPort = 111")).toInt(), 11);
}

void TestIotTimeSyncUi::moving()
{
    TimeSyncPanel panel;
    panel.addSources(3);
    QTreeView *view = panel.view();
    view->setCurrentIndex(panel.model()->index(0, 0));
    // The first row can't go up: the action leaves order and numbers as they are.
    panel.form->moveUpAction()->trigger();
    QCOMPARE(panel.rows(), (QStringList{"0/100", "1/101", "2/102"}));
    panel.form->moveDownAction()->trigger();
    // The numbers belong to the positions, not to the sources. Port 100 has moved to row 1 and now
    // carries number 1, and port 101 has taken 0.
    QCOMPARE(panel.rows(), (QStringList{"0/101", "1/100", "2/102"}));
    QCOMPARE(view->currentIndex().row(), 1); // the moved source stays current
    QCOMPARE(panel.stored(QStringLiteral("SELECT orderNo FROM timesync_table WHERE serverPort = 100")).toInt(), 1);
    // The lower end of the list: moving the last row down changes nothing either.
    view->setCurrentIndex(panel.model()->index(2, 0));
    panel.form->moveDownAction()->trigger();
    QCOMPARE(panel.rows(), (QStringList{"0/101", "1/100", "2/102"}));
}

void TestIotTimeSyncUi::removingTheMiddleRenumbers()
{
    TimeSyncPanel panel;
    panel.addSources(3);
    panel.view()->setCurrentIndex(panel.model()->index(1, 0));
    IotPanelFixture::click(panel.form.get(), "pushButton_remove");
    // The row leaves the model as well as the database, and the gap is closed at once: port 102
    // goes from number 2 to 1.
    QCOMPARE(panel.rows(), (QStringList{"0/100", "1/102"}));
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM timesync_table WHERE rowid = 2")).toInt(), 0);
    // Renumbering touches orderNo alone. The last source keeps rowid 3, so rowids have a gap after
    // a removal and can't serve as positions.
    QCOMPARE(panel.stored(QStringLiteral("SELECT orderNo FROM timesync_table WHERE rowid = 3")).toInt(), 1);
}

void TestIotTimeSyncUi::kindChosenInPlace()
{
    TimeSyncPanel panel;
    panel.addSources(2);
    QVERIFY(panel.model()->item(1, 2)->isEditable());
    QVERIFY(!panel.model()->item(1, 3)->isEditable());
    // What the kind delegate writes for "GPS".
    panel.model()->setData(panel.model()->index(0, 2), QStringLiteral("1"));
    QCOMPARE(panel.stored(QStringLiteral("SELECT resourceType FROM timesync_table WHERE rowid = 1")).toInt(), 1);
}

void TestIotTimeSyncUi::saveConfigWritesThisProjectsSettings()
{
    TimeSyncPanel panel;
    // A second project that isn't touched. It must still have no sync period after the first one
    // is saved.
    IotPanelFixture other;
    QObject *form = panel.form.get();
    IotPanelFixture::child<QSpinBox>(form, "spinBox_syncPeriod")->setValue(45);
    IotPanelFixture::child<QSpinBox>(form, "spinBox_retryPeriod")->setValue(7);
    IotPanelFixture::child<ItemComboBox>(form, "widget_lastUpdateMethodBlock")->setCurrentText(QStringLiteral("FLOW :: EDG-1"));
    IotPanelFixture::child<QCheckBox>(form, "checkBox_remUpdateEnabled")->setChecked(false);
    // All the settings of the panel are written by this one click, including those left alone: the
    // last-update-time block is stored as 65535, the 0xFFFF of "no block", where before there was
    // no setting.
    IotPanelFixture::click(form, "pushButton_saveConfig");
    ProgramSettingsTable *settings = panel.core->programSettingsTable();
    // The second argument is what a missing setting reads as. An empty text can't be mistaken for
    // a saved number.
    QCOMPARE(settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QString()), QStringLiteral("45"));
    QCOMPARE(settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_RETRY_PERIOD"), QString()), QStringLiteral("7"));
    QCOMPARE(settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_LASTUPDATE_TIME"), QString()),
             QStringLiteral("65535"));
    QCOMPARE(settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_LASTUPDATE_METHOD"), QString()),
             QStringLiteral("3003"));
    QCOMPARE(settings->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_REMOTEUPDATE_ENABLED"), QString()),
             QStringLiteral("0"));
    QVERIFY(other.core->programSettingsTable()
                ->getSettingsValue(QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD"), QString())
                .isEmpty());
    // A new panel of the same project shows what was saved.
    TimeSyncSourceTableForm again(panel.core.get(), nullptr);
    // The second panel is built from the same core, so its values can come from the stored
    // settings alone and not from the widgets of the first.
    QCOMPARE(IotPanelFixture::child<QSpinBox>(&again, "spinBox_syncPeriod")->value(), 45);
    QCOMPARE(IotPanelFixture::child<ItemComboBox>(&again, "widget_lastUpdateMethodBlock")->currentText(),
             QStringLiteral("FLOW :: EDG-1"));
    QCOMPARE(IotPanelFixture::child<ItemComboBox>(&again, "widget_lastUpdateTimeBlock")->currentText(),
             QStringLiteral("-----"));
    QVERIFY(!IotPanelFixture::child<QCheckBox>(&again, "checkBox_remUpdateEnabled")->isChecked());
}

void TestIotTimeSyncUi::typedPeriodIsSavedOrRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: refused, the setting unchanged
    const QString sync = QStringLiteral("spinBox_syncPeriod"), retry = QStringLiteral("spinBox_retryPeriod");
    const QString syncKey = QStringLiteral("TIMESYNCSOURCE_SYNC_PERIOD");
    const QString retryKey = QStringLiteral("TIMESYNCSOURCE_RETRY_PERIOD");
    // The limits differ between the two fields: 9999999 for the sync period and 999999 for the
    // retry period. Each is tried at its largest value and one past it.
    QTest::newRow("sync largest") << sync << syncKey << "9999999" << "9999999";
    QTest::newRow("sync least") << sync << syncKey << "0" << "0";
    QTest::newRow("sync one past") << sync << syncKey << "10000000" << "";
    QTest::newRow("sync -1") << sync << syncKey << "-1" << "";
    // A comma is refused both as a decimal sign and as a thousands separator: "1,5" must not end
    // up as 1 or 15, nor "1,000" as 1 or 1000.
    QTest::newRow("sync 1,5") << sync << syncKey << "1,5" << "";
    QTest::newRow("sync 1,000") << sync << syncKey << "1,000" << "";
    QTest::newRow("sync typo") << sync << syncKey << "12a" << "";
    QTest::newRow("retry largest") << retry << retryKey << "999999" << "999999";
    QTest::newRow("retry one past") << retry << retryKey << "1000000" << "";
    QTest::newRow("retry 1,5") << retry << retryKey << "1,5" << "";
}

void TestIotTimeSyncUi::typedPeriodIsSavedOrRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    TimeSyncPanel panel;
    QWidget *form = panel.form.get();
    ProgramSettingsTable *settings = panel.core->programSettingsTable();
    // A first save of the untouched panel puts real values into the settings, so that "unchanged"
    // below is compared with a stored number and not with a missing one.
    IotPanelFixture::click(form, "pushButton_saveConfig");
    const QString before = settings->getSettingsValue(key, QString());
    auto *field = IotPanelFixture::child<QSpinBox>(form, qPrintable(box));
    // The typed keys replace the old number. Without the selection they would be inserted into it.
    field->selectAll();
    QTest::keyClicks(field, text);
    // Message boxes are recorded from here on, so that they can be counted: one for a refused
    // text, none for a saved one.
    UserPrompt::startRecording();
    IotPanelFixture::click(form, "pushButton_saveConfig");
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    // The recorder is shared by the whole program and not part of the fixture, so it is stopped
    // and emptied before the checks, which may leave the function early. Otherwise the next data
    // row would count this one's box.
    UserPrompt::stopRecording();
    UserPrompt::clearRecorded();
    // The text stays as typed: never cut to the keys that fit.
    QCOMPARE(field->findChild<QLineEdit *>()->text(), text);
    QCOMPARE(boxes.size(), stored.isEmpty() ? 1 : 0);
    QCOMPARE(settings->getSettingsValue(key, QString()), stored.isEmpty() ? before : stored);
}

void TestIotTimeSyncUi::reloadKeepsOrderAndHeaders()
{
    TimeSyncPanel panel;
    panel.addSources(3);
    panel.view()->setCurrentIndex(panel.model()->index(2, 0));
    panel.form->moveUpAction()->trigger();
    // Rebuilds the model from the database. Rows must come back by order number: by rowid, port
    // 101 would be ahead of 102 again. The header texts have to survive the rebuild too.
    panel.sources->initTableModels();
    QCOMPARE(panel.rows(), (QStringList{"0/100", "1/102", "2/101"}));
    QCOMPARE(panel.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Order No"));
}

QTEST_MAIN(TestIotTimeSyncUi)
#include "tst_iot_timesyncui.moc"
