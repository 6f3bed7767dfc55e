#include "shellfixture.h"

#include "blockdialogs/childitem.h"
#include "blockdialogs/dialogformbuilder.h"
#include "document/diagramfile.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"

#include <QBuffer>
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

QTEST_MAIN(TestShellSaveWhatWasRead)
#include "tst_shell_savewhatwasread.moc"
