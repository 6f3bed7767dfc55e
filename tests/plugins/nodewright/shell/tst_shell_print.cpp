#include "shellfixture.h"

#include "shell/diagramprintdialog.h"
#include "shell/qetprintpreviewdialog.h"

#include "scene/editorscene.h"
#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace {

// What the preview does before it is accepted: which option boxes to set.
struct PreviewChoice
{
    bool fitPage = true;
    bool fullPage = false;
};

// Answers the print job's dialogs: the type choice with a PDF file, then the preview.
void scriptPdfJob(const QString &path, PreviewChoice choice)
{
    UserPrompt::setDialogHandler([path, choice](QDialog &dialog) {
        if (auto *preview = qobject_cast<QETPrintPreviewDialog *>(&dialog)) {
            preview->findChild<QCheckBox *>(QStringLiteral("fullPageBox"))->setChecked(choice.fullPage);
            preview->findChild<QCheckBox *>(QStringLiteral("fitPageBox"))->setChecked(choice.fitPage);
            return int(QDialog::Accepted);
        }
        dialog.findChild<QRadioButton *>(QStringLiteral("pdfChoice"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("filePathField"))->setText(path);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
}

QString pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(path));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// One page of the PDF as an image at the given resolution.
QImage pdfPage(const QString &path, int page, int dpi, const QString &scratch)
{
    const QString prefix = scratch + QStringLiteral("/page");
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                       QStringLiteral("-singlefile"), path, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Width and height of the painted (not white) area from the page's top-left corner.
QSize paintedSize(const QImage &image)
{
    int width = 0;
    int height = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250) {
                width = qMax(width, x + 1);
                height = qMax(height, y + 1);
            }
    return QSize(width, height);
}

QList<QString> recordedTexts()
{
    QList<QString> texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QLatin1Char('|') + record.text);
    return texts;
}

} // namespace

// Printing a diagram: the type choice, tiling and the PDF written.
class TestShellPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void tiles_data();
    void tiles();
    void pageCounts();
    void pdfTiled();
    void pdfFitted();
    void sceneRestored();
    void psToPdf_data();
    void psToPdf();
    void browse();
    void missingFileAndPostScript();
    void cancelPrintsNothing();
    void unwritableFile();
    void printCommand();

private:
    EditorScene *scene() const { return m_editor->scene(); }
    QString scratch(const QString &name) const { return m_host->dir.filePath(name); }

    std::unique_ptr<ShellHost> m_host;
    Nodewright *m_editor = nullptr;
};

void TestShellPrint::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdfinfo (poppler-utils) is needed");
    m_host = std::make_unique<ShellHost>();
    m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    m_editor = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("plant/main.kvo")));
    QVERIFY(m_editor);
}

void TestShellPrint::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPrint::init()
{
    UserPrompt::startRecording();
    scene()->setSceneRect(0, 0, 1700, 1200);
}

void TestShellPrint::cleanup()
{
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::setScriptedPath(QString());
    UserPrompt::stopRecording();
}

void TestShellPrint::tiles_data()
{
    QTest::addColumn<QRect>("diagram");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QVector<QRect>>("tiles");

    QTest::newRow("two by two") << QRect(0, 0, 1701, 1201) << QSize(1123, 794)
                                << QVector<QRect>{QRect(0, 0, 1123, 794), QRect(1123, 0, 578, 794),
                                                  QRect(0, 794, 1123, 407), QRect(1123, 794, 578, 407)};
    QTest::newRow("one unit over") << QRect(0, 0, 1124, 795) << QSize(1123, 794)
                                   << QVector<QRect>{QRect(0, 0, 1123, 794), QRect(1123, 0, 1, 794),
                                                     QRect(0, 794, 1123, 1), QRect(1123, 794, 1, 1)};
    QTest::newRow("fits") << QRect(0, 0, 500, 300) << QSize(1123, 794) << QVector<QRect>{QRect(0, 0, 500, 300)};
}

void TestShellPrint::tiles()
{
    QFETCH(QRect, diagram);
    QFETCH(QSize, area);
    QFETCH(QVector<QRect>, tiles);
    QCOMPARE(DiagramPrintDialog::pageTiles(diagram, area), tiles);
}

