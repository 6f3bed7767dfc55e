// The IEC 61850 row dialogs: data object, dataset, report and dataset member.

#include "iec61850/iec61850rowdialogs.h"

#include "labelledproject.h"

#include "database/itemcombobox.h"

#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

namespace {

// A wrong name or type ends the run with the name printed, so callers can use the result without a
// null check.
template <typename T>
T *field(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// A disabled button ignores click() without a sign, so a case has to check the outcome, such as
// the row or the signal count, to know that the click counted.
void click(QDialog &dialog, const char *name)
{
    field<QPushButton>(dialog, name)->click();
}

// The cases compare the whole style sheet text, so spacing matters, down to the two blanks before
// "rgb". The empty and added colours differ in the green part alone, 215 against 211.
const QString EmptyStyle = QStringLiteral("QLineEdit {background:  rgb(255, 215, 203);}");
const QString FilledStyle = QStringLiteral("QLineEdit {background:  rgb(215, 255, 203);}");
const QString AddedStyle = QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}");

} // namespace

// Each case builds a project whose labels fill the block choosers, opens a dialog on its tree,
// sets widgets by object name and confirms. The OK or add button leaves the result in getRow(),
// while add-and-continue hands it out through the addRow signal and keeps the dialog in use. The
// project comes first so that it outlives the dialog.
class TestIec61850RowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choices_data();
    void choices();
    void dataObjectConfirmedAtOnce();
    void dataObjectReferenceField();
    void dataSetNeedsReference();
    void triggers_data();
    void triggers();
    void reportDataset_data();
    void reportDataset();
    void reportAddAndContinue();
    void reportEdit_data();
    void reportEdit();
    void memberDefaultsAndIndexes();
};

// The spies in this class store addRow arguments as QVariants and read them back with value<T>(),
// which relies on the row types being registered before the first case runs.
void TestIec61850RowDialogs::initTestCase()
{
    qRegisterMetaType<pIEC61850_DataObjectRow_t>();
    qRegisterMetaType<pIEC61850_DataSetRow_t>();
    qRegisterMetaType<pIEC61850_ReportRow_t>();
    qRegisterMetaType<pIEC61850_DataSetObjectRow_t>();
}

// The trailing blanks are part of the entries' text, and "MMS_BCD" and "CONTROL_OPERATE_ON" have
// none. The stored numbers fit positions counted from 0: the last entries give 15 and 44 in lists
// of 16 and 45, so inserting or reordering an entry would change what saved rows mean.
void TestIec61850RowDialogs::choices_data()
{
    QTest::addColumn<QString>("objectType");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<int>("storedFunction");
    QTest::newRow("float, write setting") << "MMS_FLOAT " << "WRITE_FC_SP " << 6 << 21;
    QTest::newRow("first entries") << "MMS_ARRAY " << "READ_FC_ST " << 0 << 0;
    QTest::newRow("BCD has no blank, read none") << "MMS_BCD" << "READ_FC_NONE " << 11 << 18;
    QTest::newRow("last entries") << "MMS_DATA_ACCESS_ERROR " << "CONTROL_OPERATE_ON" << 15 << 44;
    QTest::newRow("secure select") << "MMS_UTC_TIME " << "CONTROL_SELECTBEFORE_SECURE " << 14 << 41;
}

