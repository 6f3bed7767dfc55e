/*
 * Drives the NAT rule table of the connection form through its widgets and checks what reaches the
 * project's NAT table. Each test opens the form on a fresh fixture, types rules into grid rows
 * numbered from 1, clicks Save and reads back the form, the table model or the recorded prompts.
 * The helpers share one column order: enabled box, external port, LAN address, LAN port, protocol.
 * The table belongs to the project and not to the form, so reopening or rebinding the form shows
 * what was really stored.
 */
#include "panelfixture.h"

#include "database/sqliteconnector.h"
#include "iot/nattabledata.h"

#include <QGridLayout>
#include <QSqlQuery>
#include <QStandardItemModel>

namespace {
// Reaches a cell by its place in the grid layout, so the tests depend on the layout's column
// order. The cell must be occupied: itemAtPosition() gives null for an empty one, and the result
// is used unchecked.
QWidget *natWidget(PanelFixture &f, int row, int column)
{
    auto *grid = qobject_cast<QGridLayout *>(f.child<QWidget>("widget_NAT_settings")->layout());
    return grid->itemAtPosition(row, column)->widget();
}

// Sets the widgets from code, which emits textChanged but not textEdited, and keeps text that a
// validator would stop at the keyboard. That is how a port such as 70000 gets into a row. Protocol
// is the combo box index: 0 reads back as TCP, 1 as UDP.
void fillRule(PanelFixture &f, int row, const QString &external, const QString &address, const QString &port,
              bool enabled = true, int protocol = 0)
{
    qobject_cast<QCheckBox *>(natWidget(f, row, 0))->setChecked(enabled);
    qobject_cast<QLineEdit *>(natWidget(f, row, 1))->setText(external);
    qobject_cast<QLineEdit *>(natWidget(f, row, 2))->setText(address);
    qobject_cast<QLineEdit *>(natWidget(f, row, 3))->setText(port);
    qobject_cast<QComboBox *>(natWidget(f, row, 4))->setCurrentIndex(protocol);
}

// Reads a row into the same order that fillRule() writes, with the box as "on" or "off", so a
// whole row compares in one QCOMPARE and a mismatch names the differing index.
QStringList shownRule(PanelFixture &f, int row)
{
    return {qobject_cast<QCheckBox *>(natWidget(f, row, 0))->isChecked() ? "on" : "off",
            qobject_cast<QLineEdit *>(natWidget(f, row, 1))->text(), qobject_cast<QLineEdit *>(natWidget(f, row, 2))->text(),
            qobject_cast<QLineEdit *>(natWidget(f, row, 3))->text(),
            qobject_cast<QComboBox *>(natWidget(f, row, 4))->currentText()};
}

void save(PanelFixture &f)
{
    QTest::mouseClick(f.child<QPushButton>("pushButton_saveNAT"), Qt::LeftButton);
}
} // namespace

class TestProjectNatRules : public QObject
{
    Q_OBJECT

private slots:
    void emptyTableLeavesSaveOff();
    void savedRulesCloseUp();
    void storedAsNumbers();
    void addressesReadAsDecimal_data();
    void addressesReadAsDecimal();
    void incompleteRowsDropped_data();
    void incompleteRowsDropped();
    void badRowRefusesTheSave_data();
    void badRowRefusesTheSave();
    void failedSaveKeepsTheRules();
    void rulesBeyondTheRowsAreKept();
    void rebindingShowsOnlyTheNewProjectsRules();
};

void TestProjectNatRules::emptyTableLeavesSaveOff()
{
    PanelFixture f;
    f.open();
    QVERIFY(!f.enabled("pushButton_saveNAT"));
    for (int row = 1; row <= ConnectionForm::NatRowCount; ++row)
        QCOMPARE(shownRule(f, row), (QStringList{"off", "", "", "", "TCP"}));
    // One filled field is enough to turn Save on; the row need not be a complete rule yet.
    fillRule(f, 1, "8080", "", "");
    QVERIFY(f.enabled("pushButton_saveNAT"));
}

void TestProjectNatRules::savedRulesCloseUp()
{
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", "192.168.1.10", "80");
    // Row 2 stays blank on purpose. The blank row is not stored, so this rule comes back in row 2
    // and row 3 is empty.
    fillRule(f, 3, "53", "10.0.0.2", "5353", false, 1);
    save(f);
    QVERIFY(!f.enabled("pushButton_saveNAT"));
    // Opened again: the rules fill rows 1 and 2, and Save is on.
    f.open();
    QCOMPARE(shownRule(f, 1), (QStringList{"on", "8080", "192.168.1.10", "80", "TCP"}));
    QCOMPARE(shownRule(f, 2), (QStringList{"off", "53", "10.0.0.2", "5353", "UDP"}));
    QCOMPARE(shownRule(f, 3), (QStringList{"off", "", "", "", "TCP"}));
    QVERIFY(f.enabled("pushButton_saveNAT"));
}

