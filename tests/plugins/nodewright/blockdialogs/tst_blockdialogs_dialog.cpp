// The dialog frame: common fields, the line-description checks, OK, Cancel and close.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/fieldcheck.h"
#include "blockdialogs/widgetlinearline.h"
#include "blockdialogs/widgettcpscoket.h"
#include "ui_widgettcpscoket.h"
#include "pickers/tagselectbox.h"
#include "model/projectdata.h"
#include "records/fbdcommondef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <cstring>

namespace {

// Type number of the block most tests use. Its value is a 16-bit word at offset 12 of the record,
// edited in "textedit1", as the rows for type 11 further down spell out.
constexpr int WordRegister = 11;

// Another diagram of the project whose block already carries "FAN".
void addLabelledBlock(BlockProject &project)
{
    auto *other = new ProjectData;
    BlockLoadData_t *fan = BlockProject::record(WordRegister);
    fan->setBlockNo(3001);
    fan->lineDescription = QStringLiteral("FAN");
    fan->customBlockName = QStringLiteral("WREG1");
    other->blocks.append(fan);
    project.tree()->insertKvoData(QStringLiteral("other.kvo"), other);
}

// What the user reads beside a field: its label, with the title of its group.
QString captionOf(const QLineEdit *edit)
{
    // Only a field whose parent lays its children out in a grid has a caption here. Otherwise the
    // result is an empty string, and the caller checks for that before it builds the expected
    // message.
    auto *grid = qobject_cast<QGridLayout *>(edit->parentWidget()->layout());
    if (!grid)
        return QString();
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    // The grid is asked for the field's cell, and just the row is used afterwards; the column and
    // the spans are fetched because the call wants them. The const_cast serves the signature of
    // indexOf, and the field is not changed.
    grid->getItemPosition(grid->indexOf(const_cast<QLineEdit *>(edit)), &row, &column, &rows, &columns);
    // Labels stand in column 0 of the field's row. An empty cell gives null, so the item is tested
    // before its widget is cast.
    QLayoutItem *beside = grid->itemAtPosition(row, 0);
    auto *label = beside ? qobject_cast<QLabel *>(beside->widget()) : nullptr;
    if (!label)
        return QString();
    auto *group = qobject_cast<QGroupBox *>(edit->parentWidget());
    // The label comes first and the group title follows in brackets, the form the refusal box
    // uses: a label "Initial Value" in a group "On-Delay" gives "Initial Value (On-Delay)". A
    // field outside a group gives its label alone.
    return group ? QStringLiteral("%1 (%2)").arg(label->text(), group->title()) : label->text();
}

// The one box a refused OK shows, its reasons a line each; empty without one.
QStringList refusalReasons()
{
    // Two boxes count as none. A test that compares the result with its expected reasons therefore
    // fails both when no box came and when one too many did.
    if (UserPrompt::recorded().size() != 1)
        return {};
    const UserPrompt::Record box = UserPrompt::recorded().first();
    if (box.title != QLatin1String("Values Not Accepted"))
        return {};
    // With one refused field the list has one entry, so comparing it with a one-element list also
    // proves that no other field was complained about.
    return box.informativeText.split(QLatin1Char('\n'));
}

// OK with a field the record cannot hold: nothing is stored, the dialog stays open
// with the field marked, and one box says why.
void okIsRefused(ChildItem *item, QLineEdit *field, const QByteArray &before, const QString &reason)
{
    // Boxes recorded earlier in the test would spoil the count of one that refusalReasons() relies
    // on, so the record is emptied right before OK.
    UserPrompt::clearRecorded();
    clickOk(item);
    // The whole record is compared, not just the bytes of the refused field, so a store that
    // stopped halfway would show up here.
    QCOMPARE(recordBytes(item), before);
    QVERIFY(item->dialog() && item->dialog()->isVisible());
    QVERIFY(FieldCheck::isMarked(field));
    QCOMPARE(refusalReasons(), QStringList(reason));
}

} // namespace

// Tests of the dialog as a user meets it. A slot with a _data partner runs once for each row of
// that partner. Most tests follow one path: put a block in a diagram, open its dialog, fill in
// fields, press OK, then look at the record bytes, the signals and the recorded boxes. Tests built
// on UserDiagram often go on to reopen the diagram and read the field again, which shows that
// storing and loading agree.
class TestBlockDialogsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and every data row, so a row starts with
    // recording switched on.
    void init() { UserPrompt::startRecording(); }
    // Runs after a failed row too, so the boxes of one row are not counted in the next.
    void cleanup()
    {
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
    void frame();
    void commonFieldsBothWays();
    void refusedDescription_data();
    void refusedDescription();
    void unchangedEmptyDescriptionPasses();
    void newDescriptionIsStored();
    void lineRecordTakesWhatItHolds_data();
    void lineRecordTakesWhatItHolds();
    void noOutputsNoDescription();
    void cancelChangesNothing();
    void closingReleasesTheDialog();
    void escapeReleasesTheDialog();
    void outOfRangeNumberIsRefused_data();
    void outOfRangeNumberIsRefused();
    void packageParserSegmentFitsItsKind_data();
    void packageParserSegmentFitsItsKind();
    void longWriterShowsNoRetentiveBox();
    void wholeNumberOfARealFieldFitsAFloat_data();
    void wholeNumberOfARealFieldFitsAFloat();
    void otherBaudRateFitsTheRecord_data();
    void otherBaudRateFitsTheRecord();
    void renamingRefreshesLineLabelLists();
    void unknownTypeGivesNoDialog();
    void spinBoxKeepsWhatIsTyped_data();
    void spinBoxKeepsWhatIsTyped();
    void tcpServerAddressCutShortIsRefused_data();
    void tcpServerAddressCutShortIsRefused();
    void pointCalibratorNeedsTwoXs();
    void textFieldShownWhole_data();
    void textFieldShownWhole();
    void pastedLineBreakIsNoPartOfANumber_data();
    void pastedLineBreakIsNoPartOfANumber();
    void pointCalibratorChecksChangedUnwiredPoints_data();
    void pointCalibratorChecksChangedUnwiredPoints();
};

