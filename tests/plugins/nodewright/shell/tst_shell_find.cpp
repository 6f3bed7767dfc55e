/*
 * Drives the Find dialog through its own widgets over a project made of the plant fixture and a
 * second diagram generated here. The search helper picks a kind, enters the text and clicks Find
 * All; the tests then read the result model, the status label and the editor that a hit opens. All
 * tests share one project, so those that alter its model or swap the project restore it before
 * they end. Editors are closed before each test and the dialog is deleted after it, so every test
 * starts with a closed dialog and no open diagram.
 */
#include "shellfixture.h"

#include "shell/finddialog.h"

#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/linelabelwidget.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/idocument.h>

#include <QAction>
#include <QGraphicsItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Writes one block entry of a diagram. Each arg() fills the lowest marker still left, wherever it
// occurs, so the calls must follow the marker numbers and the name lands in both name elements.
// Texts go in unescaped: they must hold no XML markup and no percent sign followed by a digit.
QByteArray blockItem(int type, int category, int number, const char *name, const char *line, int x, int y)
{
    return QStringLiteral("<Item><ItemType>BaseItem</ItemType><BlockType>%1</BlockType>"
                          "<customBlockName>%2</customBlockName><BlockCategory>%3</BlockCategory>"
                          "<Options>0</Options><LcdMenuDurum>0</LcdMenuDurum><ItemName>%2</ItemName>"
                          "<ContactCoilType>0</ContactCoilType><FunctionNo>%4</FunctionNo>"
                          "<LocalBlockNo>-1</LocalBlockNo><Notes></Notes><LineDescription>%5</LineDescription>"
                          "<CcBlock_number>-1</CcBlock_number><CcInputs></CcInputs>"
                          "<ItemPosX>%6</ItemPosX><ItemPosY>%7</ItemPosY></Item>\n")
        .arg(type)
        .arg(QLatin1String(name))
        .arg(category)
        .arg(number)
        .arg(QLatin1String(line))
        .arg(x)
        .arg(y)
        .toUtf8();
}

// The entry holds no text. A label is tied to its block by number and is searched and shown by
// that block's line description.
QByteArray labelItem(int id, int parent, int x, int y)
{
    return QStringLiteral("<Item><ItemType>LineLabelWidget</ItemType><LineLabelId>%1</LineLabelId>"
                          "<ParentBitemFuncNo>%2</ParentBitemFuncNo><ItemPosX>%3</ItemPosX>"
                          "<ItemPosY>%4</ItemPosY></Item>\n")
        .arg(id)
        .arg(parent)
        .arg(x)
        .arg(y)
        .toUtf8();
}

// A second diagram: a four-output Modbus block 3010, two TEMP blocks, a block 5000
// and two line labels, one on a block whose line reads "temp" in lower case.
QByteArray tanksDiagram()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                     "<DiagramVersion>18.0.04</DiagramVersion>\n<ItemList>\n";
    // With four outputs the block answers to 3010 through 3013, which the block number searches
    // probe inside and just past the range.
    xml += blockItem(13, 13, 3010, "Bus", "bus line", 100, 100);
    // The two TEMP blocks differ in case in both name and line: a search for "temp" that ignores
    // case finds both, a case-sensitive one only the line "boiler temp".
    xml += blockItem(5, 2, 11, "TEMP1", "boiler temp", 300, 100);
    xml += blockItem(5, 2, 12, "Temp2", "Tank TEMP", 300, 300);
    xml += blockItem(24, 4, 5000, "Big", "", 500, 100);
    xml += labelItem(7, 11, 400, 120);
    xml += labelItem(8, 12, 400, 320);
    xml += "</ItemList>\n</DiagramFile>\n";
    return xml;
}

// Display texts of one column from top to bottom; an empty model gives an empty list.
QStringList column(const QStandardItemModel *model, int col)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, col).data().toString());
    return values;
}

} // namespace

// The Find dialog over a project of two diagrams.
class TestShellFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Qt Test runs the slots in the order declared here. The tests that check block names from the
    // file come before those that open tanks.kvo, because opening a diagram renames its blocks.
    void search_data();
    void search();
    void headersAndStatus();
    void numberInput();
    void openHitInClosedDiagram();
    void navigation();
    void returnKey();
    void staleHit();
    void hitInADiagramOfTheSameName_data();
    void hitInADiagramOfTheSameName();
    void oneInstance();
    void findCommand();
    void closesWithProject();