void TestProjectNatRules::storedAsNumbers()
{
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", "192.168.1.10", "80", true, 1);
    save(f);
    const QStandardItemModel *model = f.core->projectTree()->natTable->natTableModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->item(0, 4)->text(), QString::number(0xC0A8010Au));
    QCOMPARE(model->item(0, 5)->text(), QStringLiteral("1"));
    // One rule takes 12 bytes, low byte first: 8080 is 0x1F90 and gives 90 1f, 80 gives 50 00, and
    // the address gives 0a 01 a8 c0.
    QCOMPARE(f.core->projectTree()->natTable->toByteArray().toHex(), QByteArray("901f50000a01a8c001000000"));
}

void TestProjectNatRules::addressesReadAsDecimal_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint32>("stored");
    // An octet with a leading zero must not be taken as octal: "010" would then be 8 instead of
    // 10, and "08" would not be a number at all.
    QTest::newRow("leading zeros") << "192.168.001.010" << 0xC0A8010Au;
    QTest::newRow("a leading zero before 8") << "192.168.1.08" << 0xC0A80108u;
}

void TestProjectNatRules::addressesReadAsDecimal()
{
    QFETCH(QString, address);
    QFETCH(quint32, stored);
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", address, "80");
    save(f);
    const QStandardItemModel *model = f.core->projectTree()->natTable->natTableModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->item(0, 4)->text(), QString::number(stored));
}

void TestProjectNatRules::incompleteRowsDropped_data()
{
    // The value is the grid column of the field to empty: 1, 2 or 3.
    QTest::addColumn<int>("cleared");
    QTest::newRow("external port") << 1;
    QTest::newRow("address") << 2;
    QTest::newRow("LAN port") << 3;
}

// A rule with a field emptied is refused naming its row, and every rule stays, also
// after a reopen; emptying all three fields deletes it.
void TestProjectNatRules::incompleteRowsDropped()
{
    QFETCH(int, cleared);
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", "192.168.1.10", "80");
    fillRule(f, 2, "9090", "192.168.1.11", "90");
    save(f);
    // Prompts pile up in one list, so it is emptied before each save whose prompts are counted.
    UserPrompt::clearRecorded();
    auto *field = qobject_cast<QLineEdit *>(natWidget(f, 2, cleared));
    // Emptied by keyboard, as a user would do it, so the edit also emits textEdited, which clear()
    // would not.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    save(f);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().text.startsWith(QStringLiteral("Rule 2 ")),
             qPrintable(UserPrompt::recorded().first().text));
    const QStandardItemModel *model = f.core->projectTree()->natTable->natTableModel();
    QCOMPARE(model->rowCount(), 2);
    // Save stays on after a refusal, so the row can be corrected and saved again.
    QVERIFY(f.enabled("pushButton_saveNAT"));
    // Builds the table models anew and counts again, to show that both rules are in the storage
    // and not just in the model. The model is fetched afresh afterwards, not through the pointer
    // taken earlier.
    f.core->projectTree()->natTable->initTableModels();
    QCOMPARE(f.core->projectTree()->natTable->natTableModel()->rowCount(), 2);

    UserPrompt::clearRecorded();
    // With all three fields empty the row counts as deleted, not as incomplete: no prompt appears
    // and the rule for 8080 is the one left.
    for (int column = 1; column <= 3; ++column)
        qobject_cast<QLineEdit *>(natWidget(f, 2, column))->clear();
    save(f);
    QCOMPARE(UserPrompt::recorded().size(), 0);
    QCOMPARE(f.core->projectTree()->natTable->natTableModel()->rowCount(), 1);
    QCOMPARE(f.core->projectTree()->natTable->natTableModel()->item(0, 2)->text(), QStringLiteral("8080"));
}

void TestProjectNatRules::badRowRefusesTheSave_data()
{
    QTest::addColumn<QString>("external");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::newRow("address being typed") << "8080" << "192.168." << "80";
    // Ports are 16 bits wide, so 70000 cut down to size would silently become 4464.
    QTest::newRow("port out of range") << "8080" << "192.168.1.10" << "70000";
    // A parse that follows a locale with comma grouping would accept "8,080" as 8080.
    QTest::newRow("port with a thousands separator") << "8,080" << "192.168.1.10" << "80";
}