// Type 17 is the On-Delay, as the window title checked here shows. The dialog has to open modal
// and on its first tab, with the Line Definition tab second.
void TestBlockDialogsDialog::frame()
{
    BlockProject project;
    ChildItem *item = project.inScene(17);
    item->showDialog();
    MDialog *dialog = item->dialog();
    QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("On-Delay"));
    QCOMPARE(dialogButton(item, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(item->form()->tabWidget->currentIndex(), 0);
    QCOMPARE(item->form()->tabWidget->tabText(1), QStringLiteral("Line Definition"));
    // The tests on closing and on Escape depend on this attribute: it makes Qt delete the dialog
    // once it is closed.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialogButton(item, QDialogButtonBox::Cancel)->click();
}

// First the item's values must appear in the fields, then the edited fields must reach the item.
// Each edit differs from the starting value (logged on to off, network sync off to on, menu state
// 1 to 2), so a field that was not written back would be noticed.
void TestBlockDialogsDialog::commonFieldsBothWays()
{
    BlockProject project;
    ChildItem *item = project.inScene(WordRegister);
    item->setNotes(QStringLiteral("old notes"));
    item->setCustomBlockName(QStringLiteral("WREG4"));
    item->setBit(FBlockOptLogged, true);
    item->setBit(FBlockOptNetworkSync, false);
    // The options count from 1 and the state from 0: state 1 is shown by lcdOption2, and choosing
    // lcdOption3 below stores 2.
    item->setLcdMenuState(1);
    item->showDialog();
    QCOMPARE(item->form()->textEdit->toPlainText(), QStringLiteral("old notes"));
    QCOMPARE(dialogField<QLineEdit>(item, "blockNameLine")->text(), QStringLiteral("WREG4"));
    QVERIFY(dialogField<QCheckBox>(item, "logrecordCheckbox")->isChecked());
    QVERIFY(!dialogField<QCheckBox>(item, "taslinkCheckbox")->isChecked());
    QVERIFY(dialogField<QRadioButton>(item, "lcdOption2")->isChecked());

    item->form()->textEdit->setPlainText(QStringLiteral("new notes"));
    dialogField<QLineEdit>(item, "blockNameLine")->setText(QStringLiteral("Tank level"));
    dialogField<QCheckBox>(item, "logrecordCheckbox")->setChecked(false);
    dialogField<QCheckBox>(item, "taslinkCheckbox")->setChecked(true);
    dialogField<QRadioButton>(item, "lcdOption3")->setChecked(true);
    // Both spies are set up after the setters above, so they count just what OK causes.
    QSignalSpy accepted(item, &ChildItem::valuesAccepted);
    QSignalSpy modified(project.scene(), &EditorScene::modified);
    dialogButton(item, QDialogButtonBox::Ok)->click();

    QCOMPARE(item->notes(), QStringLiteral("new notes"));
    QCOMPARE(item->customBlockName(), QStringLiteral("Tank level"));
    QVERIFY(!item->getBit(FBlockOptLogged));
    QVERIFY(item->getBit(FBlockOptNetworkSync));
    QCOMPARE(item->lcdMenuState(), 2);
    QCOMPARE(accepted.count(), 1);
    // Five fields change, yet the scene reports one modification and the item one acceptance: OK
    // is a single step, not one step per field.
    QCOMPARE(modified.count(), 1);
    QVERIFY(project.document.isModified());
    QVERIFY(!item->dialog());

    // A stored choice outside the three options is kept when none is chosen.
    item->setLcdMenuState(7);
    item->showDialog();
    for (const char *name : {"lcdOption1", "lcdOption2", "lcdOption3"})
        QVERIFY(!dialogField<QRadioButton>(item, name)->isChecked());
    // With no option checked there is no choice to write back, so the 7 has to survive this OK. A
    // default of 0 for "none checked" would overwrite it.
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QCOMPARE(item->lcdMenuState(), 7);
}

// Each row pairs an entry with the error code and the start of the message it must give. The block
// under test is labelled "PUMP" beforehand, so the empty entry is a label being removed, not one
// that was missing from the start.
void TestBlockDialogsDialog::refusedDescription_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("cleared") << QString() << 10 << "The linelabel name cannot be left blank";
    QTest::newRow("used by another block")
        << "FAN" << 9 << "This linelabel has been added before. Use a different linelabel name.";
}

// Several other fields are edited along with the refused description. That shows a refusal holds
// back the whole dialog, and that the edits are still there for the next OK.
void TestBlockDialogsDialog::refusedDescription()
{
    QFETCH(QString, entered);
    QFETCH(int, code);
    QFETCH(QString, message);
    BlockProject project;
    addLabelledBlock(project);
    ChildItem *item = project.inScene(WordRegister);
    item->setLineDescription(QStringLiteral("PUMP"));
    item->setNotes(QStringLiteral("kept"));
    // Offset 12 holds the register's value, which "textedit1" edits. It starts as 40 and the
    // dialog asks for 99, so the later checks can tell a held-back value from a stored one.
    FBlockField::writeU16(item->fblock(), 12, 40);
    // Taken after the setup above and before the dialog opens, so a difference later can only come
    // from the dialog.
    const QByteArray before = recordBytes(item);
    item->showDialog();
    item->form()->lineDescription->setText(entered);
    item->form()->textEdit->setPlainText(QStringLiteral("edited"));
    dialogField<QLineEdit>(item, "textedit1")->setText(QStringLiteral("99"));
    // Set to the opposite of the stored bit, so that this is a real change whatever the record
    // starts with.
    dialogField<QCheckBox>(item, "logrecordCheckbox")->setChecked(!item->getBit(FBlockOptLogged));
    QSignalSpy accepted(item, &ChildItem::valuesAccepted);

    dialogButton(item, QDialogButtonBox::Ok)->click();

    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Line Label Insert Error. Error Code: %1").arg(code));
    // Just the beginning is compared, which leaves the box free to say more after the message.
    QVERIFY(UserPrompt::recorded().first().informativeText.startsWith(message));
    // Nothing is stored and the dialog stays open for a correction.
    QCOMPARE(item->notes(), QStringLiteral("kept"));
    QCOMPARE(item->lineDescription(), QStringLiteral("PUMP"));
    QCOMPARE(recordBytes(item), before);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(item->dialog() && item->dialog()->isVisible());

    // The same dialog is used again with nothing but the label corrected. The notes "edited" and
    // the value 99 typed before the refusal must now be stored too, and acceptance is signalled
    // once in all.
    item->form()->lineDescription->setText(QStringLiteral("PUMP2"));
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QCOMPARE(item->lineDescription(), QStringLiteral("PUMP2"));
    QCOMPARE(item->notes(), QStringLiteral("edited"));
    QCOMPARE(FBlockField::readU16(item->fblock(), 12), quint16(99));
    QCOMPARE(accepted.count(), 1);
}

// An empty description is refused as a change but accepted as it stands: the "cleared" case
// removes "PUMP" and gets error 10, while here nothing was there before. Without this distinction
// a block with no label could not be confirmed at all. No label signal is sent either, since the
// label did not change.
void TestBlockDialogsDialog::unchangedEmptyDescriptionPasses()
{
    BlockProject project;
    ChildItem *item = project.inScene(WordRegister);
    QSignalSpy edited(item, &ChildItem::lineLabelEdited);
    item->showDialog();
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(edited.count(), 0);
    QVERIFY(!item->dialog());
}

// "FAN SPEED" begins with the "FAN" of the other block and must still pass: the check for a used
// label compares whole labels, not beginnings. The new label is announced by exactly one
// lineLabelEdited.
void TestBlockDialogsDialog::newDescriptionIsStored()
{
    BlockProject project;
    addLabelledBlock(project);
    ChildItem *item = project.inScene(WordRegister);
    QSignalSpy edited(item, &ChildItem::lineLabelEdited);
    item->showDialog();
    item->form()->lineDescription->setText(QStringLiteral("FAN SPEED"));
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(item->lineDescription(), QStringLiteral("FAN SPEED"));
    QCOMPARE(edited.count(), 1);
}

