#pragma once

#include <QDialog>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class LumaflwProject;

namespace Ui {
class ConnectionSelectDialog;
}

// Asks how to reach the project's device: a USB serial port from the list, or TCP to
// the address of the project's connection settings.
class ConnectionSelectDialog : public QDialog
{
    Q_OBJECT
public:
    // The system's serial ports as (description, port name), in system order.
    using PortLister = std::function<QList<QPair<QString, QString>>()>;

    explicit ConnectionSelectDialog(LumaflwProject *project, QWidget *parent = nullptr);
    ~ConnectionSelectDialog() override;

    int interfaceType() const { return m_interface; }
    QString portName();
    // The port name an entry ends in: its last parenthesised group, or the entry itself.
    static QString portOfEntry(const QString &entry);
    // Where the port list comes from (tests list pseudo-terminals); null restores the system's.
    static void setPortLister(PortLister lister);

public slots:
    void serialportschanged(const QStringList &ports);

private slots:
    void on_radioButton_tcp_clicked(bool checked);
    void on_radioButton_serial_clicked(bool checked);
    void on_pushButton_settings_clicked();
    void on_comboBox_ports_currentIndexChanged(const QString &text);

private:
    std::unique_ptr<Ui::ConnectionSelectDialog> m_ui;
    LumaflwProject *m_project;
    int m_interface = 0;
    QString m_selected;
};
