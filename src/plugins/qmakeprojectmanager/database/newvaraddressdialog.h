#pragma once

#include "database/varaddresstablerow.h"

#include <QDialog>
#include <QStringList>

class ItemComboBox;
class ProjectDataTree;
class QStringListModel;

namespace Ui {
class NewVarAddressDialog;
}

// Builds one row of the variable-address table: a block's line label published
// over one of the slave protocols. Writes nothing itself; the owner checks and
// stores the row.
class NewVarAddressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewVarAddressDialog(ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewVarAddressDialog() override;

    pVarAddressTableRow_t row() const { return m_row; }
    // Fills the dialog from a stored row and turns it into its edit form.
    void setEditRow(int id, const QString &alias, const QString &startAddress, const QString &lineLabel,
                    int protocolType, int objectTypeRow, int objectClass, int sendPeriodically, int sendMethod,
                    int execMethod, quint32 changeValue, const QString &description, int qualityRegisterBlock,
                    int sendTriggerBlock, int objectSet);
    // Whether the chosen object type is a command; shows the matching page.
    bool isCommandObject();

signals:
    void addRow(const pVarAddressTableRow_t &row);

private slots:
    void on_lineEdit_textChanged(const QString &text);
    void on_comboBox_objType_currentIndexChanged(int index);
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_spinBox_pCount_valueChanged(int value);
    void onllSelected();
    void onSendTrgRegBlockSelected();
    void onQualityRegBlockSelected();
    void onSpulsedRegBlockSelected();
    void onLpulsedRegBlockSelected();
    void on_comboBox_sendMethod_currentIndexChanged(int index);
    void on_comboBox_protocolType_currentIndexChanged(int index);
    void on_lineEdit_description_textChanged(const QString &text);
    void on_comboBox_objClass_currentIndexChanged(int index);
    void on_spinBox_changeVal_valueChanged(double value);
    void on_checkBox_sendOnTrig_clicked(bool checked);
    void on_pushButton_addAndCont_clicked();
    void on_lineEdit_startAdr_textChanged(const QString &text);
    void on_comboBox_execMethod_currentIndexChanged(int index);
    void on_spinBox_objSet_valueChanged(int value);

private:
    // The block number of a picker entry; 0xFFFF when no block carries its label.
    quint16 blockNumberOf(const QString &entry) const;
    // The entry of a block given by number; empty when there is none.
    QString entryOfBlock(int number) const;
    void updateFlags();
    // Whether every field holds what the row can keep; otherwise the refusal box says why.
    bool fieldsAccepted();
    void setPointCountFromBlock(const QString &entry);

    Ui::NewVarAddressDialog *m_form;
    int m_sendMethod = 0;
    bool m_sendPeriodically = true;
    quint8 m_execMethod = 0;
    pVarAddressTableRow_t m_row;
    ProjectDataTree *m_tree;
    QStringList m_lineLabels;
    QStringListModel *m_lineLabelModel = nullptr;
};

Q_DECLARE_METATYPE(pVarAddressTableRow_t)