void TestIec61850RowDialogs::choices()
{
    QFETCH(QString, objectType);
    QFETCH(QString, function);
    QFETCH(int, storedType);
    QFETCH(int, storedFunction);
    LabelledProject project({});
    NewDataObjectDialog dialog(&project.tree);
    auto *types = field<QComboBox>(dialog, "comboBox_objType");
    auto *functions = field<QComboBox>(dialog, "comboBox_function");
    QCOMPARE(types->count(), 16);
    QCOMPARE(functions->count(), 45);
    // A combo box that is not editable ignores a text it does not contain, so the texts are read
    // back before OK is clicked. Otherwise a misspelt entry would show up later as a wrong number.
    types->setCurrentText(objectType);
    functions->setCurrentText(function);
    QCOMPARE(types->currentText(), objectType);
    QCOMPARE(functions->currentText(), function);
    click(dialog, "pushButton_ok");
    QCOMPARE(int(dialog.getRow().object_type), storedType);
    QCOMPARE(int(dialog.getRow().function), storedFunction);

    // The member dialog offers the same types in the same order.
    NewDatasetObjectDialog member(&project.tree);
    field<QComboBox>(member, "comboBox_objType")->setCurrentText(objectType);
    click(member, "pushButton_ok");
    QCOMPARE(int(member.getRow().object_type), storedType);
}

