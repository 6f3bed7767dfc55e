#pragma once

#include "../../comm/serialstandin.h"
#include "../../comm/standindevice.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"
#include "project/panels/connectionform.h"
#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// A project opened with the core alone, its device link, and a connection form on it.
struct PanelFixture
{
    static constexpr int FullProduct = 99;   // two Ethernet ports, GSM, LCD and WiFi sections
    static constexpr int PlainProduct = 62;  // one Ethernet port, no sections

    PanelFixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p.kvopro")));
        core->projectTree()->mainDeviceCode = FullProduct;
        core->deviceLink()->setSecondLength(1);
        UserPrompt::startRecording();
    }
    // The form was built on a raw pointer to the core, so it goes first. Recording stops only
    // after both are gone, which keeps prompts raised during their destruction recorded. Objects
    // released with deleteLater() are then flushed by hand, as no event loop may run afterwards.
    ~PanelFixture()
    {
        form.reset();
        core.reset();
        UserPrompt::stopRecording();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SerialCommunicator::resetInstance();
    }

    // The fixture keeps ownership, so the pointer holds until the next open() or the end of the
    // fixture. On a second call the new form is built before the old one is destroyed.
    ConnectionForm *open()
    {
        form = std::make_unique<ConnectionForm>(core.get());
        form->setUploadPause(0);
        return form.get();
    }

    InterCommunicator *link() const { return core->communicator(); }

    // A wrong name or type gives a warning and null. text() and enabled() dereference the result
    // at once, so they need a name that exists.
    template <typename T>
    T *child(const char *name) const
    {
        T *widget = form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const
    {
        // The line edit is looked up directly so that a label name causes no warning here.
        if (auto *edit = form->findChild<QLineEdit *>(QLatin1String(name)))
            return edit->text();
        return child<QLabel>(name)->text();
    }
    bool enabled(const char *name) const { return child<QWidget>(name)->isEnabled(); }

    // Lets the device link take a parameter file as if the device had sent it.
    void receiveParameters(const QByteArray &file)
    {
        // The signal takes a mutable pointer, hence the copy. It stays alive through the short
        // wait, in which the event loop handles follow-up work.
        QByteArray buffer = file;
        emit link()->onFileRecv(0, &buffer, u32_t(buffer.size()));
        QTest::qWait(5);
    }

    // A parameter file of the product with every byte set to a pattern and the
    // fields the panel writes holding values it writes back unchanged.
    static QByteArray parameterFile(int product, int major = 18, int minor = 2);

    bool connectTcp(StandInDevice &device)
    {
        link()->setComInterface(ComTcp);
        link()->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
        link()->tcpcomm()->connection()->port = device.port();
        link()->tcpcomm()->setStopOnlineWaitMs(10);
        link()->tcpcomm()->setResetWaitMs(10);
        link()->connectToDevice();
        // Both ends must agree: the communicator reports the connection and the device has seen
        // its client.
        return QTest::qWaitFor([&] { return link()->isConnected() && device.hasClient(); }, 5000);
    }

    bool connectUsb(SerialStandIn &device)
    {
        SerialStandIn::useAnsweringTimings();
        if (!device.start())
            return false;
        link()->setComInterface(ComSerial);
        link()->connectToDevice(device.pcPort());
        return QTest::qWaitFor([&] { return link()->isConnected(); }, 5000);
    }

    // Declared first and so destroyed last, after the core whose project path lies inside it.
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;
    std::unique_ptr<ConnectionForm> form;
};

inline QByteArray PanelFixture::parameterFile(int product, int major, int minor)
{
    const bool full = product == FullProduct;
    // The full product gets 324 + 136 + 16 + 52 + 172 = 700 bytes; other codes get the 324-byte
    // base alone.
    QByteArray file(full ? 324 + 136 + 16 + 52 + 172 : 324, '\0');
    // The pattern runs from 0x30 to 0x6C and is never zero, so untouched bytes stand out from
    // cleared ones. Byte 100 holds 0x30 + 39 = 0x57.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(0x30 + i % 61);
    uchar *b = reinterpret_cast<uchar *>(file.data());
    // Clears the whole field before copying, so "gsmuser" in 32 bytes is followed by 25 zeros. The
    // value must not be longer than the field.
    auto text = [&](int offset, int size, const char *value) {
        std::memset(b + offset, 0, size_t(size));
        std::memcpy(b + offset, value, std::strlen(value));
    };
    // Addresses are stored in network order, unlike the little-endian numbers: 0xC0A8010A becomes
    // C0 A8 01 0A, or 192.168.1.10.
    auto address = [&](int offset, quint32 value) { qToBigEndian(value, b + offset); };
    qToLittleEndian(quint16(502), b + 0);
    qToLittleEndian(quint16(1), b + 12);
    qToLittleEndian(qint16(3), b + 18);
    qToLittleEndian(quint16(product), b + 22);
    b[24] = 4;
    b[25] = uchar(major);
    b[26] = uchar(minor);
    b[27] = 7;
    qToLittleEndian(quint16(21), b + 28);
    qToLittleEndian(quint32(0x1A2B3C4D), b + 32);
    qToLittleEndian(quint32(123456), b + 36);
    address(40, 0xC0A8010Au);
    address(44, 0xFFFFFF00u);
    address(48, 0xC0A80101u);
    qToLittleEndian(quint32(42), b + 52);
    qToLittleEndian(quint32(0), b + 56);
    qToLittleEndian(quint32(4096), b + 60);
    qToLittleEndian(quint32(0), b + 64);
    if (full) {
        const int gsm = 324;
        text(gsm, 32, "gsmuser");
        text(gsm + 32, 32, "gsmsecret");
        text(gsm + 72, 64, "internet.example");
        const int eth = gsm + 136;
        qToLittleEndian(quint32(0x00AABBCC), b + eth);
        address(eth + 4, 0x0A000005u);
        address(eth + 8, 0xFFFF0000u);
        address(eth + 12, 0x0A000001u);
        // Starts at 460 + 16 + 52 = 528; the 52 bytes skipped here keep the pattern.
        const int wifi = eth + 16 + 52;
        text(wifi, 24, "clientpass");
        text(wifi + 24, 24, "plantnet");
        address(wifi + 48, 0xC0A80A02u);
        address(wifi + 56, 0xC0A80A01u);
        qToLittleEndian(quint32(0), b + wifi + 60);
        text(wifi + 64, 8, "GB");
        address(wifi + 72, 0xC0A80202u);
        address(wifi + 76, 0xC0A802FAu);
        address(wifi + 80, 0x08080808u);
        address(wifi + 84, 0x08080404u);
        qToLittleEndian(quint32(360000), b + wifi + 88);
        address(wifi + 92, 0x01010101u);
        address(wifi + 96, 0x01000001u);
        text(wifi + 100, 24, "hotpass");
        text(wifi + 124, 24, "hotnet");
        address(wifi + 148, 0xC0A80201u);
        b[wifi + 152] = 1;
    }
    return file;
}