void TestShellPrint::pageCounts()
{
    QCOMPARE(DiagramPrintDialog::diagramRect(scene()), QRect(0, 0, 1701, 1201));
    DiagramPrintDialog job(scene());
    QPrinter *printer = job.jobPrinter();
    QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
    for (bool fullPage : {true, false}) {
        const QPageLayout layout = printer->pageLayout();
        const QRect area = fullPage ? layout.fullRectPixels(printer->resolution())
                                    : layout.paintRectPixels(printer->resolution());
        // A scene exactly one area wide and high still needs a second column and row.
        scene()->setSceneRect(0, 0, area.width(), area.height());
        QCOMPARE(job.columnPageCount(scene(), fullPage), 2);
        QCOMPARE(job.rowPageCount(scene(), fullPage), 2);
        scene()->setSceneRect(0, 0, area.width() - 1, area.height() - 1);
        QCOMPARE(job.columnPageCount(scene(), fullPage), 1);
        QCOMPARE(job.rowPageCount(scene(), fullPage), 1);
    }
    QCOMPARE(job.columnPageCount(nullptr, true), 0);
}

void TestShellPrint::pdfTiled()
{
    const QString path = scratch(QStringLiteral("tiled.pdf"));
    scriptPdfJob(path, {false, true});
    DiagramPrintDialog job(scene());
    job.runPrintJob();

    QPrinter *printer = job.jobPrinter();
    const QRect area = printer->pageLayout().fullRectPixels(printer->resolution());
    const QVector<QRect> tiles = DiagramPrintDialog::pageTiles(QRect(0, 0, 1701, 1201), area.size());
    QCOMPARE(pdfPages(path), tiles.size());
    QVERIFY(pdfInfo(path).contains(QRegularExpression(QStringLiteral("Creator:\\s+Lumaflow 2.1.5\n"))));
    // Each page holds its tile from the top-left corner; the last column and row
    // hold the remainders.
    for (int page = 1; page <= tiles.size(); ++page) {
        const QSize painted = paintedSize(pdfPage(path, page, printer->resolution(), m_host->dir.path()));
        QVERIFY2(qAbs(painted.width() - tiles.at(page - 1).width()) <= 1, qPrintable(QString::number(page)));
        QVERIFY2(qAbs(painted.height() - tiles.at(page - 1).height()) <= 1, qPrintable(QString::number(page)));
    }
}

void TestShellPrint::pdfFitted()
{
    const QString path = scratch(QStringLiteral("fitted.pdf"));
    scene()->setSceneRect(0, 0, 4000, 3000);
    scriptPdfJob(path, {true, false});
    DiagramPrintDialog job(scene());
    job.runPrintJob();
    QCOMPARE(pdfPages(path), 1);
    QVERIFY2(pdfInfo(path).contains(QStringLiteral("842 x 595 pts")), qPrintable(pdfInfo(path)));
}

void TestShellPrint::sceneRestored()
{
    QList<QGraphicsItem *> items = scene()->items();
    QVERIFY(items.size() >= 2);
    QGraphicsItem *selected = items.first();
    QGraphicsItem *focusable = items.last();
    selected->setFlag(QGraphicsItem::ItemIsSelectable, true);
    scene()->clearSelection();
    selected->setSelected(true);
    focusable->setFlag(QGraphicsItem::ItemIsFocusable, true);
    const QList<QGraphicsItem *> before = scene()->selectedItems();

    DiagramPrintDialog job(scene());
    job.jobPrinter()->setOutputFormat(QPrinter::PdfFormat);
    job.jobPrinter()->setOutputFileName(scratch(QStringLiteral("restored.pdf")));
    for (bool fitPage : {true, false}) {
        job.print(scene(), fitPage);
        QCOMPARE(scene()->selectedItems(), before);
        QVERIFY(focusable->flags() & QGraphicsItem::ItemIsFocusable);
        for (QGraphicsView *view : scene()->views())
            QVERIFY(view->isInteractive());
    }
}

void TestShellPrint::psToPdf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower case") << "plan.ps" << "plan.pdf";
    QTest::newRow("upper case") << "PLAN.PS" << "PLAN.PS";
    QTest::newRow("inner .ps") << "a.ps.b" << "a.ps.b";
}

