#pragma once

#include "sceneedit/scenecommand.h"

#include <QPointF>
#include <QString>

class Arrow;
class BlockGroupRectWidget;
class LibraryIOConnector;
class LineLabelWidget;
class PortWidget;
class TextItem;
struct ArrowLoadData_t;
struct BlockGroupRectLoadData_t;
struct LLabelLoadData_t;
struct TextItemLoadData_t;

// Adds the input and output connectors of a block pack, or one of them when loaded.
// Out of the scene the connectors and their records are the command's.
class AddLibIoConnectorCommand : public SceneCommand
{
public:
    AddLibIoConnectorCommand(const QPointF &pos, EditorScene *scene, bool loaded);
    AddLibIoConnectorCommand(int connectorType, int x, int y, EditorScene *scene, bool loaded);
    ~AddLibIoConnectorCommand() override;

    // The connector of that type the command made, or null.
    LibraryIOConnector *connector(int connectorType) const { return connectorType == 1 ? m_second : m_first; }

protected:
    void apply() override;
    void revert() override;

private:
    void place(LibraryIOConnector *connector, const QPointF &position);

    bool m_inScene = false;
    bool m_firstRedo = false;
    bool m_loaded = false;
    LibraryIOConnector *m_first = nullptr;
    LibraryIOConnector *m_second = nullptr;
    int m_which = -1;
    QPointF m_position;
};

// Adds a link between two ports. Out of the scene the link is the command's, and so
// is its record once the model has had it; a link that could not be made is dropped
// with its command.
class AddLineCommand : public SceneCommand
{
public:
    AddLineCommand(PortWidget *start, PortWidget *end, EditorScene *scene);
    AddLineCommand(ArrowLoadData_t *record, EditorScene *scene, bool loaded);
    ~AddLineCommand() override;

    Arrow *arrow() const { return m_arrow; }

protected:
    void apply() override;
    void revert() override;

private:
    Arrow *m_arrow = nullptr;
    PortWidget *m_start = nullptr;
    PortWidget *m_end = nullptr;
    QPointF m_position;
    bool m_loaded = false;
    bool m_inScene = false;
};

// Adds a line label; out of the scene the label and its record are the command's.
class AddLineLabelCommand : public SceneCommand
{
public:
    AddLineLabelCommand(const QPointF &pos, EditorScene *scene, bool loaded, bool addAlways);
    AddLineLabelCommand(LLabelLoadData_t *record, EditorScene *scene, bool loaded);
    ~AddLineLabelCommand() override;

    LineLabelWidget *label() const { return m_label; }

protected:
    void apply() override;
    void revert() override;

private:
    LineLabelWidget *m_label = nullptr;
    QPointF m_position;
    bool m_loaded = false;
    bool m_inScene = false;
};

// Adds a note; out of the scene the note and its record are the command's.
class AddTextCommand : public SceneCommand
{
public:
    AddTextCommand(const QPointF &pos, EditorScene *scene, const QString &text);
    AddTextCommand(TextItemLoadData_t *record, EditorScene *scene, bool loaded);
    ~AddTextCommand() override;

    TextItem *note() const { return m_note; }

protected:
    void apply() override;
    void revert() override;

private:
    void joinSceneNotes();

    TextItem *m_note = nullptr;
    QString m_font;
    QString m_colour;
    QString m_text;
    QPointF m_position;
    bool m_loaded = false;
    bool m_inScene = false;
};

// Adds a block group. A new group whose dialog was cancelled is not to be pushed
// (see isAccepted). Out of the scene the group and its record are the command's.
class AddBGroupRectCommand : public SceneCommand
{
public:
    AddBGroupRectCommand(qreal x1, qreal y1, qreal x2, qreal y2, EditorScene *scene, bool loaded);
    AddBGroupRectCommand(BlockGroupRectLoadData_t *record, EditorScene *scene, bool loaded);
    ~AddBGroupRectCommand() override;

    BlockGroupRectWidget *group() const;
    bool isAccepted() const;

protected:
    void apply() override;
    void revert() override;

private:
    void afterMaking();

    QPointer<BlockGroupRectWidget> myBRectWidget;
    QPointF m_topLeft;
    QPointF m_bottomRight;
    bool m_loaded = false;
    bool m_inScene = false;
};