// The view column is the menu state to choose: 0 no view, 1 view only, 2 view and set. The limit
// of 16 characters is tested from both sides, with 16 accepted and 17 refused, and 19 pass where
// no view is chosen.
void TestBlockDialogsDialog::lineRecordTakesWhatItHolds_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no view, 19 characters") << 0 << "TankLevelNorthSide1" << false;
    QTest::newRow("view only, 19 characters") << 1 << "TankLevelNorthSide1" << true;
    QTest::newRow("view and set, 17 characters") << 2 << "TankLevelNorthSid" << true;
    QTest::newRow("view only, 16 characters") << 1 << "TankLevelNorthSi" << false;
    // Five characters are well within the limit of 16, so this row is refused for the euro sign
    // alone, which Latin-1 lacks. The row below has two letters outside ASCII that Latin-1 does
    // hold, and passes.
    QTest::newRow("view and set, beyond Latin-1") << 2 << QStringLiteral("Tank\u20ac") << true;
    QTest::newRow("view only, Latin-1") << 1 << QStringLiteral("Tank\u00c4\u00d6") << false;
}

// A block shown on the LCD, the web view or as an MQTT line label carries its label in
// its line record: the Line Definition tab refuses what the record cannot hold, and the
// dialog stays open on that tab with nothing stored.
void TestBlockDialogsDialog::lineRecordTakesWhatItHolds()
{
    QFETCH(int, view);
    QFETCH(QString, label);
    QFETCH(bool, refused);
    BlockProject project;
    ChildItem *item = project.inScene(WordRegister);
    item->showDialog();
    // View 0 is lcdOption1, so the option's number is the view plus one: view 2 clicks lcdOption3.
    auto *option = dialogField<QRadioButton>(item, qPrintable(QStringLiteral("lcdOption%1").arg(view + 1)));
    QVERIFY(option);
    // Clicked near the left edge at half height, where the round indicator is drawn. The middle of
    // a button stretched wider than its text may not react to the mouse.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
    QVERIFY(option->isChecked());
    // A widget on a hidden tab cannot take the focus, so the tab comes forward before the typing
    // starts.
    item->form()->tabWidget->setCurrentWidget(item->form()->tab_3);
    item->form()->lineDescription->setFocus();
    // Typed a key a character, those beyond Latin-1 too.
    for (const QChar c : label)
        QTest::sendKeyEvent(QTest::Click, item->form()->lineDescription, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The field takes the label whole even when OK will refuse it. The limit is applied at OK,
    // because it depends on the view chosen on the other tab.
    QCOMPARE(item->form()->lineDescription->text(), label);
    // Back to the first tab on purpose: the refused OK then has to bring the Line Definition tab
    // forward by itself, which is checked below.
    item->form()->tabWidget->setCurrentWidget(item->form()->tab);
    dialogButton(item, QDialogButtonBox::Ok)->click();
    if (!refused) {
        QVERIFY(UserPrompt::recorded().isEmpty());
        QCOMPARE(item->lineDescription(), label);
        QCOMPARE(item->lcdMenuState(), view);
        return;
    }
    QCOMPARE(refusalReasons(), QStringList{QStringLiteral("Line Description: the line label of a block shown on the "
                                                          "LCD, the web view or as an MQTT line label takes at most "
                                                          "16 characters, each of Latin-1.")});
    QVERIFY(item->dialog() && item->dialog()->isVisible());
    QCOMPARE(item->form()->tabWidget->currentWidget(), item->form()->tab_3);
    QVERIFY(item->lineDescription().isEmpty());
    // The view chosen together with the label must not be stored either, so the state is still the
    // initial 0.
    QCOMPARE(item->lcdMenuState(), 0);
    // Choosing no view takes the label as it is.
    UserPrompt::clearRecorded();
    auto *noView = dialogField<QRadioButton>(item, "lcdOption1");
    QTest::mouseClick(noView, Qt::LeftButton, {}, QPoint(4, noView->height() / 2));
    // The label was not typed again: it is still in the field from the refused OK, and with no
    // view chosen the same text is now accepted.
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(item->lineDescription(), label);
}

// The line description names a block's output, so the field is disabled for a type without
// outputs. The word register serves as the opposite case, which keeps the test from passing with a
// field that is disabled everywhere.
void TestBlockDialogsDialog::noOutputsNoDescription()
{
    int type = -1;
    // Takes the first type in the table that has no outputs and that ChildItem knows, leaving out
    // 134. The loop ends as soon as type is set, and the check after it fails the test if no such
    // type is found, so that -1 never reaches inScene().
    for (int t = 0; t < FbdTypeCount && type < 0; ++t)
        if (vFbdCommonDefTable[t].outputCount == 0 && ChildItem::isKnownType(t) && t != 134)
            type = t;
    QVERIFY(type >= 0);
    BlockProject project;
    ChildItem *item = project.inScene(type);
    item->showDialog();
    QVERIFY(!item->form()->lineDescription->isEnabled());
    dialogButton(item, QDialogButtonBox::Cancel)->click();

    ChildItem *register11 = project.inScene(WordRegister);
    register11->showDialog();
    QVERIFY(register11->form()->lineDescription->isEnabled());
    dialogButton(register11, QDialogButtonBox::Cancel)->click();
}

// A value, the notes and the description are all edited before Cancel. None may reach the item,
// the scene may not report a change, and the item must have let go of both the dialog and its
// builder.
void TestBlockDialogsDialog::cancelChangesNothing()
{
    BlockProject project;
    ChildItem *item = project.inScene(17);
    const QByteArray before = recordBytes(item);
    QSignalSpy modified(project.scene(), &EditorScene::modified);
    item->showDialog();
    dialogField<QSpinBox>(item, "integerSpinBox1")->setValue(77);
    item->form()->textEdit->setPlainText(QStringLiteral("never"));
    item->form()->lineDescription->setText(QStringLiteral("NEVER"));
    dialogButton(item, QDialogButtonBox::Cancel)->click();
    // Pending events are let through before the checks, so that anything the closing dialog does
    // late would still be seen.
    settle();
    QCOMPARE(recordBytes(item), before);
    QVERIFY(item->notes().isEmpty());
    QVERIFY(item->lineDescription().isEmpty());
    QCOMPARE(modified.count(), 0);
    QVERIFY(!item->dialog());
    QVERIFY(!item->builder());
}

// The item must drop its pointers at once, while the objects themselves go a little later, when
// events are handled. The QPointers turn null on destruction and so prove that the dialog and the
// builder were really deleted and not just forgotten.
void TestBlockDialogsDialog::closingReleasesTheDialog()
{
    BlockProject project;
    ChildItem *item = project.inScene(53);
    item->showDialog();
    QPointer<MDialog> dialog = item->dialog();
    QPointer<DialogFormBuilder> builder = item->builder();
    auto *days = dialogField<DaysSelectWidget>(item, "days");
    // Box 7 rules the single days: checked, it disables day box 3, and a second click enables it
    // again. The clicks also make sure the dialog was in use before it is closed.
    days->dayBox(7)->click();
    QVERIFY(!days->dayBox(3)->isEnabled());
    days->dayBox(7)->click();
    QVERIFY(days->dayBox(3)->isEnabled());
    dialog->close();
    // Checked before settle(): the item may not hand out a builder whose dialog is already
    // closing.
    QVERIFY(!item->builder());
    settle();
    QVERIFY(!dialog);
    QVERIFY(!builder);
}

// Escape ends a QDialog through reject() and not through a call of close(), so the release of the
// objects is tested on this path as well. The 77 set beforehand must be dropped as it is with
// Cancel.
void TestBlockDialogsDialog::escapeReleasesTheDialog()
{
    BlockProject project;
    ChildItem *item = project.inScene(17);
    const QByteArray before = recordBytes(item);
    item->showDialog();
    QPointer<MDialog> dialog = item->dialog();
    QPointer<DialogFormBuilder> builder = item->builder();
    dialogField<QSpinBox>(item, "integerSpinBox1")->setValue(77);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!item->builder());
    settle();
    QVERIFY(!dialog);
    QVERIFY(!builder);
    QCOMPARE(recordBytes(item), before);
}

