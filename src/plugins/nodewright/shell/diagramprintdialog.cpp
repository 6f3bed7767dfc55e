/*
 * Prints a scene to a printer or a PDF file through three dialogs in turn: the kind of output, the
 * system's print options if a printer was chosen, and a preview. One QPrinter serves all steps, so
 * what the earlier dialogs set holds for the preview and the final job. Both of these paint
 * through printDiagram(), which either scales the diagram to one page or cuts it into page-sized
 * tiles. Cancelling any dialog ends the run with nothing printed.
 */
#include "shell/diagramprintdialog.h"

#include "shell/printicons.h"
#include "shell/qetprintpreviewdialog.h"

#include "scene/editorscene.h"

#include "userprompt/userprompt.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

void warn(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, DiagramPrintDialog::tr("Print"), text, QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}

// What printing changes on a scene, undone when the object goes.
class PrintState
{
public:
    explicit PrintState(EditorScene *scene)
        : m_scene(scene)
    {
        // A copy of the selection, so the loop can deselect items without disturbing the list it
        // walks.
        m_selected = scene->selectedItems();
        for (QGraphicsItem *item : qAsConst(m_selected))
            item->setSelected(false);
        for (QGraphicsItem *item : scene->items())
            if (item->flags() & QGraphicsItem::ItemIsFocusable) {
                m_focusable.append(item);
                // Clearing the flag also takes the focus from an item that has it, so none is
                // painted as focused.
                item->setFlag(QGraphicsItem::ItemIsFocusable, false);
            }
        // The views ignore the mouse meanwhile, so the user cannot select or move items during
        // painting.
        for (QGraphicsView *view : scene->views())
            view->setInteractive(false);
    }

    ~PrintState()
    {
        for (QGraphicsView *view : m_scene->views())
            view->setInteractive(true);
        for (QGraphicsItem *item : qAsConst(m_focusable))
            item->setFlag(QGraphicsItem::ItemIsFocusable, true);
        for (QGraphicsItem *item : qAsConst(m_selected))
            item->setSelected(true);
    }

private:
    // Plain pointers: neither the scene nor a listed item may be deleted while this object lives.
    EditorScene *m_scene;
    QList<QGraphicsItem *> m_selected;
    QList<QGraphicsItem *> m_focusable;
};

} // namespace

DiagramPrintDialog::DiagramPrintDialog(EditorScene *scene, QWidget *parent)
    : QWidget(parent)
    , scene(scene)
    , printer(new QPrinter(QPrinter::ScreenResolution))
{
    printer->setPageOrientation(QPageLayout::Landscape);
}

DiagramPrintDialog::~DiagramPrintDialog()
{
    // typeDialog is a child of parentWidget(), not of this object, and a QPrinter is no QObject,
    // so Qt would free neither along with this one.
    delete typeDialog;
    delete printer;
}

void DiagramPrintDialog::runPrintJob()
{
    if (!documentName.isEmpty())
        printer->setDocName(documentName);
    printer->setCreator(QStringLiteral("Lumaflow 2.1.5"));

    buildTypeChoiceDialog();
    if (UserPrompt::exec(*typeDialog) == QDialog::Rejected)
        return;

    // PostScript needs no branch: acceptPrintTypeDialog() refuses it, so it does not get this far.
    if (printerChoice->isChecked()) {
        QPrintDialog printDialog(printer, parentWidget());
        printDialog.setWindowTitle(tr("Print Options", "window title"));
        printDialog.setEnabledOptions(QAbstractPrintDialog::PrintShowPageSize);
        if (UserPrompt::exec(printDialog) == QDialog::Rejected)
            return;
    } else if (pdfChoice->isChecked()) {
        // Set explicitly, because a file name makes Qt switch to PDF only when it ends in ".pdf".
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(filePathField->text());
    }

    QETPrintPreviewDialog preview(scene, printer, parentWidget());
    // The signal's printer is ignored: print() uses the member, the same one the preview was
    // given.
    connect(&preview, &QETPrintPreviewDialog::paintRequested, this,
            [this](EditorScene *previewed, bool fitPage, QPrinter *) { print(previewed, fitPage); });
    if (UserPrompt::exec(preview) == QDialog::Rejected)
        return;
    // Scene and page fitting come from the preview, so the job follows what was last chosen there.
    paintJob(preview.previewScene(), preview.fitPageChecked());
}

bool DiagramPrintDialog::paintJob(EditorScene *printed, bool fitPage)
{
    // Empty for a physical printer; this picks the message below and limits the file check to file
    // output.
    const QString target = printer->outputFileName();
    QPainter painter;
    // begin() is called separately from construction so that a printer or file that cannot be
    // opened is noticed before painting.
    if (!painter.begin(printer)) {
        warn(parentWidget(), target.isEmpty() ? tr("The printer \"%1\" could not start printing.").arg(printer->printerName())
                                              : tr("The file \"%1\" could not be written.").arg(target));
        return false;
    }
    printDiagram(printed, fitPage, &painter, printer);
    // Ends the document before the checks, since the output is complete only then.
    painter.end();
    if (printer->printerState() == QPrinter::Error || (!target.isEmpty() && !QFileInfo::exists(target))) {
        warn(parentWidget(), tr("The file \"%1\" could not be written.").arg(target));
        return false;
    }
    return true;
}

