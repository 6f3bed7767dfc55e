// The parameter page is built from the gate catalogue: rows, groups, limits and the
// registry through which everything else finds a field.

#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/mdialog.h"
#include "ui_geneldialogform.h"

#include "model/gateconfigreader.h"
#include "records/floattext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include "records/floattext.h"

#include <QtTest>

#include <memory>

namespace {

// A dialog frame with its parameter page built from descriptions.
struct BuiltForm
{
    // Members are destroyed in reverse order, so the builder goes first, then the form it holds a
    // pointer to, and last the dialog with its child widgets.
    MDialog dialog;
    Ui::GenelDialogForm form;
    std::unique_ptr<DialogFormBuilder> builder;

    explicit BuiltForm(const QList<QStringList> &descriptions)
    {
        // setupUi has to run before buildForm, because it creates gridLayout_main, the grid in
        // which at() later finds the built rows.
        form.setupUi(&dialog);
        builder = std::make_unique<DialogFormBuilder>(descriptions, &form);
        builder->buildForm();
    }
    // The lookup result is dereferenced at once, so the type must be one that the catalogue
    // contains.
    static QList<QStringList> ofGate(int type)
    {
        return GateConfigReader::instance()->getGenericGateDataByFbdtype(type)->formWidgets;
    }
    // Returns null both for an empty cell and for a cell that holds something other than a widget,
    // so a wrong position shows up as a failed comparison.
    QWidget *at(int row, int column = 0) const
    {
        QLayoutItem *item = form.gridLayout_main->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    }
    QString labelAt(int row) const
    {
        auto *label = qobject_cast<QLabel *>(at(row));
        return label ? label->text() : QString();
    }
    QWidget *field(const char *name) const { return builder->widget(QLatin1String(name)); }
};

// The text is taken by value because QValidator::validate wants a modifiable string and may change
// it. The edit must already have a validator.
QValidator::State validate(QLineEdit *edit, QString text)
{
    int position = 0;
    return edit->validator()->validate(text, position);
}

} // namespace

class TestBlockDialogsBuilder : public QObject
{
    Q_OBJECT

private slots:
    void commonFieldsOnly();
    void groupedRows();
    void serialPortLayout();
    void validators_data();
    void validators();
    void spinLimits();
    void checkBoxIgnoresItsGroup();
    void registry();
};

// With no descriptions only the rows shared by the gates remain: the name on row 0, two check
// boxes on rows 1 and 2, and the view format box on row 3.
void TestBlockDialogsBuilder::commonFieldsOnly()
{
    const BuiltForm built({});
    QCOMPARE(built.labelAt(0), QStringLiteral("Block Name"));
    QCOMPARE(built.at(0, 1), built.field("blockNameLine"));
    QCOMPARE(built.at(1), built.field("logrecordCheckbox"));
    QCOMPARE(qobject_cast<QCheckBox *>(built.at(2))->text(), QStringLiteral("Sync with Taslink"));
    auto *view = qobject_cast<QGroupBox *>(built.at(3));
    QVERIFY(view);
    QCOMPARE(view->title(), QStringLiteral("LCD/Web View / MQTT Format"));
    QCOMPARE(built.field("lcdOption3")->parent(), view);
    for (const char *name : {"lcdOption1", "lcdOption2", "lcdOption3"})
        QVERIFY(!qobject_cast<QRadioButton *>(built.field(name))->isChecked());
    QStringList names;
    for (const DialogFormBuilder::FormField &field : built.builder->fields())
        names << field.name;
    // fields() lists the entries in the order in which they were registered, with the block name
    // first.
    QCOMPARE(names, (QStringList{"blockNameLine", "logrecordCheckbox", "taslinkCheckbox", "lcdOption1", "lcdOption2",
                                 "lcdOption3"}));
}

// A group box takes a single row of the page, and its fields sit in a grid of their own whose rows
// start again at 0. That is why checkbox1 follows on page row 2, although the box holds two
// fields.
void TestBlockDialogsBuilder::groupedRows()
{
    const BuiltForm built(BuiltForm::ofGate(17)); // On-Delay
    auto *group = qobject_cast<QGroupBox *>(built.at(1));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("On-Delay"));
    auto *grid = qobject_cast<QGridLayout *>(group->layout());
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), built.field("integerSpinBox1"));
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), built.field("comboBox1"));
    QCOMPARE(built.at(2), built.field("checkbox1"));
    // Only the On-Delay box is counted here; the view format box of the common rows is not part of
    // groups().
    QCOMPARE(built.builder->groups().size(), 1);
}

// The gate's own rows go between the block name and the remaining common rows. Here they fill rows
// 1 to 6, so the log check box moves from row 1, its place on an empty page, to row 7.
void TestBlockDialogsBuilder::serialPortLayout()
{
    const BuiltForm built(BuiltForm::ofGate(63));
    QCOMPARE(built.at(1, 1), built.field("textedit1"));
    QCOMPARE(built.labelAt(1), QStringLiteral("Serial Port No"));
    QCOMPARE(built.at(2, 1), built.field("comboBox5"));
    auto *baud = qobject_cast<QGroupBox *>(built.at(3));
    QCOMPARE(baud->title(), QStringLiteral("Baudrate Selection"));
    auto *grid = qobject_cast<QGridLayout *>(baud->layout());
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), built.field("comboBox1"));
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), built.field("textedit2"));
    QCOMPARE(built.at(4, 1), built.field("comboBox2"));
    QCOMPARE(built.at(5, 1), built.field("comboBox3"));
    QCOMPARE(built.at(6, 1), built.field("comboBox4"));
    QCOMPARE(built.at(7), built.field("logrecordCheckbox"));
    QCOMPARE(built.at(8), built.field("taslinkCheckbox"));
    QVERIFY(qobject_cast<QGroupBox *>(built.at(9)));
    // Items keep the catalogue's order.
    auto *rates = qobject_cast<QComboBox *>(built.field("comboBox1"));
    QCOMPARE(rates->itemText(0), QStringLiteral("300"));
    QCOMPARE(rates->itemText(8), QStringLiteral("Other"));
}

