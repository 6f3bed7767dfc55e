#include "droplink.h"
#include "plantfixture.h"
#include "viewinput.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/textitem.h"
#include "sceneedit/gateclipboard.h"

#include <coreplugin/messagemanager.h>

#include <QApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include <functional>
#include <tuple>

namespace {

constexpr int NotGate = 1;
constexpr int DigitalInput = 28;
constexpr int DigitalOutput = 29;

const QByteArray EmptyDiagram = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                                "<DiagramVersion>18.0.04</DiagramVersion><ItemList></ItemList>\n"
                                "<Scene><SceneRectWidth>1700</SceneRectWidth><SceneRectHeight>1200</SceneRectHeight>"
                                "<ItemCount>0</ItemCount></Scene></DiagramFile>\n";

// How the items were chosen.
enum class Way { Click, ShiftClick, CtrlClick, RubberBand, SelectAll, Keyboard, GrownBand };

// Which items are chosen: the kind's first item, its first two, or everything.
enum class Chosen { First, Pair, All };

Chosen chosenBy(Way way)
{
    switch (way) {
    case Way::CtrlClick:
    case Way::GrownBand: return Chosen::Pair;
    case Way::SelectAll:
    case Way::Keyboard: return Chosen::All;
    default: return Chosen::First;
    }
}

QString wayNamed(Way way)
{
    switch (way) {
    case Way::Click: return QStringLiteral("click");
    case Way::ShiftClick: return QStringLiteral("Shift+click");
    case Way::CtrlClick: return QStringLiteral("Ctrl+click");
    case Way::RubberBand: return QStringLiteral("rubber band");
    case Way::SelectAll: return QStringLiteral("Edit > Select All");
    case Way::Keyboard: return QStringLiteral("Ctrl+A");
    case Way::GrownBand: return QStringLiteral("rubber band, then Ctrl+click");
    }
    return QString();
}

enum class Operation { CutPaste, CopyPaste, DeleteUndo, Drag };

// The kinds from which the table's second half starts.
constexpr int FirstOfTheOtherHalf = 3;

// The diagram a kind of item stands in: the FBD page, a ladder rung, the pump pack's editor.
enum class Page { Fbd, Ladder, Pack };

using Finder = std::function<QGraphicsItem *(EditorScene *)>;

// A kind of item: the page it is on, its first and second item (linked to each other,
// and to items outside).
struct Kind
{
    QString name;
    Page page;
    Finder first;
    Finder second;
};

// A diagram item of a type placed at a position.
Finder placedAt(int type, QPointF pos)
{
    return [type, pos](EditorScene *scene) -> QGraphicsItem * {
        for (QGraphicsItem *item : scene->items())
            if (item->type() == type && !item->parentItem() && QLineF(item->pos(), pos).length() < 1)
                return item;
        return nullptr;
    };
}

Finder blockNumbered(int type, int number)
{
    return [type, number](EditorScene *scene) -> QGraphicsItem * {
        for (QGraphicsItem *item : scene->items())
            if (item->type() == type && static_cast<BaseItem *>(item)->blockNo() == number)
                return item;
        return nullptr;
    };
}

QString shown(const QList<Link> &links)
{
    QStringList texts;
    for (const Link &link : links)
        texts.append(QStringLiteral("%1.%2->%3.%4")
                         .arg(std::get<0>(link))
                         .arg(std::get<1>(link))
                         .arg(std::get<2>(link))
                         .arg(std::get<3>(link)));
    return texts.join(QLatin1Char(' '));
}

// What a row leaves: the Output's lines, the diagram files saved, the links of the diagram
// opened again, and Build's image and lines.
struct Outcome
{
    QStringList lines;
    QByteArray files;
    QString links;
    QByteArray image;
    QStringList buildLines;
};

QString viewPointOf(QGraphicsItem *item)
{
    return QStringLiteral("%1 at %2, %3").arg(item->type()).arg(item->pos().x()).arg(item->pos().y());
}

// Where a click takes an item: a block on its body, anything else in its middle.
QPointF grip(QGraphicsItem *item)
{
    if (item->type() == ItemType::Block || item->type() == ItemType::PackBlock)
        return item->mapToScene(QRectF(static_cast<BaseItem *>(item)->body()).center());
    return item->sceneBoundingRect().center();
}

} // namespace