private:
    // Makes the dialog when there is none, so a call after closing returns a new one. Do not keep
    // the pointer across a close.
    FindDialog *dialog() { return FindDialog::instance(m_project); }
    // Not a slot, so Qt Test does not run it as a test, unlike the search() above.
    void search(int type, const QString &text);
    // Returns null when the object name or the widget type does not match, and creates the dialog
    // if none is open.
    template<typename T>
    T *child(const char *name) { return dialog()->findChild<T *>(QLatin1String(name)); }

    std::unique_ptr<ShellHost> m_host;
    // Replaced for a while by hitInADiagramOfTheSameName and reopened by closesWithProject, so
    // read it afresh in each test.
    LumaflwProject *m_project = nullptr;
    QString m_tanks;
};

void TestShellFind::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    const QString project = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("finder"));
    m_tanks = m_host->write(QStringLiteral("finder/tanks.kvo"), tanksDiagram());
    QFile file(project);
    QVERIFY(file.open(QIODevice::Append));
    // The leading newline keeps the assignment on a line of its own even if the project file does
    // not end with one.
    file.write("\nKVO_FILES += tanks.kvo\n");
    file.close();
    m_project = ShellHost::openProjectFile(project);
    QVERIFY(m_project);
    // Both numbers are written by tanksDiagram, so if the added diagram is not read, the run stops
    // here and not in some later search.
    QVERIFY(m_project->projectTree()->getBlock(3010));
    QVERIFY(m_project->projectTree()->getBlock(5000));
}

void TestShellFind::cleanupTestCase()
{
    // The dialog refers to the project, so it goes before the host. Deleting null, when no dialog
    // is open, does nothing.
    delete FindDialog::current();
    m_host.reset();
}

void TestShellFind::init()
{
    Core::EditorManager::closeAllEditors(false);
}

void TestShellFind::cleanup()
{
    delete FindDialog::current();
}

void TestShellFind::search(int type, const QString &text)
{
    // The index is the search type: 0 block number, 1 Modbus address, 2 block name, 3 line
    // definition, 4 line label. The order must match the values of currentSearchType().
    const char *buttons[] = {"radioButton_bno", "radioButton__mbusAdr", "radioButton_bname",
                             "radioButton_lineDefinition", "radioButton_labelName"};
    child<QRadioButton>(buttons[type])->click();
    // A failure here leaves only this helper; the calling test is marked as failed but runs on.
    QCOMPARE(dialog()->currentSearchType(), type);
    // setText bypasses the validator that typing goes through, so a text such as "3,010" reaches a
    // number search unchanged.
    child<QLineEdit>("lineEdit_findWord")->setText(text);
    child<QPushButton>("pushButton_findAll")->click();
}

void TestShellFind::search_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Which result column identifies a hit. For blocks 1 is the name, 2 the number and 4 the line;
    // for labels 0 is the label's id.
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<QStringList>("keys");

    // Any output finds its block, and the hit carries the block's first number: 3011 lies within
    // 3010 to 3013 and gives 3010.
    QTest::newRow("output of a multi-output block") << 0 << "3011" << 2 << QStringList{"3010"};
    QTest::newRow("first block number") << 0 << "3010" << 2 << QStringList{"3010"};
    // 3010 plus four outputs ends at 3013, so 3014 is the first number outside.
    QTest::newRow("past the outputs") << 0 << "3014" << 2 << QStringList();
    QTest::newRow("a thousands separator is no number") << 0 << "3,010" << 2 << QStringList();
    // The address is the block number plus 1000 in both rows: 3010 gives 4010 and 5000 gives 6000.
    QTest::newRow("address below 5000") << 1 << "4010" << 2 << QStringList{"3010"};
    QTest::newRow("address from 5000") << 1 << "6000" << 2 << QStringList{"5000"};
    QTest::newRow("name ignores case") << 2 << "temp" << 1 << QStringList{"TEMP1", "Temp2"};
    // The keys stand in sorted order, where capitals come before small letters: "Tank TEMP" before
    // "boiler temp".
    QTest::newRow("line definition ignores case") << 3 << "temp" << 4 << QStringList{"Tank TEMP", "boiler temp"};
    // Label 7 sits on "boiler temp" and matches; label 8 sits on "Tank TEMP" and does not.
    QTest::newRow("label is case-sensitive") << 4 << "temp" << 0 << QStringList{"7"};
    QTest::newRow("label by its block's line") << 4 << "Start" << 0 << QStringList{"1"};
}

