// The "MOD-C" panel over a host-free project core, offscreen, by object name.

#include "workbookfixture.h"

#include "meteringpanels/modcsettingswidget.h"

#include "database/sqliteconnector.h"
#include "metering/sayacdatatable.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QKeyEvent>
#include <QtEndian>

namespace {

// Drives the panel as a user would and checks its lists and the project's tables together.
// ModcPanel starts with a project core and no form, so a test can fill the tables first and bind
// the panel with open(). Widgets are found by object name; results are read from the views' models
// and by SQL. A click that opens a dialog returns only when the dialog is done, so its handler is
// set with UserPrompt beforehand, while message boxes are read afterwards from the recorded
// prompts. typeInto() sends real key events where the field's own input rules matter.
struct ModcPanel : WorkbookFixture
{
    // Set from the core that the base class has already built; the core's tree holds the table,
    // this is only a pointer to it.
    SayacDataTable *meters = core->projectTree()->meterTable;
    std::unique_ptr<ModcSettingsWidget> form;

    // The form is bound to the core, so it goes first. The core belongs to the base class and is
    // released after this body.
    ~ModcPanel() { form.reset(); }
    void open() { form = std::make_unique<ModcSettingsWidget>(core.get(), nullptr); }

    // Returns the id the table gave, which addObis() and addCommand() take as their meter. The
    // password has a blank inside, so a test can tell whether blanks survive copying.
    int addMeter(const QString &prefix, quint32 serial)
    {
        pSayac_DataRow_t row;
        row.prefix = prefix;
        row.serial = serial;
        row.password_len = 5;
        row.setPassword(QStringLiteral("pa ss"));
        return meters->addSayacRow(row);
    }
    void addObis(int meter, const QString &name)
    {
        pObisCodeObjectRow_t row;
        row.say_id = meter;
        row.obis_name = name;
        meters->addObisRow(row);
    }
    void addCommand(int meter, const QString &text) { meters->addCommandRow({0, meter, text}); }

    QTreeView *view(const char *name) const { return WorkbookFixture::child<QTreeView>(form.get(), name); }
    // Makes a meter row of the list current.
    void choose(int row) const
    {
        QTreeView *list = view("treeView_sayac");
        // The row is the one shown in the list, counted from 0, and not the meter's id.
        list->setCurrentIndex(list->model()->index(row, 1));
    }
    // Reads what the view's model offers, so sorting and the choice of meter count, unlike in
    // stored(), which asks the table.
    QStringList column(const char *viewName, int column) const
    {
        QTreeView *list = view(viewName);
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts << list->model()->index(row, column).data().toString();
        return texts;
    }
    int stored(const char *table, const QString &where = QString())
    {
        // Table name and condition are put into the text, since neither can be bound as a value;
        // both come from literals in the tests.
        return meters
            ->queryCustomCommand(QStringLiteral("SELECT count(*) FROM %1 %2").arg(QLatin1String(table), where))
            .toInt();
    }
};

// Types the text into the field key by key, letters beyond ASCII as their key events
// carry them.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' is sent as key 'A'
        // with the text "a". Other characters get key 0 and are carried by the text alone.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? c.toUpper().unicode() : 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        // sendEvent() delivers at once and does not take the event over, so events on the stack
        // will do. Unlike setText(), keys pass through the field's validator and length limit.
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

} // namespace

class TestMeteringModcPanel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row. Some handlers capture local variables of their
    // test by reference, so none may stay set once that test has returned.
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }

    void pollFrequencyAtBinding_data();
    void pollFrequencyAtBinding();
    void selectingAMeter();
    void codeWithoutMeterWarns();
    void threeContinuesThenClose();
    void editAndCancel();
    void duplicate();
    void contextMenuOnlyOnRows();
    void removingMeterTakesItsRows();
    void deleteInTheCodeList();
    void metersSortByIdAsNumbers();
    void passwordMasked();
    void secondBindingMovesToTheOtherProject();
    void meterFieldsTakeWhatTheRecordHolds_data();
    void meterFieldsTakeWhatTheRecordHolds();
    void meterIpIsACompleteAddress_data();
    void meterIpIsACompleteAddress();
    void commandCellTakesBytesOnly_data();
    void commandCellTakesBytesOnly();
};