void TestShellPrint::psToPdf()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    DiagramPrintDialog job(scene());
    job.setFileBaseName(QStringLiteral("main"));
    job.buildTypeChoiceDialog();
    QDialog *dialog = job.printTypeDialog();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filePathField"));
    QCOMPARE(field->text(), QStringLiteral("main.pdf"));
    QVERIFY(!field->isEnabled());
    dialog->findChild<QRadioButton *>(QStringLiteral("psChoice"))->setChecked(true);
    QVERIFY(field->isEnabled());
    field->setText(path);
    dialog->findChild<QRadioButton *>(QStringLiteral("pdfChoice"))->setChecked(true);
    QCOMPARE(field->text(), expected);
    dialog->findChild<QRadioButton *>(QStringLiteral("printerChoice"))->setChecked(true);
    QVERIFY(!field->isEnabled());
}

void TestShellPrint::browse()
{
    DiagramPrintDialog job(scene());
    job.buildTypeChoiceDialog();
    QDialog *dialog = job.printTypeDialog();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filePathField"));
    auto *browseButton = dialog->findChild<QPushButton *>(QStringLiteral("browseFileButton"));

    // With the printer chosen, browsing asks nothing.
    job.browseFilePrintTypeDialog();
    QVERIFY(UserPrompt::recorded().isEmpty());

    dialog->findChild<QRadioButton *>(QStringLiteral("pdfChoice"))->setChecked(true);
    UserPrompt::setScriptedPath(QStringLiteral("/tmp/out//sub/../plan"));
    browseButton->click();
    QCOMPARE(field->text(), QDir::toNativeSeparators(QStringLiteral("/tmp/out/plan.pdf")));
    UserPrompt::setScriptedPath(QString());
    browseButton->click();
    QCOMPARE(field->text(), QDir::toNativeSeparators(QStringLiteral("/tmp/out/plan.pdf")));
}

void TestShellPrint::missingFileAndPostScript()
{
    DiagramPrintDialog job(scene());
    job.buildTypeChoiceDialog();
    QDialog *dialog = job.printTypeDialog();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filePathField"));
    QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);

    dialog->findChild<QRadioButton *>(QStringLiteral("pdfChoice"))->setChecked(true);
    field->clear();
    ok->click();
    QCOMPARE(recordedTexts(),
             QList<QString>{QStringLiteral("Missing file|You must specify the file path PDF/PS à créer.")});
    QCOMPARE(dialog->result(), int(QDialog::Rejected));

    UserPrompt::clearRecorded();
    dialog->findChild<QRadioButton *>(QStringLiteral("psChoice"))->setChecked(true);
    field->setText(scratch(QStringLiteral("plan.ps")));
    ok->click();
    QCOMPARE(recordedTexts(),
             QList<QString>{QStringLiteral("Printing type choise|PostScript output is not supported. Choose PDF.")});
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(scratch(QStringLiteral("plan.ps"))));
}

void TestShellPrint::cancelPrintsNothing()
{
    const QString path = scratch(QStringLiteral("cancelled.pdf"));
    UserPrompt::setDialogHandler([path](QDialog &dialog) {
        if (qobject_cast<QETPrintPreviewDialog *>(&dialog))
            return int(QDialog::Rejected);
        dialog.findChild<QRadioButton *>(QStringLiteral("pdfChoice"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("filePathField"))->setText(path);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    DiagramPrintDialog job(scene());
    job.runPrintJob();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(UserPrompt::recorded().size(), 2);
}

void TestShellPrint::unwritableFile()
{
    const QString path = scratch(QStringLiteral("no-such-folder/plan.pdf"));
    scriptPdfJob(path, {});
    DiagramPrintDialog job(scene());
    job.runPrintJob();
    QVERIFY(!QFile::exists(path));
    const QList<QString> texts = recordedTexts();
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts.last().startsWith(QStringLiteral("Print|")) && texts.last().contains(path), qPrintable(texts.last()));
}

void TestShellPrint::printCommand()
{
    // The host's Print command reaches the editor's action while a diagram has the focus.
    Core::Command *command = Core::ActionManager::command(Core::Id(Core::Constants::PRINT));
    QVERIFY(command);
    QAction *print = command->actionForContext(Core::Id("Nodewright Context"));
    QVERIFY(print);
    UserPrompt::setScriptedAnswer(QDialog::Rejected);
    print->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Printing type choise"));
}

QTEST_MAIN(TestShellPrint)
#include "tst_shell_print.moc"
