#pragma once

#include "masters/dnp3masterrows.h"
#include "masters/iec103masterrows.h"

#include "database/rowdialogfields.h"

#include <QDialog>
#include <QMetaType>
#include <QStringList>

class BlockLabelList;
class ProjectDataTree;

namespace Ui {
class NewIEC103MasterConnectionDialog;
class NewIEC103SlaveDialog;
class NewIEC103MasterDataObjectDialog;
class NewDN3MasterConnectionDialog;
class NewDnp3SlaveDialog;
class NewDnp3MasterDataObjectDialog;
} // namespace Ui

// The row dialogs of the IEC 103 and DNP3 master panels. Each fills one row record;
// the panel sets the parent id and stores it. "Add and Continue" hands rows over
// through addRow; setEditValues switches to edit mode ("Update").

class NewIEC103MasterConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewIEC103MasterConnectionDialog(QWidget *parent = nullptr);
    ~NewIEC103MasterConnectionDialog() override;

    pIEC103Master_ConnectionRow_t getRow() const { return m_row; }
    void setEditValues(int con_id, int interface_type, const QString &ip_address, int link_adr, int parity,
                       int media_type, int port_number);

signals:
    void addRow(pIEC103Master_ConnectionRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_comboBox_interfaceType_currentIndexChanged(int index);
    void on_lineEdit_ipAdr_textEdited(const QString &text);

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewIEC103MasterConnectionDialog *m_form;
    RowDialogFields::InterfaceFields m_interface;
    pIEC103Master_ConnectionRow_t m_row;
};

class NewIEC103SlaveDialog : public QDialog
{
    Q_OBJECT
public:
    NewIEC103SlaveDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewIEC103SlaveDialog() override;

    pIEC103Master_SlaveRow_t getRow() const { return m_row; }
    void setEditValues(int s_id, int asdu_address, int generalInterrogationPeriod, int timeSyncPeriod,
                       int txPacket_block, int rxPacket_block, int conState_block);

signals:
    void addRow(pIEC103Master_SlaveRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_asduAddress_textChanged(const QString &text);

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewIEC103SlaveDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC103Master_SlaveRow_t m_row;
};

class NewIEC103MasterDataObjectDialog : public QDialog
{
    Q_OBJECT
public:
    NewIEC103MasterDataObjectDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewIEC103MasterDataObjectDialog() override;

    // The 18 point types, each ending in its code in parentheses.
    static QStringList pointTypeNames();
    // The code of the first point type the text holds; -1 when none.
    static int pointTypeCode(const QString &text);

    pIEC103Master_DataObjectRow_t getRow() const { return m_row; }
    void setEditValues(int do_id, int point_type, int asdu_address, int function_type, int pointvalue_block,
                       int quality_block, int pointtime_block, int information_number, int element_index);

signals:
    void addRow(pIEC103Master_DataObjectRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewIEC103MasterDataObjectDialog *m_form;
    BlockLabelList *m_blocks;
    pIEC103Master_DataObjectRow_t m_row;
};

class NewDN3MasterConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewDN3MasterConnectionDialog(QWidget *parent = nullptr);
    ~NewDN3MasterConnectionDialog() override;

    pDNP3Master_ConnectionRow_t getRow() const { return m_row; }
    void setEditValues(int con_id, int interface_type, const QString &ip_address, int master_adr, int media_type,
                       int port_number);

signals:
    void addRow(pDNP3Master_ConnectionRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_ipAdr_textEdited(const QString &text);
    void on_comboBox_interfaceType_currentIndexChanged(int index);

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewDN3MasterConnectionDialog *m_form;
    RowDialogFields::InterfaceFields m_interface;
    pDNP3Master_ConnectionRow_t m_row;
};

class NewDnp3SlaveDialog : public QDialog
{
    Q_OBJECT
public:
    NewDnp3SlaveDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewDnp3SlaveDialog() override;

    pDNP3Master_SlaveRow_t getRow() const { return m_row; }
    void setEditValues(int s_id, int slave_address, int integrityPollPeriod, int classDataPollPeriod,
                       int timeSyncPeriod, int txPacket_block, int rxPacket_block, int conState_block);

signals:
    void addRow(pDNP3Master_SlaveRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_slaveAddress_textChanged(const QString &text);

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewDnp3SlaveDialog *m_form;
    BlockLabelList *m_blocks;
    pDNP3Master_SlaveRow_t m_row;
};

class NewDnp3MasterDataObjectDialog : public QDialog
{
    Q_OBJECT
public:
    NewDnp3MasterDataObjectDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~NewDnp3MasterDataObjectDialog() override;

    // The ten object groups, each ending in its number in parentheses.
    static QStringList objectTypeNames();

    pDNP3Master_DataObjectRow_t getRow() const { return m_row; }
    void setEditValues(int do_id, int object_address, int object_type, int result_block, int status_block,
                       int trig_block);

signals:
    void addRow(pDNP3Master_DataObjectRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();
    void on_lineEdit_objectAdr_textChanged(const QString &text);

private:
    // The fields into the row; false, with the refusal box shown, when one cannot be kept.
    bool collectRow();

    Ui::NewDnp3MasterDataObjectDialog *m_form;
    BlockLabelList *m_blocks;
    pDNP3Master_DataObjectRow_t m_row;
};

Q_DECLARE_METATYPE(pIEC103Master_ConnectionRow_t)
Q_DECLARE_METATYPE(pIEC103Master_SlaveRow_t)
Q_DECLARE_METATYPE(pIEC103Master_DataObjectRow_t)
Q_DECLARE_METATYPE(pDNP3Master_ConnectionRow_t)
Q_DECLARE_METATYPE(pDNP3Master_SlaveRow_t)
Q_DECLARE_METATYPE(pDNP3Master_DataObjectRow_t)
