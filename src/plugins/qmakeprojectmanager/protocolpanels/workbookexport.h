#pragma once

#include <QString>
#include <QVector>

#include <functional>

class PanelTableData;
class ProjectDataTree;
class QProgressBar;
class QWidget;

// Writes a table set into a copy of a workbook template, one sheet per table, row
// n + 2 from model row n; the panels' exports share it.
class WorkbookExport
{
public:
    // How a workbook column is written from its model column.
    enum class Cell { Number, Real, Text, Label };
    struct Sheet
    {
        QString name;
        int kind;
        QVector<Cell> cells; // workbook column n + 1 from model column n
    };
    // The bar's step for a table of that many rows.
    using StepRule = std::function<int(int rows)>;

    WorkbookExport(const QString &templatePath, QVector<Sheet> sheets, StepRule step, QString missingBlockMessage);

    // Writes every sheet and saves the file (the first sheet active); on failure a
    // warning names the file. The bar stays a moment after a save, then empties.
    bool write(const PanelTableData *tables, const ProjectDataTree *tree, const QString &fileName, QProgressBar *bar,
               QWidget *parent) const;

    // The pause after an export (1 s; tests set 0).
    static void setPause(int milliseconds);

private:
    QString m_templatePath;
    QVector<Sheet> m_sheets;
    StepRule m_step;
    QString m_missingBlockMessage;
};