void TestProjectNatRules::badRowRefusesTheSave()
{
    QFETCH(QString, external);
    QFETCH(QString, address);
    QFETCH(QString, port);
    PanelFixture f;
    // A row stored beforehand gives the refused save something to lose; a count of 0 later would
    // mean that the table had been emptied.
    f.core->projectTree()->natTable->addRow({});
    f.open();
    fillRule(f, 1, external, address, port);
    save(f);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.startsWith(QStringLiteral("Rule 1:")));
    QCOMPARE(f.core->projectTree()->natTable->natTableModel()->rowCount(), 1);
    QVERIFY(f.enabled("pushButton_saveNAT"));
}

void TestProjectNatRules::failedSaveKeepsTheRules()
{
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", "192.168.1.10", "80");
    save(f);
    QSqlQuery query(f.core->connector()->database());
    // The trigger lets the rule for port 80 through and refuses the one for 666. ABORT undoes just
    // the failing INSERT, so whatever the same save changed before it has to be undone by the save
    // itself.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON nat_data WHEN NEW.lan_port = 666 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    fillRule(f, 2, "9090", "192.168.1.11", "666");
    save(f);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("NAT Settings"));
    const QStandardItemModel *model = f.core->projectTree()->natTable->natTableModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->item(0, 2)->text(), QStringLiteral("8080"));
    QVERIFY(f.enabled("pushButton_saveNAT"));
}

void TestProjectNatRules::rulesBeyondTheRowsAreKept()
{
    PanelFixture f;
    NatTableData *table = f.core->projectTree()->natTable;
    // Ports run from 1000 to 1017. Row 16 of the form shows the sixteenth rule, 1015, and two more
    // rules follow it in the table.
    for (int i = 0; i < 18; ++i) {
        pNatTableRow_t row;
        row.enabled = true;
        row.ext_port = quint16(1000 + i);
        row.lan_port = 80;
        row.lan_ip = 0x0A000001u;
        table->addRow(row);
    }
    f.open();
    QCOMPARE(shownRule(f, 16).at(1), QStringLiteral("1015"));
    save(f);
    QCOMPARE(table->natTableModel()->rowCount(), 18);
    // The last rule, index 17, must come through a save made from the form unchanged.
    QCOMPARE(table->natTableModel()->item(17, 2)->text(), QStringLiteral("1017"));
}

// The configurator binds one form to every project it opens in turn.
void TestProjectNatRules::rebindingShowsOnlyTheNewProjectsRules()
{
    PanelFixture f;
    f.open();
    fillRule(f, 1, "8080", "192.168.1.10", "80");
    fillRule(f, 2, "53", "10.0.0.2", "5353", false, 1);
    // Three rules here against one in the next project: rows 2 and 3 would show leftovers if
    // rebinding did not blank them.
    fillRule(f, 3, "22", "10.0.0.3", "22");
    save(f);

    LumaflwProjectCore second(f.dir.filePath(QStringLiteral("q.kvopro")));
    NatTableData *table = second.projectTree()->natTable;
    // The protocol is not set, and the row is expected to show TCP.
    pNatTableRow_t rule;
    rule.enabled = true;
    rule.ext_port = 9000;
    rule.lan_port = 90;
    rule.lan_ip = 0x0A000009u;
    table->addRow(rule);
    f.form->setProject(&second);
    QCOMPARE(shownRule(f, 1), (QStringList{"on", "9000", "10.0.0.9", "90", "TCP"}));
    for (int row = 2; row <= ConnectionForm::NatRowCount; ++row)
        QCOMPARE(shownRule(f, row), (QStringList{"off", "", "", "", "TCP"}));
    // Saving now must write to the second project. Leftover rows would raise its count above 1.
    save(f);
    QCOMPARE(table->natTableModel()->rowCount(), 1);
    QCOMPARE(table->natTableModel()->item(0, 2)->text(), QStringLiteral("9000"));

    // A project without rules: empty rows and nothing to save.
    LumaflwProjectCore third(f.dir.filePath(QStringLiteral("r.kvopro")));
    f.form->setProject(&third);
    for (int row = 1; row <= ConnectionForm::NatRowCount; ++row)
        QCOMPARE(shownRule(f, row), (QStringList{"off", "", "", "", "TCP"}));
    QVERIFY(!f.enabled("pushButton_saveNAT"));
    // Going back shows that the first project kept its own rules. It also unbinds the form from
    // the two local projects, which are destroyed before the fixture that holds the form.
    f.form->setProject(f.core.get());
    QCOMPARE(shownRule(f, 3), (QStringList{"on", "22", "10.0.0.3", "22", "TCP"}));
}

QTEST_MAIN(TestProjectNatRules)
#include "tst_project_natrules.moc"
