// The "Ain Config" and "Rtd Config" panels over a host-free project core.

#include "inputsfixture.h"
#include "workbookfixture.h"

#include "database/checkboxdelegateate.h"
#include "meteringpanels/inputconfigform.h"

#include "metering/ainconfigtabledata.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <limits>

namespace {

// Opens an input panel, analogue or RTD, on a fixture's project core and lets a test compare what
// the view shows with what the database holds. The constructor picks the table and sets its count;
// blocks may then be added; open() builds the form. view() and the helpers that use it need open()
// first, while stored() reads the table without a form. Rows are found by the offset they show,
// since sorting moves them.
struct InputPanel : WorkbookFixture
{
    bool rtd;
    // Taken from the core's project tree and not owned here.
    AinConfigTableData *table;
    // Null until open(); view() follows it without a check.
    std::unique_ptr<InputConfigForm> form;

    explicit InputPanel(bool rtdInputs)
        : rtd(rtdInputs)
        , table(rtdInputs ? core->projectTree()->rtdTable : core->projectTree()->ainTable)
    {
        // The count is set before the form exists, so the panel opens with twelve rows, offsets
        // 000 to 011.
        table->maxCountChanged(12);
    }
    // The form goes while the base's core, whose pointer it was given, still exists.
    ~InputPanel() { form.reset(); }

    void open()
    {
        if (rtd)
            form = std::make_unique<RtdConfig>(core.get(), nullptr);
        else
            form = std::make_unique<AinConfig>(core.get(), nullptr);
    }
    // An input block of the type on the channel.
    void addInput(int type, int number, int channel) { addInputBlock(diagram, type, number, channel); }
    QTreeView *view() const { return form->view(); }
    // The view's cell of the row showing that offset.
    QModelIndex cellOf(int offset, int column) const
    {
        // toInt() reads in base ten, so "010" matches offset 10 despite its leading zero. An
        // offset that no row shows gives an invalid index.
        QAbstractItemModel *model = view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 1).data().toString().toInt() == offset)
                return model->index(row, column);
        return {};
    }
    // The offset texts in the view's present order, which makes the result usable as a check of
    // sorting as well as of the row count.
    QStringList offsets() const
    {
        QStringList texts;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            texts << view()->model()->index(row, 1).data().toString();
        return texts;
    }
    // Asks the table in the database rather than the model, so a change that reached the cell but
    // was not written shows up as a difference.
    QVariant stored(const QString &column, int offset)
    {
        return table->queryCustomCommand(
            QStringLiteral("SELECT %1 FROM %2 WHERE offset = %3").arg(column, table->tableName()).arg(offset));
    }
};

} // namespace

// Each test builds its own InputPanel, so edits and sort orders do not carry over between rows or
// tests. Some go through real keys and clicks and need a shown window; the others write to the
// model or call the delegate directly.
class TestMeteringInputPanels : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void editsKeepOffsetOrder();
    void uncheckingAlphaEnabled();
    void checkBoxesToggleWithOneClick_data();
    void checkBoxesToggleWithOneClick();
    void sensorTypeChoice();
    void comboOpensOnTheValue();
    void typedValueIsStoredOrRefusedWithItsRange_data();
    void typedValueIsStoredOrRefusedWithItsRange();
    void captionsSurviveAReload();
    void alphaReachesTheImageAsTyped_data();
    void alphaReachesTheImageAsTyped();
    void boundLater();
};

// The cell opened for editing in the view, its text replaced key by key, Enter.
static void typeIntoCell(InputPanel &panel, int row, int column, const QString &text)
{
    // The window must be shown and exposed before this call, because the editor is found through
    // the keyboard focus. A failed QVERIFY here leaves this helper and not the test that called
    // it, so callers look at currentTestFailed() afterwards.
    const QModelIndex cell = panel.cellOf(row, column);
    panel.view()->setCurrentIndex(cell);
    panel.view()->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    // Clears the field by a key of its own: with an empty text keyClicks() types nothing, and the
    // old value would otherwise be committed.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Closing the editor may need the event loop, so this keeps processing events until the cell
    // has no editor widget.
    QTRY_VERIFY(!panel.view()->indexWidget(cell));
}

void TestMeteringInputPanels::opening_data()
{
    QTest::addColumn<bool>("rtd");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("kindCaption");
    QTest::addColumn<QString>("viewName");
    // The two forms differ in this label: the analogue one is expected with a dotted capital I
    // (U+0130), the RTD one with a plain I.
    QTest::newRow("analogue") << false << 30 << QStringLiteral("\u0130nfo") << "Voltage/Current\nInput" << "treeView_ains";
    QTest::newRow("rtd") << true << 120 << QStringLiteral("Info") << "Sensor\nType" << "treeView_rtds";
}

