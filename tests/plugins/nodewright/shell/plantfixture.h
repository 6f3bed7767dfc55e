#pragma once

#include "paintrecorder.h"
#include "shellfixture.h"

#include "engine/fbdengine.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/projecterrorcheck.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/libraryioconnector.h"
#include "scene/portwidget.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/iodisplaywidget.h"

#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>

#include <QDrag>
#include <QGraphicsView>
#include <QGridLayout>
#include <QList>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPair>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <array>

// The plant project (main.kvo on an LFC-1610.E) copied under a name, with files written
// into its folder before it opens, opened as File > Open does, and its main.kvo shown in
// the window unless asked not to: where the image tests start.
class PlantProject
{
public:
    // Paths relative to the project folder, and their contents. A diagram other than
    // main.kvo is listed in the project too.
    using Files = QList<QPair<QString, QByteArray>>;
    enum Main { Shown, NotShown };

    // A pack or diagram of the fixtures' packs folder, at a path in the project folder.
    static QPair<QString, QByteArray> packsFixture(const QString &path, const QString &fixture)
    {
        return {path, ShellHost::fixture(QStringLiteral("packs/") + fixture)};
    }

    // lib/pump.skvo: the pump pack, In0 -> NOT -> Out0.
    static QPair<QString, QByteArray> pumpPack()
    {
        return packsFixture(QStringLiteral("lib/pump.skvo"), QStringLiteral("pump.skvo"));
    }

    PlantProject(ShellHost &host, const QString &name, const Files &files = {pumpPack()}, Main shown = Shown)
    {
        const QString projectFile = host.copyProject(QStringLiteral("plant"), name);
        folder = QFileInfo(projectFile).absolutePath();
        main = folder + QStringLiteral("/main.kvo");
        QByteArray listed;
        for (const auto &file : files) {
            host.write(name + QLatin1Char('/') + file.first, file.second);
            if (file.first.endsWith(QLatin1String(".kvo")) && file.first != QLatin1String("main.kvo"))
                listed += "KVO_FILES += " + file.first.toUtf8() + '\n';
        }
        if (!listed.isEmpty()) {
            QFile settings(projectFile);
            if (!settings.open(QIODevice::Append) || settings.write(listed) != listed.size())
                return;
        }
        project = ShellHost::openProjectFile(projectFile);
        if (project && shown == Shown)
            editor = host.showDiagram(main);
        m_ready = project && (shown == NotShown || editor);
    }

    // The project opened, and main.kvo shown when it was to be.
    bool isReady() const { return m_ready; }

    LumaflwProject *project = nullptr;
    QString folder;
    QString main;
    Nodewright *editor = nullptr;

private:
    bool m_ready = false;
};

