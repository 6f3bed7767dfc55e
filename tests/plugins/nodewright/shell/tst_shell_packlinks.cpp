#include "imageframes.h"
#include "paintrecorder.h"
#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/keptlinkitem.h"
#include "scene/libraryioconnector.h"
#include "scene/portwidget.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include "project/core/lumaflwprojectcore.h"
#include "project/projecterrorcheck.h"

#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>

#include <QDrag>
#include <QGraphicsView>
#include <QPainter>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTextDocumentFragment>
#include <QTreeWidget>

namespace {

constexpr int NandGate = 4;
constexpr int XorGate = 6;
constexpr int Di0 = 5;
constexpr int Di1 = 6;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString recordedTexts()
{
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QStringLiteral(": ") + record.text + QStringLiteral(" / ")
                     + record.informativeText);
    return texts.join(QStringLiteral(" | "));
}

// A pack whose channels, each a (connection, gate type), run In<c> -> gate -> Out<c>,
// with the connector links written in the order given; extra links from the input
// connector as (connection, channel gate, its input).
QByteArray channelPack(const QList<QPair<int, int>> &channels, const QList<std::array<int, 3>> &extraLinks = {})
{
    QString items;
    QSet<int> connected;
    for (int i = 0; i < channels.size(); ++i) {
        connected.insert(channels.at(i).first);
        items += QStringLiteral("        <Item>\n            <ItemType>BaseItem</ItemType>\n"
                                "            <BlockType>%1</BlockType>\n            <BlockCategory>2</BlockCategory>\n"
                                "            <Options>0</Options>\n            <FunctionNo>%2</FunctionNo>\n"
                                "            <LocalBlockNo>%2</LocalBlockNo>\n            <ItemPosX>300</ItemPosX>\n"
                                "            <ItemPosY>%3</ItemPosY>\n        </Item>\n")
                     .arg(channels.at(i).second)
                     .arg(i)
                     .arg(150 + 150 * i);
    }
    for (int side = 0; side < 2; ++side) {
        items += QStringLiteral("        <Item>\n            <ItemType>LibraryIOConnector</ItemType>\n"
                                "            <ItemPosX>%1</ItemPosX>\n            <ItemPosY>110</ItemPosY>\n"
                                "            <LibConnectorType>%2</LibConnectorType>\n")
                     .arg(side ? 650 : 110)
                     .arg(side);
        for (int c = 0; c < 8; ++c)
            items += QStringLiteral("            <Connection%1 name=\"%2\" isConnected=\"%3\"/>\n")
                         .arg(c)
                         .arg((side ? QStringLiteral("Out") : QStringLiteral("In")) + QString::number(c))
                         .arg(connected.contains(c) ? 1 : 0);
        items += QStringLiteral("        </Item>\n");
    }
    const auto link = [](int start, int output, int end, int input) {
        return QStringLiteral("        <Item>\n            <ItemType>Arrow</ItemType>\n"
                              "            <StartLineLabelId>-1</StartLineLabelId>\n"
                              "            <StartItemBlockNo>%1</StartItemBlockNo>\n"
                              "            <EndItemBlockNo>%3</EndItemBlockNo>\n"
                              "            <InpConnectPoint>%4</InpConnectPoint>\n"
                              "            <OutConnectPoint>%2</OutConnectPoint>\n        </Item>\n")
            .arg(start)
            .arg(output)
            .arg(end)
            .arg(input);
    };
    for (int i = 0; i < channels.size(); ++i) {
        items += link(65000, channels.at(i).first, i, 0);
        items += link(i, 0, 65001, channels.at(i).first);
    }
    for (const std::array<int, 3> &extra : extraLinks)
        items += link(65000, extra[0], extra[1], extra[2]);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                          "    <DiagramVersion>18.0.04</DiagramVersion>\n    <ItemList>\n%1    </ItemList>\n"
                          "    <Scene>\n        <SceneRectWidth>1700</SceneRectWidth>\n"
                          "        <SceneRectHeight>1200</SceneRectHeight>\n        <ItemCount>%2</ItemCount>\n"
                          "    </Scene>\n</DiagramFile>\n")
        .arg(items)
        .arg(channels.size() * 3 + 2 + extraLinks.size())
        .toUtf8();
}

// In0 -> XOR -> Out0, In1 -> NAND -> Out1.
const QList<QPair<int, int>> TwoChannels{{0, XorGate}, {1, NandGate}};

// What happened to an older main.kvo before its pack was edited.
enum OlderFileBefore { BuiltClosed, BuiltShown, NotBuilt };

// The connector of a pack's editor on one side.
LibraryIOConnector *connectorOf(EditorScene *scene, int side)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *connector = dynamic_cast<LibraryIOConnector *>(item);
        if (connector && connector->connectorType() == side)
            return connector;
    }
    return nullptr;
}