// A selection is what the user chose, however it was chosen: every way of choosing the
// same items (a click, Shift+click, Ctrl+click, Select All, the keyboard, a rubber band
// grown with Ctrl+click) gives, for a cut and paste, a copy and paste, a delete and undo
// and a drag, what the rubber band around the same items gives: the same lines in the
// Output, the same files saved, the same links once the diagram is opened again and
// the same image and lines from Build.
class TestShellSelectionWays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Each operation in two halves: blocks, line labels and packs (with the FBD page whole);
    // notes, groups, contacts and coils, connectors (with the ladder and pack pages whole).
    void cutThenPasteOfBlocksLabelsAndPacks_data() { rows(0); }
    void cutThenPasteOfBlocksLabelsAndPacks() { compareWithTheRubberBand(Operation::CutPaste); }
    void cutThenPasteOfTheOtherItems_data() { rows(1); }
    void cutThenPasteOfTheOtherItems() { compareWithTheRubberBand(Operation::CutPaste); }
    void copyThenPasteOfBlocksLabelsAndPacks_data() { rows(0); }
    void copyThenPasteOfBlocksLabelsAndPacks() { compareWithTheRubberBand(Operation::CopyPaste); }
    void copyThenPasteOfTheOtherItems_data() { rows(1); }
    void copyThenPasteOfTheOtherItems() { compareWithTheRubberBand(Operation::CopyPaste); }
    void deleteThenUndoOfBlocksLabelsAndPacks_data() { rows(0); }
    void deleteThenUndoOfBlocksLabelsAndPacks() { compareWithTheRubberBand(Operation::DeleteUndo); }
    void deleteThenUndoOfTheOtherItems_data() { rows(1); }
    void deleteThenUndoOfTheOtherItems() { compareWithTheRubberBand(Operation::DeleteUndo); }
    void dragOfBlocksLabelsAndPacks_data() { rows(0); }
    void dragOfBlocksLabelsAndPacks() { compareWithTheRubberBand(Operation::Drag); }
    void dragOfTheOtherItems_data() { rows(1); }
    void dragOfTheOtherItems() { compareWithTheRubberBand(Operation::Drag); }

private:
    // The table: every kind of item of one half (the first three kinds, or the rest), each
    // way that can choose it.
    void rows(int half);
    void compareWithTheRubberBand(Operation operation);
    // One run from the seed: the items chosen, the operation, save, reopen, Build.
    void run(const Kind &kind, Way way, Chosen chosen, Operation operation, Outcome *outcome);
    void choose(Nodewright *editor, Way way, const QList<QGraphicsItem *> &items);
    void operate(Nodewright *editor, Operation operation, QGraphicsItem *first);
    void clickInto(Nodewright *editor);
    void rubberBand(Nodewright *editor, const QRectF &area);
    static MainWidget *mainOf(Nodewright *editor) { return editor->editorWidget()->mainWidget(); }
    static void keys(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    // The kinds of item, found on the pages as the seed placed them.
    QList<Kind> kinds() const;

    std::unique_ptr<ShellHost> m_host;
    QByteArray m_fbdPage;
    QHash<int, QPointF> m_placed; // by the seed's own index
    QHash<QString, Outcome> m_rubberBand;
    int m_runs = 0;
};

