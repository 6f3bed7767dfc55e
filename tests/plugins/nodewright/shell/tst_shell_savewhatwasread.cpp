#include "plantfixture.h"

#include "blockdialogs/childitem.h"
#include "blockdialogs/dialogformbuilder.h"
#include "document/diagramfile.h"
#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/keptitemloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"

#include <coreplugin/documentmodel.h>

#include <QBuffer>
#include <QTreeWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDirIterator>
#include <QGraphicsView>
#include <QRegularExpression>

#include <memory>

// A save writes back what it read: the blocks an edit did not touch keep their bytes
// (an empty name stays empty), the edited block changes by exactly the edit.
class TestShellSaveWhatWasRead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void anEditChangesOnlyWhatItTouches_data();
    void anEditChangesOnlyWhatItTouches();
    void whatIsKeptAsReadReadsBackAsShown_data();
    void whatIsKeptAsReadReadsBackAsShown();

private:
    enum Edit { MovedDown, RenamedInItsDialog };
    // Why a block cannot take an edit in a hand-written diagram: another item lies over it
    // (items without a position all stand at 0, 0), or it lies at the edge of a scene
    // read without a size.
    static constexpr const char *Unreachable = "another item covers it";
    static constexpr const char *AtTheEdge = "it lies at the scene's edge";
    static constexpr const char *Named = "it has a name";
    using Model = std::unique_ptr<ProjectData, void (*)(ProjectData *)>;
    static Model read(const QByteArray &bytes);
    // The bytes the writer gives for a model.
    static QByteArray written(ProjectData *model);
    static QByteArray contents(const QString &path);
    // The item of the block numbered number with its text changed by change.
    static QByteArray withBlockChanged(const QByteArray &document, int number,
                                       const std::function<QByteArray(QByteArray)> &change);
    // A point of the view where a click reaches the block (null when none does).
    static QPoint onTheBlock(QGraphicsView *view, BaseItem *block);
    // Empty when the block moved down one step, else why it did not.
    static QString moveDown(Nodewright *editor, BaseItem *block);
    static QString rename(Nodewright *editor, BaseItem *block, const QString &name);
    // The keys of a standard command, typed into the diagram.
    static void keys(Nodewright *editor, QKeySequence::StandardKey command);
    // Empty when the two documents are the same, else their first line that differs.
    static QString firstDifference(const QByteArray &actual, const QByteArray &expected);
    // Every record of a diagram's model, what it holds and what it keeps of its file, one
    // line each, sorted.
    static QStringList records(const ProjectData *model);
    // The document with from replaced by to in the item holding marker (or, for a marker
    // outside every item, after it); empty when either is not found.
    static QByteArray withChange(const QByteArray &document, const QByteArray &marker, const QByteArray &from,
                                 const QByteArray &to);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellSaveWhatWasRead::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    QVERIFY(m_host->showActive());
}

void TestShellSaveWhatWasRead::cleanupTestCase()
{
    m_host.reset();
}

void TestShellSaveWhatWasRead::init()
{
    UserPrompt::startRecording();
}

void TestShellSaveWhatWasRead::cleanup()
{
    UserPrompt::stopRecording();
    ShellHost::closeEverything();
}

TestShellSaveWhatWasRead::Model TestShellSaveWhatWasRead::read(const QByteArray &bytes)
{
    KvoFileProcessor::LoadMessages messages;
    return Model(KvoFileProcessor::loadFileData(bytes, nullptr, QString(), &messages), [](ProjectData *data) {
        if (data)
            data->erase();
        delete data;
    });
}

QByteArray TestShellSaveWhatWasRead::written(ProjectData *model)
{
    QBuffer buffer;
    return KvoFileProcessor::saveFileData(QStringLiteral("written.kvo"), model, &buffer) ? buffer.data()
                                                                                        : QByteArray();
}

QByteArray TestShellSaveWhatWasRead::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestShellSaveWhatWasRead::withBlockChanged(const QByteArray &document, int number,
                                                      const std::function<QByteArray(QByteArray)> &change)
{
    static const QByteArray open("<Item>");
    static const QByteArray close("</Item>");
    const QByteArray numbered = "<FunctionNo>" + QByteArray::number(number) + "</FunctionNo>";
    for (int from = document.indexOf(open); from >= 0; from = document.indexOf(open, from + 1)) {
        const int to = document.indexOf(close, from);
        if (to < 0)
            break;
        const QByteArray item = document.mid(from, to - from);
        if (item.contains("<ItemType>BaseItem</ItemType>") && item.contains(numbered)) {
            QByteArray changed = document;
            return changed.replace(from, item.size(), change(item));
        }
    }
    return QByteArray();
}