// The gate of the pack's editor of a type.
BaseItem *gateOf(EditorScene *scene, int type)
{
    for (BaseItem *item : scene->blockItems())
        if (item->blockType() == type)
            return item;
    return nullptr;
}

// The input (or output) pin beside which the pack paints name.
PortWidget *pinNamed(BlockPackBlock *pack, const QString &name, bool input)
{
    PaintRecorder device;
    {
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        pack->paint(&painter, &option, nullptr);
    }
    qreal middle = 0;
    bool drawn = false;
    // A text's recorded box starts at its baseline and is as high as its ascent.
    for (const PaintRecorder::Operation &text : device.operations(PaintRecorder::Text))
        if (text.text == name && (text.bounds.left() < pack->body().left()) == input) {
            middle = text.bounds.top() - text.bounds.height() / 2;
            drawn = true;
        }
    if (!drawn)
        return nullptr;
    PortWidget *nearest = nullptr;
    for (int i = 0; PortWidget *pin = input ? pack->inputPort(i) : pack->outputPort(i); ++i)
        if (!nearest || qAbs(pin->pos().y() - middle) < qAbs(nearest->pos().y() - middle))
            nearest = pin;
    return nearest;
}

// Keeps the drag a port starts on the watched widget (the platform may end it at once).
class DragCatcher : public QObject
{
public:
    explicit DragCatcher(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~DragCatcher() override { m_widget->removeEventFilter(this); }
    QMimeData *mimeData() const
    {
        for (const QPointer<QObject> &child : m_children)
            if (auto *drag = qobject_cast<QDrag *>(child.data()))
                return drag->mimeData();
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::ChildAdded)
            m_children.append(static_cast<QChildEvent *>(event)->child());
        return false;
    }

private:
    QWidget *m_widget;
    QList<QPointer<QObject>> m_children;
};