void TestMeteringModcPanel::pollFrequencyAtBinding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("rows");
    // Opening a project with nothing stored writes a row holding 0; an existing value is shown and
    // left untouched.
    QTest::newRow("nothing stored") << QString() << 0 << 1;
    QTest::newRow("30 stored") << "30" << 30 << 1;
}

void TestMeteringModcPanel::pollFrequencyAtBinding()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QFETCH(int, rows);
    ModcPanel panel;
    if (!stored.isEmpty())
        panel.meters->setPollFrequency(stored.toInt());
    // Changes of the stored value are counted by their rowid.
    const int before = panel.meters->queryCustomCommand(QStringLiteral("SELECT total_changes()")).toInt();
    panel.open();
    // total_changes() counts the rows changed since the connection was opened, so the difference
    // is what binding the panel wrote.
    const int writes = panel.meters->queryCustomCommand(QStringLiteral("SELECT total_changes()")).toInt() - before;
    QCOMPARE(WorkbookFixture::child<QSpinBox>(panel.form.get(), "spinBox_mdcGwPollFreq")->value(), shown);
    QCOMPARE(panel.meters->getPollFrequency(), shown);
    // One write when the value was missing and none when it was there: merely opening the panel
    // must not change a project that has its value.
    QCOMPARE(writes, stored.isEmpty() ? 1 : 0);
    QCOMPARE(panel.stored("modc_settings_data"), rows);
}

void TestMeteringModcPanel::selectingAMeter()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("XYZ"), 9);
    panel.addMeter(QStringLiteral("ABC"), 123);
    // In a fresh table the two meters above got ids 1 and 2, which the codes refer to.
    panel.addObis(1, QStringLiteral("1.8.0"));
    panel.addObis(2, QStringLiteral("2.8.0"));
    panel.addObis(2, QStringLiteral("3.8.0"));
    panel.addCommand(2, QStringLiteral("01 02"));
    panel.open();
    auto *label = WorkbookFixture::child<QLabel>(panel.form.get(), "label_selectedMeter");
    QCOMPARE(label->text(), QStringLiteral("No Meter Selected"));
    QVERIFY(label->styleSheet().contains(QLatin1String("#FF5722")));
    // Three codes are stored, yet the list stays empty until a meter is chosen.
    QCOMPARE(panel.view("treeView_Obis")->model()->rowCount(), 0);
    QCOMPARE(panel.view("treeView_ProgramScript")->model()->rowCount(), 0);
    // Row 1 is the meter with id 2. The label joins its prefix and serial, "ABC" and 123, and the
    // lists drop the code of meter 1.
    panel.choose(1);
    QCOMPARE(label->text(), QStringLiteral("ABC123"));
    QVERIFY(label->styleSheet().contains(QLatin1String("#689F38")));
    QCOMPARE(panel.column("treeView_Obis", 2), (QStringList{"2.8.0", "3.8.0"}));
    QCOMPARE(panel.column("treeView_ProgramScript", 2), QStringList{QStringLiteral("01 02")});
    // Column 16 is where the masking of the password is set, so its heading is checked along with
    // it.
    QCOMPARE(panel.view("treeView_sayac")->model()->headerData(16, Qt::Horizontal).toString(),
             QStringLiteral("Password"));
}

void TestMeteringModcPanel::codeWithoutMeterWarns()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.open();
    for (const char *button : {"pushButton_addObis", "pushButton_addCmd"}) {
        // Records add up, so they are cleared for each button; otherwise the second round would
        // count the first one's box.
        UserPrompt::clearRecorded();
        WorkbookFixture::child<QPushButton>(panel.form.get(), button)->click();
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Hata"));
        QCOMPARE(UserPrompt::recorded().first().text,
                 QStringLiteral("Herhangi bir saya\u00e7 se\u00e7ilmedi. Yukar\u0131daki Listeden bir saya\u00e7 "
                                "se\u00e7in\n"));
        QVERIFY(UserPrompt::recorded().first().dialogClass.isEmpty()); // a box, no dialog
    }
    // The refused button left nothing in the table.
    QCOMPARE(panel.stored("modc_obis_data"), 0);
}

