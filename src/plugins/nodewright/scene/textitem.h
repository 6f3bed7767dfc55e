#pragma once

#include "scene/itemtypes.h"

#include <QGraphicsRectItem>
#include <QObject>

#include <memory>

class EditorScene;
class QMenu;
class QSvgRenderer;
class QTextDocument;
struct TextItemLoadData_t;

// A sticky note on a diagram: a paper from the scene's notes drawing with plain text
// on it, edited in place, resized by its bottom-right grip, deleted by its icon.
class TextItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    TextItem(TextItemLoadData_t *record, EditorScene *scene);
    explicit TextItem(EditorScene *scene);
    ~TextItem() override;

    int type() const override { return ItemType::Note; }
    TextItemLoadData_t *loadData() const { return m_record; }
    // A new note owns its record until the diagram model takes it.
    TextItemLoadData_t *takeRecord();
    // Taken out of the model (deleted, or its insertion undone), the note owns its record again.
    void adoptRecord() { m_ownsRecord = true; }
    QFont font() const;
    QString text() const;
    QColor textColor() const;
    void setFont(const QFont &font);
    void setTextColor(const QColor &colour);
    void setText(const QString &text);
    void setSvgElement(const QString &element);
    void setSvgRenderer(QSvgRenderer *renderer);
    void setDrawPaper(bool draw);
    // Whether the note is drawn on its paper: asked for, and a paper chosen.
    bool paperShown() const;
    void storePosition();

    bool isEditing() const;
    // The note's menu, made on first use.
    QMenu *menu() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void noteRectChanged();
    void noteTextChanged();
    void noteTextEdited();
    void deleteMe(QGraphicsItem *item);

public slots:
    void on_actionIncreaseSize();
    void on_actionDecreaseSize();
    void on_actionFontSize(int size);
    void on_actionSetColorRed();
    void on_actionSetColorBlue();
    void on_actionSetColorGreen();
    void on_actionSetColorBlack();
    void on_actionSetColorWhite();
    void on_boldActionTriggered(bool bold);
    void on_actionDrawPaperTriggered(bool draw);
    void on_actionSetBgColorRed();
    void on_actionSetBgColorBlue();
    void on_actionSetBgColorGreen();
    void on_actionSetBgColorBlack();
    void on_actionSetBgColorWhite();
    void on_actionSetBgColorYellow();
    void on_actionSetBgColorOrange();
    void on_actionSetBgColorPink();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Private;

    void setUp();
    void buildMenus() const;
    void setPointSize(int size);
    void setTextColorName(const QColor &colour);
    void setPaper(const QString &element);
    void endEditing();
    QRectF textRect() const;
    QRectF gripRect() const;
    QRectF deleteRect() const;

    TextItemLoadData_t *m_record;
    bool m_ownsRecord = false;
    std::unique_ptr<Private> d;
    mutable QMenu *m_menu = nullptr;
};
