#pragma once

#include <coreplugin/ioptionspage.h>

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class MySerialPortInfo;
class QLabel;

namespace Ui {
class EditorOptionsForm;
}

// The editor's page of Tools > Options: device port, working folder, default
// diagram colours and the event log. Values reach the settings only on apply.
class dOptions : public QWidget
{
    Q_OBJECT
public:
    struct Values
    {
        QString portName;
        QColor bgColor;
        QColor blockColor;
        QString workDir;
        bool writeLog = false;
    };

    dOptions();
    ~dOptions() override;

    const Values &editedValues() const { return *values; }
    void loadSettings();
    void saveSettings();

public slots:
    void on_changePath_clicked();
    void on_portName_currentIndexChanged(const QString &text);
    void on_selectBgColor_clicked();
    void on_selectBlockColor_clicked();
    void on_logCheckBox_clicked(bool checked);
    void fillPortsCombobox(const QStringList &ports);

private:
    // A colour dialog; a chosen colour goes to the swatch and the value, a cancel changes nothing.
    void pickColour(QLabel *swatch, QColor &chosen, QColor &value);

    std::unique_ptr<Ui::EditorOptionsForm> ui;
    std::unique_ptr<Values> values;
    QString savedPortName;
    MySerialPortInfo *portInfo = nullptr;
    QColor chosenBgColor;
    QColor chosenBlockColor;
};

class EditorOptions : public Core::IOptionsPage
{
    Q_OBJECT
public:
    static EditorOptions *instance();

    QWidget *widget() override;
    void apply() override;
    void finish() override;

signals:
    void settingsChanged();

private:
    EditorOptions();

    QPointer<dOptions> m_widget;
};