void TestMeteringModcPanel::threeContinuesThenClose()
{
    ModcPanel panel;
    panel.open();
    // The handler stands in for the user while the dialog is open: it adds three meters with one
    // dialog and then closes it.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        auto *serial = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCSerial");
        for (int i = 1; i <= 3; ++i) {
            serial->setText(QString::number(i));
            WorkbookFixture::child<QPushButton>(&dialog, "pushButton_addContinue")->click();
        }
        dialog.close();
        return dialog.result();
    });
    WorkbookFixture::child<QPushButton>(panel.form.get(), "pushButton_addSayac")->click();
    // Each press stored its own meter, and closing the dialog neither added a fourth nor took one
    // back.
    QCOMPARE(panel.column("treeView_sayac", 2), (QStringList{"1", "2", "3"}));
    QCOMPARE(panel.stored("modc_sayac_data"), 3);
}

void TestMeteringModcPanel::editAndCancel()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.open();
    bool editButtons = false;
    UserPrompt::setDialogHandler([&editButtons](QDialog &dialog) {
        // A child widget counts as visible only when its window is shown, so the dialog is shown
        // before its buttons are asked.
        dialog.show();
        // When editing, pushButton_ok takes the place of pushButton, the button that adds a meter.
        editButtons = WorkbookFixture::child<QPushButton>(&dialog, "pushButton_ok")->isVisible()
                      && !WorkbookFixture::child<QPushButton>(&dialog, "pushButton")->isVisible();
        WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCName")->setText(QStringLiteral("B"));
        WorkbookFixture::child<QPushButton>(&dialog, "pushButton_cancel")->click();
        return dialog.result();
    });
    QTreeView *list = panel.view("treeView_sayac");
    // The signal is emitted directly, with no mouse involved. The handler runs inside this call,
    // so editButtons is set when it returns.
    emit list->doubleClicked(list->model()->index(0, 1));
    QVERIFY(editButtons);
    // The name was changed in the dialog, but cancelling must leave the list as it was.
    QCOMPARE(panel.column("treeView_sayac", 1), QStringList{QStringLiteral("A")});
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCName")->setText(QStringLiteral("B"));
        WorkbookFixture::child<QPushButton>(&dialog, "pushButton_ok")->click();
        return dialog.result();
    });
    emit list->doubleClicked(list->model()->index(0, 1));
    QCOMPARE(panel.column("treeView_sayac", 1), QStringList{QStringLiteral("B")});
    // The accepted change is looked up in the table too, as the list alone could show a value that
    // was not saved.
    QCOMPARE(panel.meters->queryCustomCommand(QStringLiteral("SELECT prefix FROM modc_sayac_data")).toString(),
             QStringLiteral("B"));
}

void TestMeteringModcPanel::duplicate()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("ABC"), 123);
    panel.addMeter(QStringLiteral("OTHER"), 5);
    panel.addObis(1, QStringLiteral("1.8.0"));
    // A code of the other meter lies between the two of meter 1, so copying has to pick by meter
    // id and not take neighbouring rows.
    panel.addObis(2, QStringLiteral("9.9.9"));
    panel.addObis(1, QStringLiteral("2.8.0"));
    panel.addCommand(1, QStringLiteral("01 02"));
    panel.meters->initTableModels(); // as after reopening: the commands show their stored blank
    panel.open();
    panel.choose(0);
    // The action works on the meter that is current in the list, which is why choose() comes
    // first.
    panel.form->duplicateAction()->trigger();
    QCOMPARE(panel.column("treeView_sayac", 0), (QStringList{"001", "002", "003"}));
    const pSayac_DataRow_t copy = pSayac_DataRow_t::fromModel(panel.meters->sayacModel(), 2);
    QCOMPARE(copy.prefix, QStringLiteral("ABC"));
    QCOMPARE(copy.serial, 123u);
    QCOMPARE(copy.passwordText(), QStringLiteral("pa ss")); // blanks kept
    QCOMPARE(panel.stored("modc_obis_data", QStringLiteral("WHERE say_id = 3")), 2);
    QCOMPARE(panel.stored("modc_command_data", QStringLiteral("WHERE say_id = 3")), 1);
    // The original keeps its two codes: they were copied to meter 3, not moved.
    QCOMPARE(panel.stored("modc_obis_data", QStringLiteral("WHERE say_id = 1")), 2);
    // The copy is made current, so that the second duplicate starts from a copy.
    panel.choose(2);
    QCOMPARE(panel.column("treeView_Obis", 2), (QStringList{"1.8.0", "2.8.0"}));
    // A copy of the copy: each command keeps its one trailing blank.
    panel.form->duplicateAction()->trigger();
    QCOMPARE(panel.column("treeView_sayac", 0), (QStringList{"001", "002", "003", "004"}));
    QSqlQuery commands(panel.core->connector()->database());
    QVERIFY(commands.exec(QStringLiteral("SELECT cmd_str FROM modc_command_data ORDER BY say_id")));
    QStringList stored;
    while (commands.next())
        stored << commands.value(0).toString();
    // Meters 1, 3 and 4 have the command and meter 2 has none. If each copy added its own blank to
    // the stored text, the later ones would end with two or three.
    QCOMPARE(stored, (QStringList{"01 02 ", "01 02 ", "01 02 "}));
}