void DiagramPrintDialog::buildTypeChoiceDialog()
{
    // Deleting the old dialog deletes its child widgets too. The members set below point into the
    // new one and last until the next call, and choices from an earlier run are not kept.
    delete typeDialog;
    typeDialog = new QDialog(parentWidget());
    typeDialog->setWindowTitle(tr("Printing type choise"));

    questionLabel = new QLabel(tr("What kind of printing do you wish ?"), typeDialog);
    auto iconLabel = [this](const QIcon &icon) {
        auto *label = new QLabel(typeDialog);
        label->setPixmap(icon.pixmap(32, 32));
        return label;
    };
    printerIcon = iconLabel(PrintIcons::printer);
    pdfIcon = iconLabel(PrintIcons::applicationPdf);
    psIcon = iconLabel(PrintIcons::imageXEps);

    choiceGroup = new QButtonGroup(typeDialog);
    printerChoice = new QRadioButton(tr("Print to a physical printer", "Print type choice"), typeDialog);
    pdfChoice = new QRadioButton(tr("Print to a PDF file", "Print type choice"), typeDialog);
    psChoice = new QRadioButton(tr("Print to a PostScript (PS) file", "Print type choice"), typeDialog);
    printerChoice->setObjectName(QStringLiteral("printerChoice"));
    pdfChoice->setObjectName(QStringLiteral("pdfChoice"));
    psChoice->setObjectName(QStringLiteral("psChoice"));
    for (QRadioButton *choice : {printerChoice, pdfChoice, psChoice})
        choiceGroup->addButton(choice);

    filePathField = new QLineEdit(typeDialog);
    filePathField->setObjectName(QStringLiteral("filePathField"));
    browseFileButton = new QPushButton(QStringLiteral("..."), typeDialog);
    browseFileButton->setObjectName(QStringLiteral("browseFileButton"));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, typeDialog);

    choiceLayout = new QGridLayout;
    choiceLayout->addWidget(printerIcon, 0, 0);
    choiceLayout->addWidget(printerChoice, 0, 1);
    choiceLayout->addWidget(pdfIcon, 1, 0);
    choiceLayout->addWidget(pdfChoice, 1, 1);
    choiceLayout->addWidget(psIcon, 2, 0);
    choiceLayout->addWidget(psChoice, 2, 1);
    fileLayout = new QHBoxLayout;
    fileLayout->addWidget(filePathField);
    fileLayout->addWidget(browseFileButton);
    choiceLayout->addLayout(fileLayout, 3, 1);
    dialogLayout = new QVBoxLayout(typeDialog);
    dialogLayout->addWidget(questionLabel);
    dialogLayout->addLayout(choiceLayout);
    dialogLayout->addWidget(buttons);

    printerChoice->setChecked(true);
    if (!fileBaseName.isEmpty())
        filePathField->setText(fileBaseName + QStringLiteral(".pdf"));
    // Called directly because the toggled() connections are made only afterwards; it sets the file
    // field and button to match the printer choice.
    updatePrintTypeDialog();

    // Changing the choice toggles two buttons, so the slot runs twice. It only reads the current
    // state, and the last run sees the final one.
    for (QRadioButton *choice : {printerChoice, pdfChoice, psChoice})
        connect(choice, &QRadioButton::toggled, this, &DiagramPrintDialog::updatePrintTypeDialog);
    connect(browseFileButton, &QPushButton::clicked, this, &DiagramPrintDialog::browseFilePrintTypeDialog);
    connect(buttons, &QDialogButtonBox::accepted, this, &DiagramPrintDialog::acceptPrintTypeDialog);
    connect(buttons, &QDialogButtonBox::rejected, typeDialog, &QDialog::reject);
}

