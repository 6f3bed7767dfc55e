#pragma once

#include "comm/intercommunicator.h"

#include <QMainWindow>
#include <QPointer>

class CoreApp;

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
    // Connects over TCP to the host and port (a typed address or a discovered device).
    void connectTcp(const QString &host, quint16 port);
    // The port an entry of the USB list names: the text in its last parentheses, else
    // the whole text.
    static QString portOfEntry(const QString &text);
    Orbisk::LumaflwProject *project() const;
    CoreApp *controller() const { return m_controller; }
    QTreeView *discoveryView() const { return m_discoveryView; }

public slots:
    void onConnected();
    void onDisconnected();
    void on_pushButton_tcpconnect_clicked();
    void on_pushButton_writeOnDevice_clicked();
    void on_pushButton_back_clicked();
    void on_toolButton_applyDataFile_clicked();
    void on_radioButton_connectTCP_clicked(bool checked);
    void on_radioButton_connectUSB_clicked(bool checked);
    // Lists the system's serial ports (the argument is not used).
    void serialportschanged(const QStringList &ports = QStringList());
    void on_pushButton_usbconnect_clicked();
    void on_radioButton_manualTCP_clicked();
    void on_radioButton_discoverTCP_clicked();
    void on_pushButton_discoverDevices_clicked();
    void onDiscoveryFinished();

private:
    void buildForm();

    QPointer<InterCommunicator> m_communicator;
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
    class QPushButton *m_discover = nullptr;
    class QPushButton *m_usbConnect = nullptr;
};