void TestMeteringModcPanel::contextMenuOnlyOnRows()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.open();
    // Tall enough to leave free space under the single row, where the menu is asked for.
    panel.form->resize(800, 900);
    panel.form->show();
    QTreeView *list = panel.view("treeView_sayac");
    // The list has its final height only once the window is shown, and the point below is worked
    // out from that height.
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    // Below the only row: no menu opens (a menu would block this call).
    const QPoint below(10, list->viewport()->height() - 5);
    // Makes sure the point really lies beside every row; on a row the call that follows would open
    // the menu and wait.
    QVERIFY(!list->indexAt(below).isValid());
    panel.form->onMetersContextMenu(below);
    // The list has the duplicate action and no other.
    QCOMPARE(list->actions(), QList<QAction *>{panel.form->duplicateAction()});
}

void TestMeteringModcPanel::removingMeterTakesItsRows()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.addMeter(QStringLiteral("B"), 2);
    panel.addObis(1, QStringLiteral("1.8.0"));
    panel.addObis(2, QStringLiteral("2.8.0"));
    panel.addCommand(1, QStringLiteral("01"));
    panel.open();
    // Row 0 is meter 1, the one with both a code and a command.
    panel.choose(0);
    WorkbookFixture::child<QPushButton>(panel.form.get(), "pushButton_removeMeter")->click();
    QCOMPARE(panel.column("treeView_sayac", 1), QStringList{QStringLiteral("B")});
    // The models are checked first, before they are read again: the rows must have left them as
    // well as the tables.
    QCOMPARE(panel.meters->obisModel()->rowCount(), 1);
    QCOMPARE(panel.meters->commandModel()->rowCount(), 0);
    // Nothing returns on reopening, and the image has no trace of it.
    panel.meters->initTableModels();
    QCOMPARE(panel.meters->sayacModel()->rowCount(), 1);
    QCOMPARE(panel.stored("modc_obis_data"), 1);
    QCOMPARE(panel.stored("modc_command_data"), 0);
}

void TestMeteringModcPanel::deleteInTheCodeList()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.addObis(1, QStringLiteral("1.8.0"));
    panel.addObis(1, QStringLiteral("2.8.0"));
    panel.open();
    panel.choose(0);
    QTreeView *codes = panel.view("treeView_Obis");
    // The second code is made current, so the first must be the one left over.
    codes->setCurrentIndex(codes->model()->index(1, 2));
    panel.form->show();
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before setFocus().
    QApplication::setActiveWindow(panel.form.get());
    codes->setFocus();
    // The focus may arrive with a delay; without the wait, the key could be sent before the list
    // has it.
    QVERIFY(QTest::qWaitFor([codes] { return QApplication::focusWidget() == codes; }));
    QTest::keyClick(codes, Qt::Key_Delete);
    QCOMPARE(panel.column("treeView_Obis", 2), QStringList{QStringLiteral("1.8.0")});
    // A meter is chosen as well, but Delete pressed in the code list must remove the code alone.
    QCOMPARE(panel.stored("modc_sayac_data"), 1);
    QCOMPARE(panel.stored("modc_obis_data"), 1);
}

void TestMeteringModcPanel::metersSortByIdAsNumbers()
{
    ModcPanel panel;
    // One transaction around the 1000 inserts, as a commit for each would make the test slow.
    panel.meters->runInTransaction([&panel] {
        for (int i = 0; i < 1000; ++i)
            panel.addMeter(QStringLiteral("M"), quint32(i));
        return true;
    });
    panel.open();
    const QStringList ids = panel.column("treeView_sayac", 0);
    // The ids are shown as text. Sorted as text, "1000" would come right after "100"; sorted as
    // numbers it comes last, after 999.
    QCOMPARE(ids.at(998), QStringLiteral("999"));
    QCOMPARE(ids.at(999), QStringLiteral("1000"));
}