void TestShellFind::search()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, keyColumn);
    QFETCH(QStringList, keys);
    search(type, text);
    QStringList found = column(dialog()->results(), keyColumn);
    // Sorted because the order of the hits is not part of what is checked.
    found.sort();
    QCOMPARE(found, keys);
}

void TestShellFind::headersAndStatus()
{
    QStandardItemModel *model = dialog()->results();
    auto *status = child<QLabel>("label_status");
    QVERIFY(status->text().isEmpty());

    search(0, QStringLiteral("3012"));
    QCOMPARE(model->columnCount(), 5);
    QCOMPARE(model->horizontalHeaderItem(0)->text(), QStringLiteral("Block Type"));
    QCOMPARE(model->horizontalHeaderItem(4)->text(), QStringLiteral("Line Definition"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Modbus RTU Master"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Bus"));
    // The address of the block itself, 3010 + 1000, although output 3012 was searched for.
    QCOMPARE(model->index(0, 3).data().toInt(), 4010);
    QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("bus line"));
    QVERIFY(!(model->item(0, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(status->text(), QStringLiteral("<font color='green'>1 results found</font>"));

    search(4, QStringLiteral("temp"));
    // A label search rebuilds the headers: three columns in place of the five for blocks.
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->horizontalHeaderItem(1)->text(), QStringLiteral("Line Label Text"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("boiler temp"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("TEMP1"));

    search(2, QStringLiteral("nothing like it"));
    QCOMPARE(model->rowCount(), 0);
    // Without hits the columns go too, so no headers of the previous search remain.
    QCOMPARE(model->columnCount(), 0);
    QCOMPARE(status->text(), QStringLiteral("<font color='red'>No more results found</font>"));
}

void TestShellFind::numberInput()
{
    auto *field = child<QLineEdit>("lineEdit_findWord");
    QVERIFY(field->validator());
    field->clear();
    // The validator drops the letters as they are typed and keeps the digits, so "ab12" leaves
    // "12".
    QTest::keyClicks(field, QStringLiteral("ab12"));
    QCOMPARE(field->text(), QStringLiteral("12"));

    child<QRadioButton>("radioButton_bname")->click();
    QVERIFY(!field->validator());
    QTest::keyClicks(field, QStringLiteral("x"));
    // Changing the kind keeps the text; only the validator goes, so the letter is now accepted
    // after "12".
    QCOMPARE(field->text(), QStringLiteral("12x"));

    child<QRadioButton>("radioButton_bno")->click();
    QVERIFY(field->validator());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("7q"));
    QCOMPARE(field->text(), QStringLiteral("7"));

    // A number search on text that is no number searches for 0 and finds nothing here.
    child<QRadioButton>("radioButton_bname")->click();
    field->setText(QStringLiteral("abc"));
    child<QRadioButton>("radioButton_bno")->click();
    child<QPushButton>("pushButton_findAll")->click();
    QCOMPARE(dialog()->results()->rowCount(), 0);
}

void TestShellFind::openHitInClosedDiagram()
{
    // The hit has to open the diagram itself, so it must not be open yet.
    QVERIFY(Core::EditorManager::documentModel()->editorsForFilePath(m_tanks).isEmpty());
    search(0, QStringLiteral("3011"));
    auto *tree = child<QTreeView>("treeView");
    // The signal is emitted directly, without a mouse event. Column 3 shows that a cell other than
    // the first works too.
    emit tree->doubleClicked(dialog()->results()->index(0, 3));

    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(editor->document()->filePath(), m_tanks);
    const QList<QGraphicsItem *> selected = editor->scene()->selectedItems();
    QCOMPARE(selected.size(), 1);
    // Output 3011 was searched for, but the item selected is the block that owns it.
    QCOMPARE(selected.first(), editor->scene()->findBlockItem(0, 3010, 0));
    QCOMPARE(tree->currentIndex().row(), 0);
    // Whichever cell was clicked, the current index moves to the first column of its row.
    QCOMPARE(tree->currentIndex().column(), 0);

    // A label hit selects the label in its diagram.
    search(4, QStringLiteral("Start"));
    dialog()->showResult(0);
    editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor->document()->filePath().endsWith(QLatin1String("main.kvo")));
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{editor->scene()->findLineLabel(1)});
}

