#pragma once

#include <QRect>
#include <QVector>
#include <QWidget>

class EditorScene;
class QButtonGroup;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// One print job of a diagram: asks where the output goes, shows the preview and
// renders the scene fitted onto one page or cut into page-sized tiles. The widget
// itself is never shown; it owns the job's printer and dialogs.
class DiagramPrintDialog : public QWidget
{
    Q_OBJECT
public:
    DiagramPrintDialog(EditorScene *scene, QWidget *parent = nullptr);
    ~DiagramPrintDialog() override;

    void setDocumentName(const QString &name) { documentName = name; }
    void setFileBaseName(const QString &name) { fileBaseName = name; }
    QPrinter *jobPrinter() const { return printer; }
    QDialog *printTypeDialog() const { return typeDialog; }

    void runPrintJob();
    // Builds the print-type choice dialog anew (runPrintJob runs it).
    void buildTypeChoiceDialog();

    int columnPageCount(EditorScene *scene, bool fullPage) const;
    int rowPageCount(EditorScene *scene, bool fullPage) const;

    // The scene area a print covers: the scene's size from the origin, one unit wider
    // and higher.
    static QRect diagramRect(const EditorScene *scene);
    // The page-sized pieces of a diagram in print order (row by row, left to right).
    static QVector<QRect> pageTiles(const QRect &diagram, const QSize &area);

public slots:
    void print(EditorScene *scene, bool fitPage);
    void printDiagram(EditorScene *scene, bool fitPage, QPainter *painter, QPrinter *printer = nullptr);
    void updatePrintTypeDialog();
    void acceptPrintTypeDialog();
    void browseFilePrintTypeDialog();

private:
    QRect printableArea(bool fullPage) const;
    // Paints the scene onto the job's printer; false (after telling the user) when
    // the printer or the file could not be written.
    bool paintJob(EditorScene *scene, bool fitPage);

    EditorScene *scene;
    QPrinter *printer;
    QString documentName;
    QString fileBaseName;
    QDialog *typeDialog = nullptr;
    QLabel *questionLabel = nullptr;
    QLabel *printerIcon = nullptr;
    QLabel *pdfIcon = nullptr;
    QLabel *psIcon = nullptr;
    QButtonGroup *choiceGroup = nullptr;
    QRadioButton *printerChoice = nullptr;
    QRadioButton *pdfChoice = nullptr;
    QRadioButton *psChoice = nullptr;
    QLineEdit *filePathField = nullptr;
    QPushButton *browseFileButton = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QGridLayout *choiceLayout = nullptr;
    QHBoxLayout *fileLayout = nullptr;
    QVBoxLayout *dialogLayout = nullptr;
};
