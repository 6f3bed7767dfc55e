/*
 * Fills a copy of a workbook template with table rows and saves it under a new name. Each sheet
 * description names a table kind and gives one cell type per column, which decides how write reads
 * the value. The progress bar advances per row, is held for a moment after saving and then returns
 * to zero.
 */
#include "protocolpanels/workbookexport.h"

#include "database/paneltabledata.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardItemModel>

Q_DECLARE_LOGGING_CATEGORY(lcPanels)

namespace {
int s_pause = 1000;
}

WorkbookExport::WorkbookExport(const QString &templatePath, QVector<Sheet> sheets, StepRule step,
                               QString missingBlockMessage)
    : m_templatePath(templatePath)
    , m_sheets(std::move(sheets))
    , m_step(std::move(step))
    , m_missingBlockMessage(std::move(missingBlockMessage))
{
}

// The pause is shared by all exports. Zero skips the wait; a negative value would give a deadline
// that never expires, so it must not be used.
void WorkbookExport::setPause(int milliseconds)
{
    s_pause = milliseconds;
}

bool WorkbookExport::write(const PanelTableData *tables, const ProjectDataTree *tree, const QString &fileName,
                           QProgressBar *bar, QWidget *parent) const
{
    QXlsx::Document workbook{m_templatePath};
    for (const Sheet &sheet : m_sheets) {
        workbook.selectSheet(sheet.name);
        const int rows = tables->model(sheet.kind)->rowCount();
        const int step = m_step(rows);
        // Progress restarts for each sheet and begins two steps in: with a step of 5, the first
        // row shows 15 and the second 20.
        int progress = 2 * step;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < sheet.cells.size(); ++column) {
                switch (sheet.cells.at(column)) {
                case Cell::Number:
                    // Workbook rows and columns count from 1, and row 1 is left as the template
                    // has it. Model row 0, column 0 therefore lands in row 2, column 1.
                    workbook.write(row + 2, column + 1, tables->cell(sheet.kind, row, column));
                    break;
                case Cell::Real:
                    workbook.write(row + 2, column + 1, tables->cellReal(sheet.kind, row, column));
                    break;
                case Cell::Text:
                    workbook.write(row + 2, column + 1, tables->cellText(sheet.kind, row, column));
                    break;
                // The table holds a block number, but the sheet gets that block's description.
                // Without a tree, block or description the cell isn't written and keeps the
                // template's content.
                case Cell::Label: {
                    const int number = int(tables->cell(sheet.kind, row, column));
                    const BlockLoadData_t *block = tree ? tree->getBlock(number) : nullptr;
                    if (block && !block->lineDescription.isEmpty())
                        workbook.write(row + 2, column + 1, block->lineDescription);
                    else
                        qCDebug(lcPanels).noquote() << m_missingBlockMessage;
                    break;
                }
                }
            }
            progress += step;
            bar->setValue(progress);
        }
    }
    // Selects the first sheet again, since the loop leaves the last one selected in the saved
    // file.
    if (!m_sheets.isEmpty())
        workbook.selectSheet(m_sheets.first().name);
    const bool saved = workbook.saveAs(fileName);
    if (!saved) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Halvorix"),
                        QCoreApplication::translate("WorkbookExport", "The file %1 could not be written.")
                            .arg(QDir::toNativeSeparators(fileName)),
                        QMessageBox::Ok, parent);
        UserPrompt::exec(box);
    }
    // The bar stays a moment before it empties; the panel keeps working meanwhile.
    const QDeadlineTimer pause(s_pause);
    // Event handlers can run in here before write returns, after a failed save as well, so callers
    // must expect the panel's state to change during the call.
    while (!pause.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bar->setValue(0);
    return saved;
}
