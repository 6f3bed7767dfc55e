#include "shellfixture.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/linelabelwidget.h"
#include "sceneedit/gateclipboard.h"

#include <QSignalSpy>
#include <QUndoStack>

// Copy, cut, paste, delete and select all through the editor's commands.
class TestShellClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void copiesNumberedInSourceOrder();
    void offsetWithoutCursor();
    void onlyLinksInsideTheCopy();
    void labelKeepsItsBlock();
    void uniqueLineDescriptions();
    void cutPasteAndUndo();
    void closedSourcePastesNothing();
    void runningRefusesChanges();
    void deleteAndSelectAll();

private:
    MainWidget *open(const QString &name);
    static void select(EditorScene *scene, const QList<int> &blockNumbers);
    static QAction *action(MainWidget *widget, const char *name)
    {
        return widget->findChild<QAction *>(QLatin1String(name));
    }
    std::unique_ptr<ShellHost> m_host;
};

void TestShellClipboard::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellClipboard::cleanupTestCase()
{
    m_host.reset();
}

void TestShellClipboard::init()
{
    UserPrompt::startRecording();
}

void TestShellClipboard::cleanup()
{
    Core::EditorManager::closeAllEditors(false);
    GateClipBoard::instance()->setItems({});
    UserPrompt::stopRecording();
}

