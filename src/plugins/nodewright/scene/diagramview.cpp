/*
 * Shows an EditorScene with zoom, panning and a painted page or ladder grid. The zoom methods and
 * Ctrl with the wheel end in changeZoom(), which limits m_zoom, and applyZoom() then rebuilds the
 * view's transform from it. Holding Space swaps rubber-band selection for hand dragging until the
 * key is released. Events not used here go on to QGraphicsView, which passes them to the scene.
 */
#include "scene/diagramview.h"

#include "scene/editorscene.h"
#include "scene/itemtypes.h"

#include "model/outputmessage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr int SimulationRunningCode = 11;
constexpr int ZoomSteps = 50;
} // namespace

DiagramView::DiagramView(EditorScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
    , m_scene(scene)
{
    setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void DiagramView::applyZoom()
{
    // The scroll position stays; the scale is replaced, not multiplied.
    const QTransform current = transform();
    // Translating before scaling leaves dx and dy as they are; in the reverse order they would be
    // multiplied by m_zoom.
    QTransform fresh;
    fresh.translate(current.dx(), current.dy());
    fresh.scale(m_zoom, m_zoom);
    setTransform(fresh);
}

void DiagramView::changeZoom(double delta)
{
    // Steps are added, not multiplied: 1.0 takes 35 steps of 0.02 to reach 1.7. At the lower end
    // 0.02 less one step is held at 0.005, so zooming in again gives 0.025.
    m_zoom = qBound(MinimumZoom, m_zoom + delta, MaximumZoom);
    applyZoom();
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void DiagramView::resetZoom()
{
    m_zoom = 1.0;
    applyZoom();
}

void DiagramView::zoomIn(int range)
{
    changeZoom(double(range) / ZoomSteps);
}

void DiagramView::zoomIn()
{
    zoomIn(1);
}

void DiagramView::zoomOut(int range)
{
    changeZoom(-double(range) / ZoomSteps);
}

void DiagramView::zoomOut()
{
    zoomOut(1);
}

void DiagramView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One event is one step whatever its angle; a purely sideways turn has a y of 0 and changes
    // nothing.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        changeZoom(-1.0 / ZoomSteps);
    else if (delta > 0)
        zoomIn(1);
}

void DiagramView::mousePressEvent(QMouseEvent *event)
{
    if (m_scene && m_scene->runState() == RunState::Simulation && m_scene->mode() == EditMode::InsertItem)
        OutputMessage::errorMessage(SimulationRunningCode, QString());
    if ((event->modifiers() & Qt::ControlModifier) && event->button() == Qt::RightButton) {
        resetZoom();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void DiagramView::keyPressEvent(QKeyEvent *event)
{
    // While a text is edited, Space has to reach the text item as a character.
    if (event->key() == Qt::Key_Space && !(m_scene && m_scene->isTextEditing())) {
        setDragMode(QGraphicsView::ScrollHandDrag);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void DiagramView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        setDragMode(QGraphicsView::RubberBandDrag);
        event->accept();
        return;
    }
    QGraphicsView::keyReleaseEvent(event);
}

void DiagramView::drawBackground(QPainter *painter, const QRectF &)
{
    if (!m_scene)
        return;
    painter->save();
    painter->setPen(Qt::darkGray);
    if (m_scene->isLadder()) {
        const BaraGrid *grid = m_scene->ladderGrid();
        painter->setBrush(QColor(QStringLiteral("#BBBEBF")));
        painter->setPen(QColor(QStringLiteral("#979a9e")));
        // The order matters: column lines go over the row rectangles, and the rail drawn last
        // covers both.
        for (const QRectF &row : grid->rows)
            painter->drawRect(row);
        for (int x : grid->columns)
            painter->drawLine(QPointF(x, 0), QPointF(x, grid->railRect.height()));
        painter->save();
        painter->setBrush(QColor(QStringLiteral("#6f7172")));
        painter->drawRect(grid->railRect);
        painter->restore();
    } else {
        painter->setBrush(m_scene->backgroundBrush());
        painter->drawRect(m_scene->sceneRect());
    }
    painter->restore();
}