// Every row gives an entry that OK must refuse, a correction it must take, and the bytes the
// correction leaves at the offset, written in hex. Numbers are stored lowest byte first: 1000 is
// 0x03E8 and reads "e803", and -1000 in 32 bits reads "18fcffff".
void TestBlockDialogsDialog::outOfRangeNumberIsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QByteArray>("stored"); // the field's bytes after the corrected OK
    QTest::newRow("word comparator INB, 0 to 65535") << 16 << "textedit4" << 16 << "70000" << "65535" << QByteArray("ffff");
    QTest::newRow("tx package ValueIndex, 0 to 255") << 109 << "textedit2" << 80 << "999" << "255" << QByteArray("ff");
    // The reason 70000 is refused here is the width of the field: 16 bits end at 65535, and the
    // number cut to them would be stored as 4464.
    QTest::newRow("PWM frequency, no limit but 16 bits") << 45 << "textedit1" << 20 << "70000" << "1000" << QByteArray("e803");
    QTest::newRow("emptied number") << 16 << "textedit4" << 16 << "" << "7" << QByteArray("0700");
    QTest::newRow("analog register, beyond a float") << 42 << "textedit1" << 12 << "1e50" << "2.5" << QByteArray("00002040");
    QTest::newRow("fast counter time period, 16 bits") << 33 << "textedit1" << 22 << "70000" << "65535" << QByteArray("ffff");
    // 3000000000 is above the largest signed 32-bit number, 2147483647. The correction is the
    // smallest one, 0x80000000, so the lower end of the range is shown to be accepted.
    QTest::newRow("fast counter target value, 32 bits")
        << 33 << "textedit2" << 24 << "3000000000" << "-2147483648" << QByteArray("00000080");
    QTest::newRow("NTP server, an octet above 255")
        << 101 << "textedit1" << 14 << "192.168.1.300" << "192.168.1.30" << QByteArray("1e01a8c0");
    QTest::newRow("NTP server, three octets") << 101 << "textedit1" << 14 << "10.0.0" << "10.0.0.1" << QByteArray("0100000a");
    QTest::newRow("DNS server, a host name")
        << 138 << "textedit1" << 12 << "ntp.example.com" << "8.8.8.8" << QByteArray("08080808");
    QTest::newRow("DNS default address, a blank inside")
        << 138 << "textedit3" << 20 << "10.0. 0.1" << "10.0.0.1" << QByteArray("0100000a");
    QTest::newRow("Taslink broadcast, five octets")
        << 115 << "textedit6" << 20 << "192.168.1.255.1" << "192.168.1.255" << QByteArray("ff01a8c0");
    QTest::newRow("SNMP trap manager, an octet above 255")
        << 137 << "textedit1" << 12 << "10.0.0.256" << "10.0.0.2" << QByteArray("0200000a");
    QTest::newRow("rx package start mark, five characters")
        << 107 << "textedit3" << 16 << "ABCDE" << "ABCD" << QByteArray("41424344");
    // Omega has no Latin-1 byte, so it cannot be stored in a mark. The corrected "Z" shows the
    // filling of a short mark: the remaining bytes are blanks (0x20), not zeros.
    QTest::newRow("rx package end mark, no byte for the character")
        << 107 << "textedit4" << 20 << QStringLiteral("Z\u03a9") << "Z" << QByteArray("5a202020");
    // A thousands separator or a typo is no whole number: nothing is read as 0 or cut.
    QTest::newRow("word register, thousands separator") << 11 << "textedit1" << 12 << "1,000" << "1000" << QByteArray("e803");
    QTest::newRow("word register, a typo") << 11 << "textedit1" << 12 << "12a" << "12" << QByteArray("0c00");
    QTest::newRow("word register, a plus sign") << 11 << "textedit1" << 12 << "+12" << "12" << QByteArray("0c00");
    QTest::newRow("long register, thousands separator")
        << 68 << "textedit1" << 12 << "1,000" << "1000" << QByteArray("e8030000");
    QTest::newRow("fast counter period, thousands separator")
        << 33 << "textedit1" << 22 << "1,000" << "1000" << QByteArray("e803");
    QTest::newRow("fast counter target, thousands separator")
        << 33 << "textedit2" << 24 << "-1,000" << "-1000" << QByteArray("18fcffff");
    QTest::newRow("word comparator, thousands separator") << 16 << "textedit4" << 16 << "1,000" << "1000" << QByteArray("e803");
    QTest::newRow("word table size, thousands separator") << 37 << "textedit4" << 18 << "1,000" << "1000" << QByteArray("e803");
    QTest::newRow("long math, thousands separator") << 69 << "textedit4" << 14 << "1,000" << "1000" << QByteArray("e8030000");
    QTest::newRow("NTP port, thousands separator") << 101 << "textedit2" << 18 << "1,230" << "1230" << QByteArray("ce04");
    QTest::newRow("taslink id, thousands separator") << 115 << "textedit1" << 10 << "1,000" << "1000" << QByteArray("e803");
    QTest::newRow("analog register, a typo") << 42 << "textedit1" << 12 << "2.5x" << "2.5" << QByteArray("00002040");
    // A text takes no more than its record's bytes.
    QTest::newRow("tx package message, 65 characters")
        << 109 << "textedit1" << 16 << QString(65, QLatin1Char('m')) << "hello" << QByteArray("68656c6c6f2020");
    QTest::newRow("mqtt client id, 65 characters")
        << 132 << "textedit1" << 16 << QString(65, QLatin1Char('c')) << "plc-7" << QByteArray("706c632d370000");
    QTest::newRow("snmp read community, 17 characters")
        << 136 << "textedit1" << 12 << QString(17, QLatin1Char('p')) << "public" << QByteArray("7075626c69630000");
    // The text has five characters and would fit the 16 bytes by length even with its two-byte
    // letter, so it is the character itself that is refused here and not the size.
    QTest::newRow("snmp write community, a character of two bytes")
        << 136 << "textedit2" << 28 << QStringLiteral("priv\u0131") << "private" << QByteArray("7072697661746500");
    QTest::newRow("telephone number, 15 digits")
        << 74 << "textedit1" << 14 << "053212345678901" << "05321234567" << QByteArray("30353332313233343536370000");
}