void TestMeteringModcPanel::passwordMasked()
{
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.open();
    QTreeView *list = panel.view("treeView_sayac");
    const QModelIndex password = list->model()->index(0, 16);
    // The cast gives null when the column has no delegate of its own or one of another kind, which
    // the next line catches before it is used.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegateForColumn(16));
    QVERIFY(delegate);
    // The test password begins with "pa". The masking is done in displayText(), so the plain text
    // is handed in and must not come out again.
    QVERIFY(!delegate->displayText(password.data(), QLocale()).contains(QLatin1String("pa")));
}

void TestMeteringModcPanel::secondBindingMovesToTheOtherProject()
{
    ModcPanel first;
    ModcPanel second;
    first.addMeter(QStringLiteral("FIRST"), 1);
    second.addMeter(QStringLiteral("SECOND"), 2);
    // Built without a project and therefore disabled. It is declared after both fixtures, so it is
    // destroyed before the cores it was bound to.
    ModcSettingsWidget form(nullptr);
    QVERIFY(!form.isEnabled());
    form.setProject(first.core.get());
    form.setProject(second.core.get());
    QCOMPARE(WorkbookFixture::child<QTreeView>(&form, "treeView_sayac")->model()->index(0, 1).data().toString(),
             QStringLiteral("SECOND"));
    // Binding twice must not add the duplicate action twice.
    QCOMPARE(WorkbookFixture::child<QTreeView>(&form, "treeView_sayac")->actions().size(), 1);
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // The first project was bound to the same button. Had its connection stayed, this click
        // could add a meter there too.
        WorkbookFixture::child<QPushButton>(&dialog, "pushButton")->click();
        return dialog.result();
    });
    WorkbookFixture::child<QPushButton>(&form, "pushButton_addSayac")->click();
    // The new meter went to the second project, 1 + 1 = 2, and the first still has its one.
    QCOMPARE(second.stored("modc_sayac_data"), 2);
    QCOMPARE(first.stored("modc_sayac_data"), 1);
}

void TestMeteringModcPanel::meterFieldsTakeWhatTheRecordHolds_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("reason");   // empty: stored as typed
    const QString prefix = QStringLiteral("Meter Serial Prefix: at most 8 characters, each of Latin-1.");
    const QString serial = QStringLiteral("Meter Serial No: a whole number from 0 to 4294967295.");
    // Eight characters is the most the prefix takes, the same eight bytes it has in the image. The
    // rows with 12 and 9 go beyond it, once when adding and once when editing.
    QTest::newRow("prefix of 8") << false << "ABCDEFGH" << "7" << QString();
    QTest::newRow("prefix of 12") << false << "ABCDEFGHIJKL" << "7" << prefix;
    QTest::newRow("prefix of 9, edited") << true << "ABCDEFGHI" << "7" << prefix;
    // A letter beyond ASCII is fine as long as Latin-1 has it; the Cyrillic letters in the next
    // row have no such byte.
    QTest::newRow("latin-1 prefix") << false << QStringLiteral("Z\u00e4hler") << "7" << QString();
    QTest::newRow("prefix beyond latin-1") << false << QStringLiteral("\u0421\u0447") << "7" << prefix;
    QTest::newRow("serial -5") << false << "A" << "-5" << serial;
    QTest::newRow("serial, a lone minus") << false << "A" << "-" << serial;
    QTest::newRow("serial -5, edited") << true << "A" << "-5" << serial;
    // 4294967295 is 2^32 - 1, the largest value of the serial's four bytes; one more is refused.
    QTest::newRow("serial 4294967295") << false << "A" << "4294967295" << QString();
    QTest::newRow("serial 4294967296") << false << "A" << "4294967296" << serial;
    // A separator gets its own message quoting what was typed, so that "1,000" is not silently
    // taken for 1 or 1000.
    QTest::newRow("serial, a separator")
        << false << "A" << "1,000"
        << "Meter Serial No: \"1,000\" holds a separator (\",\"); write the digits together. Enter a whole number "
           "from 0 to 4294967295.";
    QTest::newRow("serial, a point") << false << "A" << "10.5" << serial;
    // With both fields wrong, a single box lists both reasons, one per line and the prefix first.
    QTest::newRow("both") << false << "ABCDEFGHIJKL" << "-5" << prefix + QLatin1Char('\n') + serial;
}