QPoint TestShellSaveWhatWasRead::onTheBlock(QGraphicsView *view, BaseItem *block)
{
    view->ensureVisible(block);
    const QRectF body = block->mapRectToScene(QRectF(block->body()));
    for (const qreal dy : {0.5, 0.25, 0.75, 0.125, 0.875})
        for (const qreal dx : {0.5, 0.25, 0.75, 0.125, 0.875}) {
            const QPoint at = view->mapFromScene(body.topLeft() + QPointF(body.width() * dx, body.height() * dy));
            QGraphicsItem *top = view->itemAt(at);
            if (view->viewport()->rect().contains(at) && top && (top == block || block->isAncestorOf(top)))
                return at;
        }
    return QPoint();
}

void TestShellSaveWhatWasRead::keys(Nodewright *editor, QKeySequence::StandardKey command)
{
    QGraphicsView *view = editor->scene()->views().first();
    const int combination = QKeySequence(command)[0];
    QTest::keyClick(view->viewport(), Qt::Key(combination & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combination & Qt::KeyboardModifierMask));
}

QString TestShellSaveWhatWasRead::firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return QString();
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    int line = 0;
    while (line < a.size() && line < e.size() && a.at(line) == e.at(line))
        ++line;
    return QStringLiteral("line %1: written \"%2\", expected \"%3\"")
        .arg(line + 1)
        .arg(QString::fromUtf8(a.value(line)).trimmed(), QString::fromUtf8(e.value(line)).trimmed());
}

QString TestShellSaveWhatWasRead::moveDown(Nodewright *editor, BaseItem *block)
{
    QGraphicsView *view = editor->scene()->views().first();
    const QPoint at = onTheBlock(view, block);
    if (at.isNull())
        return QLatin1String(Unreachable);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (editor->scene()->selectedItems() != QList<QGraphicsItem *>{block})
        return QStringLiteral("a click does not select block %1 alone").arg(block->blockNo());
    if (!QTest::qWaitFor([view] { return view->hasFocus(); }))
        return QStringLiteral("the view does not take the keys");
    const QPointF before = block->pos();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // A scene read without a size ends at its items: no step takes one past that edge.
    if (block->pos() == before && !editor->document()->isModified()
        && !editor->scene()->sceneRect().contains(block->sceneBoundingRect().translated(0, 10)))
        return QLatin1String(AtTheEdge);
    if (block->pos() != before + QPointF(0, 10) || !editor->document()->isModified())
        return QStringLiteral("Down does not move block %1").arg(block->blockNo());
    return QString();
}

QString TestShellSaveWhatWasRead::rename(Nodewright *editor, BaseItem *block, const QString &name)
{
    QGraphicsView *view = editor->scene()->views().first();
    auto *item = qobject_cast<ChildItem *>(block);
    if (!item)
        return QStringLiteral("block %1 has no dialog").arg(block->blockNo());
    const QPoint at = onTheBlock(view, block);
    if (at.isNull())
        return QLatin1String(Unreachable);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (!item->dialog() || !item->dialog()->isVisible() || !QTest::qWaitForWindowActive(item->dialog()))
        return QStringLiteral("a double click does not open the dialog of block %1").arg(block->blockNo());
    auto *field = item->builder()->field<QLineEdit>(QStringLiteral("blockNameLine"));
    auto *buttons = item->dialog()->findChild<QDialogButtonBox *>();
    if (!field || !buttons)
        return QStringLiteral("the dialog of block %1 has no name").arg(block->blockNo());
    // It shows the name the block goes by.
    if (field->text() != block->loadData()->shownName())
        return QStringLiteral("the dialog shows \"%1\" for \"%2\"").arg(field->text(), block->loadData()->shownName());
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, name);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    if (block->customBlockName() != name || !editor->document()->isModified())
        return QStringLiteral("OK does not name block %1").arg(block->blockNo());
    if (!QTest::qWaitFor([view] { return view->hasFocus(); }))
        return QStringLiteral("the view does not take the keys back");
    return QString();
}