// Takes a field through its whole life: refused entry, marked field, corrected entry, stored
// bytes, saved and reopened diagram, and the same text shown again. The last step catches a value
// that is written by one rule and read by another.
void TestBlockDialogsDialog::outOfRangeNumberIsRefused()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    QFETCH(QByteArray, stored);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    const QByteArray before = recordBytes(item);
    QSignalSpy accepted(item, &ChildItem::valuesAccepted);
    doubleClick(item);
    QVERIFY(item->dialog());
    auto *edit = item->builder()->field<QLineEdit>(field);
    typeInto(edit, typed);
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    // The entry must stand in the field as typed. If the validator swallowed keys while typing,
    // "70000" would turn into another number and OK would accept what the user did not mean.
    QCOMPARE(edit->text(), typed);
    QVERIFY(!captionOf(edit).isEmpty());
    // The box names the field as the dialog shows it, and a separator in a number.
    const QString reason = FieldCheck::reasonOf(edit);
    // A reason can have two parts: something about this very text, such as a separator, and then
    // the general rule of the field's validator, which has to come last.
    QVERIFY(reason.endsWith(FieldCheck::reason(edit->validator())));
    if (typed.contains(QLatin1Char(',')) && !typed.contains(QLatin1Char('.')))
        QVERIFY2(reason.startsWith(QStringLiteral("\"%1\" holds a separator (\",\")").arg(typed)), qPrintable(reason));
    // The expected line is the caption, a colon and the reason. It is built from the open dialog,
    // so the row does not have to repeat the wording of each field.
    okIsRefused(item, edit, before, captionOf(edit) + QStringLiteral(": ") + reason);
    // A failed check inside the helper leaves just the helper. Without this test the row would go
    // on and report follow-up failures that hide the first one.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(edit->toolTip(), reason);
    QCOMPARE(item->form()->tabWidget->currentIndex(), 0);

    UserPrompt::clearRecorded();
    typeInto(edit, corrected);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!item->dialog());
    // The expected bytes are hex text with two digits to a byte, hence the halved size: "e803" is
    // four characters and compares two bytes of the record.
    QCOMPARE(recordBytes(item).mid(offset, stored.size() / 2).toHex(), stored);

    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    QCOMPARE(recordBytes(loaded).mid(offset, stored.size() / 2).toHex(), stored);
    doubleClick(loaded);
    // The reopened field must show exactly the corrected text, so the way from bytes to text has
    // to undo the way from text to bytes.
    QCOMPARE(loaded->builder()->field<QLineEdit>(field)->text(), corrected);
    QVERIFY(!FieldCheck::isMarked(loaded->builder()->field<QLineEdit>(field)));
}

// Segment type 1 takes a position and type 0 a separator character. The stored number of a
// character is its code: ";" gives 59 and "|" gives 124.
void TestBlockDialogsDialog::packageParserSegmentFitsItsKind_data()
{
    QTest::addColumn<int>("segmentType");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<int>("stored");
    const QString position = QStringLiteral("Enter a whole number from 0 to 65535.");
    const QString character = QStringLiteral("Enter one character of one byte (Latin-1), or nothing.");
    QTest::newRow("a position above 16 bits") << 1 << "70000" << position << "65535" << 65535;
    // 99999999999 does not fit a 32-bit integer either, so this row makes sure the refusal does
    // not depend on the number being read successfully first.
    QTest::newRow("a position beyond 32 bits") << 1 << "99999999999" << position << "12" << 12;
    QTest::newRow("two separator characters") << 0 << ";;" << character << ";" << 59;
    QTest::newRow("a separator without a byte") << 0 << QStringLiteral("\u20ac") << character << "|" << 124;
}

// The Package Parser's segment is a separator character or a position, both kept in
// one 16-bit word: each kind takes only what the word keeps of it.
void TestBlockDialogsDialog::packageParserSegmentFitsItsKind()
{
    QFETCH(int, segmentType);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(QString, corrected);
    QFETCH(int, stored);
    constexpr int PackageParser = 108;
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(PackageParser);
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    QVERIFY(item->dialog());
    // The kind is chosen before anything is typed, because it decides whether the field is checked
    // as a character or as a position.
    dialogField<QComboBox>(item, "comboBox1")->setCurrentIndex(segmentType);
    dialogField<QComboBox>(item, "comboBox2")->setCurrentIndex(0);
    auto *segment = dialogField<QLineEdit>(item, "textedit1");
    typeInto(segment, typed);
    QCOMPARE(segment->text(), typed);
    okIsRefused(item, segment, before, QStringLiteral("Segment: ") + reason);
    if (QTest::currentTestFailed())
        return;

    UserPrompt::clearRecorded();
    typeInto(segment, corrected);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    // Both kinds end up in the word at offset 14, so ";" reads back as 59 in the same place where
    // a position would read as its number.
    QCOMPARE(int(FBlockField::readU16(item->fblock(), 14)), stored);

    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    QCOMPARE(int(FBlockField::readU16(loaded->fblock(), 14)), stored);
    doubleClick(loaded);
    QCOMPARE(dialogField<QLineEdit>(loaded, "textedit1")->text(), corrected);
}

// The Modbus Long Writer keeps no retentive value, so it offers none; its reader does.
void TestBlockDialogsDialog::longWriterShowsNoRetentiveBox()
{
    UserDiagram diagram;
    ChildItem *writer = diagram.addBlock(104);
    doubleClick(writer);
    QVERIFY(writer->dialog());
    auto *retentive = dialogField<QCheckBox>(writer, "checkbox1");
    QVERIFY(retentive);
    // The check box exists in the form but is hidden. isVisibleTo() asks about the box itself
    // relative to the dialog, so the answer does not depend on whether the window is shown on a
    // screen at that moment.
    QVERIFY(!retentive->isVisibleTo(writer->dialog()));
    dialogButton(writer, QDialogButtonBox::Cancel)->click();

    // Placed away from the writer so that the double click reaches this block and not the one
    // already there.
    ChildItem *reader = diagram.addBlock(103, QPointF(300, 100));
    doubleClick(reader);
    QVERIFY(reader->dialog());
    QVERIFY(dialogField<QCheckBox>(reader, "checkbox1")->isVisibleTo(reader->dialog()));
    dialogField<QCheckBox>(reader, "checkbox1")->click();
    clickOk(reader);
    QVERIFY(reader->getBit(FBlockOptRetentive));
}

// The offset is where the float lies in the record, and least is the smallest number the box may
// offer. The largest is 16777216 for both fields.
void TestBlockDialogsDialog::wholeNumberOfARealFieldFitsAFloat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("least");
    QTest::newRow("change detector value") << 130 << "integerSpinBox1" << 14 << 0;
    QTest::newRow("SNMP trap threshold") << 137 << "integerSpinBox2" << 20 << -16777216;
}

