/*
 * Declares a dialog that lets the user look over a print job and choose its options before
 * accepting it. The owner connects to paintRequested, runs the dialog and can then read
 * fitPageChecked for the final job; the full-page choice and page layout are already in the
 * printer. The widgets stay reachable through getters while the dialog lives.
 */
#pragma once

#include <QDialog>

class EditorScene;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QVBoxLayout;

// The modal preview of a print job: page navigation, zoom, orientation, page
// layout and the two print options. It draws nothing itself: the print job renders
// the pages when the preview asks through paintRequested.
class QETPrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    QETPrintPreviewDialog(EditorScene *scene, QPrinter *printer, QWidget *parent = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());
    ~QETPrintPreviewDialog() override;

    EditorScene *previewScene() const { return scene; }
    bool fitPageChecked() const;

    QPrintPreviewWidget *previewWidget() const { return preview; }
    QComboBox *zoomList() const { return zoomBox; }

signals:
    // Emitted while the preview collects its pages, so the receiver must paint on the given
    // printer before it returns; a queued connection would come too late.
    void paintRequested(EditorScene *scene, bool fitPage, QPrinter *printer);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void pageSetup();
    void useFullPage(bool on);
    void fitDiagramToPage(bool on);
    void zoomIn();
    void zoomOut();
    // The argument is the preview's target printer and hides the member of the same name.
    void requestPaint(QPrinter *printer);
    void setDiagramsListVisible(bool on);
    void setPrintOptionsVisible(bool on);
    void updateZoomList();
    void updatePreviewZoom();

private:
    void buildWidgets();
    // Hides QWidget::addAction inside this class, so adding an existing action to the dialog needs
    // the qualified name.
    QAction *addAction(const QIcon &icon, const QString &text, const char *name);

    // Both pointers are borrowed; the dialog deletes neither.
    EditorScene *scene;
    QPrinter *printer;
    // From here on the members are null until buildWidgets fills them; Qt's parent and layout
    // ownership then deletes them with the dialog.
    QHBoxLayout *previewLayout = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QVBoxLayout *optionsLayout = nullptr;
    QVBoxLayout *leftLayout = nullptr;
    QToolBar *toolbar = nullptr;
    QPrintPreviewWidget *preview = nullptr;
    QLabel *diagramsLabel = nullptr;
    QAction *toggleDiagramsListAction = nullptr;
    QAction *togglePrintOptionsAction = nullptr;
    QAction *fitWidthAction = nullptr;
    QAction *fitPageAction = nullptr;
    QAction *zoomInAction = nullptr;
    QComboBox *zoomBox = nullptr;
    QAction *zoomOutAction = nullptr;
    QAction *landscapeAction = nullptr;
    QAction *portraitAction = nullptr;
    QAction *firstPageAction = nullptr;
    QAction *previousPageAction = nullptr;
    QAction *nextPageAction = nullptr;
    QAction *lastPageAction = nullptr;
    QAction *allPagesAction = nullptr;
    QAction *facingPagesAction = nullptr;
    QAction *singlePageAction = nullptr;
    QAction *pageSetupAction = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QGroupBox *printOptionsBox = nullptr;
    QCheckBox *fullPageBox = nullptr;
    QLabel *fullPageInfo = nullptr;
    QCheckBox *fitPageBox = nullptr;
    QLabel *fitPageInfo = nullptr;
};
