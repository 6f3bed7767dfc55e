#pragma once

#include "comm/intercommunicator.h"

#include <QMainWindow>
#include <QPointer>

class AdjustableBlocksForm;
class AinConfig;
class ConnectionForm;
class ConnectionProgressDialog;
class CoreApp;
class Dnp3MasterTableForm;
class ExportTags;
class IEC103MasterTableForm;
class Iec61850TableForm;
class ModcSettingsWidget;
class MqttTableForm;
class RestTableForm;
class RtdConfig;
class StrTable;
class VarAddressTableForm;
class QTabWidget;

class QLineEdit;
class QStackedWidget;
class QTreeView;
class QWidget;

namespace Orbisk {
class LumaflowManager;
class LumaflwProject;
} // namespace Orbisk

// Orbisk's window: the data file to write, the link to the device, and (once the link
// is up) the page that writes the project to the device.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *Version = "1.9";

    // Reads the program's command line.
    explicit MainWindow(QWidget *parent = nullptr);
    MainWindow(const QStringList &arguments, QWidget *parent);
    ~MainWindow() override;

    // The data file named on the command line (the program and one argument): the file
    // itself when it is a ".data" file, else the first "*.data" of its folder by name
    // (of the parent folder when it names a folder). Empty when there is none.
    static QString dataFileFromArguments(const QStringList &arguments);

    bool openDataFile(const QString &path);
    // Binds every tab to the project, in the order the forms depend on (null unbinds).
    void bindForms(Orbisk::LumaflwProject *project);
    // Connects over TCP to the host and port (a typed address or a discovered device).
    void connectTcp(const QString &host, quint16 port);
    // The port an entry of the USB list names: the text in its last parentheses, else
    // the whole text.
    static QString portOfEntry(const QString &text);
    // The entry to select first: the first port of a Corvanta or STMicroelectronics
    // device, by description or manufacturer; -1 for none.
    static int preferredPort(const QStringList &descriptions, const QStringList &manufacturers);
    Orbisk::LumaflwProject *project() const;
    QTabWidget *tables() const { return m_tables; }
    // The setting that names the maker's web site (empty: no link).
    static constexpr const char *WebSiteSettingKey = "WebSiteAddress";
    CoreApp *controller() const { return m_controller; }
    QTreeView *discoveryView() const { return m_discoveryView; }

public slots:
    void onConnected();
    void onDisconnected();
    void on_pushButton_tcpconnect_clicked();
    void on_pushButton_writeOnDevice_clicked();
    void on_pushButton_back_clicked();
    void on_toolButton_applyDataFile_clicked();
    void on_toolButton_dataFileSelect_clicked();
    void on_radioButton_connectTCP_clicked(bool checked);
    void on_radioButton_connectUSB_clicked(bool checked);
    // Lists the system's serial ports (the argument is not used).
    void serialportschanged(const QStringList &ports = QStringList());
    void on_pushButton_usbconnect_clicked();
    void on_radioButton_manualTCP_clicked();
    void on_radioButton_discoverTCP_clicked();
    void on_pushButton_discoverDevices_clicked();
    void onDiscoveryFinished();

    // Why nothing may be written to the device now (no link, the device not yet checked,
    // or not the one the project is made for); empty when the write may go.
    QString writeRefusal() const;

private:
    void buildForm();
    void updateWriteButton();
    QWidget *buildTablesPage();
    void showConnectionProgress(const QString &notification);

    QPointer<InterCommunicator> m_communicator;
    QPointer<ConnectionProgressDialog> m_connectionProgress;
    CoreApp *m_controller = nullptr;
    Orbisk::LumaflowManager *m_manager = nullptr;
    QPointer<Orbisk::LumaflwProject> m_project;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_dataFile = nullptr;
    QWidget *m_linkSelection = nullptr;
    QStackedWidget *m_connectionSettings = nullptr;
    QLineEdit *m_deviceIp = nullptr;
    QTreeView *m_discoveryView = nullptr;
    class QComboBox *m_ports = nullptr;
    QStackedWidget *m_tcpMode = nullptr;
    class QLabel *m_discovering = nullptr;
    class QLabel *m_linkState = nullptr;
    QStringList m_linkNotes; // why the current link ended, said when the page goes back
    class QPushButton *m_discover = nullptr;
    class QPushButton *m_usbConnect = nullptr;
    class QPushButton *m_write = nullptr;
    QTabWidget *m_tables = nullptr;
    ConnectionForm *m_connectionForm = nullptr;
    AdjustableBlocksForm *m_registerValues = nullptr;
    StrTable *m_strTable = nullptr;
    ExportTags *m_exportTags = nullptr;
    VarAddressTableForm *m_varAddress = nullptr;
    Iec61850TableForm *m_iec61850 = nullptr;
    Dnp3MasterTableForm *m_dnp3Master = nullptr;
    IEC103MasterTableForm *m_iec103Master = nullptr;
    MqttTableForm *m_mqtt = nullptr;
    ModcSettingsWidget *m_modc = nullptr;
    RestTableForm *m_rest = nullptr;
    AinConfig *m_ainConfig = nullptr;
    RtdConfig *m_rtdConfig = nullptr;
};
