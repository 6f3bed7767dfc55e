// Fields whose value comes from a wired input are disabled; a few follow another
// field's choice.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/yearinputwidget.h"

#include "records/fblock.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTimeEdit>

namespace {

// A field by registry name, or a part of a composite: "hourperiod.start",
// "hourperiod.end", "hourperiod.allDay", "days.group", "yearinput.open", "yearinput.close".
QWidget *part(ChildItem *item, const QString &name)
{
    // A plain name such as "textedit4" has no dot, so it is wholly the field and sub is empty.
    // "hourperiod.start" splits into the registry name "hourperiod" and the part "start".
    const QString field = name.section(QLatin1Char('.'), 0, 0);
    const QString sub = name.section(QLatin1Char('.'), 1);
    QWidget *widget = item->builder()->widget(field);
    // The registry's answer is passed on as it is, null included; the callers check for null and
    // report the name.
    if (sub.isEmpty())
        return widget;
    // Any part other than "start" or "end" selects the all-day box. The casts give the branches of
    // the conditional the one type QWidget*.
    if (auto *period = qobject_cast<HourPeriodWidget *>(widget))
        return sub == QLatin1String("start") ? static_cast<QWidget *>(period->startTimeEdit())
             : sub == QLatin1String("end")   ? static_cast<QWidget *>(period->endTimeEdit())
                                             : period->allDayBox();
    // The part's name is not looked at here, so any suffix after "days." gives the group box.
    if (auto *days = qobject_cast<DaysSelectWidget *>(widget))
        return days->daysGroupBox();
    if (auto *year = qobject_cast<YearInputWidget *>(widget))
        return sub == QLatin1String("open") ? year->openCalendar() : year->closeCalendar();
    // Reached when a dotted name belongs to none of the three composites or the registry lookup
    // gave null, since qobject_cast of null is null.
    return nullptr;
}

// "comboBox1=3" selects an item, "click:checkbox1" clicks a box.
void act(ChildItem *item, const QString &action)
{
    // The prefix is six characters long, so mid(6) turns "click:checkbox1" into "checkbox1".
    // click() toggles a checkable button and emits its signals as a mouse click would, but does
    // nothing on a disabled one.
    if (action.startsWith(QLatin1String("click:"))) {
        qobject_cast<QAbstractButton *>(item->builder()->widget(action.mid(6)))->click();
        return;
    }
    const QString name = action.section(QLatin1Char('='), 0, 0);
    // The number is an index into the list, not its text: "comboBox1=3" selects the fourth entry.
    // Selecting the entry that is already current emits no change signal, so a row that tests a
    // return to an entry has to leave it first.
    qobject_cast<QComboBox *>(item->builder()->widget(name))->setCurrentIndex(action.section(QLatin1Char('='), 1).toInt());
}

// The enabled state of each named part of the open dialog, "name" or "!name".
void checkParts(ChildItem *item, const QStringList &expected)
{
    for (const QString &entry : expected) {
        // "!hourperiod.start" becomes the name "hourperiod.start" with wantEnabled false; without
        // the mark the entry is the name itself.
        const bool wantEnabled = !entry.startsWith(QLatin1Char('!'));
        const QString name = wantEnabled ? entry : entry.mid(1);
        QWidget *widget = part(item, name);
        // A failing check returns from this helper only: the remaining entries are skipped, while
        // the calling test runs on and is recorded as failed.
        QVERIFY2(widget, qPrintable(name));
        // isEnabled() is also false when a parent widget is disabled, so a part counts as disabled
        // when its whole composite is.
        QVERIFY2(widget->isEnabled() == wantEnabled,
                 qPrintable(name + (wantEnabled ? " should be enabled" : " should be disabled")));
    }
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data". The rules are
// tested from three sides: inputs and record bytes set directly on a block, real links made in a
// scene and reloaded, and the enabler object alone with no dialog behind it.
class TestBlockDialogsEnabler : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void sourcesOutsideTheInputsAreIgnored();
    void wiredThroughTheScene_data();
    void wiredThroughTheScene();
    void allDayFreesTheTimes_data();
    void allDayFreesTheTimes();
};

void TestBlockDialogsEnabler::fields_data()
{
    // QFETCH finds a column by exactly this name and type, and every row must stream its values in
    // this order.
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("wired");
    QTest::addColumn<int>("storedCompare"); // u16 at the comparison type's offset, -1 to keep
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");

    const QList<int> none;
    QTest::newRow("word comparator, nothing wired") << 16 << none << -1 << QStringList()
                                                    << QStringList{"textedit4", "textedit5"} << QStringList();
    QTest::newRow("word comparator, greater than") << 16 << none << -1 << QStringList{"comboBox1=1"}
                                                   << QStringList{"textedit4"} << QStringList{"textedit5"};
    // Index 1 disables textedit5, as the row above shows, so this row proves that returning to
    // index 0 enables it again.
    QTest::newRow("word comparator, back to between") << 16 << none << -1 << QStringList{"comboBox1=1", "comboBox1=0"}
                                                      << QStringList{"textedit5"} << QStringList();
    // Index 1 comes first to disable textedit5; index 7 must then free it, which a direct jump to
    // 7 would not show.
    QTest::newRow("word comparator, not equal") << 16 << none << -1 << QStringList{"comboBox1=1", "comboBox1=7"}
                                                << QStringList{"textedit5"} << QStringList();
    QTest::newRow("word comparator, inC wired") << 16 << QList<int>{2} << -1 << QStringList{"comboBox1=3"}
                                                << QStringList{"textedit4"} << QStringList{"textedit5"};
    QTest::newRow("word comparator, inB wired") << 16 << QList<int>{1} << -1 << QStringList()
                                                << QStringList{"textedit5"} << QStringList{"textedit4"};
    // No action is made here: the 2 is written into the record before the dialog opens, so the
    // state must follow from the stored choice alone.
    QTest::newRow("word comparator, stored less than") << 16 << none << 2 << QStringList() << QStringList()
                                                       << QStringList{"textedit5"};
    // The stored 3 must leave textedit5 enabled when the dialog opens.
    QTest::newRow("analog comparator, stored out of range") << 25 << none << 3 << QStringList()
                                                            << QStringList{"textedit5"} << QStringList();
    QTest::newRow("long comparator, greater than") << 70 << none << -1 << QStringList{"comboBox1=1"} << QStringList()
                                                   << QStringList{"textedit5"};
    QTest::newRow("on/off controller, THi wired") << 52 << QList<int>{2} << -1 << QStringList()
                                                  << QStringList{"textedit1"} << QStringList{"textedit2"};
    QTest::newRow("weekly timer, O.Time wired")
        << 53 << QList<int>{1} << -1 << QStringList() << QStringList{"hourperiod.end", "hourperiod.allDay", "days.group"}
        << QStringList{"hourperiod.start"};
    // Unlike the O.Time input, this one takes the all-day box away together with its own time.
    QTest::newRow("weekly timer, C.Time wired")
        << 53 << QList<int>{2} << -1 << QStringList() << QStringList{"hourperiod.start"}
        << QStringList{"hourperiod.end", "hourperiod.allDay"};
    QTest::newRow("weekly timer, Day wired") << 53 << QList<int>{0} << -1 << QStringList() << QStringList()
                                             << QStringList{"days.group"};
    QTest::newRow("yearly timer, C.Date wired") << 54 << QList<int>{1} << -1 << QStringList()
                                                << QStringList{"yearinput.open"} << QStringList{"yearinput.close"};
    QTest::newRow("serial port, Other") << 63 << none << -1 << QStringList{"comboBox1=8"} << QStringList{"textedit2"}
                                        << QStringList();
    QTest::newRow("serial port, 9600") << 63 << none << -1 << QStringList{"comboBox1=8", "comboBox1=3"}
                                       << QStringList() << QStringList{"textedit2"};
    // The block starts unlocked, so the first click locks it and the second unlocks it; the fields
    // must be disabled again after having been freed.
    QTest::newRow("locked input, unlocked") << 118 << none << -1 << QStringList{"click:checkbox1", "click:checkbox1"}
                                            << QStringList() << QStringList{"radiobox_gbox1", "textedit1"};
    QTest::newRow("locked input, locked") << 118 << none << -1 << QStringList{"click:checkbox1"}
                                          << QStringList{"radiobox_gbox1", "textedit1"} << QStringList();
    QTest::newRow("package parser, string compare") << 108 << none << -1 << QStringList{"comboBox2=6"}
                                                    << QStringList{"comboBox3"} << QStringList{"textedit2"};
    QTest::newRow("package parser, ascii integer") << 108 << none << -1 << QStringList()
                                                   << QStringList{"textedit2"} << QStringList{"comboBox3"};
    // Two inputs wired at once must each disable their own field and leave the neighbouring ones
    // alone.
    QTest::newRow("PID, Mode and Target wired") << 35 << QList<int>{1, 10} << -1 << QStringList()
                                                << QStringList{"textedit2", "comboBox2"}
                                                << QStringList{"textedit1", "comboBox1"};
    QTest::newRow("edge gate, R/F wired") << 0 << QList<int>{1} << -1 << QStringList() << QStringList{"radiobox_gbox1"}
                                          << QStringList{"comboBox1"};
    // A wired input on a type without rules must not disable the fields checked here.
    QTest::newRow("not gate, no rules") << 1 << QList<int>{0} << -1 << QStringList()
                                        << QStringList{"blockNameLine", "logrecordCheckbox", "lcdOption1"} << QStringList();
}

void TestBlockDialogsEnabler::fields()
{
    QFETCH(int, type);
    QFETCH(QList<int>, wired);
    QFETCH(int, storedCompare);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);

