#pragma once

#include <QDialog>

class FormGrid;
class QPushButton;

// What the MQTT, REST and time-sync row dialogs share: "Add" reads the widgets into
// the dialog's row and accepts, "Add and Continue" reads them and hands the row over
// while the dialog stays open, "Cancel" rejects; edit mode shows "Update" alone.
class IotRowDialog : public QDialog
{
    Q_OBJECT
public:
    QPushButton *okButton() const { return m_ok; }
    QPushButton *addAndContinueButton() const { return m_addAndContinue; }

protected:
    explicit IotRowDialog(QWidget *parent);

    // Places "Add", "Add and Continue" and "Cancel" on consecutive rows of the column,
    // then binds the slots by name (so call it once every widget is placed).
    void finishForm(FormGrid &grid, int firstRow, int column);
    void enterEditMode();

    // Whether every field holds what the row can keep; otherwise the refusal box has
    // said why and nothing is read.
    virtual bool fieldsAccepted();
    // The widgets into the row.
    virtual void readRow() = 0;
    // addRow with the row just read.
    virtual void handOver() = 0;

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_addAndCont_clicked();
    void on_pushButton_cancel_clicked();

private:
    QPushButton *m_ok = nullptr;
    QPushButton *m_addAndContinue = nullptr;
};