// The meter dialog typed into from the panel's add button or a double click: a prefix
// and serial the record holds are stored, shown and built as typed; any other is
// refused with the box naming what the field takes, and nothing is stored.
void TestMeteringModcPanel::meterFieldsTakeWhatTheRecordHolds()
{
    QFETCH(bool, editing);
    QFETCH(QString, prefix);
    QFETCH(QString, serial);
    QFETCH(QString, reason);
    ModcPanel panel;
    if (editing)
        panel.addMeter(QStringLiteral("OLD"), 1);
    panel.open();
    bool stayedOpen = false;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        dialog.show();
        for (const char *name : {"lineEdit_MODCName", "lineEdit_MODCSerial"}) {
            auto *field = WorkbookFixture::child<QLineEdit>(&dialog, name);
            // The old text is selected and deleted by key, so that an edited meter's "OLD" does
            // not stay in front of the new prefix.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            // The name is compared as a QByteArray, because == between two const char pointers
            // would compare addresses.
            typeInto(field, name == QByteArray("lineEdit_MODCName") ? prefix : serial);
        }
        WorkbookFixture::child<QPushButton>(&dialog, editing ? "pushButton_ok" : "pushButton")->click();
        // Noted before the close below. A refused entry leaves the dialog open for correction, an
        // accepted one closes it.
        stayedOpen = dialog.isVisible();
        // Closes the dialog after a refusal too; nobody else would do it here.
        dialog.close();
        return dialog.result();
    });
    if (editing) {
        QTreeView *list = panel.view("treeView_sayac");
        emit list->doubleClicked(list->model()->index(0, 1));
    } else {
        WorkbookFixture::child<QPushButton>(panel.form.get(), "pushButton_addSayac")->click();
    }
    const QString storedPrefix =
        panel.meters->queryCustomCommand(QStringLiteral("SELECT prefix FROM modc_sayac_data")).toString();
    const QList<UserPrompt::Record> records = UserPrompt::recorded();
    if (reason.isEmpty()) {
        QVERIFY(!stayedOpen);
        QCOMPARE(WorkbookFixture::warnings(), QStringList());
        QCOMPARE(panel.column("treeView_sayac", 1), QStringList{prefix});
        QCOMPARE(panel.column("treeView_sayac", 2), QStringList{serial});
        QCOMPARE(storedPrefix, prefix);
        // The image's meter record: serial (4 bytes) and the prefix's 8 bytes.
        const QByteArray section = panel.meters->toByteArray();
        // The serial follows the 11-byte section header, and the prefix starts four bytes later,
        // at 15.
        QCOMPARE(qFromLittleEndian<quint32>(section.constData() + 11), serial.toUInt());
        // The expected prefix is filled up with zero bytes to 8; leftJustified() does not shorten,
        // but an accepted prefix is never longer.
        QCOMPARE(section.mid(15, 8), prefix.toLatin1().leftJustified(8, '\0'));
        return;
    }
    QVERIFY(stayedOpen);
    bool said = false;
    // The box counts only if it both says that nothing was changed and gives exactly the expected
    // reason.
    for (const UserPrompt::Record &record : records)
        said = said || (record.text.contains(QStringLiteral("nothing was changed")) && record.informativeText == reason);
    QVERIFY2(said, qPrintable(reason));
    // After a refused edit the old prefix stays; after a refused new meter the list remains empty.
    QCOMPARE(panel.column("treeView_sayac", 1), editing ? QStringList{QStringLiteral("OLD")} : QStringList());
    QCOMPARE(panel.stored("modc_sayac_data"), editing ? 1 : 0);
}

void TestMeteringModcPanel::meterIpIsACompleteAddress_data()
{
    QTest::addColumn<QString>("typed");
    // 64 bits wide, so that -1 can mark a refusal without being mistaken for one of the 32-bit
    // addresses.
    QTest::addColumn<qint64>("stored"); // -1: refused
    // The first octet becomes the highest byte: 10, 0, 0, 7 gives 0x0A000007.
    QTest::newRow("complete") << "10.0.0.7" << qint64(0x0A000007);
    // An empty field is no mistake; it is stored as 0.
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("three octets") << "10.0.0" << qint64(-1);
    QTest::newRow("an empty octet") << "10..0.1" << qint64(-1);
    QTest::newRow("a trailing dot") << "192.168.1." << qint64(-1);
}

