#pragma once

#include <QGraphicsView>

class EditorScene;

// The view of one diagram: zoom in fiftieths between 0.005 and 1.7 keeping the
// scrolled position, Space to pan, rubber-band selection, and the page background.
class DiagramView : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr double MinimumZoom = 0.005;
    static constexpr double MaximumZoom = 1.7;

    explicit DiagramView(EditorScene *scene, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }

public slots:
    void resetZoom();
    void zoomIn(int range);
    void zoomIn();
    void zoomOut(int range);
    void zoomOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void applyZoom();
    void changeZoom(double delta);

    double m_zoom = 1.0;
    EditorScene *m_scene;
};
