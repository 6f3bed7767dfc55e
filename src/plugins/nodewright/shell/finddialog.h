#pragma once

#include "model/blockloaddata.h"
#include "model/llabelloaddata.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class LumaflwProject;
class ProjectDataTree;
class QModelIndex;
class QStandardItemModel;

namespace Ui {
class FindDialog;
}

// The one floating Find window: searches a project's model for blocks (by number,
// Modbus address, name or line definition) or line labels, lists the hits and
// jumps to one in its diagram, opening the diagram when needed.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    enum SearchType { BlockNumber, ModbusAddress, BlockName, LineDefinition, LineLabelName };

    // The open dialog, or a new one for the project; the caller shows it.
    static FindDialog *instance(LumaflwProject *project);
    // The open dialog, if any.
    static FindDialog *current();
    ~FindDialog() override;

    LumaflwProject *searchedProject() const { return project; }
    int currentSearchType() const { return searchType; }
    QStandardItemModel *results() const { return resultModel; }

    void showResult(int row);
    void fillBlockResults(const QList<BlockLoadData_t *> &blocks);
    void fillLabelResults(const QList<LLabelLoadData_t *> &labels);

public slots:
    void on_pushButton_2_clicked();
    void on_pushButton_findNext_clicked();
    void on_radioButton_bno_clicked(bool checked);
    void on_radioButton__mbusAdr_clicked(bool checked);
    void on_radioButton_bname_clicked(bool checked);
    void on_radioButton_labelName_clicked(bool checked);
    void on_radioButton_lineDefinition_clicked(bool checked);
    void on_pushButton_findAll_clicked();
    void onTreeDblClicked(const QModelIndex &index);
    void on_radioButton_bno_clicked();
    void on_radioButton__mbusAdr_clicked();
    void on_radioButton_bname_clicked();
    void on_radioButton_lineDefinition_clicked();
    void on_radioButton_labelName_clicked();
    void on_pushButton_findPrev_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit FindDialog(LumaflwProject *project);
    void setNumberInput(bool numbers);
    void showSelectedNeighbour(int step);
    void reportStaleHit();

    std::unique_ptr<Ui::FindDialog> ui;
    QPointer<LumaflwProject> project;
    ProjectDataTree *tree = nullptr;
    int searchType = BlockNumber;
    QStandardItemModel *resultModel = nullptr;
};