void TestBlockDialogsBuilder::validators_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("Other rate, top") << 63 << "textedit2" << "100000000" << true;
    QTest::newRow("Other rate, above") << 63 << "textedit2" << "100000001" << false;
    QTest::newRow("Other rate, negative") << 63 << "textedit2" << "-1" << false;
    QTest::newRow("integer without limits, top") << 63 << "textedit1" << "2147483647" << true;
    QTest::newRow("integer without limits, bottom") << 63 << "textedit1" << "-2147483647" << true;
    // The lower limit mirrors the upper one, so -2147483648 is refused even though it fits a
    // 32-bit int.
    QTest::newRow("integer without limits, below") << 63 << "textedit1" << "-2147483648" << false;
    QTest::newRow("double, negative") << 25 << "textedit4" << "-12.5" << true;
    QTest::newRow("double, scientific") << 25 << "textedit4" << "1.5e3" << true;
    // A comma must fail both as a decimal sign and as a group separator, so the result may not
    // depend on a locale that accepts either.
    QTest::newRow("double, decimal comma") << 25 << "textedit4" << "1,5" << false;
    QTest::newRow("double, thousands comma") << 25 << "textedit4" << "1,000" << false;
}

void TestBlockDialogsBuilder::validators()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    const BuiltForm built(BuiltForm::ofGate(type));
    auto *edit = qobject_cast<QLineEdit *>(built.builder->widget(field));
    QVERIFY(edit && edit->validator());
    // Only Acceptable counts as a pass. Invalid and Intermediate both compare as false, so the
    // table does not tell them apart.
    QCOMPARE(validate(edit, text) == QValidator::Acceptable, acceptable);
    // With the dialog as parent, the validator lives as long as the dialog and is deleted with it.
    QCOMPARE(edit->validator()->parent(), &built.dialog);
}

void TestBlockDialogsBuilder::spinLimits()
{
    const BuiltForm ramp(BuiltForm::ofGate(36));
    auto *start = qobject_cast<QDoubleSpinBox *>(ramp.field("doubleSpinBox1"));
    QCOMPARE(start->minimum(), -999999999.0);
    QCOMPARE(start->maximum(), 999999999.0);
    // It shows a float whole, not cut to two decimals.
    start->setValue(double(0.123456789f));
    QCOMPARE(start->text(), floatText(0.123456789f));
    auto *time = qobject_cast<QSpinBox *>(ramp.field("integerSpinBox1"));
    QCOMPARE(time->minimum(), 0);
    QCOMPARE(time->maximum(), 2147483647);

    // The kind "int" gets no validator, unlike "integer", which limits the text even when no
    // limits are given.
    const BuiltForm counter(BuiltForm::ofGate(33)); // "int" text fields take any text
    QVERIFY(!qobject_cast<QLineEdit *>(counter.field("textedit1"))->validator());
}

void TestBlockDialogsBuilder::checkBoxIgnoresItsGroup()
{
    // Each description starts with the field name, the group or "null", and the label. For the
    // spin box two limits follow, the larger first: "100", then "5", which is read back as the
    // minimum.
    const BuiltForm built({{"checkbox1", "Options", "Retentive"}, {"integerSpinBox1", "null", "Time", "100", "5"},
                           {"mystery", "null", "?"}});
    auto *group = qobject_cast<QGroupBox *>(built.at(1));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Options"));
    // The check box still causes its group box to be made, but the box stays empty and the check
    // box gets the next page row.
    QCOMPARE(group->layout()->count(), 0);
    QCOMPARE(built.at(2), built.field("checkbox1"));
    QCOMPARE(built.at(3, 1), built.field("integerSpinBox1"));
    QCOMPARE(qobject_cast<QSpinBox *>(built.field("integerSpinBox1"))->minimum(), 5);
    // An unknown kind is registered without a widget and takes no row.
    QCOMPARE(built.builder->fields().at(3).name, QStringLiteral("mystery"));
    // widget() also gives null for a name that was never registered, so the entry itself has to be
    // checked through fields().
    QVERIFY(!built.field("mystery"));
    QCOMPARE(built.at(4), built.field("logrecordCheckbox"));
}

// Two fields may share a name. Lookup then gives the first one, while fields() keeps both: index 0
// is the block name, 1 is "First" and 2 is "Second". Lookup is also case-sensitive.
void TestBlockDialogsBuilder::registry()
{
    const BuiltForm built({{"textedit1", "null", "First", "integer", "none", "none"},
                           {"textedit1", "null", "Second", "integer", "none", "none"}});
    QCOMPARE(built.field("textedit1"), built.at(1, 1));
    QCOMPARE(built.builder->fields().at(2).widget, built.at(2, 1));
    QCOMPARE(qobject_cast<QRadioButton *>(built.field("lcdOption2"))->text(),
             QStringLiteral("View Only / MQTT Line Labels"));
    QVERIFY(!built.field("TextEdit1"));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestBlockDialogsBuilder)
#include "tst_blockdialogs_builder.moc"
