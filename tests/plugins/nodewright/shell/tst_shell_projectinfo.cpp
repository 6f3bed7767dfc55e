/*
 * Checks the HTML report that ProjectInfoDialog builds from a project tree: block counts,
 * retentive count and macro size, each shown against a limit in a colour that depends on how full
 * it is. Most tests fill a tree in memory, construct the dialog on it, call buildReport() and
 * compare one row, which the row() helper reduces to "colour value". The last test goes through
 * the running shell instead, triggering the menu command and checking which dialog was recorded.
 */
#include "shellfixture.h"

#include "shell/projectinfodialog.h"

#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/fblock.h"

#include <QTextEdit>

namespace {

// A tree with one diagram of blocks made for the counts wanted.
struct InfoTree
{
    ProjectDataTree tree;
    ProjectData *diagram = new ProjectData;

    // The diagram goes into the tree while still empty; add() later appends through the same
    // pointer, so the dialog, which is given only the tree, can reach the blocks.
    InfoTree() { tree.insertKvoData(QStringLiteral("main.kvo"), diagram); }
    ~InfoTree() { tree.selfDestruct(); }

    // The returned block is already in the diagram, so a caller can still set its option bits or
    // text, as long as it does so before building the report.
    BlockLoadData_t *add(int fbdType, int category = Category::TEMEL_BLOK)
    {
        auto *block = new BlockLoadData_t;
        block->blockCategory = category;
        block->setBlockType(fbdType);
        diagram->blocks.append(block);
        return block;
    }
};

// The "N of limit" text and colour of the report's row with that label.
QString row(const QString &report, const QString &label)
{
    // A missing label gives a null string, which matches no expected value and so fails the
    // comparison.
    const int at = report.indexOf(label);
    if (at < 0)
        return QString();
    // The label sits inside its own coloured span, so searching from the label's end finds the
    // value's span instead.
    const int colour = report.indexOf(QLatin1String("<span style=\"color: "), at + label.size());
    // 20 is the length of the searched text, so the tail starts at the colour: #808080;">0 of
    // 3000</span> becomes "#808080 0 of 3000".
    const QString tail = report.mid(colour + 20);
    return tail.left(tail.indexOf(QLatin1String("</span>"))).replace(QLatin1String(";\">"), QLatin1String(" "));
}

} // namespace

// The project information report.
class TestShellProjectInfo : public QObject
{
    Q_OBJECT

private slots:
    void emptyProject();
    // Qt Test pairs this with thresholds() by the _data suffix and runs that test once per row.
    void thresholds_data();
    void thresholds();
    void macroBytesAndRetentive();
    void rowTemplate();
    void dialog();
};

