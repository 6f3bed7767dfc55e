#include "shellfixture.h"

#include "shell/diagramprintdialog.h"
#include "shell/printicons.h"
#include "shell/qetprintpreviewdialog.h"

#include "scene/editorscene.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace {

QStringList zoomTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

const QStringList StandardZooms = {QStringLiteral("25.00 %"),  QStringLiteral("50.00 %"),  QStringLiteral("75.00 %"),
                                   QStringLiteral("100.00 %"), QStringLiteral("150.00 %"), QStringLiteral("200.00 %"),
                                   QStringLiteral("400.00 %"), QStringLiteral("800.00 %")};

} // namespace

// The print preview over a diagram's print job.
class TestShellPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void zoomList();
    void navigation();
    void fitOptionRepaints();
    void pageLayoutAction_data();
    void pageLayoutAction();
    void toggles();
    void icons();

private:
    std::unique_ptr<QETPrintPreviewDialog> makePreview();

    std::unique_ptr<ShellHost> m_host;
    Nodewright *m_editor = nullptr;
    std::unique_ptr<DiagramPrintDialog> m_job;
};

void TestShellPreview::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    m_editor = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("plant/main.kvo")));
    QVERIFY(m_editor);
}

void TestShellPreview::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPreview::init()
{
    UserPrompt::startRecording();
    m_editor->scene()->setSceneRect(0, 0, 1700, 1200);
    m_job = std::make_unique<DiagramPrintDialog>(m_editor->scene());
    m_job->jobPrinter()->setOutputFormat(QPrinter::PdfFormat);
    m_job->jobPrinter()->setOutputFileName(m_host->dir.filePath(QStringLiteral("preview.pdf")));
}

void TestShellPreview::cleanup()
{
    m_job.reset();
    UserPrompt::stopRecording();
}

std::unique_ptr<QETPrintPreviewDialog> TestShellPreview::makePreview()
{
    auto preview = std::make_unique<QETPrintPreviewDialog>(m_editor->scene(), m_job->jobPrinter());
    connect(preview.get(), &QETPrintPreviewDialog::paintRequested, m_job.get(),
            [this](EditorScene *scene, bool fitPage, QPrinter *) { m_job->print(scene, fitPage); });
    preview->previewWidget()->updatePreview();
    return preview;
}

void TestShellPreview::zoomList()
{
    std::unique_ptr<QETPrintPreviewDialog> preview = makePreview();
    QComboBox *box = preview->zoomList();
    QPrintPreviewWidget *widget = preview->previewWidget();

    // On opening: the standard factors plus the current one, which is current.
    const qreal opening = widget->zoomFactor();
    QStringList expected = StandardZooms;
    const QString openingText = QStringLiteral("%1 %").arg(opening * 100, 0, 'f', 2);
    if (!StandardZooms.contains(openingText) && int(opening * 100) != 0)
        QCOMPARE(box->count(), 9);
    QCOMPARE(box->currentText(), openingText);

    widget->setZoomFactor(1);
    preview->updateZoomList();
    QCOMPARE(zoomTexts(box), StandardZooms);
    QCOMPARE(box->currentText(), QStringLiteral("100.00 %"));

    preview->zoomIn();
    expected.insert(4, QStringLiteral("133.33 %"));
    QCOMPARE(zoomTexts(box), expected);
    QCOMPARE(box->currentText(), QStringLiteral("133.33 %"));

    box->setCurrentIndex(StandardZooms.indexOf(QStringLiteral("400.00 %")) + 1);
    QCOMPARE(widget->zoomFactor(), 4.0);
    QCOMPARE(zoomTexts(box), StandardZooms);
    QCOMPARE(box->currentText(), QStringLiteral("400.00 %"));

    preview->zoomOut();
    QCOMPARE(box->currentText(), QStringLiteral("300.00 %"));
    QCOMPARE(box->count(), 9);
}

