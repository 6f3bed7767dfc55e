#pragma once

#include "database/varaddresstablerow.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class LumaflwProjectCore;
struct BlockLoadData_t;
class NumericSortProxyModel;
class QStandardItem;
class QStandardItemModel;
class RegisterVarTableData;
class VarAddressTableIdentityModel;

namespace Ui {
class VarAddressTableForm;
}

// "Variable Addresses": the register map that publishes block values over the slave
// protocols, edited through the row dialog, in place, or by workbook.
class VarAddressTableForm : public QWidget
{
    Q_OBJECT
public:
    explicit VarAddressTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~VarAddressTableForm() override;

    // Shows this project's variable addresses (none for null); may be called again.
    void setProject(LumaflwProjectCore *project);
    void setupTableView(int sortColumn);
    // False (with a warning) when the workbook could not be written.
    bool exportToWorkbook(const QString &path);
    // Stores workbook rows as rows added by hand, in one go; the positions of those taken.
    // Rows whose alias the table or an earlier row holds are refused, all in one box
    // and each on a line of the Output pane, named by their sheet rows when given.
    QList<int> importRows(const QList<pVarAddressTableRow_t> &rows, const QList<int> &sheetRows = {});
    QAbstractItemModel *viewModel() const;

public slots:
    void on_toolButton_browseFolder_clicked();
    void on_toolButton_import_clicked();
    void on_comboBox_sortType_currentIndexChanged(int position);
    void onDataChanged(QStandardItem *item);
    void on_pushButton_addrow_clicked();
    void on_pushButton_remove_clicked();
    void insertRow(pVarAddressTableRow_t row);
    void updateRow(pVarAddressTableRow_t row, const QString &oldAlias);
    void onTreeView_varsDoubleCliecked(const QModelIndex &index);

private slots:
    void on_label_linkActivated(const QString &link);

private:
    // The row's block number and value kind from its line label, or none.
    // The block that carries the line label; null when none does.
    const BlockLoadData_t *labelledBlock(const QString &lineLabel) const;
    void resolveLineLabel(pVarAddressTableRow_t &row, bool markMissing) const;
    void warnAliasInUse();
    void warnRefusedRows(const QStringList &lines);
    void warn(const QString &title, const QString &text);
    // Asks before an export loses rows' "Select Before Execute"; true to go on.
    bool acceptExecutionMethodLoss();
    RegisterVarTableData *table() const;

    Ui::VarAddressTableForm *m_form;
    QPointer<LumaflwProjectCore> m_project;
    QStandardItemModel *m_model = nullptr;
    NumericSortProxyModel *m_sorted;
    VarAddressTableIdentityModel *m_exportModel;
};