// A link drawn with the mouse: pressed on from's pin and moved (the pin starts its
// drag), then dragged over onto's pin and dropped there, as the view delivers it.
void linkThroughViewport(QGraphicsView *view, PortWidget *from, PortWidget *onto)
{
    QWidget *viewport = view->viewport();
    view->ensureVisible(from->sceneBoundingRect(), 20, 20);
    const QPoint start = view->mapFromScene(from->scenePos());
    DragCatcher catcher(viewport);
    QMouseEvent hover(QEvent::MouseMove, start, viewport->mapToGlobal(start), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(6, 0), viewport->mapToGlobal(start + QPoint(6, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMimeData *data = catcher.mimeData();
    QVERIFY2(data, "the pin started no drag");
    view->ensureVisible(onto->sceneBoundingRect(), 20, 20);
    const QPoint end = view->mapFromScene(onto->scenePos());
    QDragEnterEvent enter(end, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent over(end, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &over);
    QDropEvent drop(end, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
}

// Empty when the image has DI0 feed the pack's XOR and DI1 its NAND (the plant's own
// AND takes both).
QString miswiring(const QByteArray &image)
{
    if (image.isEmpty())
        return QStringLiteral("no image (%1)").arg(recordedTexts());
    QStringList wrong;
    for (const Frame &frame : readFrames(image)) {
        if (frame.type != XorGate && frame.type != NandGate)
            continue;
        const bool fromDi0 = frame.inputs.contains(Di0);
        const bool fromDi1 = frame.inputs.contains(Di1);
        if ((frame.type == XorGate) != fromDi0 || (frame.type == NandGate) != fromDi1 || (fromDi0 && fromDi1))
            wrong.append(QStringLiteral("block %1 of type %2 takes %3").arg(frame.number).arg(frame.type)
                             .arg(QStringList(QList<QString>{fromDi0 ? QStringLiteral("DI0") : QString(),
                                                             fromDi1 ? QStringLiteral("DI1") : QString()})
                                      .join(QLatin1Char(' ')).trimmed()));
    }
    const int xors = framesOfType(readFrames(image), XorGate).size();
    const int nands = framesOfType(readFrames(image), NandGate).size();
    if (xors != 1 || nands != 1)
        wrong.append(QStringLiteral("%1 XOR and %2 NAND").arg(xors).arg(nands));
    return wrong.join(QStringLiteral("; "));
}

// The file as written before links named the connections of their packs.
QByteArray withoutConnections(QByteArray bytes)
{
    static const QRegularExpression element(QStringLiteral(" *<(Start|End)SubroutineConnection>[^<]*</\\1SubroutineConnection>\n"));
    return QString::fromUtf8(bytes).remove(element).toUtf8();
}
} // namespace

// Links at block packs keep the pins they were drawn to on every path a user takes:
// an older file through a pack edit, a pack that gives one connection twice, a
// connection a hand edit spoiled. Images are built with the host's Build and read
// back, with the project open and after it is opened again.
class TestShellPackLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void olderFileKeepsItsWiringThroughAPackEdit_data();
    void olderFileKeepsItsWiringThroughAPackEdit();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    Nodewright *openShown(const QString &path);
    void clickAt(Nodewright *editor, const QPointF &scenePosition);
    BlockPackBlock *placePack(Nodewright *editor, const QString &fileName, const QPointF &position);
    // The host's Build; the image it leaves and the Output lines it writes.
    QByteArray build(LumaflwProject *project, QStringList *output = nullptr);
    void saveAndClose(Nodewright *editor);
    LumaflwProject *reopen(LumaflwProject *project);
    void deleteWithKey(Nodewright *editor, QGraphicsItem *item);
    // main.kvo of a plant project with lib/two.skvo: the pack placed from the BlockPacks
    // list, DI0 linked to In0 and DI1 to In1 with the mouse, built and saved. The image.
    QByteArray wireTwoChannels(LumaflwProject *project);
    // In the pack editor, In0's link deleted and drawn again to the same XOR input, and
    // saved; the Output lines the save wrote.
    QStringList redrawIn0(const QString &packPath);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellPackLinks::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellPackLinks::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPackLinks::init()
{
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellPackLinks::cleanup()
{
    if (ProjectErrorCheck *check = ProjectErrorCheck::current())
        check->close();
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

Nodewright *TestShellPackLinks::openShown(const QString &path)
{
    Nodewright *editor = ShellHost::openDiagram(path);
    if (!editor)
        return nullptr;
    m_host->window->resize(1400, 900);
    m_host->window->show();
    if (!QTest::qWaitForWindowExposed(m_host->window.get()))
        return nullptr;
    Core::EditorManager::activateEditor(editor);
    return editor;
}

void TestShellPackLinks::clickAt(Nodewright *editor, const QPointF &scenePosition)
{
    QGraphicsView *view = mainOf(editor)->view();
    view->ensureVisible(QRectF(scenePosition, QSizeF(1, 1)), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePosition));
}

BlockPackBlock *TestShellPackLinks::placePack(Nodewright *editor, const QString &fileName, const QPointF &position)
{
    std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    const QList<QListWidgetItem *> found = sidebar->listWidget()->findItems(fileName, Qt::MatchExactly);
    if (found.size() != 1)
        return nullptr;
    const QList<QGraphicsItem *> before = editor->scene()->packBlockItems();
    emit sidebar->listWidget()->itemPressed(found.first());
    clickAt(editor, position);
    for (QGraphicsItem *item : editor->scene()->packBlockItems())
        if (!before.contains(item))
            return static_cast<BlockPackBlock *>(item);
    return nullptr;
}

QByteArray TestShellPackLinks::build(LumaflwProject *project, QStringList *output)
{
    QStringList lines;
    const QMetaObject::Connection collecting = connect(project->core(), &LumaflwProjectCore::outputLine, this,
                                                       [&lines](const QString &line) { lines.append(line); });
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    disconnect(collecting);
    if (output) {
        for (QString &line : lines)
            line = QTextDocumentFragment::fromHtml(line).toPlainText();
        *output = lines;
    }
    return fileBytes(project->projectBinaryPath());
}

void TestShellPackLinks::saveAndClose(Nodewright *editor)
{
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY2(!editor->document()->isModified(), qPrintable(recordedTexts()));
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
}

LumaflwProject *TestShellPackLinks::reopen(LumaflwProject *project)
{
    const QString projectFile = project->projectFilePath();
    if (!Core::EditorManager::closeAllEditors(false))
        return nullptr;
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    return ShellHost::openProjectFile(projectFile);
}

void TestShellPackLinks::deleteWithKey(Nodewright *editor, QGraphicsItem *item)
{
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    Core::EditorManager::activateEditor(editor);
    // A link is taken where it runs into its end, apart from the others.
    const auto *path = dynamic_cast<const QGraphicsPathItem *>(item);
    const qreal along = item->type() == ItemType::Link ? 0.9 : 0.5;
    clickAt(editor, path ? path->mapToScene(path->path().pointAtPercent(along)) : item->sceneBoundingRect().center());
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Delete);
}

QByteArray TestShellPackLinks::wireTwoChannels(LumaflwProject *project)
{
    const QString main = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = openShown(main);
    if (!editor)
        return QByteArray();
    BlockPackBlock *pack = placePack(editor, QStringLiteral("two.skvo"), QPointF(700, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, Di0, 0);
    BaseItem *di1 = editor->scene()->findBlockItem(0, Di1, 0);
    PortWidget *in0 = pack ? pinNamed(pack, QStringLiteral("In0"), true) : nullptr;
    PortWidget *in1 = pack ? pinNamed(pack, QStringLiteral("In1"), true) : nullptr;
    if (!di0 || !di1 || !in0 || !in1)
        return QByteArray();
    linkThroughViewport(mainOf(editor)->view(), di0->outputPort(0), in0);
    linkThroughViewport(mainOf(editor)->view(), di1->outputPort(0), in1);
    if (in0->arrows().size() != 1 || in1->arrows().size() != 1)
        return QByteArray();
    const QByteArray image = build(project);
    if (editor->document()->isModified() || !Core::EditorManager::closeEditor(editor, false))
        return QByteArray();
    return image;
}

QStringList TestShellPackLinks::redrawIn0(const QString &packPath)
{
    Nodewright *packEditor = openShown(packPath);
    if (!packEditor)
        return {QStringLiteral("the pack did not open")};
    LibraryIOConnector *inputs = connectorOf(packEditor->scene(), LibraryIOConnector::InputConnector);
    if (!inputs || inputs->outputPort(0)->arrows().size() != 1)
        return {QStringLiteral("In0 has no one link")};
    Arrow *link = inputs->outputPort(0)->arrows().first();
    BaseItem *gate = link->endBlock();
    deleteWithKey(packEditor, link);
    if (QTest::currentTestFailed() || !inputs->outputPort(0)->arrows().isEmpty())
        return {QStringLiteral("In0's link was not deleted")};
    linkThroughViewport(mainOf(packEditor)->view(), inputs->outputPort(0), gate->inputPort(0));
    if (QTest::currentTestFailed() || inputs->outputPort(0)->arrows().size() != 1)
        return {QStringLiteral("In0's link was not drawn again")};
    QStringList lines;
    LumaflwProject *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::startupProject());
    const QMetaObject::Connection collecting =
        connect(project->core(), &LumaflwProjectCore::outputLine, this,
                [&lines](const QString &line) { lines.append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    saveAndClose(packEditor);
    disconnect(collecting);
    return lines;
}

void TestShellPackLinks::olderFileKeepsItsWiringThroughAPackEdit_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("built closed") << int(BuiltClosed);
    QTest::newRow("opened, built and closed unmodified") << int(BuiltShown);
    QTest::newRow("pack edited before the first Build") << int(NotBuilt);
}

// main.kvo written before links named their packs' connections (DI0 to In0's XOR, DI1
// to In1's NAND) builds the image it built and is written with its connections; it
// keeps its wiring when In0's link is drawn again in the pack editor, which puts In0
// at another pin: built with the project open, and again after it is opened anew.
void TestShellPackLinks::olderFileKeepsItsWiringThroughAPackEdit()
{
    QFETCH(int, before);
    const QString name = QStringLiteral("older%1").arg(before);
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), name);
    QVERIFY(project);
    const QString main = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    const QString packPath = m_host->write(name + QStringLiteral("/lib/two.skvo"), channelPack(TwoChannels));
    const QByteArray wired = wireTwoChannels(project);
    QCOMPARE(miswiring(wired), QString());
    const QByteArray withConnections = fileBytes(main);
    const QByteArray older = withoutConnections(withConnections);
    QVERIFY(older.contains("<EndSubroutineBlockNo>") && !older.contains("SubroutineConnection"));
    m_host->write(name + QStringLiteral("/main.kvo"), older);
    project = reopen(project);
    QVERIFY(project);

    UserPrompt::clearRecorded();
    QStringList output;
    if (before == BuiltShown) {
        Nodewright *editor = openShown(main);
        QVERIFY(editor);
        QCOMPARE(build(project, &output), wired);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
    } else if (before == BuiltClosed) {
        QCOMPARE(build(project, &output), wired);
        QVERIFY2(output.contains(QStringLiteral("> main.kvo saved with its new numbers.")),
                 qPrintable(output.join(QLatin1Char('\n'))));
    }
    if (before != NotBuilt) {
        // Written as a user who drew the links would have it.
        QCOMPARE(fileBytes(main), withConnections);
    }

    const QStringList said = redrawIn0(packPath);
    QVERIFY2(said.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    const QByteArray open = build(project, &output);
    QVERIFY2(miswiring(open).isEmpty(), qPrintable(miswiring(open) + QLatin1Char('\n') + output.join(QLatin1Char('\n'))));
    QVERIFY2(output.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    project = reopen(project);
    QVERIFY(project);
    const QByteArray reopened = build(project, &output);
    QVERIFY2(miswiring(reopened).isEmpty(),
             qPrintable(miswiring(reopened) + QLatin1Char('\n') + output.join(QLatin1Char('\n'))));
    QCOMPARE(reopened, open);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

QTEST_MAIN(TestShellPackLinks)
#include "tst_shell_packlinks.moc"