MainWidget *TestShellClipboard::open(const QString &name)
{
    Nodewright *editor = ShellHost::openDiagram(
        m_host->write(QStringLiteral("clip/") + name, ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    return editor ? editor->editorWidget()->mainWidget() : nullptr;
}

void TestShellClipboard::select(EditorScene *scene, const QList<int> &blockNumbers)
{
    scene->clearSelection();
    for (int number : blockNumbers)
        scene->findBlockItem(0, number, 0)->setSelected(true);
}

void TestShellClipboard::copiesNumberedInSourceOrder()
{
    // Inputs and outputs are few on a loose diagram; logic blocks copy freely.
    MainWidget *widget = open(QStringLiteral("order.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *first = widget->itemInserted(1, QPointF(600, 100));
    BaseItem *second = widget->itemInserted(1, QPointF(800, 100));
    QVERIFY(first && second && first->blockNo() < second->blockNo());
    scene->clearSelection();
    second->setSelected(true);
    first->setSelected(true);
    action(widget, "copyAction")->trigger();
    QVERIFY(action(widget, "pasteAction")->isEnabled());
    const QList<BaseItem *> before = scene->blockItems();
    action(widget, "pasteAction")->trigger();
    QList<BaseItem *> copies;
    for (BaseItem *item : scene->blockItems())
        if (!before.contains(item))
            copies.append(item);
    QCOMPARE(copies.size(), 2);
    BaseItem *copyOfFirst = copies.at(0)->x() < copies.at(1)->x() ? copies.at(0) : copies.at(1);
    BaseItem *copyOfSecond = copies.at(0) == copyOfFirst ? copies.at(1) : copies.at(0);
    QVERIFY(copyOfFirst->blockNo() < copyOfSecond->blockNo());
}

void TestShellClipboard::offsetWithoutCursor()
{
    MainWidget *widget = open(QStringLiteral("offset.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *source = scene->findBlockItem(0, 10, 0);
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    const QList<BaseItem *> before = scene->blockItems();
    // The view is not on screen, so the cursor is outside it.
    action(widget, "pasteAction")->trigger();
    BaseItem *copy = nullptr;
    for (BaseItem *item : scene->blockItems())
        if (!before.contains(item))
            copy = item;
    QVERIFY(copy);
    QCOMPARE(copy->pos(), QPointF(int(source->x()) + 20, int(source->y()) + 40));
    QVERIFY(copy->isSelected());
}

void TestShellClipboard::onlyLinksInsideTheCopy()
{
    MainWidget *widget = open(QStringLiteral("links.kvo"));
    EditorScene *scene = widget->scene();
    BaseItem *andBlock = scene->findBlockItem(0, 10, 0);
    BaseItem *fed = widget->itemInserted(1, QPointF(600, 400));
    widget->lineInserted(andBlock->outputPort(0), fed->inputPort(0));
    scene->clearSelection();
    andBlock->setSelected(true);
    fed->setSelected(true);
    // Of the links touching block 10 only the one to the new block lies inside the copy.
    int links = 0;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link) {
            item->setSelected(true);
            ++links;
        }
    QCOMPARE(links, 4);
    action(widget, "copyAction")->trigger();
    action(widget, "pasteAction")->trigger();
    int after = 0;
    for (QGraphicsItem *item : scene->items())
        after += item->type() == ItemType::Link;
    QCOMPARE(after, links + 1);
}

void TestShellClipboard::labelKeepsItsBlock()
{
    MainWidget *widget = open(QStringLiteral("label.kvo"));
    EditorScene *scene = widget->scene();
    LineLabelWidget *label = scene->findLineLabel(1);
    QVERIFY(label && label->referencedBlock());
    scene->clearSelection();
    label->setSelected(true);
    scene->findBlockItem(0, 5, 0)->setSelected(true);
    action(widget, "copyAction")->trigger();
    action(widget, "pasteAction")->trigger();
    QList<QGraphicsItem *> labels = scene->lineLabelItems();
    QCOMPARE(labels.size(), 2);
    auto *copy = static_cast<LineLabelWidget *>(labels.at(0) == label ? labels.at(1) : labels.at(0));
    // The label still points at block 5, not at its pasted copy.
    QCOMPARE(copy->referencedBlock(), label->referencedBlock());
    QVERIFY(copy->loadData()->lineLabelId != 1);
}

void TestShellClipboard::uniqueLineDescriptions()
{
    MainWidget *widget = open(QStringLiteral("pump.kvo"));
    EditorScene *scene = widget->scene();
    scene->findBlockItem(0, 10, 0)->setLineDescription(QStringLiteral("Pump"));
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    QStringList descriptions;
    for (int i = 0; i < 2; ++i) {
        const QList<BaseItem *> before = scene->blockItems();
        action(widget, "pasteAction")->trigger();
        for (BaseItem *item : scene->blockItems())
            if (!before.contains(item))
                descriptions.append(item->lineDescription());
    }
    QCOMPARE(descriptions, (QStringList{"Pump-1", "Pump-2"}));
}

void TestShellClipboard::cutPasteAndUndo()
{
    MainWidget *widget = open(QStringLiteral("cut.kvo"));
    EditorScene *scene = widget->scene();
    QSignalSpy modified(widget, &MainWidget::modified);
    select(scene, {3001});
    action(widget, "cutAction")->trigger();
    QVERIFY(!scene->findBlockItem(0, 3001, 0));
    QVERIFY(!modified.isEmpty());
    action(widget, "pasteAction")->trigger();
    QCOMPARE(scene->blockItems().size(), 5);
    QUndoStack *stack = widget->editorData().undoStack;
    stack->undo(); // the paste
    QCOMPARE(scene->blockItems().size(), 4);
    stack->undo(); // the cut
    QCOMPARE(scene->blockItems().size(), 5);
    QVERIFY(scene->findBlockItem(0, 3001, 0));
}

void TestShellClipboard::closedSourcePastesNothing()
{
    MainWidget *source = open(QStringLiteral("source.kvo"));
    select(source->scene(), {10});
    action(source, "copyAction")->trigger();
    Core::EditorManager::closeAllEditors(false);
    MainWidget *target = open(QStringLiteral("target.kvo"));
    const int blocks = target->scene()->blockItems().size();
    action(target, "pasteAction")->trigger();
    QCOMPARE(target->scene()->blockItems().size(), blocks);
}

void TestShellClipboard::runningRefusesChanges()
{
    MainWidget *widget = open(QStringLiteral("run.kvo"));
    EditorScene *scene = widget->scene();
    GateClipBoard::instance()->setItems({});
    widget->setRunMode(2);
    select(scene, {10});
    action(widget, "copyAction")->trigger();
    QVERIFY(GateClipBoard::instance()->hasItems());
    QUndoStack *stack = widget->editorData().undoStack;
    const int commands = stack->count();
    action(widget, "cutAction")->trigger();
    action(widget, "pasteAction")->trigger();
    action(widget, "deleteAction")->trigger();
    QCOMPARE(stack->count(), commands);
    QVERIFY(scene->findBlockItem(0, 10, 0));
    widget->setRunMode(5);
}

void TestShellClipboard::deleteAndSelectAll()
{
    MainWidget *widget = open(QStringLiteral("delete.kvo"));
    EditorScene *scene = widget->scene();
    action(widget, "selectAllAction")->trigger();
    QCOMPARE(scene->selectedItems().size(), [scene] {
        int inside = 0;
        for (QGraphicsItem *item : scene->items())
            inside += scene->sceneRect().intersects(item->sceneBoundingRect()) && (item->flags() & QGraphicsItem::ItemIsSelectable);
        return inside;
    }());
    select(scene, {40});
    action(widget, "deleteAction")->trigger();
    QVERIFY(!scene->findBlockItem(0, 40, 0));
    widget->editorData().undoStack->undo();
    QVERIFY(scene->findBlockItem(0, 40, 0));
}

QTEST_MAIN(TestShellClipboard)
#include "tst_shell_clipboard.moc"
