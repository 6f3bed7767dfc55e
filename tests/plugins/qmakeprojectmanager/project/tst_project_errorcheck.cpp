/*
 * Tests the dialog that lists a project's block errors, from opening the project to closing the
 * dialog. openWith() writes a project, with or without a diagram, and opens it through
 * ProjectFixture, which waits for the evaluation; the tests then reach the shared dialog through
 * ProjectErrorCheck::current(). Diagrams come from golden.kvo, changed by byte replacement where
 * more errors are wanted. The dialog is destroyed by deferred deletion, so flushDeferredDeletes()
 * is called where its end matters.
 */
#include "projectfixture.h"

#include "model/projectdatatree.h"
#include "project/projecterrorcheck.h"

#include <userprompt/userprompt.h>

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {
// A file that cannot be opened gives an empty array, which openWith() takes to mean a project
// without diagrams.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString statusOf(ProjectErrorCheck *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("label_status"))->text();
}

// Collapses runs of equal neighbours, so the result shows the order of the groups but not how many
// errors each has: rows A, A, B give A, B, while A, B, A stays as three entries.
QStringList errorTypes(const QStandardItemModel *model)
{
    QStringList types;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString type = model->item(row, 2)->text();
        if (types.isEmpty() || types.last() != type)
            types.append(type);
    }
    return types;
}

void flushDeferredDeletes()
{
    // Objects given to deleteLater() are normally deleted once control returns to the event loop,
    // which does not happen inside a running test function. Sending the events directly deletes
    // them now; the null receiver covers all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestProjectErrorCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingRunsTheChecks_data();
    void openingRunsTheChecks();
    void formAndColumns();
    void doubleClickUsesTheSortedRow();
    void followsTheLastProjectAndClosesWithIt();

private:
    LumaflwProject *openWith(const QByteArray &diagram);

    // Owns the manager that opens the projects. The tests hold their projects in local pointers,
    // so those are destroyed before cleanup() resets this.
    std::unique_ptr<ProjectFixture> m_fixture;
};

void TestProjectErrorCheck::init()
{
    m_fixture = std::make_unique<ProjectFixture>();
    UserPrompt::startRecording();
}

void TestProjectErrorCheck::cleanup()
{
    m_fixture.reset();
    flushDeferredDeletes();
    UserPrompt::stopRecording();
    // The dialog is shared, so one left over here would carry its project and rows into the next
    // test.
    QVERIFY(!ProjectErrorCheck::current());
}

// An empty diagram gives a project file without a KVO_FILES line. The caller owns the returned
// project.
LumaflwProject *TestProjectErrorCheck::openWith(const QByteArray &diagram)
{
    if (diagram.isEmpty()) {
        m_fixture->write(QStringLiteral("p/p.kvopro"), "TEMPLATE = app\n");
    } else {
        m_fixture->write(QStringLiteral("p/main.kvo"), diagram);
        m_fixture->write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    }
    return m_fixture->open(QStringLiteral("p/p.kvopro"));
}

void TestProjectErrorCheck::openingRunsTheChecks_data()
{
    QTest::addColumn<QByteArray>("diagram");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("types");

    // The fixture holds one block numbered outside its kind, repaired while checking.
    const QByteArray golden = fixture("golden.kvo");
    QByteArray labels = golden;
    // replace() changes every occurrence, so all empty line descriptions get the same label and
    // count as duplicates.
    labels.replace("<LineDescription></LineDescription>", "<LineDescription>#motor</LineDescription>");
    // The two-output block at 20 also owns 21.
    QByteArray copies = golden;
    copies.replace("<FunctionNo>22</FunctionNo>", "<FunctionNo>21</FunctionNo>");
    // Starts from the labelled copy, so this diagram has the duplicate labels as well as the
    // overlapping numbers.
    QByteArray both = labels;
    both.replace("<FunctionNo>22</FunctionNo>", "<FunctionNo>21</FunctionNo>");

    const QString fixed = QStringLiteral("Block Number Error fixed");
    QTest::newRow("no diagrams") << QByteArray() << "<font color='green'>No errors found</font>" << QStringList();
    QTest::newRow("numbers") << golden << "<font color='red'>Found block number errors</font>"
                             << QStringList{fixed};
    // The status names only the last kind of error in the list: here the duplicate labels come
    // first, yet the text speaks of block numbers.
    QTest::newRow("labels") << labels << "<font color='red'>Found block number errors</font>"
                            << QStringList{"Duplicate Line Label", fixed};
    QTest::newRow("copies") << copies << "<font color='red'>Found copy-paste errors</font>"
                            << QStringList{fixed, "Copy-Paste Error"};
    QTest::newRow("labels and copies") << both << "<font color='red'>Found copy-paste errors</font>"
                                       << QStringList{"Duplicate Line Label", fixed, "Copy-Paste Error"};
}