// A whole number kept in a real field: the box offers only numbers the float holds
// exactly, shows again what it stored, and keeps a stored value it cannot show.
void TestBlockDialogsDialog::wholeNumberOfARealFieldFitsAFloat()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(int, least);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    doubleClick(item);
    auto *spin = item->builder()->field<QSpinBox>(field);
    QVERIFY(spin);
    // 16777216 is 2 to the power 24. Up to it a 32-bit float holds each whole number exactly; the
    // next one, 16777217, would be stored as 16777216 and the box would show another number than
    // was entered.
    QCOMPARE(spin->maximum(), 16777216);
    QCOMPARE(spin->minimum(), least);
    // A number beyond the box stays as typed and is refused.
    const QByteArray before = recordBytes(item);
    typeInto(spin, QStringLiteral("2147483647"));
    QCOMPARE(spin->text(), QStringLiteral("2147483647"));
    clickOk(item);
    QVERIFY(item->dialog());
    QCOMPARE(recordBytes(item), before);
    typeInto(spin, QStringLiteral("16777216"));
    const int shown = spin->value();
    QCOMPARE(shown, 16777216);
    clickOk(item);
    QVERIFY(!item->dialog());
    // The bits are compared, not the values, so that the stored float must be the exact one and
    // not just close to it.
    QCOMPARE(floatBits(FBlockField::readF32(item->fblock(), offset)), floatBits(float(shown)));

    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    doubleClick(loaded);
    QCOMPARE(loaded->builder()->field<QSpinBox>(field)->value(), shown);
    dialogButton(loaded, QDialogButtonBox::Cancel)->click();

    // A value the box cannot show (from a file) stays as it is through an unchanged OK.
    FBlockField::writeF32(loaded->fblock(), offset, 3e9f);
    doubleClick(loaded);
    // The box shows its maximum because 3000000000 is beyond its range. What it shows is therefore
    // not what the record holds, and an OK that wrote every box back would replace the value; only
    // a changed box may be written.
    QCOMPARE(loaded->builder()->field<QSpinBox>(field)->value(), 16777216);
    clickOk(loaded);
    QCOMPARE(floatBits(FBlockField::readF32(loaded->fblock(), offset)), floatBits(3e9f));
}

// The accepted range is 8 to 65535, and both ends appear among the corrections. The empty entry
// covers a user who picks "Other" and types no rate.
void TestBlockDialogsDialog::otherBaudRateFitsTheRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    QTest::newRow("115200") << "115200" << "57600";
    QTest::newRow("230400") << "230400" << "38400";
    QTest::newRow("one above 16 bits") << "65536" << "65535";
    QTest::newRow("below 8 reads as a list index") << "7" << "8";
    QTest::newRow("Other chosen, nothing typed") << "" << "19200";
}

// The serial port keeps an "Other" baud rate in a 16-bit word whose values below 8
// are list indexes: anything else is refused, not stored as another rate.
void TestBlockDialogsDialog::otherBaudRateFitsTheRecord()
{
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    constexpr int SerialPort = 63;
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(SerialPort);
    const QByteArray before = recordBytes(item);
    item->showDialog();
    auto *rate = item->builder()->field<QComboBox>(QStringLiteral("comboBox1"));
    auto *other = item->builder()->field<QLineEdit>(QStringLiteral("textedit2"));
    QVERIFY(!other->isEnabled());
    // The list has its fixed rates at indexes 0 to 7 and "Other" at 8. The text field is enabled
    // by this choice, so it has to be made before the typing.
    rate->setCurrentIndex(8);
    QVERIFY(other->isEnabled());
    if (!typed.isEmpty())
        typeInto(other, typed);
    QCOMPARE(other->text(), typed);
    okIsRefused(item, other, before,
                QStringLiteral("Other (Baudrate Selection): Enter a whole number from 8 to 65535."));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(other->toolTip(), QStringLiteral("Enter a whole number from 8 to 65535."));

    UserPrompt::clearRecorded();
    typeInto(other, corrected);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    // The rate itself goes into the word at offset 18. Since it is at least 8, it cannot be
    // mistaken for one of the list indexes 0 to 7 kept in the same word.
    QCOMPARE(FBlockField::readU16(item->fblock(), 18), corrected.toUShort());

    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    loaded->showDialog();
    // The choice "Other" is not stored separately: a word of 8 or more, such as 57600, has to
    // bring back index 8 with the number in the text field.
    QCOMPARE(loaded->builder()->field<QComboBox>(QStringLiteral("comboBox1"))->currentIndex(), 8);
    QCOMPARE(loaded->builder()->field<QLineEdit>(QStringLiteral("textedit2"))->text(), corrected);
}

// The line-label lists show each description with its block's name: a new name
// asks for them to be refreshed.
void TestBlockDialogsDialog::renamingRefreshesLineLabelLists()
{
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(17);
    QSignalSpy edited(item, &ChildItem::lineLabelEdited);
    item->showDialog();
    typeInto(item->form()->lineDescription, QStringLiteral("PUMPDLY"));
    clickOk(item);
    // The first signal comes from the new description, the second below from the new block name
    // alone. The count grows through the test, so each check covers what happened since the one
    // before.
    QCOMPARE(edited.count(), 1);

    item->showDialog();
    typeInto(dialogField<QLineEdit>(item, "blockNameLine"), QStringLiteral("Pump delay"));
    clickOk(item);
    QCOMPARE(edited.count(), 2);
    QVERIFY(diagram.tree()->getavailableLLlist().contains(QStringLiteral("PUMPDLY :: Pump delay")));

    // A label bound before the rename shows the block by its new name, so that its
    // picker opens on the entry that is listed.
    LineLabelWidget *label = diagram.label(item, QPointF(100, 300));
    item->showDialog();
    typeInto(dialogField<QLineEdit>(item, "blockNameLine"), QStringLiteral("Pump delay 2"));
    clickOk(item);
    QString shown;
    // The handler stands in for the user in the picker that the double click opens: it notes the
    // entry the box shows and answers with Rejected, so the label's binding stays as it was.
    UserPrompt::setDialogHandler([&shown](QDialog &dialog) {
        if (auto *box = dialog.findChild<TagSelectBox *>())
            shown = box->currentText();
        return int(QDialog::Rejected);
    });
    // The event is built by hand and sent straight to the label, so no mouse position has to be
    // worked out. From here to the end of the function its name hides the doubleClick() helper.
    QGraphicsSceneMouseEvent doubleClick(QEvent::GraphicsSceneMouseDoubleClick);
    diagram.scene()->sendEvent(label, &doubleClick);
    // The handler holds a reference to the local variable shown, so it has to be taken away before
    // this function ends.
    UserPrompt::setDialogHandler(nullptr);
    QCOMPARE(shown, QStringLiteral("PUMPDLY :: Pump delay 2"));

    // Neither a block without a description nor an unchanged name asks again.
    item->showDialog();
    clickOk(item);
    ChildItem *plain = diagram.addBlock(17, QPointF(300, 100));
    // The description is emptied explicitly, so that the block has none whatever addBlock() gives
    // it. Its name is then not part of any list entry, and a rename has nothing to refresh.
    plain->setLineDescription(QString());
    QSignalSpy plainEdited(plain, &ChildItem::lineLabelEdited);
    plain->showDialog();
    typeInto(dialogField<QLineEdit>(plain, "blockNameLine"), QStringLiteral("Spare"));
    clickOk(plain);
    // Three signals in all: one for the description and one for each of the two renames. The
    // unchanged OK above adds none.
    QCOMPARE(edited.count(), 3);
    QCOMPARE(plainEdited.count(), 0);
}