void TestShellSelectionWays::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    UserPrompt::startRecording();
    // The FBD page, placed with the editor as a user does: a row each for blocks, a line
    // label, a pack, notes and groups, linked inside a row, across to outputs and from
    // line labels.
    const PlantProject plant(*m_host, QStringLiteral("seed"),
                             {{QStringLiteral("main.kvo"), EmptyDiagram}, PlantProject::pumpPack()});
    QVERIFY(plant.isReady());
    Nodewright *editor = plant.editor;
    clickInto(editor);
    MainWidget *widget = mainOf(editor);
    const auto block = [widget](int type, QPointF at, const QString &line = QString()) {
        ChildItem *item = widget->itemInserted(type, at);
        if (item && !line.isEmpty())
            item->setLineDescription(line);
        return item;
    };
    ChildItem *di0 = block(DigitalInput, {60, 100}, QStringLiteral("#DI0"));
    ChildItem *di1 = block(DigitalInput, {60, 640}, QStringLiteral("#DI1"));
    ChildItem *dq0 = block(DigitalOutput, {1300, 100});
    ChildItem *dq1 = block(DigitalOutput, {1300, 420});
    // Blocks: a label of DI0 feeds A, A feeds B, B feeds DQ0; a label of A feeds C.
    ChildItem *a = block(NotGate, {460, 100}, QStringLiteral("#A"));
    ChildItem *b = block(NotGate, {660, 100});
    ChildItem *c = block(NotGate, {1060, 260});
    QVERIFY(di0 && di1 && dq0 && dq1 && a && b && c);
    LineLabelWidget *ofDi0 = widget->lineLabelInserted_init(di0, {260, 100});
    LineLabelWidget *ofA = widget->lineLabelInserted_init(a, {860, 260});
    // A label: the label of DI1 feeds D, D feeds DQ1.
    LineLabelWidget *label = widget->lineLabelInserted_init(di1, {260, 420});
    ChildItem *d = block(NotGate, {460, 420});
    // A pack: DI1 feeds the pump pack, which feeds E.
    BlockPackBlock *pack = widget->subRoutineBlockInserted(QStringLiteral("pump.skvo"), {460, 640});
    ChildItem *e = block(NotGate, {760, 640});
    QVERIFY(ofDi0 && ofA && label && d && pack && e);
    dropLink(ofDi0->port(), a->inputPort(0));
    dropLink(a->outputPort(0), b->inputPort(0));
    dropLink(b->outputPort(0), dq0->inputPort(0));
    dropLink(ofA->port(), c->inputPort(0));
    dropLink(label->port(), d->inputPort(0));
    dropLink(d->outputPort(0), dq1->inputPort(0));
    dropLink(di1->outputPort(0), pack->inputPort(0));
    dropLink(pack->outputPort(0), e->inputPort(0));
    // Notes and groups, on their own.
    TextItem *note = widget->textInserted({260, 860}, QStringLiteral("first note"));
    TextItem *other = widget->textInserted({560, 860}, QStringLiteral("second note"));
    // Made as a paste makes them, without the new group's dialog.
    BlockGroupRectWidget *group = widget->blockGroupWidInserted({260, 1000}, {440, 1100}, true);
    BlockGroupRectWidget *second = widget->blockGroupWidInserted({560, 1000}, {740, 1100}, true);
    GateClipBoard::instance()->clearPasteState();
    QVERIFY(note && other && group && second);
    QCOMPARE(sceneLinks(editor->scene()).size(), 8);
    const QList<QGraphicsItem *> placed{a, b, label, d, pack, e, note, other, group, second};
    for (int i = 0; i < placed.size(); ++i)
        m_placed.insert(i, placed.at(i)->pos());
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    QFile saved(plant.main);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    m_fbdPage = saved.readAll();
    ShellHost::closeEverything();
}

void TestShellSelectionWays::cleanupTestCase()
{
    ShellHost::closeEverything();
    m_host.reset();
    UserPrompt::stopRecording();
}

void TestShellSelectionWays::init()
{
    startImageTest();
}

void TestShellSelectionWays::cleanup()
{
    endImageTest();
    GateClipBoard::instance()->setItems({});
}

