#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CurrentDoptions;
}

// "Diagram Settings": the size of the drawing area, custom or a standard sheet.
class CurrentDoptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CurrentDoptionsDialog(QWidget *parent = nullptr);
    ~CurrentDoptionsDialog() override;

    // The record is width then height; the dialog writes the choice back into it.
    void setSceneSize(int *record);

signals:
    void settingsChanged();

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_comboBox_activated(const QString &text);
    void on_comboBox_2_activated(const QString &text);

private:
    std::unique_ptr<Ui::CurrentDoptions> m_ui;
    int *m_sceneSize = nullptr;
};
