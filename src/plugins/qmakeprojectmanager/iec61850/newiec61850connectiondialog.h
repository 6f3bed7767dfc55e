#pragma once

#include "iec61850/iec61850rows.h"

#include <QDialog>

class BlockLabelList;
class ProjectDataTree;

namespace Ui {
class NewIEC61850ConnectionDialog;
}

// Adds or edits one connection of the IEC 61850 client: name, server address and
// port, interface, and the connect-command block chosen by its line label. It fills
// a row; the panel stores it.
class NewIEC61850ConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    NewIEC61850ConnectionDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewIEC61850ConnectionDialog() override;

    pIEC61850_ConnectionRow_t getRow() const { return m_row; }
    void setRow(const pIEC61850_ConnectionRow_t &row);
    void setButtonPage(quint8 page);

signals:
    void addRow(pIEC61850_ConnectionRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_lineEdit_conname_textChanged(const QString &text);
    void on_pushButton_add_clicked();

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool readForm();

    Ui::NewIEC61850ConnectionDialog *m_form;
    pIEC61850_ConnectionRow_t m_row;
    BlockLabelList *m_blocks;
};