QList<Kind> TestShellSelectionWays::kinds() const
{
    const auto at = [this](int type, int index) { return placedAt(type, m_placed.value(index)); };
    QList<Kind> all;
    all.append({QStringLiteral("blocks"), Page::Fbd, at(ItemType::Block, 0), at(ItemType::Block, 1)});
    all.append({QStringLiteral("labels"), Page::Fbd, at(ItemType::LineLabel, 2), at(ItemType::Block, 3)});
    all.append({QStringLiteral("pack blocks"), Page::Fbd, at(ItemType::PackBlock, 4), at(ItemType::Block, 5)});
    all.append({QStringLiteral("notes"), Page::Fbd, at(ItemType::Note, 6), at(ItemType::Note, 7)});
    all.append({QStringLiteral("groups"), Page::Fbd, at(ItemType::BlockGroup, 8), at(ItemType::BlockGroup, 9)});
    all.append({QStringLiteral("contacts and coils"), Page::Ladder, blockNumbered(ItemType::ContactCoil, 100),
                blockNumbered(ItemType::ContactCoil, 101)});
    all.append({QStringLiteral("connectors"), Page::Pack,
                [](EditorScene *scene) -> QGraphicsItem * { return connectorOf(scene, LibraryIOConnector::InputConnector); },
                [](EditorScene *scene) -> QGraphicsItem * {
                    const QList<BaseItem *> blocks = scene->blockItems();
                    return blocks.isEmpty() ? nullptr : blocks.first();
                }});
    return all;
}

void TestShellSelectionWays::rows(int half)
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("way");
    const QList<Kind> all = kinds();
    // Select All and Ctrl+A choose a whole page: once, with the page's first kind.
    QHash<int, int> firstOnPage;
    for (int k = all.size() - 1; k >= 0; --k)
        firstOnPage.insert(int(all.at(k).page), k);
    for (int k = 0; k < all.size(); ++k) {
        const Kind &kind = all.at(k);
        if ((k < FirstOfTheOtherHalf) != (half == 0))
            continue;
        for (Way way : {Way::Click, Way::ShiftClick, Way::CtrlClick, Way::SelectAll, Way::Keyboard, Way::GrownBand}) {
            const bool whole = chosenBy(way) == Chosen::All;
            if (whole && firstOnPage.value(int(kind.page)) != k)
                continue;
            const QString name = whole ? QStringLiteral("the page of %1").arg(kind.name) : kind.name;
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, wayNamed(way)))) << k << int(way);
        }
    }
}

void TestShellSelectionWays::clickInto(Nodewright *editor)
{
    ViewInput::clickInto(*m_host, editor);
}

void TestShellSelectionWays::rubberBand(Nodewright *editor, const QRectF &area)
{
    ViewInput::rubberBand(editor, area);
}

void TestShellSelectionWays::choose(Nodewright *editor, Way way, const QList<QGraphicsItem *> &items)
{
    EditorScene *scene = editor->scene();
    DiagramView *view = mainOf(editor)->view();
    clickInto(editor);
    const auto click = [view](QGraphicsItem *item, Qt::KeyboardModifiers modifiers) {
        const QPointF at = grip(item);
        view->ensureVisible(QRectF(at, QSizeF(1, 1)), 40, 40);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->mapFromScene(at));
    };
    // The band around the items, from an empty place.
    const auto band = [&](const QList<QGraphicsItem *> &around) {
        QRectF area;
        for (QGraphicsItem *item : around)
            area |= item->sceneBoundingRect();
        rubberBand(editor, area.adjusted(-12, -12, 12, 12));
    };
    switch (way) {
    case Way::Click: click(items.first(), Qt::NoModifier); break;
    case Way::ShiftClick: click(items.first(), Qt::ShiftModifier); break;
    case Way::CtrlClick:
        click(items.first(), Qt::NoModifier);
        click(items.at(1), Qt::ControlModifier);
        break;
    case Way::GrownBand:
        band({items.first()});
        click(items.at(1), Qt::ControlModifier);
        break;
    case Way::RubberBand:
        if (items.isEmpty()) {
            // The whole page, seen at a smaller scale, from an empty corner.
            view->zoomOut(30);
            rubberBand(editor, scene->sceneRect());
            view->resetZoom();
        } else {
            band(items);
        }
        break;
    case Way::SelectAll:
        // Edit > Select All, the host's command.
        ShellHost::commandAction(Core::Constants::SELECTALL)->trigger();
        break;
    case Way::Keyboard: keys(Qt::Key_A); break;
    }
}

