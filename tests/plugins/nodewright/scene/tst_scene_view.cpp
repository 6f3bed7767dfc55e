/*
 * Drives a DiagramView through its methods and through key, mouse and wheel events, and checks its
 * zoom, scrolling, drag mode and painted background. init() builds a new shell, document and view
 * around the shell's scene for each test, and cleanup() takes them down in reverse order. Tests
 * that depend on scroll bars or mouse positions show the view and wait for its window first. The
 * background tests paint into an image instead and compare single pixels.
 */
#include "scenefixture.h"

#include <QScrollBar>
#include <QWheelEvent>

class TestSceneView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void zoomSteps();
    void zoomOutClamps();
    void controlRightResetsKeepingScroll();
    void wheel();
    void spacePans();
    void pressDuringSimulation();
    void ladderBackground();
    void fbdBackground();

private:
    std::unique_ptr<RecordingShell> m_shell;
    std::unique_ptr<DiagramFile> m_document;
    std::unique_ptr<DiagramView> m_view;
    // Borrowed from m_shell: good from init() until cleanup() resets the shell.
    EditorScene *m_scene = nullptr;
};

void TestSceneView::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    m_shell = std::make_unique<RecordingShell>();
    m_scene = m_shell->scene();
    m_document = std::make_unique<DiagramFile>(m_shell.get());
    m_scene->setDocument(m_document.get());
    // Far larger than the 800 by 600 view, so that both scroll bars have room to move.
    m_scene->setSceneRect(0, 0, 5000, 5000);
    m_view = std::make_unique<DiagramView>(m_scene);
    m_view->resize(800, 600);
}

void TestSceneView::cleanup()
{
    // The view goes first because it shows the shell's scene, and the document goes before the
    // shell it was given.
    m_view.reset();
    m_document.reset();
    m_shell.reset();
    UserPrompt::stopRecording();
}

void TestSceneView::construction()
{
    QCOMPARE(m_view->zoom(), 1.0);
    QVERIFY(m_view->acceptDrops());
    QCOMPARE(m_view->dragMode(), QGraphicsView::RubberBandDrag);
    QCOMPARE(m_view->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
}

void TestSceneView::zoomSteps()
{
    // One step adds 0.02 to the zoom, so 25 steps make 1.5 and 10 more make 1.7.
    for (int i = 0; i < 25; ++i)
        m_view->zoomIn();
    QVERIFY(qAbs(m_view->zoom() - 1.5) < 1e-9);
    QVERIFY(qAbs(m_view->transform().m11() - 1.5) < 1e-9);
    for (int i = 0; i < 10; ++i)
        m_view->zoomIn();
    QCOMPARE(m_view->zoom(), 1.7);
    // The scale is replaced, not multiplied.
    QCOMPARE(m_view->transform().m11(), 1.7);
    QVERIFY(m_view->testAttribute(Qt::WA_AlwaysShowToolTips));
    m_view->resetZoom();
    QCOMPARE(m_view->transform().m11(), 1.0);
}

void TestSceneView::zoomOutClamps()
{
    // Far more than can be taken off 1.0. The zoom stops at 0.005 and a further step stays there;
    // at zero the scene could not be mapped back from the view.
    m_view->zoomOut(100);
    QCOMPARE(m_view->zoom(), 0.005);
    m_view->zoomOut();
    QCOMPARE(m_view->zoom(), 0.005);
}

void TestSceneView::controlRightResetsKeepingScroll()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->zoomIn(10);
    m_view->horizontalScrollBar()->setValue(700);
    m_view->verticalScrollBar()->setValue(400);
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, Qt::ControlModifier, QPoint(100, 100));
    QCOMPARE(m_view->zoom(), 1.0);
    QCOMPARE(m_view->transform().m11(), 1.0);
    // The scroll range shrinks with the scale, so the old 700 need not survive. What counts is
    // that the view did not jump back to the left edge.
    QVERIFY(m_view->horizontalScrollBar()->value() > 0);
}

