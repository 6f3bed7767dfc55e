// A number box keeps what the user typed: a block's dialog and a table's row dialog
// take the same text the same way when Enter is pressed in the box or the box is left.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "database/newvaraddressdialog.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/fblock.h"
#include "userprompt/userprompt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int OnDelay = 17;
constexpr int AnalogRamp = 36;
constexpr int AnalogRampStop = 34; // the stop value's offset in the record

// An open dialog with one of its number boxes, reached as the user reaches them.
struct OpenDialog
{
    virtual ~OpenDialog() = default;
    QDialog *dialog = nullptr;
    QAbstractSpinBox *box = nullptr;
    std::function<bool()> stored;        // whether OK took the values
    std::function<float()> storedFloat;  // the real value the box stands for, as stored
    std::function<void()> clickOk;
};

// A block's dialog, opened with a double click on the block.
struct BlockDialog : OpenDialog
{
    UserDiagram diagram;
    ChildItem *item = nullptr;
    QByteArray before;

    BlockDialog(int type, const QString &field)
    {
        item = diagram.addBlock(type);
        before = recordBytes(item);
        doubleClick(item);
        dialog = item->dialog();
        box = dialog ? item->builder()->field<QAbstractSpinBox>(field) : nullptr;
        stored = [this] { return !item->dialog() && recordBytes(item) != before; };
        storedFloat = [this] { return FBlockField::readF32(item->fblock(), AnalogRampStop); };
        clickOk = [this] { ::clickOk(item); };
    }
};

// The Variable Addresses row dialog of a DNP3 point.
struct RowDialog : OpenDialog
{
    ProjectDataTree *tree = new ProjectDataTree;
    std::unique_ptr<NewVarAddressDialog> rowDialog;

    explicit RowDialog(const QString &field)
    {
        tree->insertKvoData(QStringLiteral("main.kvo"), new ProjectData);
        rowDialog = std::make_unique<NewVarAddressDialog>(tree);
        dialog = rowDialog.get();
        dialog->findChild<QComboBox *>(QStringLiteral("comboBox_protocolType"))->setCurrentIndex(1);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit")), QStringLiteral("P1"));
        box = dialog->findChild<QAbstractSpinBox *>(field);
        stored = [this] { return dialog->result() == QDialog::Accepted; };
        storedFloat = [this] {
            const quint32 bits = rowDialog->row().change_value;
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        };
        clickOk = [this] {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_ok")), Qt::LeftButton);
        };
        dialog->show();
    }
    ~RowDialog()
    {
        rowDialog.reset();
        tree->selfDestruct();
        delete tree;
    }
};

std::unique_ptr<OpenDialog> openDialog(const QString &kind, int type, const QString &field)
{
    if (kind == QLatin1String("block"))
        return std::make_unique<BlockDialog>(type, field);
    return std::make_unique<RowDialog>(field);
}

// The lines of the refusal box the dialog showed, if it showed one.
QStringList refusalLines()
{
    if (UserPrompt::recorded().size() != 1)
        return {};
    return UserPrompt::recorded().first().informativeText.split(QLatin1Char('\n'));
}

void typeIntoBox(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    typeKeys(box, text);
}

} // namespace

class TestBlockDialogsTypedText : public QObject
{
    Q_OBJECT

private slots:
    void init() { UserPrompt::startRecording(); }
    void cleanup() { UserPrompt::stopRecording(); }

    void refusedTextStaysAsTyped_data();
    void refusedTextStaysAsTyped();
    void refusedTextOutlivesItsTab_data();
    void refusedTextOutlivesItsTab();
    void smallestFloatsKeepTheirBits_data();
    void smallestFloatsKeepTheirBits();
};

void TestBlockDialogsTypedText::refusedTextStaysAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("key");
    const struct
    {
        const char *name;
        const char *kind;
        int type;
        const char *field;
        const char *typo;
        const char *reason;
        const char *taken;
    } boxes[] = {
        {"block, whole number", "block", OnDelay, "integerSpinBox1", "1,5",
         "Initial Value (On-Delay): Enter a whole number from 0 to 65535.", "15"},
        {"block, real number", "block", AnalogRamp, "doubleSpinBox2", "2.5x",
         "Stop Value: Enter a number from -9.9999994e+08 to 9.9999994e+08.", "2.5"},
        {"row, whole number", "row", 0, "spinBox_objSet", "1,5", "Object Set No: a whole number from 0 to 31.", "15"},
        {"row, real number", "row", 0, "spinBox_changeVal", "2.5x",
         "Change Value: a number from -3.4028235e+38 to 3.4028235e+38.", "2.5"},
    };
    for (const auto &box : boxes) {
        // A typo, and a number with a blank before it: every field reads its text as it stands.
        const QStringList refused{QString::fromLatin1(box.typo), QLatin1Char(' ') + QString::fromLatin1(box.taken)};
        for (const QString &typed : refused) {
            // The refusal says first what in the text is wrong, where it is a separator or a blank.
            const QString fault = typed.contains(QLatin1Char(','))
                                      ? QStringLiteral("\"%1\" holds a separator (\",\"); write the digits together.")
                                            .arg(typed)
                                  : typed.startsWith(QLatin1Char(' '))
                                      ? QStringLiteral("\"%1\" holds a blank; write the number without it.").arg(typed)
                                      : QString();
            QString reason = QString::fromLatin1(box.reason);
            if (!fault.isEmpty()) {
                const int colon = reason.indexOf(QLatin1String(": "));
                QString range = reason.mid(colon + 2);
                if (!range.startsWith(QLatin1String("Enter ")))
                    range = QStringLiteral("Enter ") + range;
                reason = reason.left(colon + 2) + fault + QLatin1Char(' ') + range;
            }
            for (const int key : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
                QTest::addRow("%s, \"%s\", %s", box.name, qPrintable(typed),
                              key == Qt::Key_Return ? "Enter" : "leaving the box")
                    << box.kind << box.type << box.field << typed << reason << box.taken << key;
            }
        }
    }
}