// Where each image test starts: the prompts recorded, the Edit mode active.
inline void startImageTest()
{
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

// What each image test closes: the project error check, every editor and project; the
// prompts no longer recorded.
inline void endImageTest()
{
    if (ProjectErrorCheck *check = ProjectErrorCheck::current())
        check->close();
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

// A link's Item element in a pack file as this version writes it.
inline QString packLinkItem(int start, int output, int end, int input)
{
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
}

// A pack whose channels, each a (connection, gate type), run In<c> -> gate -> Out<c>,
// with the connector links written in the order given; extra links from the input
// connector as (connection, channel gate, its input).
inline QByteArray channelPack(const QList<QPair<int, int>> &channels,
                              const QList<std::array<int, 3>> &extraLinks = {})
{
    QString items;
    QHash<int, int> locals;
    QSet<int> connected;
    for (int i = 0; i < channels.size(); ++i) {
        const int type = channels.at(i).second;
        connected.insert(channels.at(i).first);
        items += QStringLiteral("        <Item>\n            <ItemType>BaseItem</ItemType>\n"
                                "            <BlockType>%1</BlockType>\n            <BlockCategory>2</BlockCategory>\n"
                                "            <Options>0</Options>\n            <FunctionNo>%2</FunctionNo>\n"
                                "            <LocalBlockNo>%3</LocalBlockNo>\n            <ItemPosX>300</ItemPosX>\n"
                                "            <ItemPosY>%4</ItemPosY>\n        </Item>\n")
                     .arg(type)
                     .arg(i)
                     .arg(locals[type]++)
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
    const auto link = packLinkItem;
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

// The connector of a pack's editor on one side.
inline LibraryIOConnector *connectorOf(EditorScene *scene, int side)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *connector = dynamic_cast<LibraryIOConnector *>(item);
        if (connector && connector->connectorType() == side)
            return connector;
    }
    return nullptr;
}

// The input (or output) pin beside which the pack paints name.
inline PortWidget *pinNamed(BlockPackBlock *pack, const QString &name, bool input)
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
    // Input names are drawn left of the body, output names right of it.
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
        // Told while the child is being made: its type is known only afterwards.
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
inline void linkThroughViewport(QGraphicsView *view, PortWidget *from, PortWidget *onto)
{
    QWidget *viewport = view->viewport();
    view->ensureVisible(from->sceneBoundingRect(), 20, 20);
    const QPoint start = view->mapFromScene(from->scenePos());
    DragCatcher catcher(viewport);
    // The pointer comes over the pin first: the pin sets the scene to draw a link.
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

// The simulation's tile of a physical input, by its name; null when it shows none.
inline IoDisplayWidget *inputTile(NodewrightPlugin *plugin, const QString &name)
{
    auto *layout = plugin->simulationWidget()->findChild<QGridLayout *>(QStringLiteral("inListLayout"));
    for (int i = 0; layout && i < layout->count(); ++i) {
        auto *tile = qobject_cast<IoDisplayWidget *>(layout->itemAt(i)->widget());
        if (tile && tile->name() == name)
            return tile;
    }
    return nullptr;
}

// A click on the editor's viewport at a scene position, the view scrolled to show it.
inline void clickAt(Nodewright *editor, const QPointF &scenePosition)
{
    QGraphicsView *view = editor->editorWidget()->mainWidget()->view();
    view->ensureVisible(QRectF(scenePosition, QSizeF(1, 1)), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePosition));
}

// The item selected with a click in the window made active, as a user picks it, and
// deleted with the Delete key; a link is taken where it runs into its end, apart from
// the others.
inline void deleteWithKey(ShellHost &host, Nodewright *editor, QGraphicsItem *item)
{
    host.window->activateWindow();
    QApplication::setActiveWindow(host.window.get());
    QVERIFY(QTest::qWaitForWindowActive(host.window.get()));
    Core::EditorManager::activateEditor(editor);
    const auto *path = dynamic_cast<const QGraphicsPathItem *>(item);
    const qreal along = item->type() == ItemType::Link ? 0.9 : 0.5;
    clickAt(editor, path ? path->mapToScene(path->path().pointAtPercent(along)) : item->sceneBoundingRect().center());
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Delete);
}

// The gate tree's items carry the fbd type above this.
constexpr int GateItemBase = 1001;

// The gate chosen in the editor's gate tree and placed with a click; the new block.
inline BaseItem *placeGate(Nodewright *editor, QTreeWidget *tree, int type, const QPointF &position)
{
    QTreeWidgetItem *gate = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !gate; ++it)
        if ((*it)->type() == type + GateItemBase)
            gate = *it;
    if (!gate)
        return nullptr;
    const QList<BaseItem *> before = editor->scene()->blockItems();
    emit tree->itemClicked(gate, 0);
    clickAt(editor, position);
    for (BaseItem *item : editor->scene()->blockItems())
        if (!before.contains(item))
            return item;
    return nullptr;
}

// The pack chosen from the BlockPacks list and placed with a click.
inline BlockPackBlock *placePack(Nodewright *editor, const QString &fileName, const QPointF &position)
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

// What buildImage checks of an image Build wrote: that the engine loads the image the
// compiler handed it, as Start Simulation loads it; or, for an image only a device runs,
// nothing.
enum class ImageCheck { EngineLoads, DeviceOnly };

// The host's Build of the project; the image it leaves, and the lines it writes to the
// Output pane as the pane shows them. An image written that the engine refuses fails the
// test.
inline QByteArray buildImage(LumaflwProject *project, QStringList *output = nullptr,
                             ImageCheck check = ImageCheck::EngineLoads)
{
    QStringList lines;
    QMetaObject::Connection collecting;
    if (output)
        collecting = QObject::connect(project->core(), &LumaflwProjectCore::outputLine,
                                      [&lines](const QString &line) { lines.append(line); });
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    if (output) {
        QObject::disconnect(collecting);
        for (QString &line : lines)
            line = QTextDocumentFragment::fromHtml(line).toPlainText();
        *output = lines;
    }
    QFile image(project->projectBinaryPath());
    const QByteArray written = image.open(QIODevice::ReadOnly) ? image.readAll() : QByteArray();
    // A running simulation keeps the network it loaded.
    if (!written.isEmpty() && check == ImageCheck::EngineLoads && !NodewrightPlugin::instance()->isSimulationActive()) {
        const int loaded = NetLoadsNetworks();
        if (loaded != FbdLoaded)
            QTest::qFail(qPrintable(QStringLiteral("the engine refuses the image Build wrote: %1 (%2, block %3)")
                                        .arg(QString::fromLatin1(fbd_load_result_text(loaded)))
                                        .arg(loaded)
                                        .arg(fbd_get_error_block())),
                         __FILE__, __LINE__);
    }
    return written;
}

// The project unloaded, its editors closed, and opened again from its file.
inline LumaflwProject *reopen(LumaflwProject *project)
{
    const QString projectFile = project->projectFilePath();
    if (!Core::EditorManager::closeAllEditors(false))
        return nullptr;
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    return ShellHost::openProjectFile(projectFile);
}