void TestProjectErrorCheck::openingRunsTheChecks()
{
    QFETCH(QByteArray, diagram);
    QFETCH(QString, status);
    QFETCH(QStringList, types);

    std::unique_ptr<LumaflwProject> project(openWith(diagram));
    QVERIFY(project);
    ProjectErrorCheck *dialog = ProjectErrorCheck::current();
    if (types.isEmpty()) {
        // Nothing to show: the dialog is not shown and goes away.
        QVERIFY(!dialog || !dialog->isVisible());
        // A hidden dialog may still be waiting for its deletion, so the events are flushed before
        // current() is expected to be null.
        flushDeferredDeletes();
        QVERIFY(!ProjectErrorCheck::current());
        // The first dialog is gone, so a new one is made and run by hand to read the status text
        // and the empty list.
        dialog = ProjectErrorCheck::instance(project.get());
        dialog->startChecks();
        QVERIFY(!dialog->hasErrors());
    } else {
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->hasErrors());
        QCOMPARE(dialog->project(), project.get());
    }
    QCOMPARE(statusOf(dialog), status);
    QCOMPARE(errorTypes(dialog->model()), types);
    // Every listed number finds its block, so a double-click can open it.
    for (int row = 0; row < dialog->model()->rowCount(); ++row) {
        bool isNumber = false;
        const int number = dialog->model()->item(row, 0)->text().toInt(&isNumber);
        QVERIFY(isNumber);
        QVERIFY2(project->projectTree()->getBlock(BLOCK_NO, number, Qt::MatchExactly), qPrintable(QString::number(number)));
    }
    // This dialog was opened by the test itself; in the other rows it goes away with the project.
    if (types.isEmpty())
        dialog->close();
}

void TestProjectErrorCheck::formAndColumns()
{
    std::unique_ptr<LumaflwProject> project(openWith(QByteArray()));
    ProjectErrorCheck *dialog = ProjectErrorCheck::instance(project.get());
    QCOMPARE(dialog->objectName(), QStringLiteral("ProjectErrorCheck"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Project Error Check"));
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dialog->findChild<QTreeView *>(QStringLiteral("treeView")));
    // Even a run that finds nothing must leave the three columns and their headers in the model.
    dialog->startChecks();
    QStandardItemModel *model = dialog->model();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->horizontalHeaderItem(0)->text(), QStringLiteral("Block No"));
    QCOMPARE(model->horizontalHeaderItem(1)->text(), QStringLiteral("Block Name"));
    QCOMPARE(model->horizontalHeaderItem(2)->text(), QStringLiteral("Error Type"));
    // The close button closes and deletes it.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
    // Holds without flushing: current() is already null once the dialog has been closed.
    QVERIFY(!ProjectErrorCheck::current());
}

void TestProjectErrorCheck::doubleClickUsesTheSortedRow()
{
    std::unique_ptr<LumaflwProject> project(openWith(fixture("golden.kvo")));
    ProjectErrorCheck *dialog = ProjectErrorCheck::current();
    QVERIFY(dialog && dialog->hasErrors());
    QList<QPair<int, int>> requests;
    // The requests are recorded with the key as int, so the whole list can be compared in one
    // step.
    connect(project.get(), &LumaflwProject::openEditorSelectItem, this,
            [&requests](BlockProperty key, int value) { requests.append({int(key), value}); });

    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    view->sortByColumn(0, Qt::DescendingOrder);
    // The view needs its final geometry before visualRect() can give a usable click position.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The last visible row, in the clicked row's name column.
    const QModelIndex index = view->model()->index(view->model()->rowCount() - 1, 1);
    // The click goes to column 1 but the expected number is read from column 0 of the same sorted
    // row, so a handler that used the clicked cell or the unsorted row would be caught.
    const int shown = view->model()->index(index.row(), 0).data().toInt();
    // A row outside the visible area would put the click position outside the viewport.
    view->scrollTo(index);
    const QPoint where = view->visualRect(index).center();
    // The first click makes this the pressed row, which an item view requires before it reports a
    // double-click. Positions are relative to the viewport, so the events go there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
    // Exactly one entry also shows that the single click requested nothing.
    QCOMPARE(requests, (QList<QPair<int, int>>{{int(BLOCK_NO), shown}}));
    dialog->close();
}

void TestProjectErrorCheck::followsTheLastProjectAndClosesWithIt()
{
    std::unique_ptr<LumaflwProject> first(openWith(fixture("golden.kvo")));
    ProjectErrorCheck *dialog = ProjectErrorCheck::current();
    QVERIFY(dialog);
    QCOMPARE(dialog->project(), first.get());

    m_fixture->write(QStringLiteral("q/main.kvo"), fixture("golden.kvo"));
    m_fixture->write(QStringLiteral("q/q.kvopro"), "KVO_FILES += main.kvo\n");
    std::unique_ptr<LumaflwProject> second(m_fixture->open(QStringLiteral("q/q.kvopro")));
    // The same pointer is expected: opening a second project reuses the dialog and moves it to
    // that project.
    QCOMPARE(ProjectErrorCheck::current(), dialog);
    QCOMPARE(dialog->project(), second.get());

    // The first project going leaves the dialog with the second.
    first.reset();
    QCOMPARE(ProjectErrorCheck::current(), dialog);
    QVERIFY(dialog->isVisible());

    // QPointer turns null when the object is deleted, so the deletion can be checked without
    // touching the raw pointer.
    QPointer<ProjectErrorCheck> watched(dialog);
    second.reset();
    // current() must be null as soon as the last project is gone, while the object itself lasts
    // until the flush below.
    QVERIFY(!ProjectErrorCheck::current());
    flushDeferredDeletes();
    QVERIFY(!watched);
}

QTEST_MAIN(TestProjectErrorCheck)
#include "tst_project_errorcheck.moc"