void TestSceneView::wheel()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    const QPointF at(100, 100);
    // An angle delta of 120 is one notch of the wheel, negative when turned towards the user.
    // Without Ctrl it scrolls and leaves the zoom alone; with Ctrl the same notch is one zoom
    // step, 1.0 - 0.02 = 0.98.
    QWheelEvent down(at, m_view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view->viewport(), &down);
    QCOMPARE(m_view->zoom(), 1.0);
    QVERIFY(m_view->verticalScrollBar()->value() > 0);
    QWheelEvent zoomOut(at, m_view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view->viewport(), &zoomOut);
    QVERIFY(qAbs(m_view->zoom() - 0.98) < 1e-9);
    QWheelEvent zoomIn(at, m_view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view->viewport(), &zoomIn);
    QVERIFY(qAbs(m_view->zoom() - 1.0) < 1e-9);
}

void TestSceneView::spacePans()
{
    QTest::keyPress(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_view->dragMode(), QGraphicsView::ScrollHandDrag);
    QTest::keyRelease(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_view->dragMode(), QGraphicsView::RubberBandDrag);
    // While a note is edited Space is text, but its release still returns to the band.
    m_scene->setTextEditing(true);
    QTest::keyPress(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_view->dragMode(), QGraphicsView::RubberBandDrag);
    // The press above did not switch modes, so hand mode is set directly to show that the release
    // leaves it even while text is edited.
    m_view->setDragMode(QGraphicsView::ScrollHandDrag);
    QTest::keyRelease(m_view.get(), Qt::Key_Space);
    QCOMPARE(m_view->dragMode(), QGraphicsView::RubberBandDrag);
}

void TestSceneView::pressDuringSimulation()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_scene->setRunState(0);
    m_scene->setMode(0);
    // In mode 0 a press on the scene ends in itemInserted, so the signal shows whether the press
    // got through.
    QSignalSpy inserted(m_scene, &EditorScene::itemInserted);
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Simulation is running. Error Code: 11"));
    // The press still reaches the scene.
    QCOMPARE(inserted.count(), 1);
}

void TestSceneView::ladderBackground()
{
    m_document->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
    m_scene->setSceneRect(0, 0, 1700, 1200);
    m_scene->createBaraObjects();
    // The scene alone has no page; the view draws the rungs and the rail.
    struct Probe : DiagramView
    {
        using DiagramView::DiagramView;
        using DiagramView::drawBackground;
    };
    Probe probe(m_scene);
    QImage page(1700, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter pagePainter(&page);
    // drawBackground() is protected in QGraphicsView, and the using line in Probe makes it
    // callable. The rectangle asked for is 10 by 10, yet pixels at y = 500 are checked: the view
    // paints the page beyond the exposed part.
    probe.drawBackground(&pagePainter, QRectF(0, 0, 10, 10));
    // The painter has to let go of the image before its pixels are read.
    pagePainter.end();
    QCOMPARE(page.pixelColor(10, 500), QColor(QStringLiteral("#6f7172")));    // the rail
    QCOMPARE(page.pixelColor(150, 500), QColor(QStringLiteral("#BBBEBF")));   // a rung row
    QCOMPARE(page.pixelColor(150, 1150), QColor(Qt::white));                  // below the last row
}

void TestSceneView::fbdBackground()
{
    m_scene->setSceneRect(0, 0, 100, 100);
    m_document->projectTree()->bgColor = QStringLiteral("#BEBEBE");
    m_scene->updateOptions();
    struct Probe : DiagramView
    {
        using DiagramView::DiagramView;
        using DiagramView::drawBackground;
    };
    Probe probe(m_scene);
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Asked for a rectangle of 1 by 1, the view still paints (19, 19) black and fills (15, 15)
    // with the project's colour.
    probe.drawBackground(&painter, QRectF(0, 0, 1, 1));
    painter.end();
    QCOMPARE(page.pixelColor(19, 19), QColor(Qt::black));
    QCOMPARE(page.pixelColor(15, 15), QColor(QStringLiteral("#BEBEBE")));
}

QTEST_MAIN(TestSceneView)
#include "tst_scene_view.moc"