void TestShellSaveWhatWasRead::anEditChangesOnlyWhatItTouches_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("edit");
    // Every diagram the tests keep: the ones that read and hold a block take an edit.
    const QDir tests(QStringLiteral(LF_TEST_DATA_DIR "/../../.."));
    QDirIterator found(tests.absolutePath(), {QStringLiteral("*.kvo")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList fixtures;
    while (found.hasNext())
        fixtures << found.next();
    fixtures.sort();
    for (const QString &fixture : qAsConst(fixtures)) {
        const Model model = read(contents(fixture));
        if (!model || model->blocks.isEmpty())
            continue;
        const QString name = tests.relativeFilePath(fixture);
        QTest::newRow(qPrintable(name + QStringLiteral(", a block moved down"))) << fixture << int(MovedDown);
        const bool unnamed = std::any_of(model->blocks.cbegin(), model->blocks.cend(),
                                         [](const BlockLoadData_t *block) { return block->customBlockName.isEmpty(); });
        if (unnamed)
            QTest::newRow(qPrintable(name + QStringLiteral(", an unnamed block named in its dialog")))
                << fixture << int(RenamedInItsDialog);
    }
}

// Each diagram the tests keep, opened in the editor, one block moved with a key or named
// in its dialog and Ctrl+S: the file is what was read, with that block changed by the
// edit alone. Undone and saved, the file is what was read again; redone and saved, the
// edit again; reopened, the editor holds what was saved.
void TestShellSaveWhatWasRead::anEditChangesOnlyWhatItTouches()
{
    QFETCH(QString, fixture);
    QFETCH(int, edit);
    const QByteArray original = contents(fixture);
    const QString folder = QString::fromLatin1(QTest::currentDataTag())
                               .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    const QString path = m_host->write(folder + QLatin1Char('/') + QFileInfo(fixture).fileName(), original);
    // The packs kept beside a diagram are where it looks for them.
    for (const QFileInfo &pack : QFileInfo(fixture).dir().entryInfoList({QStringLiteral("*.skvo")}, QDir::Files))
        m_host->write(folder + QStringLiteral("/lib/") + pack.fileName(), contents(pack.filePath()));

    Nodewright *editor = m_host->showDiagram(path);
    QVERIFY(editor);
    // A diagram holding a pack's pins is no diagram of the project: the editor saves it
    // only as a pack.
    if (editor->scene()->hasLibIOConnectors())
        QSKIP("Save is off for a diagram that holds a pack's pins.");
    ProjectData *shown = editor->diagramFile()->projectData();
    QVERIFY(shown);

    // What the editor holds before any edit is what it read: what the writer gives for the
    // file read without an editor (the file itself, unless an older or hand-written file
    // is in another order or form), the blocks where the editor places them.
    const QByteArray held = written(shown);
    QVERIFY(!held.isEmpty());
    const Model asRead = read(original);
    QVERIFY(asRead);
    // (A diagram the editor mends while opening it, saying so, is held as mended; one
    // whose packs it binds, with older pack links in today's form, is held as bound.)
    if (UserPrompt::recorded().isEmpty() && asRead->blockPacks.isEmpty()) {
        if (written(asRead.get()) == original)
            QVERIFY(!editor->document()->isModified());
        // The editor places the blocks on its grid or in their ladder cells.
        for (BlockLoadData_t *record : qAsConst(asRead->blocks))
            if (const BlockLoadData_t *placed = shown->getBlock(record->blockNo())) {
                record->itemPosX = placed->itemPosX;
                record->itemPosY = placed->itemPosY;
            }
        const QByteArray placed = written(asRead.get());
        QVERIFY2(held == placed, qPrintable(firstDifference(held, placed)));
    }

    // The first block that takes the edit.
    BaseItem *block = nullptr;
    int y = 0;
    const QString name = QStringLiteral("Tank & <level>");
    QStringList refused;
    for (BlockLoadData_t *record : qAsConst(shown->blocks)) {
        BaseItem *item = editor->scene()->findBlockItem(0, record->blockNo(), 0);
        if (!item)
            continue;
        y = record->itemPosY;
        const QString why = edit == MovedDown ? moveDown(editor, item)
                            : record->customBlockName.isEmpty() ? rename(editor, item, name)
                                                                : QLatin1String(Named);
        if (why.isEmpty()) {
            block = item;
            break;
        }
        refused << why;
    }
    if (!block && refused.toSet() - QSet<QString>{QLatin1String(Unreachable), QLatin1String(AtTheEdge), QLatin1String(Named)} == QSet<QString>())
        QSKIP(qPrintable(QStringLiteral("No block takes the edit: ") + refused.join(QStringLiteral("; "))));
    QVERIFY2(block, qPrintable(refused.join(QStringLiteral("; "))));
    const int number = block->blockNo();
    const QByteArray expected = withBlockChanged(held, number, [edit, y](QByteArray item) {
        if (edit == MovedDown)
            return item.replace("<ItemPosY>" + QByteArray::number(y) + "</ItemPosY>",
                                "<ItemPosY>" + QByteArray::number(y + 10) + "</ItemPosY>");
        return item.replace("<customBlockName></customBlockName>",
                            "<customBlockName>Tank &amp; &lt;level&gt;</customBlockName>")
            .replace("<ItemName></ItemName>", "<ItemName>Tank &amp; &lt;level&gt;</ItemName>");
    });
    QVERIFY(!expected.isEmpty() && expected != held);

    keys(editor, QKeySequence::Save);
    QVERIFY(!editor->document()->isModified());
    const QByteArray saved = contents(path);
    QVERIFY2(saved == expected, qPrintable(firstDifference(saved, expected)));

    // Undone, the next save writes what was read; redone, the edit again. (What a block's
    // dialog stores is not on the undo stack.)
    QCOMPARE(editor->diagramFile()->undoStack()->canUndo(), edit == MovedDown);
    if (edit == MovedDown) {
        keys(editor, QKeySequence::Undo);
        QVERIFY(editor->document()->isModified());
        keys(editor, QKeySequence::Save);
        QVERIFY2(contents(path) == held, qPrintable(firstDifference(contents(path), held)));
        keys(editor, QKeySequence::Redo);
        keys(editor, QKeySequence::Save);
        QVERIFY2(contents(path) == saved, qPrintable(firstDifference(contents(path), saved)));
    }

    // Reopened, the editor holds what was saved, and shows the name the block goes by.
    const QString shownName = block->loadData()->shownName();
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    editor = m_host->showDiagram(path);
    QVERIFY(editor);
    QVERIFY(!editor->document()->isModified());
    const QByteArray reopened = written(editor->diagramFile()->projectData());
    QVERIFY2(reopened == saved, qPrintable(firstDifference(reopened, saved)));
    BaseItem *again = editor->scene()->findBlockItem(0, number, 0);
    QVERIFY(again);
    QCOMPARE(again->loadData()->shownName(), shownName);
    if (edit == RenamedInItsDialog)
        QCOMPARE(shownName, name);
}

namespace {
constexpr int NotGate = 1;
// The states of the pack's file.
constexpr const char *PackThere = "there";
constexpr const char *PackMissing = "missing";
constexpr const char *PackCutShort = "cut short";
constexpr const char *PackFolder = "a folder in its place";

QString keptText(const KeptElements &kept)
{
    QStringList elements;
    for (const KeptElement &element : kept) {
        QStringList attributes;
        for (const auto &attribute : element.attributes)
            attributes << attribute.first + QLatin1Char('=') + attribute.second;
        elements << QStringLiteral("%1[%2]{%3}(%4) after %5")
                        .arg(element.name, attributes.join(QLatin1Char(' ')), element.text,
                             keptText(element.children), element.after);
    }
    return elements.isEmpty() ? QString() : QStringLiteral(" keeps ") + elements.join(QStringLiteral(", "));
}

// A factor of 0 means the block carries no analogue settings.
QString analogueSettings(const BlockLoadData_t::AinConfig &settings)
{
    if (settings.alfa == 0.0f)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(double(settings.alfa))
        .arg(settings.meanSize)
        .arg(settings.offset)
        .arg(settings.options);
}

QString connectionText(qint32 connection, const QStringList &texts)
{
    return connection == ArrowLoadData_t::UnreadableConnection ? ArrowLoadData_t::quoted(texts)
                                                               : QString::number(connection);
}
} // namespace

QStringList TestShellSaveWhatWasRead::records(const ProjectData *model)
{
    QStringList lines;
    if (!model)
        return lines;
    if (model->scene)
        lines << QStringLiteral("scene %1 x %2").arg(model->scene->sceneRectWidth).arg(model->scene->sceneRectHeight)
                     + keptText(model->scene->keptElements);
    lines << QStringLiteral("document") + keptText(model->keptRootElements);
    lines << QStringLiteral("item list") + keptText(model->keptListElements);
    QStringList devices;
    for (int code : model->deviceCodes)
        devices << QString::number(code);
    lines << QStringLiteral("devices ") + devices.join(QLatin1Char(' '));
    for (const BlockLoadData_t *block : model->blocks) {
        QStringList inputs;
        for (int input : block->ccInputs)
            inputs << QString::number(input);
        lines << QStringLiteral("block %1 type %2 category %3 options %4 at %5, %6 named \"%7\" (file: \"%8\") local %9 "
                                "menu %10 notes \"%11\" line \"%12\" contact %13 of %14 fed by %15 adjustable %16 "
                                "text \"%17\" analogue %18")
                     .arg(block->blockNo())
                     .arg(block->blockType())
                     .arg(block->blockCategory)
                     .arg(block->fblock ? block->fblock->options : 0)
                     .arg(block->itemPosX)
                     .arg(block->itemPosY)
                     .arg(block->customBlockName, block->itemName)
                     .arg(block->localBlockNo)
                     .arg(block->lcdMenuDurum)
                     .arg(block->notes, block->lineDescription)
                     .arg(block->contactCoilType)
                     .arg(block->ccBlockNumber)
                     .arg(inputs.join(QLatin1Char(';')))
                     .arg(block->adjustable)
                     .arg(block->blockText)
                     .arg(analogueSettings(block->ainConfig))
                     + keptText(block->keptElements);
    }
    for (const BlockLoadData_t *pack : model->blockPacks)
        lines << QStringLiteral("pack %1 of %2 local %3 at %4, %5")
                     .arg(pack->blockNo())
                     .arg(pack->subRoutineName)
                     .arg(pack->localBlockNo)
                     .arg(pack->itemPosX)
                     .arg(pack->itemPosY)
                     + keptText(pack->keptElements);
    for (const ArrowLoadData_t *link : model->arrows)
        lines << QStringLiteral("link from %1.%2 (label %3, pack %4 pin %5 connection %6) to %7.%8 (pack %9 pin %10 "
                                "connection %11)")
                     .arg(link->startItemNo)
                     .arg(link->startIndexNo)
                     .arg(link->startLLID)
                     .arg(link->startSubBlockNo)
                     .arg(link->startSubIndexNo)
                     .arg(connectionText(link->startSubConnection, link->startSubConnectionTexts))
                     .arg(link->endItemNo)
                     .arg(link->endIndexNo)
                     .arg(link->endSubBlockNo)
                     .arg(link->endSubIndexNo)
                     .arg(connectionText(link->endSubConnection, link->endSubConnectionTexts))
                     + keptText(link->keptElements);
    for (const LLabelLoadData_t *label : model->lineLabels)
        lines << QStringLiteral("label %1 of %2 at %3, %4")
                     .arg(label->lineLabelId)
                     .arg(label->parentBlockNo)
                     .arg(label->itemPosX)
                     .arg(label->itemPosY)
                     + keptText(label->keptElements);
    for (const TextItemLoadData_t *note : model->textItems)
        lines << QStringLiteral("note \"%1\" %2 size %3 bold %4 paper %5 \"%6\" %7 x %8 at %9, %10")
                     .arg(note->itemText, note->textColor)
                     .arg(note->textSize)
                     .arg(note->isBold)
                     .arg(note->drawPaper)
                     .arg(note->svgElement)
                     .arg(note->width)
                     .arg(note->height)
                     .arg(note->itemPosX)
                     .arg(note->itemPosY)
                     + keptText(note->keptElements);
    for (const BlockGroupRectLoadData_t *group : model->groupRects)
        lines << QStringLiteral("group \"%1\" %2 %3 x %4 outline %5 selectable %6 at %7, %8")
                     .arg(group->headerText, group->color)
                     .arg(group->width)
                     .arg(group->height)
                     .arg(group->viewType)
                     .arg(group->selectable)
                     .arg(group->itemPosX)
                     .arg(group->itemPosY)
                     + keptText(group->keptElements);
    for (const LibIOConnectorLoadData_t *connector : model->libConnectors)
        lines << QStringLiteral("connector %1 names %2 at %3, %4")
                     .arg(connector->connectorType)
                     .arg(connector->connectionNames.join(QLatin1Char(',')))
                     .arg(connector->itemPosX)
                     .arg(connector->itemPosY)
                     + keptText(connector->keptElements);
    for (const KeptItemLoadData_t *kept : model->keptItems)
        lines << QStringLiteral("kept item ") + kept->kind + keptText(kept->elements);
    lines.sort();
    return lines;
}

QByteArray TestShellSaveWhatWasRead::withChange(const QByteArray &document, const QByteArray &marker,
                                                const QByteArray &from, const QByteArray &to)
{
    const int at = document.indexOf(marker);
    if (at < 0)
        return QByteArray();
    // Within the item that holds the marker, else from the marker on.
    int begin = at;
    int end = document.size();
    const int item = document.lastIndexOf("<Item>", at);
    const int itemEnd = item < 0 ? -1 : document.indexOf("</Item>", item);
    if (item >= 0 && itemEnd > at) {
        begin = item;
        end = itemEnd;
    }
    const int found = document.indexOf(from, begin);
    if (found < 0 || found + from.size() > end)
        return QByteArray();
    QByteArray changed = document;
    return changed.replace(found, from.size(), to);
}

void TestShellSaveWhatWasRead::whatIsKeptAsReadReadsBackAsShown_data()
{
    // What the writer keeps as the file gave it, each in the item (or the part of the
    // document) that holds it: found by a marker, given by replacing a piece of it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("pack");
    const QByteArray fromPack0 = "<StartItemBlockNo>0</StartItemBlockNo>";
    const QByteArray fromPack1 = "<StartItemBlockNo>1</StartItemBlockNo>";
    const QByteArray intoPack0 = "<StartItemBlockNo>5</StartItemBlockNo>";
    const QByteArray label = "</StartLineLabelId>";
    const QByteArray later = "<Later level=\"2\">kept <Part>1</Part></Later>";
    const QString Main = QStringLiteral("main.kvo");
    const QString Pack = QStringLiteral("lib/pump.skvo");
    const QString There = QLatin1String(PackThere);
    // A link's pack fields read only beside the pack's number, whatever state the pack's
    // file is in.
    const auto linkRows = [&Main](const char *link, const QByteArray &marker, const QByteArray &from,
                                  const QByteArray &to) {
        for (const char *pack : {PackThere, PackMissing, PackCutShort, PackFolder})
            QTest::addRow("%s, the pack %s", link, pack) << Main << marker << from << to << QString::fromLatin1(pack);
    };
    linkRows("a link from a pack's output without its pack's number, its connection given", fromPack0, label,
             label + "<StartSubroutineConnection>0</StartSubroutineConnection>");
    linkRows("a link from a pack's output without its pack's number, its pin given", fromPack0, label,
             label + "<StartSubroutineIndexNo>0</StartSubroutineIndexNo>");
    linkRows("a link from a pack's output without its pack's number, its pin and connection given", fromPack0, label,
             label + "<StartSubroutineIndexNo>0</StartSubroutineIndexNo>"
                     "<StartSubroutineConnection>0</StartSubroutineConnection>");
    linkRows("a link into a block giving a pack input's pin and connection", fromPack1, label,
             label + "<EndSubroutineIndexNo>0</EndSubroutineIndexNo><EndSubroutineConnection>0</EndSubroutineConnection>");
    linkRows("a link into a pack's input whose connection names none", intoPack0, QByteArray("</EndSubroutineIndexNo>"),
             QByteArray("</EndSubroutineIndexNo><EndSubroutineConnection>8</EndSubroutineConnection>"));
    QTest::newRow("a link's segment without a length") << Main
        << intoPack0 << QByteArray("</OutConnectPoint>")
        << QByteArray("</OutConnectPoint><segment orientation=\"horizontal\"/>") << There;
    QTest::newRow("a link's stored route") << Main
        << QByteArray("<EndItemBlockNo>21</EndItemBlockNo>") << QByteArray("</OutConnectPoint>")
        << QByteArray("</OutConnectPoint><segment orientation=\"horizontal\" length=\"200\"/>"
                      "<segment orientation=\"vertical\" length=\"0\"/>") << There;
    // What a later version writes, in each kind of item and part of the document.
    QTest::newRow("a later element in a block") << Main << QByteArray("<FunctionNo>5</FunctionNo>")
                                                << QByteArray("</LcdMenuDurum>") << "</LcdMenuDurum>" + later << There;
    QTest::newRow("a later element in a pack") << Main << QByteArray("<FunctionNo>35000</FunctionNo>")
                                               << QByteArray("</SubRoutineName>") << "</SubRoutineName>" + later << There;
    QTest::newRow("a later element in a link") << Main << QByteArray("<StartItemBlockNo>6</StartItemBlockNo>")
                                               << QByteArray("</OutConnectPoint>") << "</OutConnectPoint>" + later << There;
    QTest::newRow("a later element in a line label") << Main << QByteArray("<ItemType>LineLabelWidget</ItemType>")
                                                     << QByteArray("</LineLabelId>") << "</LineLabelId>" + later << There;
    QTest::newRow("a later element in a note") << Main << QByteArray("<ItemType>TextItem</ItemType>")
                                               << QByteArray("</TextColor>") << "</TextColor>" + later << There;
    QTest::newRow("a later element in a group") << Main << QByteArray("<ItemType>BlockGroupWidItem</ItemType>")
                                                << QByteArray("</Color>") << "</Color>" + later << There;
    QTest::newRow("a later element in a pack's connector")
        << Pack << QByteArray("<LibConnectorType>1</LibConnectorType>") << QByteArray("</ItemPosY>")
        << "</ItemPosY>" + later << There;
    QTest::newRow("a later element in the scene") << Main << QByteArray("<Scene>") << QByteArray("</SceneRectHeight>")
                                                  << "</SceneRectHeight>" + later << There;
    QTest::newRow("a later element in the item list") << Main << QByteArray("<ItemList>") << QByteArray("<ItemList>")
                                                      << "<ItemList>" + later << There;
    QTest::newRow("a later element in the document") << Main << QByteArray("<DiagramFile>")
                                                     << QByteArray("</DiagramVersion>") << "</DiagramVersion>" + later << There;
    // Items this version cannot make.
    QTest::newRow("a block of a type this version does not know") << Main
        << QByteArray("<ItemList>") << QByteArray("<ItemList>")
        << QByteArray("<ItemList><Item><ItemType>BaseItem</ItemType><BlockType>250</BlockType>"
                      "<BlockCategory>2</BlockCategory><FunctionNo>30</FunctionNo><ItemPosX>1200</ItemPosX>"
                      "<ItemPosY>100</ItemPosY></Item>") << There;
    QTest::newRow("an item of a kind this version does not read") << Main
        << QByteArray("<ItemList>") << QByteArray("<ItemList>")
        << QByteArray("<ItemList><Item><ItemType>Hologram</ItemType><Beam>3</Beam></Item>") << There;
    // Values a save writes back as read.
    QTest::newRow("an unnamed block whose file gives an item name") << Main
        << QByteArray("<FunctionNo>5</FunctionNo>") << QByteArray("<ItemName></ItemName>")
        << QByteArray("<ItemName>DI7</ItemName>") << There;
    QTest::newRow("a note without paper") << Main << QByteArray("<ItemType>TextItem</ItemType>")
                                          << QByteArray("<SvgElement></SvgElement>")
                                          << QByteArray("<SvgElement></SvgElement>") << There;
    QTest::newRow("a scene without a size") << Main << QByteArray("<Scene>")
                                            << QByteArray("<SceneRectWidth>1700</SceneRectWidth>")
                                            << QByteArray("<SceneRectWidth>0</SceneRectWidth>") << There;
    QTest::newRow("an old device list the project does not take") << Main
        << QByteArray("<DiagramFile>") << QByteArray("</DiagramVersion>")
        << QByteArray("</DiagramVersion><DevicesInfo><NumberOfDevices>1</NumberOfDevices>"
                      "<DeviceModel0>9999</DeviceModel0></DevicesInfo>") << There;
    const QByteArray analogue = "<ItemList><Item><ItemType>BaseItem</ItemType><BlockType>30</BlockType>"
                                "<customBlockName></customBlockName><BlockCategory>12</BlockCategory>"
                                "<Options>0</Options><LcdMenuDurum>0</LcdMenuDurum>%1<ItemName></ItemName>"
                                "<ContactCoilType>0</ContactCoilType><FunctionNo>5000</FunctionNo>"
                                "<LocalBlockNo>0</LocalBlockNo><ItemPosX>1200</ItemPosX><ItemPosY>300</ItemPosY>"
                                "</Item>";
    QTest::newRow("an analogue input's filter settings") << Main
        << QByteArray("<ItemList>") << QByteArray("<ItemList>")
        << QByteArray(analogue).replace("%1", "<ainConfig.Alfa>0.25</ainConfig.Alfa><ainConfig.MeanSize>64"
                                               "</ainConfig.MeanSize><ainConfig.Offset>3</ainConfig.Offset>"
                                               "<ainConfig.Options>5</ainConfig.Options>") << There;
    QTest::newRow("an analogue input's filter settings without their factor") << Main
        << QByteArray("<ItemList>") << QByteArray("<ItemList>")
        << QByteArray(analogue).replace("%1", "<ainConfig.Offset>3</ainConfig.Offset>") << There;
    QTest::newRow("an analogue input's filter settings with a factor of 0") << Main
        << QByteArray("<ItemList>") << QByteArray("<ItemList>")
        << QByteArray(analogue).replace("%1", "<ainConfig.Alfa>0</ainConfig.Alfa><ainConfig.Offset>3</ainConfig.Offset>") << There;
}

// olderlinks.kvo (two pump packs, their links from the packs' outputs written as older
// versions wrote them) with a line label, a note and a group, in a plant project with
// lib/pump.skvo (or with it missing, cut short or a folder in its place); the diagram or the pack holds one thing the writer
// keeps as the file gave it. That file opened in the editor, a NOT placed from the gate
// tree, Ctrl+S, the editor closed. The file, read afresh, is the
// model the editor showed: a fresh opening of a copy of the folder holds every record
// as the editor held it, and Build with the editor open, with it closed and in the
// fresh copy gives one image (or refuses in all three).
void TestShellSaveWhatWasRead::whatIsKeptAsReadReadsBackAsShown()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, pack);
    const QByteArray base =
        ShellHost::fixture(QStringLiteral("packs/olderlinks.kvo"))
            .replace("    </ItemList>",
                     "        <Item>\n            <ItemType>LineLabelWidget</ItemType>\n"
                     "            <LineLabelId>1</LineLabelId>\n            <ParentBitemFuncNo>5</ParentBitemFuncNo>\n"
                     "            <ItemPosX>120</ItemPosX>\n            <ItemPosY>440</ItemPosY>\n        </Item>\n"
                     "        <Item>\n            <ItemType>TextItem</ItemType>\n"
                     "            <ItemText><![CDATA[Pump station]]></ItemText>\n"
                     "            <TextColor>#000000</TextColor>\n            <TextSize>12</TextSize>\n"
                     "            <DrawPaper>0</DrawPaper>\n            <IsBold>1</IsBold>\n"
                     "            <SvgElement></SvgElement>\n            <Width>200</Width>\n"
                     "            <Height>40</Height>\n            <ItemPosX>640</ItemPosX>\n"
                     "            <ItemPosY>520</ItemPosY>\n        </Item>\n"
                     "        <Item>\n            <ItemType>BlockGroupWidItem</ItemType>\n"
                     "            <ItemPosX>1100</ItemPosX>\n            <ItemPosY>600</ItemPosY>\n"
                     "            <HeaderText><![CDATA[Spare]]></HeaderText>\n            <Color>#ff0000</Color>\n"
                     "            <ViewType>1</ViewType>\n            <Width>300</Width>\n"
                     "            <Height>200</Height>\n            <Selectable>0</Selectable>\n        </Item>\n"
                     "    </ItemList>");
    PlantProject::Files files{{QStringLiteral("main.kvo"), base}};
    if (pack == QLatin1String(PackThere))
        files.append(PlantProject::pumpPack());
    else if (pack == QLatin1String(PackCutShort))
        files.append({PlantProject::pumpPack().first, PlantProject::pumpPack().second.left(400)});
    else if (pack == QLatin1String(PackFolder))
        files.append({PlantProject::pumpPack().first + QStringLiteral("/notes.txt"), QByteArray("kept")});
    QByteArray &changed = files[file == QLatin1String("main.kvo") ? 0 : 1].second;
    changed = withChange(changed, marker, from, to);
    QVERIFY(!changed.isEmpty());
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    PlantProject plant(*m_host, name, files, PlantProject::NotShown);
    QVERIFY(plant.isReady());
    Nodewright *editor = m_host->showDiagram(plant.folder + QLatin1Char('/') + file);
    QVERIFY(editor);
    QTreeWidget tree;
    editor->editorWidget()->mainWidget()->initGateTreeWidget(&tree);
    QVERIFY(placeGate(editor, &tree, NotGate, QPointF(300, 800)));
    QVERIFY(editor->document()->isModified());
    keys(editor, QKeySequence::Save);
    QVERIFY(!editor->document()->isModified());
    const QStringList shown = records(editor->scene()->projectData());
    QVERIFY(!shown.isEmpty());
    const QByteArray built = buildImage(plant.project);
    ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
    QVERIFY(Core::EditorManager::documentModel()->editors().isEmpty());
    QCOMPARE(buildImage(plant.project), built);

    // A fresh opening of a copy.
    const QString fresh = m_host->dir.filePath(name + QStringLiteral("_fresh"));
    QVERIFY(ShellHost::copyFolder(plant.folder, fresh));
    LumaflwProject *project = ShellHost::openProjectFile(fresh + QLatin1Char('/') + name + QStringLiteral(".kvopro"));
    QVERIFY(project);
    Nodewright *reopened = m_host->showDiagram(fresh + QLatin1Char('/') + file);
    QVERIFY(reopened);
    QCOMPARE(records(reopened->scene()->projectData()), shown);
    QCOMPARE(buildImage(project), built);
}

QTEST_MAIN(TestShellSaveWhatWasRead)
#include "tst_shell_savewhatwasread.moc"