// A data object may be confirmed with its reference untouched: the field has no colour yet, both
// buttons are enabled and the row is accepted with an empty reference. The state depends on edits,
// not on emptiness, as dataObjectReferenceField() shows by typing and deleting.
void TestIec61850RowDialogs::dataObjectConfirmedAtOnce()
{
    LabelledProject project({QStringLiteral("PUMP")});
    NewDataObjectDialog dialog(&project.tree);
    QVERIFY(field<QPushButton>(dialog, "pushButton_ok")->isEnabled());
    QVERIFY(field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());
    QVERIFY(field<QLineEdit>(dialog, "lineEdit_attribute")->styleSheet().isEmpty());
    click(dialog, "pushButton_ok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pIEC61850_DataObjectRow_t row = dialog.getRow();
    QVERIFY(row.attr_reference.isEmpty());
    QCOMPARE(row.object_type, quint8(0));
    QCOMPARE(row.function, quint8(0));
    // The project has a block to offer, but choosers left on NULL store 0xFFFF, the value for no
    // block.
    QCOMPARE(row.result_block, quint16(0xFFFF));
    QCOMPARE(row.status_block, quint16(0xFFFF));
    QCOMPARE(row.trig_block, quint16(0xFFFF));
}

void TestIec61850RowDialogs::dataObjectReferenceField()
{
    LabelledProject project({QStringLiteral("FAN"), QStringLiteral("PUMP")});
    NewDataObjectDialog dialog(&project.tree);
    auto *reference = field<QLineEdit>(dialog, "lineEdit_attribute");
    QTest::keyClicks(reference, QStringLiteral("x"));
    QCOMPARE(reference->styleSheet(), FilledStyle);
    // Deleting the one character brings the text back to empty, but not the dialog to its first
    // state: the field now has the empty colour and both confirm buttons are disabled.
    QTest::keyClick(reference, Qt::Key_Backspace);
    QCOMPARE(reference->styleSheet(), EmptyStyle);
    QVERIFY(!field<QPushButton>(dialog, "pushButton_ok")->isEnabled());
    QVERIFY(!field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());

    reference->setText(QStringLiteral("IED1LD0/GGIO1.Ind1.stVal"));
    field<ItemComboBox>(dialog, "widget_statusBlock")->setCurrentText(QStringLiteral("PUMP :: WREG1"));
    QSignalSpy added(&dialog, &NewDataObjectDialog::addRow);
    // Clicked twice without a change in between. The count of 2 shows that the button stays
    // enabled after the first add, unlike in the report dialog, where adding clears the reference.
    click(dialog, "pushButton_addAndCont");
    click(dialog, "pushButton_addAndCont");
    QCOMPARE(added.count(), 2);
    const auto first = added.at(0).at(0).value<pIEC61850_DataObjectRow_t>();
    const auto second = added.at(1).at(0).value<pIEC61850_DataObjectRow_t>();
    QCOMPARE(first.attr_reference, QStringLiteral("IED1LD0/GGIO1.Ind1.stVal"));
    // PUMP is the second label, so its block is 3001 + 1 = 3002. The result chooser was not set
    // and stays at 0xFFFF.
    QCOMPARE(first.status_block, quint16(3002));
    QCOMPARE(first.result_block, quint16(0xFFFF));
    QCOMPARE(second.attr_reference, first.attr_reference);
    QCOMPARE(second.status_block, first.status_block);
    // The field keeps its text but shows it was added, until the text changes.
    QCOMPARE(reference->text(), first.attr_reference);
    QCOMPARE(reference->styleSheet(), AddedStyle);
    // Adding does not accept the dialog, so the result keeps its starting value.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Unlike the data object dialog, this one starts with both confirm buttons disabled and wants some
// text in the reference first.
void TestIec61850RowDialogs::dataSetNeedsReference()
{
    LabelledProject project({QStringLiteral("FAN"), QStringLiteral("PUMP")});
    NewDataSetDialog dialog(&project.tree);
    auto *ok = field<QPushButton>(dialog, "pushButton_ok");
    auto *addAndContinue = field<QPushButton>(dialog, "pushButton_addAndCont");
    QVERIFY(!ok->isEnabled());
    QVERIFY(!addAndContinue->isEnabled());
    // Blanks count as a reference.
    QTest::keyClicks(field<QLineEdit>(dialog, "lineEdit_datasetRef"), QStringLiteral(" "));
    QVERIFY(ok->isEnabled());
    QVERIFY(addAndContinue->isEnabled());
    field<QLineEdit>(dialog, "lineEdit_datasetRef")->setText(QStringLiteral("LD0/LLN0$DS1"));
    field<ItemComboBox>(dialog, "widget_rxtime")->setCurrentText(QStringLiteral("FAN :: WREG0"));
    field<ItemComboBox>(dialog, "widget_tableBlock")->setCurrentText(QStringLiteral("PUMP :: WREG1"));
    ok->click();
    const pIEC61850_DataSetRow_t row = dialog.getRow();
    QCOMPARE(row.dataset_reference, QStringLiteral("LD0/LLN0$DS1"));
    // The choosers must not be mixed up: two are set to different blocks, 3001 and 3002, and the
    // three left alone have to stay at 0xFFFF.
    QCOMPARE(row.rx_time, quint16(3001));
    QCOMPARE(row.table_block, quint16(3002));
    QCOMPARE(row.rx_count, quint16(0xFFFF));
    QCOMPARE(row.status_block, quint16(0xFFFF));
    QCOMPARE(row.trig_block, quint16(0xFFFF));
    QVERIFY(row.objectList.isEmpty());
}

// Each box adds one bit: data changed 1, quality changed 2, data update 4, integrity 8 and GI 16.
// Data changed with GI gives 1 + 16 = 17, and all five give 31.
void TestIec61850RowDialogs::triggers_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("bits");
    QTest::newRow("data changed and GI") << QStringList{"DATA_CHANGED", "GI"} << 17;
    QTest::newRow("all five") << QStringList{"DATA_CHANGED", "QUALITY_CHANGED", "DATA_UPDATE", "INTEGRITY", "GI"}
                              << 31;
    QTest::newRow("none") << QStringList() << 0;
    QTest::newRow("integrity") << QStringList{"INTEGRITY"} << 8;
}

void TestIec61850RowDialogs::triggers()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, bits);
    LabelledProject project({});
    NewReportDialog dialog(&project.tree, {QStringLiteral("DS1")});
    // The reference has to be filled in first, because the add button is disabled without one and
    // the click below would do nothing.
    field<QLineEdit>(dialog, "lineEdit_reportRef")->setText(QStringLiteral("LD0/LLN0$RP$urcb01"));
    // The column holds the end of each check box's object name, which is joined to the common
    // prefix. The temporary string behind qPrintable() lives until the whole statement ends, so
    // the pointer stays valid during the lookup.
    for (const QString &name : ticked)
        field<QCheckBox>(dialog, qPrintable(QStringLiteral("checkBox_TRG_OPT_") + name))->setChecked(true);
    click(dialog, "pushButton_add");
    QCOMPARE(int(dialog.getRow().trigger_type), bits);
}

