#pragma once

#include "comm/commtypes.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class InterCommunicator;
class LumaflwProjectCore;
class ProjectDataTree;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct ConnectionSettings;

namespace Ui {
class ConnectionForm;
}

// The "Device Configuration" panel: the device's TCP address, link and login state,
// its parameter file, password, firmware upload and port-forwarding rules, all
// through the project's communicator.
class ConnectionForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int NatRowCount = 16;

    explicit ConnectionForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~ConnectionForm() override;

    void setProject(LumaflwProjectCore *project);
    // A configurator without WiFi settings leaves them out.
    void setWifiShown(bool shown);

    // How long Read and Apply wait for the parameter file.
    void setParamsWaitInterval(int milliseconds) { m_paramsWaitMs = milliseconds; }
    // The pause before a firmware upload starts.
    void setUploadPause(int milliseconds) { m_uploadPauseMs = milliseconds; }
    // The PC clock in seconds since 1970 UTC (a hook for tests).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    static QString macToText(quint32 value);

public slots:
    void onConnected();
    void onDisconnected();
    void onLoginChanged(bool login);
    void on_pushButton_login_clicked();
    void on_pushButton_reset_clicked();
    void init();
    void writeOutput(const QString &text);

    void onParamsReceived();
    void clearParamLines();
    void on_pushButton_getparams_clicked();
    void on_pushButton_apply_clicked();
    void onParamsWaitTimeout();
    void onFileSent(u8_t file);
    void on_radioButton_wifiModeClient_clicked(bool checked);
    void on_radioButton_wifiModeHotspot_clicked(bool checked);
    void on_radioButton_wifiModeDisabled_clicked(bool checked);
    void on_checkBox_wifi_DHCP_clicked(bool checked);

    void on_groupBox_enablePwdLogin_clicked(bool checked);
    void on_pushButton_updatePwd_clicked();
    void on_toolButton_selectOtherProj_clicked();
    void on_pushButton_upload_clicked();
    void onSendProgress(u8_t file, u32_t offset, u32_t total);
    void onError(TransferState state);
    void onTransferFailed(u8_t file);
    void onTransferRunningChanged(bool running);

    void on_pushButton_saveNAT_clicked();

private:
    // The link's address and port as the project now holds them, written nowhere.
    void showLinkSettings();
    void showAddress();
    void showPort();
    void bindControls();
    void buildNatRows();
    void clearNatRows();
    void fillNatRows();
    // Every field a parameter file fills, for a project that has none yet.
    void clearParameterFields();
    bool storeParams();
    // The link fields' texts on leaving one of them or Return: refused with the box, or
    // accepted.
    bool linkFieldsAccepted();
    // The field the user is done with: its value into the link and the project file,
    // when it changed.
    void commitLinkField(QWidget *field, bool returnPressed);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void sendPassword(const QString &current, const QString &next);
    void warn(const QString &title, const QString &text);
    void releaseFirmware();
    // Parameters no longer come for the read or apply waited for: its wait ends quietly.
    void endParamsWait();

    InterCommunicator *m_communicator = nullptr;
    ConnectionSettings *m_connection = nullptr;
    Ui::ConnectionForm *m_form;
    QPointer<LumaflwProjectCore> m_project;
    ProjectDataTree *m_tree = nullptr;
    bool m_loggedIn = false; // as the project last said
    QTimer m_paramsWaitTimer;
    QList<QLineEdit *> m_natEdits;
    QList<QComboBox *> m_natProtocols;
    QList<QCheckBox *> m_natEnabled;
    QList<QMetaObject::Connection> m_connections;
    QByteArray m_firmware;
    // A field's text whose writing the user declined (the file kept its editor's text).
    QString m_declinedAddress;
    QString m_declinedPort;
    bool m_committing = false;
    bool m_checkingLink = false;
    int m_paramsWaitMs = 5000;
    int m_uploadPauseMs = 1000;
    std::function<qint64()> m_clock;
};
