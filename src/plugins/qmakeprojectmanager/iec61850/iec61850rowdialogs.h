#pragma once

#include "iec61850/iec61850rows.h"

#include <QDialog>
#include <QStringList>

class BlockLabelList;
class ProjectDataTree;

namespace Ui {
class NewDataObjectDialog;
class NewDataSetDialog;
class NewReportDialog;
class NewDatasetObjectDialog;
} // namespace Ui

// The row dialogs of the IEC 61850 panel. Each fills one row record from its form,
// block choosers by line label ("NULL" for none); the panel sets the parent id and
// stores the row. "Add and Continue" hands each row over through addRow.

// A data object: attribute reference, MMS type, function and three blocks.
class NewDataObjectDialog : public QDialog
{
    Q_OBJECT
public:
    NewDataObjectDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewDataObjectDialog() override;

    pIEC61850_DataObjectRow_t getRow() const { return m_row; }
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

signals:
    void addRow(pIEC61850_DataObjectRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_attribute_textChanged(const QString &text);

private:
    Ui::NewDataObjectDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC61850_DataObjectRow_t m_row;
};

// A dataset: its reference and five blocks.
class NewDataSetDialog : public QDialog
{
    Q_OBJECT
public:
    NewDataSetDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewDataSetDialog() override;

    pIEC61850_DataSetRow_t getRow() const { return m_row; }
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

signals:
    void addRow(pIEC61850_DataSetRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_datasetRef_textChanged(const QString &text);

private:
    Ui::NewDataSetDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC61850_DataSetRow_t m_row;
};

// A report: reference, dataset (by position in the connection's datasets), trigger
// options, period, options and its enable block; also edits a stored report.
class NewReportDialog : public QDialog
{
    Q_OBJECT
public:
    NewReportDialog(const ProjectDataTree *tree, const QStringList &datasetReferences, QWidget *parent = nullptr);
    ~NewReportDialog() override;

    pIEC61850_ReportRow_t getRow() const { return m_row; }
    void setRow(const pIEC61850_ReportRow_t &row);
    void setButtonPage(int page);
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

signals:
    void addRow(pIEC61850_ReportRow_t row);

private slots:
    void on_pushButton_add_clicked();
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_reportRef_textChanged(const QString &text);

private:
    Ui::NewReportDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC61850_ReportRow_t m_row;
};

// A dataset member: MMS type, seven index levels (-1 stored as 255) and its block.
class NewDatasetObjectDialog : public QDialog
{
    Q_OBJECT
public:
    NewDatasetObjectDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewDatasetObjectDialog() override;

    pIEC61850_DataSetObjectRow_t getRow() const { return m_row; }
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

signals:
    void addRow(pIEC61850_DataSetObjectRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();

private:
    Ui::NewDatasetObjectDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC61850_DataSetObjectRow_t m_row;
};