// A negative "chosen" leaves the combo box as it is. The row stores the position in the list of
// references, not the reference itself. With no datasets the combo box has index -1, which as an
// unsigned byte is 255.
void TestIec61850RowDialogs::reportDataset_data()
{
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("stored");
    QTest::newRow("no datasets") << QStringList() << -1 << 255;
    QTest::newRow("first by default") << QStringList{"DS1", "DS2"} << -2 << 0;
    QTest::newRow("second") << QStringList{"DS1", "DS2"} << 1 << 1;
}

void TestIec61850RowDialogs::reportDataset()
{
    QFETCH(QStringList, references);
    QFETCH(int, chosen);
    QFETCH(int, stored);
    LabelledProject project({});
    NewReportDialog dialog(&project.tree, references);
    auto *datasets = field<QComboBox>(dialog, "comboBox_datasetRef");
    QCOMPARE(datasets->count(), references.size());
    if (chosen >= 0)
        datasets->setCurrentIndex(chosen);
    auto *add = field<QPushButton>(dialog, "pushButton_add");
    // The reference alone decides whether the report can be confirmed. The case without datasets
    // passes through here too, so a missing dataset does not keep the buttons disabled.
    QVERIFY(!add->isEnabled());
    QVERIFY(!field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());
    field<QLineEdit>(dialog, "lineEdit_reportRef")->setText(QStringLiteral("RP1"));
    QVERIFY(add->isEnabled());
    QVERIFY(field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());
    add->click();
    QCOMPARE(int(dialog.getRow().dataset), stored);
}

// First tries to add a report with an options number that is too large, then corrects it and adds
// the same report. The refusal must leave the other entries alone, since they are not set again
// before the second click, yet the added row has to contain them.
void TestIec61850RowDialogs::reportAddAndContinue()
{
    LabelledProject project({QStringLiteral("EN")});
    NewReportDialog dialog(&project.tree, {QStringLiteral("DS1"), QStringLiteral("DS2")});
    auto *reference = field<QLineEdit>(dialog, "lineEdit_reportRef");
    reference->setText(QStringLiteral("RP1"));
    field<QComboBox>(dialog, "comboBox_datasetRef")->setCurrentIndex(1);
    field<QCheckBox>(dialog, "checkBox_TRG_OPT_GI")->setChecked(true);
    field<QSpinBox>(dialog, "spinBox_period")->setValue(1000);
    auto *options = field<QLineEdit>(dialog, "lineEdit_options");
    // keyClicks() types into the text already there, so the field is emptied first.
    options->clear();
    // The field keeps every key; a number past the unsigned 32-bit range is refused.
    QTest::keyClicks(options, QStringLiteral("42949672950"));
    QCOMPARE(options->text(), QStringLiteral("42949672950"));
    QSignalSpy refusedRow(&dialog, &NewReportDialog::addRow);
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    click(dialog, "pushButton_addAndCont");
    QCOMPARE(UserPrompt::recorded().size(), 1);
    UserPrompt::stopRecording();
    // The refused click shows one prompt and emits no row.
    QCOMPARE(refusedRow.count(), 0);
    options->clear();
    QTest::keyClicks(options, QStringLiteral("7"));
    field<ItemComboBox>(dialog, "widget_reportEnDisBlock")->setCurrentText(QStringLiteral("EN :: WREG0"));
    // A new spy starts counting at zero, after the refused attempt.
    QSignalSpy added(&dialog, &NewReportDialog::addRow);
    click(dialog, "pushButton_addAndCont");
    QCOMPARE(added.count(), 1);
    const auto row = added.first().first().value<pIEC61850_ReportRow_t>();
    QCOMPARE(row.report_reference, QStringLiteral("RP1"));
    QCOMPARE(row.dataset, quint8(1));
    // GI alone is bit 16. The dataset is 1 because the second of the two references was chosen.
    QCOMPARE(row.trigger_type, quint8(16));
    QCOMPARE(row.period, quint16(1000));
    QCOMPARE(row.options, quint32(7));
    QCOMPARE(row.reportendis_block, quint16(3001));

    // Only the reference is cleared; the confirm buttons wait for a new one.
    QVERIFY(reference->text().isEmpty());
    // The dialog's own row loses the reference too, while the copy in the spy, checked above,
    // still has it.
    QVERIFY(dialog.getRow().report_reference.isEmpty());
    QVERIFY(!field<QPushButton>(dialog, "pushButton_add")->isEnabled());
    QVERIFY(!field<QPushButton>(dialog, "pushButton_addAndCont")->isEnabled());
    QCOMPARE(field<QComboBox>(dialog, "comboBox_datasetRef")->currentIndex(), 1);
    QVERIFY(field<QCheckBox>(dialog, "checkBox_TRG_OPT_GI")->isChecked());
    QCOMPARE(field<QSpinBox>(dialog, "spinBox_period")->value(), 1000);
    QCOMPARE(field<ItemComboBox>(dialog, "widget_reportEnDisBlock")->currentText(), QStringLiteral("EN :: WREG0"));
}