void TestShellFind::navigation()
{
    // Opening a diagram renames its blocks by type and local number, so these
    // searches go by line definition.
    search(3, QStringLiteral("temp"));
    auto *tree = child<QTreeView>("treeView");
    auto *next = child<QPushButton>("pushButton_findNext");
    auto *previous = child<QPushButton>("pushButton_findPrev");

    // Without a selection neither button does anything.
    next->click();
    QVERIFY(!tree->currentIndex().isValid());

    dialog()->showResult(0);
    // Already on the first row: the button stays there and does not wrap round to the last.
    previous->click();
    QCOMPARE(tree->currentIndex().row(), 0);
    next->click();
    QCOMPARE(tree->currentIndex().row(), 1);
    // Likewise at the end, where row 1 stays current.
    next->click();
    QCOMPARE(tree->currentIndex().row(), 1);
    previous->click();
    QCOMPARE(tree->currentIndex().row(), 0);
    // With two rows, 2 is just past the end and -1 just before the start; both are ignored and row
    // 0 stays current.
    dialog()->showResult(2);
    dialog()->showResult(-1);
    QCOMPARE(tree->currentIndex().row(), 0);
}

void TestShellFind::returnKey()
{
    search(3, QStringLiteral("temp"));
    auto *field = child<QLineEdit>("lineEdit_findWord");
    // No hit selected: Return runs Find All only.
    field->setText(QStringLiteral("bus"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(column(dialog()->results(), 4), QStringList{QStringLiteral("bus line")});
    QVERIFY(Core::EditorManager::documentModel()->editorsForFilePath(m_tanks).isEmpty());

    // With a hit selected it first shows the next one, then searches again.
    search(3, QStringLiteral("temp"));
    dialog()->showResult(0);
    // showResult has opened tanks.kvo already. Closing it means that the check below can pass only
    // if Return opens it again.
    Core::EditorManager::closeAllEditors(false);
    QTest::keyClick(field, Qt::Key_Return);
    // Two rows again, since the search that follows uses the same text.
    QCOMPARE(dialog()->results()->rowCount(), 2);
    QVERIFY(!Core::EditorManager::documentModel()->editorsForFilePath(m_tanks).isEmpty());
}

void TestShellFind::staleHit()
{
    search(1, QStringLiteral("6000"));
    QCOMPARE(dialog()->results()->rowCount(), 1);
    // The block goes from the model after the search.
    ProjectData *tanks = nullptr;
    // The list can hold null entries, so each is checked before it is asked for block 5000.
    for (ProjectData *data : *m_project->projectTree()->getData())
        if (data && data->getBlock(5000))
            tanks = data;
    QVERIFY(tanks);
    BlockLoadData_t *block = tanks->getBlock(5000);
    // Takes only the pointer out of the list; the block itself lives on and can be put back.
    tanks->blocks.removeOne(block);

    dialog()->showResult(0);
    QCOMPARE(child<QLabel>("label_status")->text(),
             QStringLiteral("<font color='red'>This result is no longer in the project</font>"));
    // A hit that is gone reports itself in the status label and opens nothing.
    QVERIFY(!Core::EditorManager::currentEditor());
    // Later tests share this model. The block returns at the end of the list, not at its old
    // place.
    tanks->blocks.append(block);
}

void TestShellFind::hitInADiagramOfTheSameName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("label"); // the hit is this line label, or a block when 0
    QTest::newRow("a block") << 3 << 0;
    QTest::newRow("a line label") << 4 << 9;
}

// a/x.kvo open, a hit in b/x.kvo: b/x.kvo opens with the hit selected; a/x.kvo's
// editor, of the same file name, is left as it was.
void TestShellFind::hitInADiagramOfTheSameName()
{
    QFETCH(int, type);
    QFETCH(int, label);
    // Each row gets its own project copy, twins3 and twins4.
    const QString name = QStringLiteral("twins%1").arg(type);
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    const QString a = m_host->write(name + QStringLiteral("/a/x.kvo"), tanksDiagram());
    QByteArray other = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                       "<DiagramVersion>18.0.04</DiagramVersion>\n<ItemList>\n";
    // Block 13 and label 9 are written only to b/x.kvo of the two twins, so finding them in an
    // editor shows which file it holds.
    other += blockItem(5, 2, 13, "Twin", "twin line", 300, 500);
    other += labelItem(9, 13, 400, 520);
    other += "</ItemList>\n</DiagramFile>\n";
    const QString b = m_host->write(name + QStringLiteral("/b/x.kvo"), other);
    {
        // The inner scope closes the file, so the added line is on disk before the project is
        // read.
        QFile file(projectFile);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\nKVO_FILES += a/x.kvo b/x.kvo\n");
    }
    // The other tests' project comes back however this one ends.
    struct Restore
    {
        // A reference to m_project, so the destructor sees the project opened after this object
        // was made, while shared keeps the old value.
        LumaflwProject *&current;
        LumaflwProject *shared;
        ~Restore()
        {
            // The dialog goes first, as it still searches the project about to be unloaded.
            delete FindDialog::current();
            // Null if the opening failed, and equal to shared if the test ended before another
            // project was set; neither may be unloaded.
            if (current && current != shared)
                ProjectExplorer::ProjectExplorerPlugin::unloadProject(current);
            current = shared;
        }
    } restore{m_project, m_project};
    m_project = ShellHost::openProjectFile(projectFile);
    QVERIFY(m_project);
    QVERIFY(m_project->projectTree()->getBlock(13));
    auto *first = qobject_cast<Nodewright *>(Core::EditorManager::openEditor(a));
    QVERIFY(first);
    // Taken before the search, to prove afterwards that the hit did not touch this editor.
    const QList<QGraphicsItem *> selectedInA = first->scene()->selectedItems();

    // Lower case suits both rows: the line reads "twin line", and the label search minds case.
    search(type, QStringLiteral("twin"));
    QCOMPARE(dialog()->results()->rowCount(), 1);
    emit child<QTreeView>("treeView")->doubleClicked(dialog()->results()->index(0, 0));
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(editor);
    QCOMPARE(editor->document()->filePath(), b);
    // One branch is cast because the two lookups return different pointer types, which the
    // conditional operator cannot join by itself.
    QGraphicsItem *hit = label ? static_cast<QGraphicsItem *>(editor->scene()->findLineLabel(label))
                               : editor->scene()->findBlockItem(0, 13, 0);
    QVERIFY(hit);
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{hit});
    QCOMPARE(first->scene()->selectedItems(), selectedInA);
}