void DiagramPrintDialog::updatePrintTypeDialog()
{
    const bool toFile = !printerChoice->isChecked();
    filePathField->setEnabled(toFile);
    browseFileButton->setEnabled(toFile);
    if (!toFile)
        return;
    QString path = filePathField->text();
    if (!path.isEmpty() && pdfChoice->isChecked() && path.endsWith(QLatin1String(".ps"))) {
        // Only the ending is replaced: "plan.ps" becomes "plan.pdf", and "a.ps.ps" becomes
        // "a.ps.pdf".
        path.replace(QRegularExpression(QStringLiteral("\\.ps$"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral(".pdf"));
        filePathField->setText(path);
    }
}

void DiagramPrintDialog::acceptPrintTypeDialog()
{
    // Both refusals return without accept(), so the dialog stays open for another try. Once it is
    // accepted, runPrintJob() can count on a non-empty path for PDF.
    if (!printerChoice->isChecked() && filePathField->text().isEmpty()) {
        QMessageBox box(QMessageBox::Information, tr("Missing file", "message box title"),
                        tr("You must specify the file path PDF/PS à créer.", "message box content"), QMessageBox::Ok,
                        parentWidget());
        UserPrompt::exec(box);
        return;
    }
    // Qt writes no PostScript: the choice is refused rather than printed as PDF.
    if (psChoice->isChecked()) {
        QMessageBox box(QMessageBox::Information, typeDialog->windowTitle(),
                        tr("PostScript output is not supported. Choose PDF."), QMessageBox::Ok, parentWidget());
        UserPrompt::exec(box);
        return;
    }
    typeDialog->accept();
}

void DiagramPrintDialog::browseFilePrintTypeDialog()
{
    if (printerChoice->isChecked())
        return;
    QString extension;
    QString filter;
    if (pdfChoice->isChecked()) {
        extension = QStringLiteral(".pdf");
        filter = tr("Files PDF (*.pdf)", "file filter");
    }
    QString fileName = UserPrompt::getSaveFileName(QString(), filePathField->text(), filter);
    if (fileName.isEmpty())
        return;
    // "plan" becomes "plan.pdf", while "plan.pdf" is kept as it is.
    if (!fileName.endsWith(extension))
        fileName += extension;
    filePathField->setText(QDir::toNativeSeparators(QDir::cleanPath(fileName)));
}

void DiagramPrintDialog::print(EditorScene *printed, bool fitPage)
{
    // The painter ends the document when it goes out of scope, after printDiagram() has returned.
    QPainter painter(printer);
    printDiagram(printed, fitPage, &painter, printer);
}

QRect DiagramPrintDialog::diagramRect(const EditorScene *scene)
{
    if (!scene)
        return QRect();
    // The rectangle starts at 0,0 and is one unit larger each way: a scene of 800 by 600 gives 801
    // by 601. Fractions are rounded outwards, so 799.5 wide also gives 801.
    return QRectF(0, 0, scene->width() + 1, scene->height() + 1).toAlignedRect();
}

QVector<QRect> DiagramPrintDialog::pageTiles(const QRect &diagram, const QSize &area)
{
    QVector<QRect> tiles;
    // An area without width or height would leave the loops below with a step that never advances.
    if (area.width() <= 0 || area.height() <= 0)
        return tiles;
    // Tiles run row by row, and those at the right and bottom are cut to what is left. A diagram
    // of 2500 by 1000 on an area of 1000 by 800 gives three columns and two rows, the last tile
    // being 500 by 200 at 2000,800. An empty diagram gives none.
    for (int y = 0; y < diagram.height(); y += area.height())
        for (int x = 0; x < diagram.width(); x += area.width())
            tiles.append(QRect(x, y, qMin(area.width(), diagram.width() - x), qMin(area.height(), diagram.height() - y)));
    return tiles;
}

QRect DiagramPrintDialog::printableArea(bool fullPage) const
{
    const QPageLayout layout = printer->pageLayout();
    // The full page ignores the margins; otherwise only the area inside them counts. Both are in
    // pixels at the printer's resolution, which pageTiles() takes as scene units.
    return fullPage ? layout.fullRectPixels(printer->resolution()) : layout.paintRectPixels(printer->resolution());
}

int DiagramPrintDialog::columnPageCount(EditorScene *printed, bool fullPage) const
{
    const int width = printableArea(fullPage).width();
    // Rounded up like the tiling: 2500 over 1000 gives 3 columns. The count matches the printed
    // pages only if fullPage equals the printer's own setting. No width gives 0 instead of a
    // division by zero.
    return width > 0 ? int(std::ceil(double(diagramRect(printed).width()) / width)) : 0;
}

int DiagramPrintDialog::rowPageCount(EditorScene *printed, bool fullPage) const
{
    const int height = printableArea(fullPage).height();
    return height > 0 ? int(std::ceil(double(diagramRect(printed).height()) / height)) : 0;
}

void DiagramPrintDialog::printDiagram(EditorScene *printed, bool fitPage, QPainter *painter, QPrinter *)
{
    if (!printed || !painter)
        return;
    const bool fullPage = printer->fullPage();
    // Lives until the function returns, so selection and flags come back after the last page on
    // either path.
    const PrintState state(printed);
    const QRect diagram = diagramRect(printed);
    if (fitPage) {
        // With an empty target, render() fills the whole page; keeping the aspect ratio may leave
        // part of it blank.
        printed->render(painter, QRectF(), diagram, Qt::KeepAspectRatio);
        return;
    }
    const QVector<QRect> tiles = pageTiles(diagram, printableArea(fullPage).size());
    for (int i = 0; i < tiles.size(); ++i) {
        const QRect &tile = tiles.at(i);
        // The target has the tile's own size, so scene units map one to one to pixels and a narrow
        // edge tile is not blown up to fill its page.
        printed->render(painter, QRectF(0, 0, tile.width(), tile.height()), tile.translated(diagram.topLeft()),
                        Qt::KeepAspectRatio);
        // A page break comes only between tiles, so six tiles make five breaks and no blank page
        // follows.
        if (i + 1 < tiles.size())
            printer->newPage();
    }
}