void TestShellProjectInfo::emptyProject()
{
    ProjectDataTree tree;
    ProjectInfoDialog dialog(&tree);
    const QString report = dialog.buildReport();
    QVERIFY(report.startsWith(QStringLiteral("<h2><span style=\"background-color: #2b2301;")));
    QVERIFY(report.contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;  Project Info  &nbsp;")));
    QVERIFY(report.endsWith(QStringLiteral("</tbody></table>")));
    QCOMPARE(row(report, QStringLiteral("Total Logic Type Blocks :")), QStringLiteral("#808080 0 of 3000"));
    QCOMPARE(row(report, QStringLiteral("Total Word Type Blocks :")), QStringLiteral("#808080 0 of 2000"));
    QCOMPARE(row(report, QStringLiteral("Total Analog Type Blocks :")), QStringLiteral("#808080 0 of 1000"));
    QCOMPARE(row(report, QStringLiteral("Total Long Type Blocks :")), QStringLiteral("#808080 0 of 328"));
    QCOMPARE(row(report, QStringLiteral("Retentive Block Count :")), QStringLiteral("#808080 0 of 256"));
    QCOMPARE(row(report, QStringLiteral("Macro Memory Size :")), QStringLiteral("#808080 0 of 16383"));
}

void TestShellProjectInfo::thresholds_data()
{
    QTest::addColumn<int>("fbdType");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // An AND gate is a logic block, a word register a word block, an analog math block an analog block.
    QTest::newRow("logic grey") << 1 << int(Category::TEMEL_BLOK) << 1499 << "Total Logic Type Blocks :" << "#808080 1499 of 3000";
    // Counts sit on both sides of each change: with a limit of 3000, orange starts at half (1500)
    // and red at two thirds (2000).
    QTest::newRow("logic orange") << 1 << int(Category::TEMEL_BLOK) << 1500 << "Total Logic Type Blocks :" << "#ff8000 1500 of 3000";
    QTest::newRow("logic orange top") << 1 << int(Category::TEMEL_BLOK) << 1999 << "Total Logic Type Blocks :" << "#ff8000 1999 of 3000";
    QTest::newRow("logic red") << 1 << int(Category::TEMEL_BLOK) << 2000 << "Total Logic Type Blocks :" << "#ff0000 2000 of 3000";
    QTest::newRow("analog orange") << 26 << int(Category::ANALOG_BLOK) << 665 << "Total Analog Type Blocks :" << "#ff8000 665 of 1000";
    // Two thirds of 1000 is 666.67, yet 666 must already be red, so a threshold rounded up to 667
    // would fail here.
    QTest::newRow("analog red") << 26 << int(Category::ANALOG_BLOK) << 666 << "Total Analog Type Blocks :" << "#ff0000 666 of 1000";
}

void TestShellProjectInfo::thresholds()
{
    QFETCH(int, fbdType);
    QFETCH(int, category);
    QFETCH(int, count);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    InfoTree info;
    for (int i = 0; i < count; ++i)
        info.add(fbdType, category);
    ProjectInfoDialog dialog(&info.tree);
    QCOMPARE(row(dialog.buildReport(), label), expected);
}

void TestShellProjectInfo::macroBytesAndRetentive()
{
    InfoTree info;
    BlockLoadData_t *plain = info.add(1);
    plain->setBit(FBlockOptRetentive, true);
    BlockLoadData_t *macro = info.add(1, Category::MACRO_BLOK);
    macro->blockText = QStringLiteral("ABC");
    macro->setBit(FBlockOptRetentive, true);
    BlockLoadData_t *accented = info.add(1, Category::MACRO_BLOK);
    // The accented letter counts as one: 3 for "ABC" plus 3 here gives the 6 expected below, where
    // UTF-8 bytes would give 7.
    accented->blockText = QStringLiteral("x=\u00e9");
    ProjectInfoDialog dialog(&info.tree);
    const QString report = dialog.buildReport();
    QCOMPARE(row(report, QStringLiteral("Macro Memory Size :")), QStringLiteral("#808080 6 of 16383"));
    // The plain logic block and the first macro carry the bit, so retentive blocks are counted
    // across categories.
    QCOMPARE(row(report, QStringLiteral("Retentive Block Count :")), QStringLiteral("#808080 2 of 256"));
}

void TestShellProjectInfo::rowTemplate()
{
    // The %2 in the label must survive as text and not be replaced by the value, and an invalid
    // colour falls back to #808080.
    QCOMPARE(ProjectInfoDialog::reportRow(QStringLiteral("L %2"), QStringLiteral("V"), QColor()),
             QStringLiteral("<tr><td><h3 style=\"color: #5e9ca0;\"><span style=\"color: #333333;\">L %2 </span></h3></td>"
                            "<td><h4><span style=\"color: #808080;\">V</span></h4></td></tr>"));
}

void TestShellProjectInfo::dialog()
{
    ShellHost host;
    UserPrompt::startRecording();
    // Without a project the command opens nothing.
    host.plugin->showProjectInfo();
    QVERIFY(UserPrompt::recorded().isEmpty());
    LumaflwProject *project = host.openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    // The command reports on the startup project, so it is set before the trigger.
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("Halvorix.ProjectInfo")->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().dialogClass, QStringLiteral("ProjectInfoDialog"));
    ProjectInfoDialog shown(project->projectTree());
    QCOMPARE(shown.windowTitle(), QStringLiteral("Project Info"));
    // QTextEdit rewrites the markup it is given, so only the title text is looked for, not the
    // exact report.
    QVERIFY(shown.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toHtml().contains(QStringLiteral("Project Info")));
    UserPrompt::stopRecording();
}

QTEST_MAIN(TestShellProjectInfo)
#include "tst_shell_projectinfo.moc"