void TestMeteringInputPanels::opening()
{
    QFETCH(bool, rtd);
    QFETCH(int, type);
    QFETCH(QString, info);
    QFETCH(QString, kindCaption);
    QFETCH(QString, viewName);
    InputPanel panel(rtd);
    // The block is added before the form opens, so the later checks of row 2 prove that opening
    // binds blocks already in the diagram.
    panel.addInput(type, 501, 2);
    panel.open();
    QCOMPARE(panel.view()->objectName(), viewName);
    QCOMPARE(panel.form->findChild<QLabel *>(QStringLiteral("label"))->text(), info);
    QCOMPARE(panel.view()->model()->headerData(6, Qt::Horizontal).toString(), kindCaption);
    QCOMPARE(panel.view()->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Include in\nProject"));
    QCOMPARE(panel.offsets().size(), 12);
    // Offsets are shown padded to three digits; row 10 reads "010".
    QCOMPARE(panel.offsets().at(10), QStringLiteral("010"));
    // The diagram's input block is bound on opening.
    QCOMPARE(panel.cellOf(2, 0).data().toString(), QStringLiteral("501"));
    QCOMPARE(panel.stored(QStringLiteral("blockno"), 2).toInt(), 501);
    QCOMPARE(panel.stored(QStringLiteral("inproject"), 2).toInt(), 1);
}

void TestMeteringInputPanels::editsKeepOffsetOrder()
{
    InputPanel panel(false);
    panel.open();
    // Puts the rows in the reverse order first; without it the ascending order after the edit
    // would prove nothing.
    panel.table->tableModel()->sort(1, Qt::DescendingOrder);
    QCOMPARE(panel.offsets().first(), QStringLiteral("011"));
    // Row 4 is looked up by its offset, as the descending sort has moved it. The edit is expected
    // to put the view back to 000 first and 011 last.
    panel.view()->model()->setData(panel.cellOf(4, 4), QStringLiteral("64"));
    QCOMPARE(panel.offsets().first(), QStringLiteral("000"));
    QCOMPARE(panel.offsets().last(), QStringLiteral("011"));
    QCOMPARE(panel.stored(QStringLiteral("mean_size"), 4).toInt(), 64);
}

void TestMeteringInputPanels::uncheckingAlphaEnabled()
{
    InputPanel panel(false);
    panel.open();
    QCOMPARE(panel.stored(QStringLiteral("alfaenabled"), 3).toInt(), 1);
    // What the check box delegate commits when it is cleared.
    panel.view()->model()->setData(panel.cellOf(3, 2), false);
    QCOMPARE(panel.stored(QStringLiteral("alfaenabled"), 3).toInt(), 0);
    // Row 4 keeps its 1, so the update was limited to the offset that was edited.
    QCOMPARE(panel.stored(QStringLiteral("alfaenabled"), 4).toInt(), 1);
}

void TestMeteringInputPanels::checkBoxesToggleWithOneClick_data()
{
    QTest::addColumn<bool>("rtd");
    QTest::newRow("analogue") << false;
    QTest::newRow("rtd") << true;
}

// Every check-box column of the panel (found by its delegate): one click on the cell
// toggles it and stores it, as in the other tables; Space does the same.
void TestMeteringInputPanels::checkBoxesToggleWithOneClick()
{
    QFETCH(bool, rtd);
    InputPanel panel(rtd);
    panel.open();
    panel.form->resize(900, 500);
    panel.form->show();
    // The clicks below aim at cell rectangles, which need a window that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    QList<int> columns;
    // Columns are collected by delegate type rather than from a fixed list, so a column given this
    // delegate later is tested without a change here.
    for (int column = 0; column < panel.view()->model()->columnCount(); ++column)
        if (qobject_cast<CheckBoxDelegateate *>(panel.view()->itemDelegateForColumn(column)))
            columns.append(column);
    // With no such column the loop below would run zero times and the test would pass without
    // checking anything.
    QVERIFY(!columns.isEmpty());
    for (int column : qAsConst(columns)) {
        // Turns the view's column index into the database column's name, which stored() needs.
        const QString name = AinConfigTableData::columnName(column);
        const QModelIndex cell = panel.cellOf(2, column);
        const int before = panel.stored(name, 2).toInt();
        const QPoint centre = panel.view()->visualRect(cell).center();
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(panel.stored(name, 2).toInt(), before ? 0 : 1);
        // The click must toggle the cell directly and leave no editor open on it.
        QVERIFY(!panel.view()->indexWidget(cell));
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // The second click brings the starting value back, so the Space check below begins from
        // the same state as the first click.
        QCOMPARE(panel.stored(name, 2).toInt(), before);
        panel.view()->setCurrentIndex(cell);
        QTest::keyClick(panel.view(), Qt::Key_Space);
        QCOMPARE(panel.stored(name, 2).toInt(), before ? 0 : 1);
        // The neighbour stays as it was.
        QCOMPARE(panel.stored(name, 3).toInt(), 1);
    }
}

void TestMeteringInputPanels::sensorTypeChoice()
{
    InputPanel panel(true);
    panel.open();
    QModelIndex type = panel.cellOf(5, 6);
    QAbstractItemDelegate *delegate = panel.view()->itemDelegateForColumn(6);
    // The delegate is called directly, so no shown window is needed. The editor is declared after
    // the panel and therefore deleted before the viewport that is its parent.
    std::unique_ptr<QWidget> editor(delegate->createEditor(panel.view()->viewport(), QStyleOptionViewItem(), type));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    combo->setCurrentText(QStringLiteral("NTC 10K"));
    delegate->setModelData(combo, panel.view()->model(), type);
    // The choice is stored as a number, not as its caption: "NTC 10K" becomes 2.
    QCOMPARE(panel.stored(QStringLiteral("inputtype"), 5).toInt(), 2);
}

void TestMeteringInputPanels::comboOpensOnTheValue()
{
    InputPanel panel(true);
    panel.open();
    panel.view()->model()->setData(panel.cellOf(1, 6), QStringLiteral("3"));
    // The index is fetched again after setData(), since an edit may reorder the rows, as
    // editsKeepOffsetOrder() shows.
    const QModelIndex type = panel.cellOf(1, 6);
    QAbstractItemDelegate *delegate = panel.view()->itemDelegateForColumn(6);
    std::unique_ptr<QWidget> editor(delegate->createEditor(panel.view()->viewport(), QStyleOptionViewItem(), type));
    delegate->setEditorData(editor.get(), type);
    // The reverse of sensorTypeChoice(): the stored 3 must select its caption instead of leaving
    // the combo on its first entry.
    QCOMPARE(qobject_cast<QComboBox *>(editor.get())->currentText(), QStringLiteral("NTC 6K8"));
}

void TestMeteringInputPanels::typedValueIsStoredOrRefusedWithItsRange_data()
{
    QTest::addColumn<bool>("rtd");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");   // empty: stored as typed
    // Each column named as its header names it.
    const QString alfa = QStringLiteral("The Alpha \"%1\" is not stored: enter a number (a dot before the decimals) "
                                        "from -3.40282347e+38 to 3.40282347e+38.");
    const QString meanSize = QStringLiteral("The Meansize \"%1\" is not stored: enter a whole number from 0 to 65535.");
    QTest::newRow("alpha 0.5") << false << 3 << "0.5" << QString();
    QTest::newRow("alpha abc") << false << 3 << "abc" << alfa.arg("abc");
    // 1e39 is a valid number but lies above the largest float, about 3.4e38, so it gets the same
    // refusal as a text that is no number.
    QTest::newRow("alpha beyond a float") << false << 3 << "1e39" << alfa.arg("1e39");
    QTest::newRow("alpha empty") << false << 3 << "" << alfa.arg("");
    // The upper limit itself is accepted; the RTD row with 65536 is the first value past it.
    QTest::newRow("mean size 65535") << false << 4 << "65535" << QString();
    QTest::newRow("mean size 70000") << false << 4 << "70000" << meanSize.arg("70000");
    QTest::newRow("mean size -1") << false << 4 << "-1" << meanSize.arg("-1");
    QTest::newRow("mean size abc") << false << 4 << "abc" << meanSize.arg("abc");
    QTest::newRow("rtd mean size 65536") << true << 4 << "65536" << meanSize.arg("65536");
    // A comma adds a second sentence about the separator. The text is not read as 1000, nor cut to
    // 1.
    QTest::newRow("mean size, a separator")
        << false << 4 << "1,000"
        << QStringLiteral("The Meansize \"1,000\" is not stored: enter a whole number from 0 to 65535. \"1,000\" holds "
                          "a separator (\",\"); write the digits together.");
    // The alpha variant of that hint also says how to write decimals, so "0,5" leads the user to
    // "0.5".
    QTest::newRow("alpha, a decimal comma")
        << false << 3 << "0,5"
        << alfa.arg("0,5") + QStringLiteral(" \"0,5\" holds a separator (\",\"); write the digits together, the decimals "
                                            "after a point.");
}

// The cell is edited as a user does: the editor opened on the view, the text typed,
// Enter. A value of the column is stored as typed; any other is refused with a box
// that names the column's range, the stored value stays and the cell shows it.
void TestMeteringInputPanels::typedValueIsStoredOrRefusedWithItsRange()
{
    QFETCH(bool, rtd);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    InputPanel panel(rtd);
    panel.open();
    panel.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    // The data rows use columns 3 and 4 alone, so any column other than 3 can stand for the mean
    // size.
    const QString name = column == 3 ? QStringLiteral("alfa") : QStringLiteral("mean_size");
    // Both the stored value and the shown text are kept from before the edit: a refusal must leave
    // the first as it was and put the second back.
    const QVariant before = panel.stored(name, 2);
    const QString shownBefore = panel.cellOf(2, column).data().toString();
    typeIntoCell(panel, 2, column, typed);
    // Stops here if the helper found no editor; the checks below would otherwise report failures
    // that follow from that one.
    if (QTest::currentTestFailed())
        return;
    const QStringList boxes = WorkbookFixture::warnings();
    if (refusal.isEmpty()) {
        QCOMPARE(boxes, QStringList());
        QCOMPARE(panel.stored(name, 2).toString(), typed);
        QCOMPARE(panel.cellOf(2, column).data().toString(), typed);
    } else {
        // The whole list is compared, so a second box for the same refusal would fail as well.
        QCOMPARE(boxes, QStringList{refusal});
        QCOMPARE(panel.stored(name, 2), before);
        QCOMPARE(panel.cellOf(2, column).data().toString(), shownBefore);
    }
}

void TestMeteringInputPanels::captionsSurviveAReload()
{
    InputPanel panel(false);
    panel.open();
    // Loads the table's model again under the open view; the captions must still be there
    // afterwards rather than the model's plain column numbers.
    panel.table->initTableModels();
    QCOMPARE(panel.view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Block No"));
    QCOMPARE(panel.view()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Alpha"));
}

// An alpha typed with nine digits is the float the section carries, also after the
// table is read again from the project's database.
void TestMeteringInputPanels::alphaReachesTheImageAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("typed");
    QTest::addColumn<QString>("shown");
    // Nine digits typed, eight shown: "0.12345679" is a shorter text for the same float, so the
    // shown text may differ from the typed one while the value does not.
    QTest::newRow("nine digits") << "0.123456789" << 0.123456789f << "0.12345679";
    QTest::newRow("the largest float as the refusal names it")
        << "3.40282347e+38" << std::numeric_limits<float>::max() << "3.4028235e+38";
    // Least means the most negative float here, not the smallest positive one.
    QTest::newRow("the least float") << "-3.4028235e+38" << -std::numeric_limits<float>::max() << "-3.4028235e+38";
}

void TestMeteringInputPanels::alphaReachesTheImageAsTyped()
{
    QFETCH(QString, text);
    QFETCH(float, typed);
    QFETCH(QString, shown);
    InputPanel panel(false);
    panel.addInput(30, 501, 2);
    panel.open();
    panel.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    typeIntoCell(panel, 2, AinConfigTableData::AlfaColumn, text);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(WorkbookFixture::warnings(), QStringList());

    // Compared as raw bytes, so a difference in the last bit of the float is caught, which a fuzzy
    // float comparison would let through.
    const QByteArray typedBits(reinterpret_cast<const char *>(&typed), sizeof typed);
    // The first pass checks the value as just edited, the second the value after a reload, where a
    // rounding on the way into or out of the database would appear.
    for (int reading = 0; reading < 2; ++reading) {
        if (reading == 1)
            panel.table->initTableModels(); // as when the project is opened again
        const QByteArray section = panel.table->toByteArray();
        // Eight bytes a channel: mean size, options, channel, alpha.
        QCOMPARE(section.mid(2 * 8 + 4, 4).toHex(), typedBits.toHex());
    }
    QCOMPARE(panel.cellOf(2, AinConfigTableData::AlfaColumn).data().toString(), shown);
}

void TestMeteringInputPanels::boundLater()
{
    // open() is not called; the panel supplies just the core and the table, and the form under
    // test is the local one below.
    InputPanel panel(true);
    panel.addInput(34, 700, 1);
    RtdConfig form;
    QVERIFY(!form.isEnabled());
    form.setProject(panel.core.get());
    // The second call with the same core must not connect anything twice.
    form.setProject(panel.core.get());
    QVERIFY(form.isEnabled());
    QCOMPARE(panel.stored(QStringLiteral("blockno"), 1).toInt(), 700);
    // One binding: an edit is written once and the view is the table's.
    QCOMPARE(form.view()->model(), panel.table->tableModel());
}

QTEST_MAIN(TestMeteringInputPanels)
#include "tst_metering_inputpanels.moc"