    BlockProject project;
    ChildItem *item = project.inScene(type);
    // Each wired input gets its own made-up source number, for example 3002 for input 2. No such
    // block is placed; the wiredThroughTheScene test uses real ones.
    for (int input : wired)
        item->setInput(input, quint16(3000 + input));
    // -1 keeps the block's own record. The offset is 20 for type 16 and 24 for the others, so a
    // row that stores a choice for a new type needs its offset checked here.
    if (storedCompare >= 0)
        FBlockField::writeU16(item->fblock(), type == 16 ? 20 : 24, quint16(storedCompare));
    // A known starting state makes the number of clicks decide the outcome: one click locks, two
    // clicks end unlocked.
    if (type >= 118 && type <= 123)
        FBlockField::writeU16(item->fblock(), 16, 0); // not locked
    // Inputs and record bytes are set before this call so that the dialog opens with them; the
    // actions come after it because they need its widgets.
    item->showDialog();
    for (const QString &action : actions)
        act(item, action);
    // Only the parts a row names are checked. "Back to between", for instance, says nothing about
    // textedit4.
    for (const QString &name : enabled) {
        QWidget *widget = part(item, name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(widget->isEnabled(), qPrintable(name + " should be enabled"));
    }
    for (const QString &name : disabled) {
        QWidget *widget = part(item, name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(!widget->isEnabled(), qPrintable(name + " should be disabled"));
    }
    dialogButton(item, QDialogButtonBox::Cancel)->click();
    settle();
}

void TestBlockDialogsEnabler::sourcesOutsideTheInputsAreIgnored()
{
    FormGuiEnableDisable enabler(16);
    // Indexes 14 and -1 must be refused without harm, while index 2 must be stored, which shows
    // that the setter does work for a real input.
    enabler.setInputSource(14, 7);
    enabler.setInputSource(-1, 7);
    enabler.setInputSource(2, 3001);
    QCOMPARE(enabler.inputSource(2), 3001);
    QCOMPARE(enabler.inputSource(14), int(FormGuiEnableDisable::Unconnected));
    // Without a dialog nothing is touched.
    enabler.updateAllInputFields();
    // No check follows: the test passes when both calls return although there are no widgets to
    // work on.
    enabler.comboBox1Changed(1);
}

void TestBlockDialogsEnabler::wiredThroughTheScene_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<QList<int>>("wired");
    QTest::addColumn<QStringList>("expected"); // "!name": disabled
    QTest::newRow("weekly timer, O.Time") << 53 << 11 << QList<int>{1}
                                          << QStringList{"!hourperiod.start", "hourperiod.end", "hourperiod.allDay"};
    // With both times wired the all-day box is disabled as well, whereas O.Time alone leaves it
    // enabled.
    QTest::newRow("weekly timer, O.Time and C.Time")
        << 53 << 11 << QList<int>{1, 2} << QStringList{"!hourperiod.start", "!hourperiod.end", "!hourperiod.allDay"};
    QTest::newRow("word comparator, inC") << 16 << 11 << QList<int>{2} << QStringList{"textedit4", "!textedit5"};
    QTest::newRow("PID, Kp") << 35 << 42 << QList<int>{3} << QStringList{"textedit2", "!textedit3"};
    QTest::newRow("on-delay, T") << 17 << 11 << QList<int>{1} << QStringList{"!integerSpinBox1"};
}

// Links dragged in the scene, and the same links read back from the saved file,
// disable the fields their inputs supply; undoing the links frees them again.
void TestBlockDialogsEnabler::wiredThroughTheScene()
{
    QFETCH(int, type);
    QFETCH(int, sourceType);
    QFETCH(QList<int>, wired);
    QFETCH(QStringList, expected);
    UserDiagram diagram;
    ChildItem *block = diagram.addBlock(type, QPointF(400, 100));
    for (int input : wired) {
        // The sources stand left of the block, 80 units apart by input: input 1 at y 180, input 2
        // at y 260.
        ChildItem *source = diagram.addBlock(sourceType, QPointF(100, 100 + 80 * input));
        UserDiagram::drag(source->outputPort(0), block->inputPort(input));
        // The input must hold the number of the block it was dragged from, so a failed drag shows
        // up here and not as a wrong field state later.
        QCOMPARE(block->getInput(input), quint16(source->blockNo()));
    }
    // One undo step for the block, then two for each wired input, its source and its link: two
    // wired inputs give 5. The undo loop below relies on this.
    QCOMPARE(diagram.stack()->count(), 2 * wired.size() + 1);

    block->showDialog();
    checkParts(block, expected);
    dialogButton(block, QDialogButtonBox::Cancel)->click();
    settle();

    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    // The reloaded diagram has its own items, so the block is looked up again by number; it stays
    // usable only while reopened lives.
    ChildItem *loaded = reopened->block(block->blockNo());
    QVERIFY(loaded);
    loaded->showDialog();
    checkParts(loaded, expected);
    dialogButton(loaded, QDialogButtonBox::Cancel)->click();
    settle();

    // Stopping at index 1 keeps just the first step, the adding of the block, so the block pointer
    // stays valid. With two wired inputs this makes four undos.
    while (diagram.stack()->index() > 1)
        diagram.stack()->undo();
    QCOMPARE(block->getInput(wired.first()), quint16(FormGuiEnableDisable::Unconnected));
    block->showDialog();
    // With the links gone every listed part must be enabled, so the "!" marks are stripped and the
    // same list is used again.
    QStringList freed;
    for (const QString &entry : expected)
        freed << (entry.startsWith(QLatin1Char('!')) ? entry.mid(1) : entry);
    checkParts(block, freed);
    dialogButton(block, QDialogButtonBox::Cancel)->click();
    settle();
}

void TestBlockDialogsEnabler::allDayFreesTheTimes_data()
{
    QTest::addColumn<QList<int>>("wired");
    QTest::addColumn<QStringList>("afterUnchecking");
    QTest::newRow("nothing wired") << QList<int>() << QStringList{"hourperiod.start", "hourperiod.end"};
    // Input 1 still supplies the start time, so unchecking the box may free only the end time.
    QTest::newRow("O.Time wired") << QList<int>{1} << QStringList{"!hourperiod.start", "hourperiod.end"};
}

void TestBlockDialogsEnabler::allDayFreesTheTimes()
{
    QFETCH(QList<int>, wired);
    QFETCH(QStringList, afterUnchecking);
    BlockProject project;
    ChildItem *item = project.inScene(53);
    // These two values make the dialog open with the all-day box checked, which is confirmed below
    // before anything is clicked.
    FBlockField::writeU16(item->fblock(), 16, 0);
    FBlockField::writeU16(item->fblock(), 18, 0xFFFF);
    for (int input : wired)
        item->setInput(input, quint16(3000 + input));
    item->showDialog();
    auto *period = dialogField<HourPeriodWidget>(item, "hourperiod");
    QVERIFY(period->allDayBox()->isChecked());
    checkParts(item, {"!hourperiod.start", "!hourperiod.end"});
    // The first click unchecks the box and the second checks it again, so both directions are
    // tested in one open dialog.
    period->allDayBox()->click();
    checkParts(item, afterUnchecking);
    period->allDayBox()->click();
    checkParts(item, {"!hourperiod.start", "!hourperiod.end"});
    dialogButton(item, QDialogButtonBox::Cancel)->click();
    settle();
}

// The macro supplies main() with an application object, which widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBlockDialogsEnabler)
#include "tst_blockdialogs_enabler.moc"