void TestShellFind::oneInstance()
{
    FindDialog *first = FindDialog::instance(m_project);
    // While a dialog exists the argument is not used: null returns the same dialog and leaves its
    // project as it was.
    QCOMPARE(FindDialog::instance(nullptr), first);
    QCOMPARE(first->searchedProject(), m_project);
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);

    // Closing deletes it; the next one starts afresh.
    search(2, QStringLiteral("temp"));
    QPointer<FindDialog> closed = first;
    child<QPushButton>("pushButton_2")->click();
    QVERIFY(!FindDialog::current());
    // current() is null as soon as the dialog closes, but the object is deleted later by the event
    // loop. The QPointer turns null at that moment, hence the wait.
    QTRY_VERIFY(!closed);
    QCOMPARE(dialog()->results()->rowCount(), 0);
    QCOMPARE(dialog()->currentSearchType(), int(FindDialog::BlockNumber));
}

void TestShellFind::findCommand()
{
    Nodewright *inProject = ShellHost::openDiagram(m_tanks);
    QVERIFY(inProject);
    auto *find = inProject->editorWidget()->mainWidget()->findChild<QAction *>(QStringLiteral("actionFind"));
    QVERIFY(find->isEnabled());
    find->trigger();
    QVERIFY(FindDialog::current());
    QCOMPARE(FindDialog::current()->searchedProject(), m_project);
    QVERIFY(FindDialog::current()->isVisible());
    // Deleted so that current() below can only be set by the second trigger.
    delete FindDialog::current();

    // A diagram outside every project has no model to search.
    const QString loose = m_host->write(QStringLiteral("loose/alone.kvo"), tanksDiagram());
    Nodewright *alone = ShellHost::openDiagram(loose);
    QVERIFY(alone);
    find = alone->editorWidget()->mainWidget()->findChild<QAction *>(QStringLiteral("actionFind"));
    QVERIFY(!find->isEnabled());
    // trigger() on a disabled action does nothing, so no dialog may appear.
    find->trigger();
    QVERIFY(!FindDialog::current());
}

void TestShellFind::closesWithProject()
{
    search(2, QStringLiteral("temp"));
    QPointer<FindDialog> open = dialog();
    // Read before the unload, after which the project pointer must not be used.
    const QString file = m_project->projectFilePath();
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(m_project);
    QVERIFY(!FindDialog::current());
    QTRY_VERIFY(!open);
    m_project = nullptr;

    m_project = ShellHost::openProjectFile(file);
    QVERIFY(m_project);
    search(2, QStringLiteral("temp"));
    // Both TEMP blocks are found again, so a dialog made after the reopening searches the new
    // project.
    QCOMPARE(dialog()->results()->rowCount(), 2);
}

QTEST_MAIN(TestShellFind)
#include "tst_shell_find.moc"
