/*
 * Lets scene tests run without the real editor window. RecordingShell owns a real scene, passes
 * documents, models and run states on, and notes the calls in public fields that a test compares
 * afterwards. TestBlock is a small block item with a filled record and ports, and SceneInput puts
 * mouse and key events straight into a scene. A document has to be set before open() is called,
 * because the parsed model is handed to it.
 */
#pragma once

#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "scene/baseitem.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/itemtypes.h"
#include "userprompt/userprompt.h"

#include <QGraphicsSceneMouseEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// An editor around the scene that records what the document and the scene ask of it.
class RecordingShell : public EditorShell
{
public:
    // The menus are declared before m_scene, so they exist when the scene receives their pointers
    // and are destroyed after it.
    RecordingShell()
        : itemMenu(new QMenu)
        , backgroundMenu(new QMenu)
        , m_scene(new EditorScene(itemMenu.get(), backgroundMenu.get(), this))
    {
        itemMenu->addAction(QStringLiteral("Object Properties"));
        backgroundMenu->addAction(QStringLiteral("Paste"));
    }

    EditorScene *scene() const override { return m_scene.get(); }
    void setDocument(DiagramFile *document) override
    {
        this->document = document;
        m_scene->setDocument(document);
    }
    // The pointer is noted even with no document set, so a test can check that the very model of a
    // project was passed.
    void loadData(ProjectData *data) override
    {
        loaded = data;
        if (document)
            document->setProjectData(data);
    }
    void setRunMode(int state) override
    {
        runModes.append(state);
        m_scene->setRunState(state);
    }
    void focusOnItem(int blockNo) override { focused.append(blockNo); }
    void updateSideBars() override { ++sideBarUpdates; }
    void showNotice(const QString &text) override { notices.append(text); }
    void setFileName(const QString &name) override { fileName = name; }
    // Name and bytes are noted before parsing, so they can be read after a failed load too. If
    // parsing gives null, the document keeps the model it had. The fileName parameter hides the
    // field of that name, which setFileName() alone sets.
    bool open(const QByteArray &bytes, const QString &fileName, QString *) override
    {
        openedFileName = fileName;
        openedBytes = bytes;
        ProjectData *data = KvoFileProcessor::loadFileData(bytes);
        if (!data)
            return false;
        document->setProjectData(data);
        // The key is the document's own name, not the fileName argument, so the document needs its
        // final name by now.
        document->projectTree()->insertKvoData(document->fileName(), data);
        return true;
    }
    // Nothing is written to disk. The call is noted whether it succeeds or not, and a test sets
    // saveResult to false to play a failed save.
    bool save(const QString &name, bool autoSave, QString *) override
    {
        saves.append({name, autoSave});
        return saveResult;
    }
    Core::IEditor *editor() const override { return nullptr; }
    void setTitle(const QString &title) override { titles.append(title); }
    void contentSaved() override { ++contentSaves; }

    std::unique_ptr<QMenu> itemMenu;
    std::unique_ptr<QMenu> backgroundMenu;
    // Neither pointer is owned; the shell deletes neither the document nor the model.
    DiagramFile *document = nullptr;
    ProjectData *loaded = nullptr;
    QList<int> runModes;
    QList<int> focused;
    int sideBarUpdates = 0;
    QString fileName;
    QString openedFileName;
    QByteArray openedBytes;
    QList<QPair<QString, bool>> saves;
    bool saveResult = true;
    QStringList titles;
    int contentSaves = 0;
    QStringList notices;

private:
    std::unique_ptr<EditorScene> m_scene;
};

// A block item as the FBD block item is: type 15, drawn as its body.
class TestBlock : public BaseItem
{
public:
    TestBlock(EditorScene *scene, int fbdType, int category, int number, int itemType = ItemType::Block)
        : BaseItem(scene)
        , m_itemType(itemType)
    {
        // Category, number and type are set before createPorts(), so the ports are made for a
        // record already filled.
        loadData()->blockCategory = category;
        loadData()->setBlockNo(number);
        loadData()->setBlockType(fbdType);
        createPorts();
    }
    int type() const override { return m_itemType; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override { painter->drawRect(body()); }

private:
    int m_itemType;
};

// Scene mouse and key events sent as the view would send them.
namespace SceneInput {

inline void mouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButtonDownScenePos(button, pos);
    event.setButton(button);
    // Qt leaves the released button out of buttons(), so a release reports none, while other types
    // report the button as held.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setModifiers(modifiers);
    // A new event starts as accepted; QGraphicsView clears the flag before it sends a mouse event
    // to the scene, and so does this.
    event.setAccepted(false);
    // sendEvent() delivers at once, so the event may live on the stack and its effect can be
    // checked on return.
    QCoreApplication::sendEvent(scene, &event);
}

inline void press(QGraphicsScene *scene, const QPointF &pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(scene, QEvent::GraphicsSceneMousePress, pos, button, modifiers);
}

inline void release(QGraphicsScene *scene, const QPointF &pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(scene, QEvent::GraphicsSceneMouseRelease, pos, button, modifiers);
}

inline void key(QGraphicsScene *scene, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(scene, &event);
}

} // namespace SceneInput
