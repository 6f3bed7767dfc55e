#pragma once

#include "metering/sayacrows.h"

#include <QDialog>
#include <QMetaType>

class BlockLabelList;
class ItemComboBox;
class ProjectDataTree;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QStringList;

// The dialogs of the "MOD-C" panel that collect one OBIS code or one programming-mode
// command of a meter; the panel adds the meter id.

// The green buttons of the meter dialogs.
extern const char MeterDialogButtonStyle[];

class DialogObis : public QDialog
{
    Q_OBJECT
public:
    DialogObis(const ProjectDataTree *tree, QWidget *parent = nullptr);
    ~DialogObis() override;

    pObisCodeObjectRow_t obisRow() const { return m_row; }

signals:
    void addRow(pObisCodeObjectRow_t row);

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_addObis_clicked();
    void on_pushButton_addContinue_clicked();
    void onllSelected_code1();
    void onllSelected_code2();

private:
    // The name fits its field, or the dialog says why it stores nothing.
    bool fieldsAccepted();
    void collectRow();

    BlockLabelList *m_blocks;
    QLineEdit *m_name;
    QComboBox *m_code1Type;
    QComboBox *m_code2Type;
    ItemComboBox *m_code1Value;
    ItemComboBox *m_code2Value;
    QSpinBox *m_scaler;
    pObisCodeObjectRow_t m_row;
};

class DialogCommand : public QDialog
{
    Q_OBJECT
public:
    explicit DialogCommand(QWidget *parent = nullptr);
    ~DialogCommand() override;

    pProgramCommandRow_t commandRow() const { return m_row; }

signals:
    void addRow(pProgramCommandRow_t row);

private slots:
    void on_pushButton_addCmd_clicked();
    void on_pushButton_addContinue_clicked();

private:
    // The command is whole bytes the record can count; else the refusal box.
    bool fieldsAccepted();
    QLineEdit *m_command;
    pProgramCommandRow_t m_row;
};

Q_DECLARE_METATYPE(pObisCodeObjectRow_t)
Q_DECLARE_METATYPE(pProgramCommandRow_t)