void TestShellSelectionWays::operate(Nodewright *editor, Operation operation, QGraphicsItem *first)
{
    DiagramView *view = mainOf(editor)->view();
    // Pasted at the same place of the view in every row.
    const auto pasteHere = [view] {
        view->resetZoom();
        view->centerOn(QPointF(700, 500));
        QTest::mouseMove(view->viewport(), QPoint(600, 400));
        keys(Qt::Key_V);
    };
    switch (operation) {
    case Operation::CutPaste:
        keys(Qt::Key_X);
        pasteHere();
        break;
    case Operation::CopyPaste:
        keys(Qt::Key_C);
        pasteHere();
        break;
    case Operation::DeleteUndo:
        keys(Qt::Key_Delete, Qt::NoModifier);
        keys(Qt::Key_Z);
        break;
    case Operation::Drag: {
        const QPointF at = grip(first);
        view->ensureVisible(QRectF(at, QSizeF(1, 1)), 200, 200);
        QWidget *viewport = view->viewport();
        const QPoint from = view->mapFromScene(at);
        const QPoint to = from + QPoint(120, 60);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint point = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        break;
    }
    }
}

void TestShellSelectionWays::run(const Kind &kind, Way way, Chosen chosen, Operation operation, Outcome *outcome)
{
    const QString name = QStringLiteral("run%1").arg(++m_runs);
    LumaflwProject *project = nullptr;
    QString path;
    QString folder;
    if (kind.page == Page::Ladder) {
        project = m_host->openProject(QStringLiteral("rungs"), name);
        folder = m_host->dir.filePath(name);
        path = folder + QStringLiteral("/main.kvo");
    } else {
        const PlantProject plant(*m_host, name, {{QStringLiteral("main.kvo"), m_fbdPage}, PlantProject::pumpPack()},
                                 PlantProject::NotShown);
        project = plant.project;
        folder = plant.folder;
        path = kind.page == Page::Pack ? folder + QStringLiteral("/lib/pump.skvo") : plant.main;
    }
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    Nodewright *editor = m_host->showDiagram(path);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    QList<QGraphicsItem *> items;
    if (chosen != Chosen::All) {
        QGraphicsItem *first = kind.first(scene);
        QGraphicsItem *second = kind.second(scene);
        QVERIFY2(first && second, qPrintable(kind.name));
        items = chosen == Chosen::First ? QList<QGraphicsItem *>{first} : QList<QGraphicsItem *>{first, second};
    }
    choose(editor, way, items);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy said(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // The way chose the items meant, and no other item (links aside).
    QList<QGraphicsItem *> placed;
    for (QGraphicsItem *item : scene->selectedItems())
        if (item->type() != ItemType::Link)
            placed.append(item);
    if (chosen != Chosen::All) {
        QStringList wanted;
        QStringList got;
        for (QGraphicsItem *item : qAsConst(items))
            wanted.append(viewPointOf(item));
        for (QGraphicsItem *item : qAsConst(placed))
            got.append(viewPointOf(item));
        wanted.sort();
        got.sort();
        QCOMPARE(got, wanted);
    } else {
        QVERIFY(placed.size() >= 2);
    }
    QGraphicsItem *first = chosen == Chosen::All ? kind.first(scene) : items.first();
    operate(editor, operation, first);
    if (QTest::currentTestFailed())
        return;
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    for (const QList<QVariant> &message : qAsConst(said))
        outcome->lines.append(QTextDocumentFragment::fromHtml(message.at(0).toString()).toPlainText());
    QDirIterator files(folder, {QStringLiteral("*.kvo"), QStringLiteral("*.skvo")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    // A pasted line label is given a new id drawn at random: the ids are named by the
    // order they first come in.
    QHash<QByteArray, int> labelIds;
    static const QRegularExpression labelId(QStringLiteral("(LineLabelId>)(\\d+)(<)"));
    for (const QString &file : qAsConst(paths)) {
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(saved.readAll());
        QRegularExpressionMatchIterator ids = labelId.globalMatch(text);
        QString named;
        int from = 0;
        while (ids.hasNext()) {
            const QRegularExpressionMatch id = ids.next();
            const QByteArray value = id.captured(2).toLatin1();
            if (!labelIds.contains(value))
                labelIds.insert(value, labelIds.size());
            named += text.mid(from, id.capturedStart(2) - from) + QStringLiteral("id%1").arg(labelIds.value(value));
            from = id.capturedEnd(2);
        }
        named += text.mid(from);
        outcome->files += QDir(folder).relativeFilePath(file).toUtf8() + ":\n" + named.toUtf8();
    }
    project = reopen(project);
    QVERIFY(project);
    editor = ShellHost::openDiagram(path);
    QVERIFY(editor);
    outcome->links = shown(sceneLinks(editor->scene()));
    outcome->image = buildImage(project, &outcome->buildLines);
    // The lines name the project's folder, which is this run's own.
    for (QString &line : outcome->buildLines)
        line.replace(folder, QStringLiteral("<project>")).replace(name, QStringLiteral("<name>"));
    for (QString &line : outcome->lines)
        line.replace(folder, QStringLiteral("<project>")).replace(name, QStringLiteral("<name>"));
    ShellHost::closeEverything();
}

void TestShellSelectionWays::compareWithTheRubberBand(Operation operation)
{
    QFETCH(int, kind);
    QFETCH(int, way);
    const Kind chosenKind = kinds().at(kind);
    const Chosen chosen = chosenBy(Way(way));
    // The rubber band's row of the same items, once for each.
    const QString key = QStringLiteral("%1/%2/%3")
                            .arg(chosen == Chosen::All ? int(chosenKind.page) + 100 : kind)
                            .arg(int(chosen))
                            .arg(int(operation));
    if (!m_rubberBand.contains(key)) {
        Outcome banded;
        run(chosenKind, Way::RubberBand, chosen, operation, &banded);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!banded.image.isEmpty());
        m_rubberBand.insert(key, banded);
        endImageTest();
        startImageTest();
        GateClipBoard::instance()->setItems({});
    }
    const Outcome &banded = m_rubberBand.value(key);
    Outcome outcome;
    run(chosenKind, Way(way), chosen, operation, &outcome);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(outcome.lines.join(QLatin1Char('\n')), banded.lines.join(QLatin1Char('\n')));
    // The files line by line, so that a difference shows where it is.
    const QStringList files = QString::fromUtf8(outcome.files).split(QLatin1Char('\n'));
    const QStringList bandedFiles = QString::fromUtf8(banded.files).split(QLatin1Char('\n'));
    for (int line = 0; line < qMin(files.size(), bandedFiles.size()); ++line)
        QCOMPARE(QStringLiteral("%1: %2").arg(line + 1).arg(files.at(line)),
                 QStringLiteral("%1: %2").arg(line + 1).arg(bandedFiles.at(line)));
    QCOMPARE(files.size(), bandedFiles.size());
    QCOMPARE(outcome.links, banded.links);
    QCOMPARE(outcome.buildLines.join(QLatin1Char('\n')), banded.buildLines.join(QLatin1Char('\n')));
    QVERIFY(outcome.image == banded.image);
}

QTEST_MAIN(TestShellSelectionWays)
#include "tst_shell_selectionways.moc"