// Block 4000 is not in the project, so it shows as NULL and is stored as 0xFFFF after OK. The
// options values guard the full 32 bits: 100000 would become 34464 if cut to 16 bits, and
// 0xA0B0C0D0 is above 2147483647, the largest signed 32-bit number.
void TestIec61850RowDialogs::reportEdit_data()
{
    QTest::addColumn<quint16>("block");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint16>("stored");
    QTest::addColumn<quint32>("options");
    QTest::newRow("a labelled block") << quint16(3002) << "PUMP :: WREG1" << quint16(3002) << quint32(5);
    QTest::newRow("a deleted block") << quint16(4000) << "NULL" << quint16(0xFFFF) << quint32(5);
    QTest::newRow("options past 16 bits") << quint16(3002) << "PUMP :: WREG1" << quint16(3002) << quint32(100000);
    QTest::newRow("options with the top bit") << quint16(3002) << "PUMP :: WREG1" << quint16(3002)
                                               << quint32(0xA0B0C0D0);
}

// Takes a saved report through setRow(), OK and getRow() without touching a field. What comes back
// has to equal what went in, except for a block that no longer exists.
void TestIec61850RowDialogs::reportEdit()
{
    QFETCH(quint16, block);
    QFETCH(QString, shown);
    QFETCH(quint16, stored);
    QFETCH(quint32, options);
    LabelledProject project({QStringLiteral("FAN"), QStringLiteral("PUMP")});
    NewReportDialog dialog(&project.tree, {QStringLiteral("DS1"), QStringLiteral("DS2")});
    dialog.setButtonPage(1);
    pIEC61850_ReportRow_t row;
    row.rep_id = 12;
    row.con_id = 3;
    row.report_reference = QStringLiteral("RP9");
    row.dataset = 1;
    // 6 is 2 + 4, so quality changed and data update are the two boxes that must show a tick
    // below.
    row.trigger_type = 6;
    row.period = 250;
    row.options = options;
    row.reportendis_block = block;
    dialog.setRow(row);

    QCOMPARE(field<QStackedWidget>(dialog, "stackedWidget_butonContainer")->currentIndex(), 1);
    QVERIFY(!field<QCheckBox>(dialog, "checkBox_TRG_OPT_DATA_CHANGED")->isChecked());
    QVERIFY(field<QCheckBox>(dialog, "checkBox_TRG_OPT_QUALITY_CHANGED")->isChecked());
    QVERIFY(field<QCheckBox>(dialog, "checkBox_TRG_OPT_DATA_UPDATE")->isChecked());
    QVERIFY(!field<QCheckBox>(dialog, "checkBox_TRG_OPT_INTEGRITY")->isChecked());
    QVERIFY(!field<QCheckBox>(dialog, "checkBox_TRG_OPT_GI")->isChecked());
    QCOMPARE(field<ItemComboBox>(dialog, "widget_reportEnDisBlock")->currentText(), shown);
    auto *ok = field<QPushButton>(dialog, "pushButton_ok");
    // The reference brought by setRow() is enough to enable OK, with nothing typed.
    QVERIFY(ok->isEnabled());
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pIEC61850_ReportRow_t edited = dialog.getRow();
    // The two ids tie the edited report to its saved row and its connection, so opening and
    // confirming the dialog must not reset them.
    QCOMPARE(edited.rep_id, 12);
    QCOMPARE(edited.con_id, 3);
    QCOMPARE(edited.report_reference, QStringLiteral("RP9"));
    QCOMPARE(edited.dataset, quint8(1));
    QCOMPARE(edited.trigger_type, quint8(6));
    QCOMPARE(edited.period, quint16(250));
    QCOMPARE(edited.options, options);
    QCOMPARE(edited.reportendis_block, stored);
}