// A block of a type the catalogue lacks must stay harmless: it has no gate, opening its dialog
// does nothing, and it can still be painted.
void TestBlockDialogsDialog::unknownTypeGivesNoDialog()
{
    QVERIFY(!ChildItem::isKnownType(134 + 1000));
    BlockProject project;
    BlockLoadData_t *record = BlockProject::record(11);
    // The record is made for a known type and renumbered afterwards, so everything but its type is
    // well formed.
    record->fblock->fbdType = 250; // a type the catalogue lacks
    ChildItem item(record, project.tree(), project.numbers());
    QVERIFY(!item.gate());
    item.showDialog();
    QVERIFY(!item.dialog());
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    // There is nothing to compare after painting; the test passes if paint() copes with the absent
    // gate and returns.
    item.paint(&painter, nullptr, nullptr);
}

// The reason is given in full, caption included, because the range in it differs from box to box.
// A separator or a blank puts a sentence of its own before the range.
void TestBlockDialogsDialog::spinBoxKeepsWhatIsTyped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("corrected");
    QTest::newRow("on-delay, thousands separator")
        << 17 << "integerSpinBox1" << "1,5"
        << "Initial Value (On-Delay): \"1,5\" holds a separator (\",\"); write the digits together. Enter a whole "
           "number from 0 to 65535."
        << 15;
    QTest::newRow("on-delay, a blank")
        << 17 << "integerSpinBox1" << "1 5"
        << "Initial Value (On-Delay): \"1 5\" holds a blank; write the number without it. Enter a whole number from 0 "
           "to 65535."
        << 15;
    // 4294967296 is 2 to the power 32 and would become 0 if it were cut to 32 bits, a register
    // address that looks valid. It must be refused as typed.
    QTest::newRow("modbus register, beyond 32 bits")
        << 14 << "integerSpinBox2" << "4294967296" << "Register Address: Enter a whole number from 0 to 65535."
        << 42949;
    QTest::newRow("IEC 101 size, beyond its byte")
        << 124 << "integerSpinBox3" << "256" << "Size of Link Address: Enter a whole number from 0 to 255." << 2;
    QTest::newRow("IEC 104 object sets, a typo")
        << 126 << "integerSpinBox10" << "12a" << "Object Sets: Enter a whole number from 0 to 2147483647." << 12;
}

// A spin box drops no key: what the user typed stays in it and, when the box cannot
// take it, OK refuses it with the box's range named and stores nothing.
void TestBlockDialogsDialog::spinBoxKeepsWhatIsTyped()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(int, corrected);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    QVERIFY(item->dialog());
    auto *spin = item->builder()->field<QSpinBox>(field);
    QVERIFY(spin);
    typeInto(spin, typed);
    // Checked both before and after OK: a QSpinBox normally rejects such keys or corrects its text
    // when editing ends, and either would hide the mistake from the user.
    QCOMPARE(spin->text(), typed);
    UserPrompt::clearRecorded();
    clickOk(item);
    QCOMPARE(recordBytes(item), before);
    QVERIFY(item->dialog());
    QCOMPARE(spin->text(), typed);
    QCOMPARE(refusalReasons(), QStringList(reason));

    UserPrompt::clearRecorded();
    typeInto(spin, QString::number(corrected));
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    doubleClick(loaded);
    // The corrected value is read from a reopened diagram, so it must have reached the stored
    // record and not just the box.
    QCOMPARE(loaded->builder()->field<QSpinBox>(field)->value(), corrected);
}

// All four entries look like the start of an address. "10..0.1" has its three dots, so counting
// dots is not enough: each octet must hold a number.
void TestBlockDialogsDialog::tcpServerAddressCutShortIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("three octets") << "192.168.1";
    QTest::newRow("two octets") << "10.0";
    QTest::newRow("a last dot") << "192.168.1.";
    QTest::newRow("an empty octet") << "10..0.1";
}

// The TCP Socket block's server address takes the IPv4 rule of every address field.
void TestBlockDialogsDialog::tcpServerAddressCutShortIsRefused()
{
    QFETCH(QString, typed);
    constexpr int TcpSocket = 64;
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(TcpSocket);
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    QVERIFY(item->dialog());
    // The address field belongs to the form of a widget inside the dialog, so it is reached
    // through that widget and not by a field name of the builder.
    Ui::WidgetTcpScoket *socket = dialogField<WidgetTcpScoket>(item, "tcpsocket_gbox")->form();
    typeInto(socket->serverip_area, typed);
    QCOMPARE(socket->serverip_area->text(), typed);
    UserPrompt::clearRecorded();
    clickOk(item);
    QCOMPARE(recordBytes(item), before);
    QVERIFY(item->dialog());
    QVERIFY(FieldCheck::isMarked(socket->serverip_area));
    // A field inside the socket widget is captioned with the widget's title and the label, "TCP
    // Socket, Server IP", and not in the bracket form that captionOf() gives.
    QCOMPARE(refusalReasons(),
             QStringList(QStringLiteral("TCP Socket, Server IP: ") + FieldCheck::reasonOf(socket->serverip_area)));

    UserPrompt::clearRecorded();
    typeInto(socket->serverip_area, QStringLiteral("192.168.1.10"));
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    // The correction as one number: 192 is C0, 168 is A8, 1 is 01 and 10 is 0A. It is read as a
    // 32-bit value, so the byte order in the record does not matter here.
    QCOMPARE(FBlockField::readU32(item->fblock(), 22), 0xC0A8010Au);
}

// Two points with one X make no line: OK refuses them and stores nothing.
void TestBlockDialogsDialog::pointCalibratorNeedsTwoXs()
{
    constexpr int PointCalibrator = 102;
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(PointCalibrator);
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    auto *line = dialogField<WidgetLinearLine>(item, "equationlinearline");
    QVERIFY(line);
    // The points are (5, 1) and (5, 9). The slope would be 8 divided by 0, so no line can be
    // computed from them.
    typeInto(line->xaBox(), QStringLiteral("5"));
    typeInto(line->yaBox(), QStringLiteral("1"));
    typeInto(line->xbBox(), QStringLiteral("5"));
    typeInto(line->ybBox(), QStringLiteral("9"));
    UserPrompt::clearRecorded();
    clickOk(item);
    QCOMPARE(recordBytes(item), before);
    QVERIFY(item->dialog());
    const QStringList reasons = refusalReasons();
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons.first().contains(QStringLiteral("same X (5)")), qPrintable(reasons.first()));
    // The mark is on the line edit inside the spin box of the second X, which is why the child is
    // looked up.
    QVERIFY(FieldCheck::isMarked(line->xbBox()->findChild<QLineEdit *>()));

    UserPrompt::clearRecorded();
    // Moving the second X to 6 is enough to give a line, and that value must then be found as a
    // float at offset 28.
    typeInto(line->xbBox(), QStringLiteral("6"));
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(FBlockField::readF32(item->fblock(), 28), 6.0f);
}