// An Ethernet meter's IP typed into the dialog: a complete address is stored, an
// incomplete one refused with the box and nothing stored.
void TestMeteringModcPanel::meterIpIsACompleteAddress()
{
    QFETCH(QString, typed);
    QFETCH(qint64, stored);
    ModcPanel panel;
    panel.open();
    bool stayedOpen = false;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        dialog.show();
        WorkbookFixture::child<QComboBox>(&dialog, "comboBox_serimux")->setCurrentIndex(3);
        // Prefix and serial are filled with accepted values, so the address alone can cause a
        // refusal.
        typeInto(WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCName"), QStringLiteral("A"));
        typeInto(WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCSerial"), QStringLiteral("7"));
        auto *ip = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_meterIP");
        ip->selectAll();
        QTest::keyClick(ip, Qt::Key_Backspace);
        typeInto(ip, typed);
        WorkbookFixture::child<QPushButton>(&dialog, "pushButton")->click();
        stayedOpen = dialog.isVisible();
        dialog.close();
        return dialog.result();
    });
    WorkbookFixture::child<QPushButton>(panel.form.get(), "pushButton_addSayac")->click();
    if (stored < 0) {
        QVERIFY(stayedOpen);
        bool said = false;
        // Only the start of the message is compared, which is enough to show that the address was
        // the field refused.
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            said = said || record.informativeText.startsWith(QStringLiteral("Meter IP: "));
        QVERIFY(said);
        QCOMPARE(panel.stored("modc_sayac_data"), 0);
        return;
    }
    QVERIFY(!stayedOpen);
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    // Read as 64 bits, because an address whose first octet is 128 or more does not fit a signed
    // 32-bit number.
    QCOMPARE(panel.meters->queryCustomCommand(QStringLiteral("SELECT meter_ip FROM modc_sayac_data")).toLongLong(),
             stored);
}

void TestMeteringModcPanel::commandCellTakesBytesOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("bytes") << "01 FF 2a" << true;
    QTest::newRow("three digits") << "255" << false;
    QTest::newRow("letters") << "zz" << false;
    QTest::newRow("one digit") << "01 2" << false;
    QStringList bytes;
    // Builds the longest command that is accepted, 255 bytes; adding one more to the same list
    // gives the refused row of 256.
    for (int i = 0; i < 255; ++i)
        bytes << QStringLiteral("AA");
    QTest::newRow("255 bytes") << bytes.join(' ') << true;
    bytes << QStringLiteral("AA");
    QTest::newRow("256 bytes") << bytes.join(' ') << false;
}

// A command edited in its cell keeps to its record as the command dialog does: anything
// but bytes of two hexadecimal digits is refused with the box, the stored text kept.
void TestMeteringModcPanel::commandCellTakesBytesOnly()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    ModcPanel panel;
    panel.addMeter(QStringLiteral("A"), 1);
    panel.addCommand(1, QStringLiteral("01 02"));
    panel.open();
    panel.choose(0);
    QAbstractItemModel *shown = panel.view("treeView_ProgramScript")->model();
    QCOMPARE(shown->rowCount(), 1);
    // Reads the table afresh at each call, so it can be used before and after the edit.
    const auto stored = [&panel] {
        return panel.meters->queryCustomCommand(QStringLiteral("SELECT cmd_str FROM modc_command_data")).toString();
    };
    const QString before = stored();
    // Clears the record, so that the boxes collected below come from this edit.
    UserPrompt::clearRecorded();
    // What the cell's editor commits.
    shown->setData(shown->index(0, 2), typed);
    QStringList boxes;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            boxes << record.informativeText;
    if (taken) {
        QCOMPARE(boxes, QStringList());
        // Text edited in the cell is stored exactly as typed, with no trailing blank added, unlike
        // a command that is added.
        QCOMPARE(stored(), typed);
    } else {
        QCOMPARE(boxes, QStringList{QStringLiteral("Command Content: at most 255 bytes, each of two hexadecimal digits.")});
        QCOMPARE(stored(), before);
        // The refused text does not stay in the cell: the stored one is put back, with its
        // trailing blank.
        QCOMPARE(shown->index(0, 2).data().toString(), before);
    }
}

// QTEST_MAIN creates the application object before any test runs; the widgets above cannot exist
// without it.
QTEST_MAIN(TestMeteringModcPanel)
#include "tst_metering_modcpanel.moc"
