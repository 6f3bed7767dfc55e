#pragma once

#include "comm/commtypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class LumaflwProjectCore;

// What the project does with its device: sending the image and the packed project,
// the reboot question, downloading the packed project back, and the device's
// parameter file and command replies (compatibility checks, password login).
// Replies are copied at once and handled from the event loop, so boxes and the
// login prompt never run inside the protocol's handlers.
class ProjectDeviceLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int ParameterRecordSize = 324;
    static constexpr int ArchiveHeaderSize = 20;

    explicit ProjectDeviceLink(LumaflwProjectCore *project);

    // Builds (through build, else the core's own build) and sends the device image.
    bool sendProject(const std::function<bool()> &build = nullptr);
    // Sends the image of the build that just ran; says so when it failed.
    bool sendBuilt(bool built);
    // Refused (one line, nothing touched) while another transfer holds the link. The
    // send goes over the connection it was decided on (by default the one up now), or
    // over none.
    bool proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish);
    bool proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish,
                         const QPointer<QObject> &decidedOn);
    void askForReboot();
    void downloadProjectFromDevice();
    // Waits with the event loop running until the seconds count has moved on
    // seconds times.
    void sleepFor(int seconds);
    // Milliseconds in a second of sleepFor (shortened by tests).
    void setSecondLength(int milliseconds) { m_secondLength = milliseconds; }

    // The archive as the device stores it (file 4): a 20-byte header, the archive,
    // then zero bytes.
    static QByteArray archiveEnvelope(const QByteArray &archive, quint32 timeMs);
    // The archive out of such an envelope; empty when the envelope is short.
    static bool archiveFromEnvelope(const QByteArray &envelope, QByteArray *archive);

public slots:
    void onFileSent(u8_t file);
    void onParameterFileRecv(u8_t file, QByteArray *data, u32_t size);
    void onCmdReply(PlcCommand command, const QVariant &value);

signals:
    void stopOnlinePlugin();
    void plcParametersChanged();
    // A download wrote, or tried to write, the project's files into folder.
    void filesUnpacked(const QString &folder);

private:
    void handleFile(u8_t file, const QByteArray &data);
    void handleParameterFile(const QByteArray &data);
    void handleArchive(const QByteArray &data);
    void handleReply(PlcCommand command, const QVariant &value);
    void versionCompatCheck(int firmwareMajor);
    void DeviceCompatCheck(int productCode);
    void sendArchive();
    void reportError(const QString &text);

    LumaflwProjectCore *m_project;
    int m_secondLength = 1000;
};