// Inputs 1, 2 and 3 are X1, Y1 and X2. Just two rows are refused: both Xs typed as 3 with nothing
// wired, and the same with Y1 wired, because both Xs still come from the fields then.
void TestBlockDialogsDialog::pointCalibratorChecksChangedUnwiredPoints_data()
{
    QTest::addColumn<QString>("x1");
    QTest::addColumn<QString>("x2");
    QTest::addColumn<bool>("typeLabel");
    QTest::addColumn<int>("wiredInput"); // -1: none
    QTest::addColumn<bool>("refused");
    QTest::newRow("a fresh block, OK at once") << QString() << QString() << false << -1 << false;
    QTest::newRow("a fresh block, only the label typed") << QString() << QString() << true << -1 << false;
    // Typing the 0 that is already there changes no point, so the equal Xs pass just as they do on
    // a block that was not touched.
    QTest::newRow("X1 typed as X2") << "0" << "0" << false << -1 << false;
    QTest::newRow("X2 typed to X1's") << "3" << "3" << false << -1 << true;
    QTest::newRow("X1 wired") << "3" << "3" << false << 1 << false;
    QTest::newRow("X2 wired") << "3" << "3" << false << 3 << false;
    QTest::newRow("Y1 wired, X typed alike") << "3" << "3" << false << 2 << true;
}

// The check of two equal Xs concerns points the user changed and the engine takes
// from the fields: a wired X is the input's.
void TestBlockDialogsDialog::pointCalibratorChecksChangedUnwiredPoints()
{
    QFETCH(QString, x1);
    QFETCH(QString, x2);
    QFETCH(bool, typeLabel);
    QFETCH(int, wiredInput);
    QFETCH(bool, refused);
    constexpr int PointCalibrator = 102;
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(PointCalibrator);
    // The input is wired before the dialog opens and before the bytes are saved for comparison, so
    // the wiring itself does not count as a change.
    if (wiredInput >= 0)
        item->setInput(wiredInput, 3001);
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    auto *line = dialogField<WidgetLinearLine>(item, "equationlinearline");
    QVERIFY(line);
    if (!x1.isEmpty())
        typeInto(line->xaBox(), x1);
    if (!x2.isEmpty())
        typeInto(line->xbBox(), x2);
    if (typeLabel)
        typeInto(item->form()->lineDescription, QStringLiteral("GAUGE"));
    UserPrompt::clearRecorded();
    clickOk(item);
    // An accepted dialog is gone and a refused one stays, so its presence alone tells which way OK
    // went.
    QCOMPARE(bool(item->dialog()), refused);
    if (refused) {
        // The dialog stays, and with it the field it marks; an accepted one is gone.
        QVERIFY(FieldCheck::isMarked(line->xbBox()->findChild<QLineEdit *>()));
        QCOMPARE(recordBytes(item), before);
        QCOMPARE(refusalReasons().size(), 1);
        return;
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// The lengths agree with the offsets: 12 plus 16 is 28, where the write community begins, and 16
// plus 64 is 80, then 144 for the next two MQTT fields.
void TestBlockDialogsDialog::textFieldShownWhole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::newRow("SNMP read community") << 136 << "textedit1" << 12 << 16;
    QTest::newRow("SNMP write community") << 136 << "textedit2" << 28 << 16;
    QTest::newRow("MQTT client id") << 132 << "textedit1" << 16 << 64;
    QTest::newRow("MQTT user") << 132 << "textedit2" << 80 << 64;
    QTest::newRow("MQTT password") << 132 << "textedit3" << 144 << 64;
}

// A text field of zero-filled bytes shows its text whole, trailing blanks kept; OK with
// the field untouched keeps its bytes, and a text typed with a blank is stored with it.
void TestBlockDialogsDialog::textFieldShownWhole()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(int, length);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    QByteArray text(length, '\0');
    // The size is passed explicitly because the text contains a zero byte: "public" and a blank
    // are seven bytes and the zero is the eighth.
    text.replace(0, 8, QByteArray("public \0", 8));
    text[length - 1] = '\x7f'; // a byte after the zero that ends the text
    // Written straight into the record, past the dialog, because typing could not produce the byte
    // that lies after the end of the text.
    std::memcpy(FBlockField::bytes(item->fblock()) + offset, text.constData(), size_t(length));
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    auto *edit = item->builder()->field<QLineEdit>(field);
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("public "));
    UserPrompt::clearRecorded();
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    // The 0x7f in the last byte must still be there. Writing the shown text back would fill the
    // rest with zeros and lose it, so an untouched field may not be stored again.
    QCOMPARE(recordBytes(item).toHex(), before.toHex());

    doubleClick(item);
    // The first dialog is gone after its OK, and its fields with it, so the field is fetched anew
    // from the second one.
    edit = item->builder()->field<QLineEdit>(field);
    typeInto(edit, QStringLiteral("priv "));
    clickOk(item);
    // Six bytes are compared: the four letters, the typed blank and the zero that ends the text.
    // Trimming the entry would put the zero one byte too early.
    QCOMPARE(recordBytes(item).mid(offset, 6), QByteArray("priv \0", 6));
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(item->blockNo());
    QVERIFY(loaded);
    doubleClick(loaded);
    QCOMPARE(loaded->builder()->field<QLineEdit>(field)->text(), QStringLiteral("priv "));
}

// The stored bytes are those of the number without its line break: 1234 is 0x04D2 and gives
// "d204". The address row has blanks around it as well.
void TestBlockDialogsDialog::pastedLineBreakIsNoPartOfANumber_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("word register") << 11 << "textedit1" << "1234\n" << 12 << QByteArray("d204");
    QTest::newRow("word register, Windows line break") << 11 << "textedit1" << "1234\r\n" << 12 << QByteArray("d204");
    QTest::newRow("analog register") << 42 << "textedit1" << "2.5\n" << 12 << QByteArray("00002040");
    QTest::newRow("NTP server") << 101 << "textedit1" << " 10.0.0.1 \n" << 14 << QByteArray("0100000a");
}

// A value pasted from a spreadsheet comes with its line break: the field takes the
// number before it.
void TestBlockDialogsDialog::pastedLineBreakIsNoPartOfANumber()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(int, offset);
    QFETCH(QByteArray, stored);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    doubleClick(item);
    auto *edit = item->builder()->field<QLineEdit>(field);
    QVERIFY(edit);
    // The selection makes the insert replace the current text; otherwise the pasted number would
    // be joined to the digits already in the field.
    edit->selectAll();
    edit->insert(pasted); // as a paste inserts it
    // The line break is still in the field at this point, so it has to be left out when OK checks
    // and reads the text, not while it is inserted.
    QCOMPARE(edit->text(), pasted);
    UserPrompt::clearRecorded();
    clickOk(item);
    // If OK does refuse the entry, the reasons from the box become the failure message.
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(refusalReasons().join(QLatin1Char('\n'))));
    QCOMPARE(recordBytes(item).mid(offset, stored.size() / 2).toHex(), stored);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBlockDialogsDialog)
#include "tst_blockdialogs_dialog.moc"