// The text stays as typed (never put back to the last value); OK, or Enter, refuses it
// naming the box and stores nothing; a number typed over it is then taken.
void TestBlockDialogsTypedText::refusedTextStaysAsTyped()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(QString, taken);
    QFETCH(int, key);
    const std::unique_ptr<OpenDialog> open = openDialog(kind, type, field);
    QVERIFY(open->dialog && open->box);
    QApplication::setActiveWindow(open->dialog);
    QVERIFY(QTest::qWaitForWindowActive(open->dialog));

    typeIntoBox(open->box, typed);
    QCOMPARE(open->box->text(), typed);
    UserPrompt::clearRecorded();
    QTest::keyClick(open->box, Qt::Key(key));
    settle();
    QCOMPARE(open->box->text(), typed);
    QVERIFY(!open->stored());
    if (key == Qt::Key_Tab) {
        QVERIFY(!open->box->hasFocus());
        QVERIFY(UserPrompt::recorded().isEmpty());
        open->clickOk();
        settle();
        QCOMPARE(open->box->text(), typed);
        QVERIFY(!open->stored());
    }
    QCOMPARE(refusalLines(), QStringList(reason));

    UserPrompt::clearRecorded();
    typeIntoBox(open->box, taken);
    QTest::keyClick(open->box, Qt::Key(key));
    settle();
    if (key == Qt::Key_Tab) {
        QCOMPARE(open->box->text(), taken);
        open->clickOk();
        settle();
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(open->stored());
}

void TestBlockDialogsTypedText::refusedTextOutlivesItsTab_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("back"); // back to the box's tab before OK
    const QString wholeRange = QStringLiteral("Enter a whole number from 0 to 65535.");
    const struct
    {
        const char *name;
        int type;
        const char *field;
        QString typed;
        QString reason;
    } boxes[] = {
        {"whole number, separator", OnDelay, "integerSpinBox1", QStringLiteral("1,000"),
         QStringLiteral("Initial Value (On-Delay): \"1,000\" holds a separator (\",\"); write the digits together. ")
             + wholeRange},
        {"whole number, one past", OnDelay, "integerSpinBox1", QStringLiteral("65536"),
         QStringLiteral("Initial Value (On-Delay): ") + wholeRange},
        {"real number, typo", AnalogRamp, "doubleSpinBox2", QStringLiteral("2.5x"),
         QStringLiteral("Stop Value: Enter a number from -9.9999994e+08 to 9.9999994e+08.")},
    };
    for (const auto &box : boxes) {
        QTest::addRow("%s, another tab and back, OK", box.name) << box.type << box.field << box.typed << box.reason
                                                                << true;
        QTest::addRow("%s, OK from another tab", box.name) << box.type << box.field << box.typed << box.reason << false;
    }
}

// A text the box refuses stays as typed while another tab of the dialog is shown (its
// tab hidden) and once its tab is shown again; OK, from whichever tab, refuses it
// naming the box and stores nothing.
void TestBlockDialogsTypedText::refusedTextOutlivesItsTab()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(bool, back);
    BlockDialog open(type, field);
    QVERIFY(open.dialog && open.box);
    open.dialog->show();
    QApplication::setActiveWindow(open.dialog);
    QVERIFY(QTest::qWaitForWindowActive(open.dialog));
    typeIntoBox(open.box, typed);
    QTabWidget *tabs = open.item->form()->tabWidget;
    const auto clickTab = [tabs](int index) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
    };
    for (int other = 1; other < tabs->count(); ++other) {
        clickTab(other);
        QVERIFY(!open.box->isVisible());
        QCOMPARE(open.box->text(), typed);
    }
    if (back) {
        clickTab(0);
        QCOMPARE(open.box->text(), typed);
    }
    UserPrompt::clearRecorded();
    open.clickOk();
    settle();
    QCOMPARE(refusalLines(), QStringList(reason));
    QVERIFY(open.item->dialog());
    QCOMPARE(recordBytes(open.item).toHex(), open.before.toHex());
    clickTab(0);
    QCOMPARE(open.box->text(), typed);
}

void TestBlockDialogsTypedText::smallestFloatsKeepTheirBits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("value");
    for (const char *kind : {"block", "row"}) {
        QTest::addRow("%s, smallest normal float", kind)
            << kind << "1.17549435e-38" << std::numeric_limits<float>::min();
        QTest::addRow("%s, a subnormal float", kind) << kind << "1e-40" << 1e-40f;
        QTest::addRow("%s, smallest float", kind) << kind << "1e-45" << std::numeric_limits<float>::denorm_min();
    }
}

// A real box takes the smallest floats as typed: none is rounded to zero on its way to
// the record.
void TestBlockDialogsTypedText::smallestFloatsKeepTheirBits()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(float, value);
    const std::unique_ptr<OpenDialog> open = kind == QLatin1String("block")
                                                 ? openDialog(kind, AnalogRamp, QStringLiteral("doubleSpinBox2"))
                                                 : openDialog(kind, 0, QStringLiteral("spinBox_changeVal"));
    QVERIFY(open->dialog && open->box);
    QApplication::setActiveWindow(open->dialog);
    QVERIFY(QTest::qWaitForWindowActive(open->dialog));
    typeIntoBox(open->box, typed);
    open->clickOk();
    settle();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(open->stored());
    QCOMPARE(floatBits(open->storedFloat()), floatBits(value));
}

QTEST_MAIN(TestBlockDialogsTypedText)
#include "tst_blockdialogs_typedtext.moc"
