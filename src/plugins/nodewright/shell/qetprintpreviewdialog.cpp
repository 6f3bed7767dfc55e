/*
 * Builds the print preview window and links its tool bar, zoom list and option boxes to a
 * QPrintPreviewWidget. When the preview needs pages it asks requestPaint, which passes the scene,
 * the fit option and the target printer on through paintRequested. Slots that change the layout
 * call updatePreview to have the pages drawn again, then updateZoomList so that the zoom box
 * matches the preview. The printer is shared: full-page and page-layout choices are written
 * straight into it.
 */
#include "shell/qetprintpreviewdialog.h"

#include "shell/printicons.h"

#include "userprompt/userprompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One zoom step; in and out use the same ratio, so one undoes the other: 0.75 becomes 1 and then
// 0.75 again.
const qreal ZoomStep = 4.0 / 3.0;

// Makes a wrapped explanation, indented 20 pixels from the left so that it reads as belonging to
// the check box above it.
QLabel *helpLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 0);
    return label;
}

} // namespace

// Scene and printer are borrowed and must outlive the dialog. The printer must not be null, since
// buildWidgets reads its settings.
QETPrintPreviewDialog::QETPrintPreviewDialog(EditorScene *scene, QPrinter *printer, QWidget *parent,
                                             Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , scene(scene)
    , printer(printer)
{
    setWindowTitle(tr("Lumaflow : Print Preview"));
    buildWidgets();
    // Has to follow buildWidgets, which creates the preview.
    connect(preview, &QPrintPreviewWidget::paintRequested, this, &QETPrintPreviewDialog::requestPaint);
    setWindowState(windowState() | Qt::WindowMaximized);
}

QETPrintPreviewDialog::~QETPrintPreviewDialog() = default;

bool QETPrintPreviewDialog::fitPageChecked() const
{
    return fitPageBox->isChecked();
}

// The action is a child of the dialog, which deletes it. The icon is copied at this point, so
// PrintIcons must have been filled before the dialog is built.
QAction *QETPrintPreviewDialog::addAction(const QIcon &icon, const QString &text, const char *name)
{
    auto *action = new QAction(icon, text, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

void QETPrintPreviewDialog::buildWidgets()
{
    toolbar = new QToolBar(this);
    preview = new QPrintPreviewWidget(printer, this);
    diagramsLabel = new QLabel(tr("Diagram to print:"), this);

    toggleDiagramsListAction = addAction(PrintIcons::diagram, tr("Hide the diagrams list"), "toggleDiagramsListAction");
    togglePrintOptionsAction = addAction(PrintIcons::configure, tr("Hide the print options"), "togglePrintOptionsAction");
    fitWidthAction = addAction(PrintIcons::viewFitWidth, tr("Fit to width"), "fitWidthAction");
    fitPageAction = addAction(PrintIcons::viewFitWindow, tr("Fit to page"), "fitPageAction");
    zoomOutAction = addAction(PrintIcons::zoomOut, tr("Zoom Out"), "zoomOutAction");
    zoomInAction = addAction(PrintIcons::zoomIn, tr("Zoom In"), "zoomInAction");
    landscapeAction = addAction(PrintIcons::landscape, tr("Landscape"), "landscapeAction");
    portraitAction = addAction(PrintIcons::portrait, tr("Portrait"), "portraitAction");
    firstPageAction = addAction(PrintIcons::arrowLeftDouble, tr("First page"), "firstPageAction");
    previousPageAction = addAction(PrintIcons::arrowLeft, tr("Previous page"), "previousPageAction");
    nextPageAction = addAction(PrintIcons::arrowRight, tr("Next page"), "nextPageAction");
    lastPageAction = addAction(PrintIcons::arrowRightDouble, tr("Last page"), "lastPageAction");
    singlePageAction = addAction(PrintIcons::singlePage, tr("Display a single page"), "singlePageAction");
    facingPagesAction = addAction(PrintIcons::twoPages, tr("Display facing pages"), "facingPagesAction");
    allPagesAction = addAction(PrintIcons::allPages, tr("Display all pages"), "allPagesAction");
    pageSetupAction = addAction(PrintIcons::documentPrintFrame, tr("Page layout"), "pageSetupAction");

    toggleDiagramsListAction->setCheckable(true);
    // Checked before the toggled signals are connected, so no slot runs now; the "Hide" texts
    // given above already fit the checked state.
    toggleDiagramsListAction->setChecked(true);
    togglePrintOptionsAction->setCheckable(true);
    togglePrintOptionsAction->setChecked(true);
    // An output file name means the job prints to a file. This is looked at once, so a name set
    // later does not disable the action.
    if (!printer->outputFileName().isEmpty()) {
        pageSetupAction->setEnabled(false);
        pageSetupAction->setText(tr("Page layout (not available under Windows for PDF/PS printing)"));
    }

    connect(toggleDiagramsListAction, &QAction::toggled, this, &QETPrintPreviewDialog::setDiagramsListVisible);
    connect(togglePrintOptionsAction, &QAction::toggled, this, &QETPrintPreviewDialog::setPrintOptionsVisible);
    // Fit, orientation and view mode go straight to the preview's own slots; the other actions
    // pass through this dialog because they need a page number, a zoom step or a refresh.
    connect(fitWidthAction, &QAction::triggered, preview, &QPrintPreviewWidget::fitToWidth);
    connect(fitPageAction, &QAction::triggered, preview, &QPrintPreviewWidget::fitInView);
    connect(zoomOutAction, &QAction::triggered, this, &QETPrintPreviewDialog::zoomOut);
    connect(zoomInAction, &QAction::triggered, this, &QETPrintPreviewDialog::zoomIn);
    connect(landscapeAction, &QAction::triggered, preview, &QPrintPreviewWidget::setLandscapeOrientation);
    connect(portraitAction, &QAction::triggered, preview, &QPrintPreviewWidget::setPortraitOrientation);
    connect(firstPageAction, &QAction::triggered, this, &QETPrintPreviewDialog::firstPage);
    connect(previousPageAction, &QAction::triggered, this, &QETPrintPreviewDialog::previousPage);
    connect(nextPageAction, &QAction::triggered, this, &QETPrintPreviewDialog::nextPage);
    connect(lastPageAction, &QAction::triggered, this, &QETPrintPreviewDialog::lastPage);
    connect(singlePageAction, &QAction::triggered, preview, &QPrintPreviewWidget::setSinglePageViewMode);
    connect(facingPagesAction, &QAction::triggered, preview, &QPrintPreviewWidget::setFacingPagesViewMode);
    connect(allPagesAction, &QAction::triggered, preview, &QPrintPreviewWidget::setAllPagesViewMode);
    connect(pageSetupAction, &QAction::triggered, this, &QETPrintPreviewDialog::pageSetup);

    zoomBox = new QComboBox(this);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));

    toolbar->addAction(toggleDiagramsListAction);
    toolbar->addAction(togglePrintOptionsAction);
    toolbar->addSeparator();
    toolbar->addAction(fitWidthAction);
    toolbar->addAction(fitPageAction);
    toolbar->addAction(zoomOutAction);
    toolbar->addWidget(zoomBox);
    toolbar->addAction(zoomInAction);
    toolbar->addSeparator();
    toolbar->addAction(landscapeAction);
    toolbar->addAction(portraitAction);
    toolbar->addSeparator();
    toolbar->addAction(firstPageAction);
    toolbar->addAction(previousPageAction);
    toolbar->addAction(nextPageAction);
    toolbar->addAction(lastPageAction);
    toolbar->addSeparator();
    toolbar->addAction(singlePageAction);
    toolbar->addAction(facingPagesAction);
    toolbar->addAction(allPagesAction);
    toolbar->addSeparator();
    toolbar->addAction(pageSetupAction);

    printOptionsBox = new QGroupBox(tr("Print Options"), this);
    fullPageBox = new QCheckBox(tr("Use the entire sheet"), printOptionsBox);
    fullPageBox->setObjectName(QStringLiteral("fullPageBox"));
    // Starts from the printer's present setting, whereas the fit option below starts checked
    // whatever the printer says.
    fullPageBox->setChecked(printer->fullPage());
    fullPageInfo = helpLabel(tr("If this option is checked, the paper margins are ignored  and whole surface is used "
                                "for printing. This may not be supported by your printer."),
                             printOptionsBox);
    fitPageBox = new QCheckBox(tr("Fit diagram to page"), printOptionsBox);
    fitPageBox->setObjectName(QStringLiteral("fitPageBox"));
    fitPageBox->setChecked(true);
    fitPageInfo = helpLabel(tr("If this option is checked, the diagram will be shrinked or expanded to fit the "
                               "printable surface of a single page. "),
                            printOptionsBox);
    // Connected after the boxes got their first values, so that setting them does not redraw the
    // preview.
    connect(fullPageBox, &QCheckBox::toggled, this, &QETPrintPreviewDialog::useFullPage);
    connect(fitPageBox, &QCheckBox::toggled, this, &QETPrintPreviewDialog::fitDiagramToPage);
    optionsLayout = new QVBoxLayout(printOptionsBox);
    optionsLayout->addWidget(fullPageBox);
    optionsLayout->addWidget(fullPageInfo);
    optionsLayout->addWidget(fitPageBox);
    optionsLayout->addWidget(fitPageInfo);

    buttons = new QDialogButtonBox(this);
    QPushButton *printButton = buttons->addButton(tr("Print"), QDialogButtonBox::AcceptRole);
    printButton->setIcon(PrintIcons::documentPrint);
    printButton->setObjectName(QStringLiteral("printButton"));
    buttons->addButton(QDialogButtonBox::Cancel);
    // Print and Cancel just end the dialog with a result; nothing is printed here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Made without a parent: addLayout hands it to previewLayout, which in turn goes to
    // mainLayout, the layout set on the dialog.
    leftLayout = new QVBoxLayout;
    leftLayout->addWidget(diagramsLabel);
    previewLayout = new QHBoxLayout;
    previewLayout->addLayout(leftLayout);
    previewLayout->addWidget(preview);
    mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(toolbar);
    mainLayout->addLayout(previewLayout);
    mainLayout->addWidget(printOptionsBox);
    mainLayout->addWidget(buttons);

    // The preview can change without a slot of this dialog, for example when the orientation is
    // switched, so the list also follows its previewChanged signal.
    connect(preview, &QPrintPreviewWidget::previewChanged, this, &QETPrintPreviewDialog::updateZoomList);
    connect(zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QETPrintPreviewDialog::updatePreviewZoom);
    updateZoomList();
}

// The fit box is read at the moment of painting, so each redraw uses its current state. The target
// is the printer the preview passes in.
void QETPrintPreviewDialog::requestPaint(QPrinter *target)
{
    emit paintRequested(scene, fitPageBox->isChecked(), target);
}

void QETPrintPreviewDialog::firstPage()
{
    preview->setCurrentPage(1);
}

void QETPrintPreviewDialog::previousPage()
{
    preview->setCurrentPage(qMax(preview->currentPage() - 1, 0));
}

void QETPrintPreviewDialog::nextPage()
{
    // Capped at the page count: on page 3 of 3 it asks for page 3 again.
    preview->setCurrentPage(qMin(preview->currentPage() + 1, preview->pageCount()));
}

void QETPrintPreviewDialog::lastPage()
{
    preview->setCurrentPage(preview->pageCount());
}

void QETPrintPreviewDialog::pageSetup()
{
    // The page dialog writes an accepted layout into the shared printer, so the pages must be
    // drawn again; after a rejection nothing is redrawn.
    QPageSetupDialog dialog(printer, this);
    if (UserPrompt::exec(dialog) == QDialog::Rejected)
        return;
    preview->updatePreview();
    updateZoomList();
}

void QETPrintPreviewDialog::useFullPage(bool on)
{
    // The printer must be changed before updatePreview, because the pages are redrawn from its
    // settings.
    printer->setFullPage(on);
    preview->updatePreview();
    updateZoomList();
}

void QETPrintPreviewDialog::fitDiagramToPage(bool)
{
    // The flag itself is not needed: updatePreview leads back to requestPaint, which reads the
    // box.
    preview->updatePreview();
    updateZoomList();
}

void QETPrintPreviewDialog::zoomIn()
{
    preview->zoomIn(ZoomStep);
    updateZoomList();
}

void QETPrintPreviewDialog::zoomOut()
{
    preview->zoomOut(ZoomStep);
    updateZoomList();
}

void QETPrintPreviewDialog::setDiagramsListVisible(bool on)
{
    diagramsLabel->setVisible(on);
    // The text names what the next click will do, not the present state.
    toggleDiagramsListAction->setText(on ? tr("Hide the diagrams list") : tr("Display the diagrams list "));
}

void QETPrintPreviewDialog::setPrintOptionsVisible(bool on)
{
    printOptionsBox->setVisible(on);
    togglePrintOptionsAction->setText(on ? tr("Hide the print options") : tr("Display the print options"));
}

void QETPrintPreviewDialog::updateZoomList()
{
    const qreal current = preview->zoomFactor();
    QList<qreal> factors = {0.25, 0.5, 0.75, 1, 1.5, 2, 4, 8};
    // A factor outside the standard set gets an entry of its own, in order: zooming in from 0.5
    // gives 0.6667, listed as "66.67 %" between 50 and 75. A factor below one percent is left out.
    if (int(current * 100) != 0 && !factors.contains(current)) {
        factors.append(current);
        std::sort(factors.begin(), factors.end());
    }
    // Without the blocker, clearing and selecting would fire currentIndexChanged, and
    // updatePreviewZoom would set the zoom and call this method again.
    const QSignalBlocker blocker(zoomBox);
    zoomBox->clear();
    for (qreal factor : qAsConst(factors)) {
        // The text is rounded to two decimals, so the exact factor is kept as item data for
        // updatePreviewZoom.
        zoomBox->addItem(QStringLiteral("%1 %").arg(factor * 100, 0, 'f', 2), factor);
        if (factor == current)
            zoomBox->setCurrentIndex(zoomBox->count() - 1);
    }
    // addItem selects the first entry of an empty box; a factor that is not listed must show no
    // selection instead.
    if (!factors.contains(current))
        zoomBox->setCurrentIndex(-1);
}

void QETPrintPreviewDialog::updatePreviewZoom()
{
    preview->setZoomFactor(zoomBox->itemData(zoomBox->currentIndex()).toDouble());
    // Rebuilding drops an entry that no longer applies: after choosing 100 %, a former "66.67 %"
    // is gone.
    updateZoomList();
}
