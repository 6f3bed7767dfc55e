/*
 * Offers a serial port or TCP as the way to the device and keeps the choice for the caller to read
 * through interfaceType() and portName(). The port list is filled in the constructor and again
 * whenever MySerialPortInfo reports a change. The project's communicator decides which radio
 * button starts checked. portName() returns the whole list entry, description included;
 * portOfEntry() cuts the port name out of it.
 */
#include "shell/connectionselectdialog.h"

#include "ui_connectionselectdialog.h"

#include "comm/intercommunicator.h"
#include "comm/myserialportinfo.h"
#include "project/lumaflwproject.h"

#include <coreplugin/id.h>
#include <coreplugin/modemanager.h>

#include <QRegularExpression>
#include <QSerialPortInfo>

namespace {

// Shared by all dialogs; a new lister takes effect at the next filling, not in a list already
// shown.
ConnectionSelectDialog::PortLister s_portLister;

QList<QPair<QString, QString>> systemPorts()
{
    QList<QPair<QString, QString>> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.description(), info.portName()});
    return ports;
}

} // namespace

ConnectionSelectDialog::ConnectionSelectDialog(LumaflwProject *project, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ConnectionSelectDialog>())
    , m_project(project)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    serialportschanged({});
    connect(MySerialPortInfo::instance(), &MySerialPortInfo::hasChanged, this,
            &ConnectionSelectDialog::serialportschanged);
    const InterCommunicator *communicator = project ? project->communicator() : nullptr;
    // Without a project or communicator the choice starts as serial. setChecked() emits no
    // clicked(), so the slots below do not run and m_interface must be set here too.
    if (communicator && communicator->comInterface() != ComSerial) {
        m_ui->radioButton_tcp->setChecked(true);
        m_interface = ComTcp;
    } else {
        m_ui->radioButton_serial->setChecked(true);
        m_interface = ComSerial;
    }
}

ConnectionSelectDialog::~ConnectionSelectDialog() = default;

void ConnectionSelectDialog::setPortLister(PortLister lister)
{
    s_portLister = std::move(lister);
}

QString ConnectionSelectDialog::portName()
{
    m_selected = m_ui->comboBox_ports->currentText();
    return m_selected;
}

QString ConnectionSelectDialog::portOfEntry(const QString &entry)
{
    // The group may hold no parentheses and must end the text: "Adapter (A) (COM5)" gives "COM5",
    // while plain "COM5" has no group and is returned whole.
    static const QRegularExpression lastGroup(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = lastGroup.match(entry);
    return match.hasMatch() ? match.captured(1) : entry;
}

void ConnectionSelectDialog::serialportschanged(const QStringList &)
{
    QStringList entries;
    // The signal's argument is ignored and the ports are listed afresh. Only the description is
    // reworded; the port name goes in unchanged, so portOfEntry() can recover it.
    for (const auto &port : s_portLister ? s_portLister() : systemPorts()) {
        QString description = port.first;
        description.replace(QLatin1String("STMicroelectronics"), QLatin1String("CORVANTA"));
        description.remove(QLatin1String("Virtual"));
        entries.append(description + QStringLiteral(" (") + port.second + QLatin1Char(')'));
    }
    // Refilling drops the earlier pick: the first entry matching below is selected, or entry 0 if
    // none does.
    m_ui->comboBox_ports->clear();
    m_ui->comboBox_ports->addItems(entries);
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).contains(QLatin1String("CORVANTA")) || entries.at(i).contains(QLatin1String("STMicroelectronics"))) {
            m_ui->comboBox_ports->setCurrentIndex(i);
            break;
        }
}

void ConnectionSelectDialog::on_radioButton_tcp_clicked(bool checked)
{
    m_interface = ComTcp;
    m_ui->comboBox_ports->setEnabled(!checked);
    m_ui->pushButton_settings->setEnabled(checked);
}

void ConnectionSelectDialog::on_radioButton_serial_clicked(bool checked)
{
    m_interface = ComSerial;
    m_ui->comboBox_ports->setEnabled(checked);
    m_ui->pushButton_settings->setEnabled(!checked);
}

void ConnectionSelectDialog::on_pushButton_settings_clicked()
{
    Core::ModeManager::activateMode(Core::Id("Project"));
    // Rejecting tells the caller that no connection was chosen, as the user has left for the
    // project settings.
    reject();
}

void ConnectionSelectDialog::on_comboBox_ports_currentIndexChanged(const QString &text)
{
    m_selected = text;
}