void TestShellPreview::navigation()
{
    std::unique_ptr<QETPrintPreviewDialog> preview = makePreview();
    QPrintPreviewWidget *widget = preview->previewWidget();
    preview->findChild<QCheckBox *>(QStringLiteral("fitPageBox"))->setChecked(false);
    const int pages = m_job->columnPageCount(m_editor->scene(), false) * m_job->rowPageCount(m_editor->scene(), false);
    QVERIFY(pages > 1);
    QCOMPARE(widget->pageCount(), pages);

    preview->firstPage();
    QCOMPARE(widget->currentPage(), 1);
    preview->previousPage();
    QCOMPARE(widget->currentPage(), 1);
    preview->nextPage();
    QCOMPARE(widget->currentPage(), 2);
    preview->lastPage();
    QCOMPARE(widget->currentPage(), pages);
    preview->nextPage();
    QCOMPARE(widget->currentPage(), pages);
}

void TestShellPreview::fitOptionRepaints()
{
    std::unique_ptr<QETPrintPreviewDialog> preview = makePreview();
    auto *fit = preview->findChild<QCheckBox *>(QStringLiteral("fitPageBox"));
    QVERIFY(fit->isChecked());
    QVERIFY(preview->fitPageChecked());
    QCOMPARE(preview->previewWidget()->pageCount(), 1);
    fit->setChecked(false);
    QVERIFY(preview->previewWidget()->pageCount() > 1);
    fit->setChecked(true);
    QCOMPARE(preview->previewWidget()->pageCount(), 1);

    // The whole sheet reaches the job's printer.
    auto *fullPage = preview->findChild<QCheckBox *>(QStringLiteral("fullPageBox"));
    QCOMPARE(fullPage->isChecked(), m_job->jobPrinter()->fullPage());
    fullPage->setChecked(!fullPage->isChecked());
    QCOMPARE(m_job->jobPrinter()->fullPage(), fullPage->isChecked());
    QCOMPARE(preview->previewScene(), m_editor->scene());
}

void TestShellPreview::pageLayoutAction_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("pdf") << true << false << "Page layout (not available under Windows for PDF/PS printing)";
    QTest::newRow("printer") << false << true << "Page layout";
}

void TestShellPreview::pageLayoutAction()
{
    QFETCH(bool, toFile);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    if (!toFile)
        m_job->jobPrinter()->setOutputFileName(QString());
    QETPrintPreviewDialog preview(m_editor->scene(), m_job->jobPrinter());
    auto *action = preview.findChild<QAction *>(QStringLiteral("pageSetupAction"));
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(action->text(), text);
    QVERIFY(preview.windowState() & Qt::WindowMaximized);
    QCOMPARE(preview.windowTitle(), QStringLiteral("Lumaflow : Print Preview"));
}

void TestShellPreview::toggles()
{
    QETPrintPreviewDialog preview(m_editor->scene(), m_job->jobPrinter());
    preview.show();
    auto *options = preview.findChild<QAction *>(QStringLiteral("togglePrintOptionsAction"));
    auto *diagrams = preview.findChild<QAction *>(QStringLiteral("toggleDiagramsListAction"));
    auto *box = preview.findChild<QGroupBox *>();
    QVERIFY(options->isChecked());
    options->toggle();
    QCOMPARE(options->text(), QStringLiteral("Display the print options"));
    QVERIFY(!box->isVisible());
    options->toggle();
    QCOMPARE(options->text(), QStringLiteral("Hide the print options"));
    QVERIFY(box->isVisible());
    diagrams->toggle();
    QCOMPARE(diagrams->text(), QStringLiteral("Display the diagrams list "));
    diagrams->toggle();
    QCOMPARE(diagrams->text(), QStringLiteral("Hide the diagrams list"));
}

void TestShellPreview::icons()
{
    // The 32 x 32 printer comes from its own file, not the scaled large one.
    const QImage drawn = PrintIcons::printer.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage file = QImage(QStringLiteral(":/ico/32x32/printer.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn, file);
    QVERIFY(drawn != QImage(QStringLiteral(":/ico/128x128/printer.png"))
                         .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(PrintIcons::zoomIn.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(22, 22)}));

    PrintIcons::releaseIcons();
    QVERIFY(PrintIcons::printer.isNull());
    QVERIFY(PrintIcons::printer.pixmap(32, 32).isNull());
    PrintIcons::initIcons();
    QVERIFY(!PrintIcons::printer.isNull());
}

QTEST_MAIN(TestShellPreview)
#include "tst_shell_preview.moc"
