#pragma once

#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/portwidget.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>

#include <algorithm>
#include <tuple>

// A link as the user sees it: start block, output, end block, input.
using Link = std::tuple<int, int, int, int>;

// The links a scene draws, in order.
inline QList<Link> sceneLinks(EditorScene *scene)
{
    QList<Link> links;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link) {
            const auto *link = static_cast<Arrow *>(item);
            links.append({link->startPort()->blockNo(), link->startPort()->index(), link->endPort()->blockNo(),
                          link->endPort()->index()});
        }
    std::sort(links.begin(), links.end());
    return links;
}

// What a user does in a diagram's view.
namespace ViewInput {

inline QGraphicsView *viewOf(Nodewright *editor)
{
    return editor->editorWidget()->mainWidget()->view();
}

// The editor in front, its window active and the keyboard in its view, as after a click
// on the diagram's background.
inline void clickInto(ShellHost &host, Nodewright *editor)
{
    host.window->resize(1400, 900);
    host.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));
    Core::EditorManager::activateEditor(editor);
    host.window->activateWindow();
    QApplication::setActiveWindow(host.window.get());
    QVERIFY(QTest::qWaitForWindowActive(host.window.get()));
    QTest::mouseClick(viewOf(editor)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(viewOf(editor)->hasFocus());
}

// A rubber band dragged across the viewport over the area (kept inside the page), from a
// corner where no item lies to the opposite one.
inline void rubberBand(Nodewright *editor, const QRectF &wanted)
{
    QGraphicsView *view = viewOf(editor);
    EditorScene *scene = editor->scene();
    const QRectF area = wanted.normalized().intersected(scene->sceneRect().adjusted(1, 1, -1, -1));
    view->ensureVisible(area, 10, 10);
    QWidget *viewport = view->viewport();
    const QList<QPair<QPointF, QPointF>> corners{{area.topLeft(), area.bottomRight()},
                                                {area.bottomRight(), area.topLeft()},
                                                {area.topRight(), area.bottomLeft()},
                                                {area.bottomLeft(), area.topRight()}};
    const auto empty = std::find_if(corners.cbegin(), corners.cend(), [scene](const QPair<QPointF, QPointF> &corner) {
        return !scene->itemAt(corner.first, QTransform());
    });
    QVERIFY2(empty != corners.cend(), "no corner of the band is empty");
    const QPoint from = view->mapFromScene(empty->first);
    const QPoint to = view->mapFromScene(empty->second);
    QVERIFY(viewport->rect().contains(from));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace ViewInput