// The first index differs from the six that follow: it starts at 0 and stays within 0 to 254,
// while the others start at 255. The block in braces checks a dialog confirmed untouched, and the
// second dialog checks the limits and entered values.
void TestIec61850RowDialogs::memberDefaultsAndIndexes()
{
    LabelledProject project({QStringLiteral("PUMP")});
    {
        NewDatasetObjectDialog dialog(&project.tree);
        QVERIFY(field<QPushButton>(dialog, "pushButton_ok")->isEnabled());
        click(dialog, "pushButton_ok");
        const pIEC61850_DataSetObjectRow_t row = dialog.getRow();
        QCOMPARE(row.object_type, quint8(0));
        QCOMPARE(row.object_index, quint8(0));
        for (quint8 index : {row.object_index1, row.object_index2, row.object_index3, row.object_index4,
                             row.object_index5, row.object_index6})
            QCOMPARE(index, quint8(255));
        QCOMPARE(row.result_block, quint16(0xFFFF));
    }
    NewDatasetObjectDialog dialog(&project.tree);
    auto *index0 = field<QSpinBox>(dialog, "spinBox_index");
    // setValue() clamps to the spin box's range, so -1 becomes 0 and 300 becomes 254. That keeps
    // 255, the default of the other indexes, out of the first one.
    index0->setValue(-1);
    QCOMPARE(index0->value(), 0);
    index0->setValue(300);
    QCOMPARE(index0->value(), 254);
    field<QSpinBox>(dialog, "spinBox_index1")->setValue(4);
    // -1 is stored as 255, just as for index 2, which is left alone.
    field<QSpinBox>(dialog, "spinBox_index3")->setValue(-1);
    field<ItemComboBox>(dialog, "widget_resultBlock")->setCurrentText(QStringLiteral("PUMP :: WREG0"));
    QSignalSpy added(&dialog, &NewDatasetObjectDialog::addRow);
    click(dialog, "pushButton_addAndCont");
    click(dialog, "pushButton_addAndCont");
    QCOMPARE(added.count(), 2);
    // The second of the two rows is read: it still has the entered values, so adding a member does
    // not reset the fields.
    const auto row = added.last().first().value<pIEC61850_DataSetObjectRow_t>();
    QCOMPARE(row.object_index, quint8(254));
    QCOMPARE(row.object_index1, quint8(4));
    QCOMPARE(row.object_index2, quint8(255));
    QCOMPARE(row.object_index3, quint8(255));
    QCOMPARE(row.result_block, quint16(3001));
}

// The class carries Q_OBJECT inside a .cpp file, so its moc output has to be included here, after
// the class is complete.
QTEST_MAIN(TestIec61850RowDialogs)
#include "tst_iec61850_rowdialogs.moc"
