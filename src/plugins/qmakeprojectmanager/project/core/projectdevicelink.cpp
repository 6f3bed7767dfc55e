/*
 * Moves the project image and the packed project files between the program and the connected
 * device, and reacts to what the device sends back. Sending runs as a chain: the image goes out,
 * its completion leads to the offer to send the project files, and the question about a reboot
 * comes last. Incoming files and replies are handled from a zero timer, after the communicator's
 * handler has returned. The parameter file sets the login and compatibility flags and tells
 * whether project files are supported, which later steps rely on.
 */
#include "project/core/projectdevicelink.h"

#include "comm/intercommunicator.h"
#include "comm/tcploginvalue.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "model/outputmessage.h"
#include "model/plcparameterdata.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "project/dialogs/loginpromptdialog.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QtEndian>

namespace {
// Reads four bytes without a length test, so callers check the size first. The bytes 2C 01 00 00
// give 300 on a computer of either byte order.
quint32 le32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}

int warn(const QString &title, const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(QMessageBox::Warning, title, text, buttons);
    box.setDefaultButton(QMessageBox::NoButton);
    return UserPrompt::exec(box);
}
} // namespace

ProjectDeviceLink::ProjectDeviceLink(LumaflwProjectCore *project)
    : QObject(project)
    , m_project(project)
{
}

void ProjectDeviceLink::reportError(const QString &text)
{
    emit m_project->outputLine(QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>").arg(text.toHtmlEscaped()));
}

// Readiness is checked before building, so a project that is not ready costs no build. An empty
// build function falls back to the project's own buildImage.
bool ProjectDeviceLink::sendProject(const std::function<bool()> &build)
{
    if (!m_project->readyToLoad())
        return false;
    return sendBuilt(build ? build() : m_project->buildImage());
}

bool ProjectDeviceLink::sendBuilt(bool built)
{
    if (!built) {
        m_project->showBuildFailed();
        return false;
    }
    // A transfer holding the link is left alone: not even the online view is stopped.
    if (m_project->communicator()->refuseWhileBusy(FileProjectBinary, true))
        return false;
    // The image is meant for the device connected now; a link that ends during the
    // wait takes the send with it.
    const QPointer<QObject> decidedOn = m_project->communicator()->connection();
    emit stopOnlinePlugin();
    // sleepFor runs an event loop, so the link may change or another transfer may start meanwhile.
    // That is why the connection was stored before the wait, and why proceedSendfile asks again
    // whether the link is busy.
    sleepFor(1);
    return proceedSendfile(m_project->deviceImage(), FileProjectBinary, true, decidedOn);
}

bool ProjectDeviceLink::proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish)
{
    return proceedSendfile(data, type, closeOnFinish, m_project->communicator()->connection());
}

// For the image and the archive, true means the transfer was accepted, not that it has finished;
// what follows completion is decided in onFileSent.
bool ProjectDeviceLink::proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish,
                                        const QPointer<QObject> &decidedOn)
{
    InterCommunicator *communicator = m_project->communicator();
    // Refused before the dialog of the running transfer is taken over.
    if (communicator->refuseWhileBusy(u8_t(type), true))
        return false;
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    dialog->setCloseOnFinish(closeOnFinish);
    dialog->setCommunicator(communicator);
    dialog->reset();
    dialog->show();
    if (type != FileProjectBinary && type != FileProjectArchive)
        return true;
    // The communicator keeps its own copy while the transfer runs; a refusal is its
    // one line (and ends the dialog), never a box of another subject.
    return communicator->sendFile(data.size(), data.constData(), type, decidedOn) == ErrNone;
}

// Puts a header before the archive: bytes 0 to 3 hold the archive's length, 4 to 7 the time, 8 and
// 9 the value 18 and byte 10 the value 4, little-endian, with the rest zero. The length counts the
// archive alone, so archiveFromEnvelope can cut it out without the bytes that follow.
QByteArray ProjectDeviceLink::archiveEnvelope(const QByteArray &archive, quint32 timeMs)
{
    QByteArray envelope(ArchiveHeaderSize, '\0');
    uchar *header = reinterpret_cast<uchar *>(envelope.data());
    qToLittleEndian(quint32(archive.size()), header);
    qToLittleEndian(timeMs, header + 4);
    qToLittleEndian(quint16(18), header + 8);
    header[10] = 4;
    envelope += archive;
    envelope += QByteArray((ArchiveHeaderSize + archive.size()) % 256, '\0');
    return envelope;
}

bool ProjectDeviceLink::archiveFromEnvelope(const QByteArray &envelope, QByteArray *archive)
{
    if (envelope.size() < ArchiveHeaderSize)
        return false;
    const quint32 length = le32(envelope, 0);
    // Compared as unsigned numbers before the cast to int: a damaged length such as 0xFFFFFFFF is
    // rejected here instead of becoming -1, which mid would take as everything up to the end.
    if (length > quint32(envelope.size() - ArchiveHeaderSize))
        return false;
    *archive = envelope.mid(ArchiveHeaderSize, int(length));
    return true;
}

void ProjectDeviceLink::onFileSent(u8_t file)
{
    // Boxes wait for the user: not inside the protocol's handler.
    QTimer::singleShot(0, this, [this, file] {
        // The archive is the last transfer of the chain, so only the reboot question is left.
        // Rebooting earlier would end the connection the files still need.
        if (file == FileProjectArchive) {
            askForReboot();
            return;
        }
        if (file != FileProjectBinary)
            return;
        if (!m_project->projectFilesSupported()) {
            askForReboot();
            return;
        }
        const int answer = warn(QStringLiteral("Lumaflow"),
                                tr("<br><b>Download the project files to the device?</b><br><br><br>The project binary "
                                   "has been succesfully sent to the device. Do you also want to download the project "
                                   "files to the device? So, you can upload the files from the device to your computer "
                                   "anytime."),
                                QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            sendArchive();
        else
            askForReboot();
    });
}

void ProjectDeviceLink::sendArchive()
{
    ProjectArchiver *archiver = m_project->archiver();
    QByteArray archive;
    if (!archiver->createProjectZip() || !archiver->readProjectZipFile(&archive)) {
        reportError(tr("The project files were not sent to the device: %1").arg(archiver->errorString()));
        return;
    }
    // Only the low 32 bits fit the header field, so the value starts again from zero about every
    // 49.7 days and is no full date.
    const quint32 now = quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu);
    m_project->setArchive(archiveEnvelope(archive, now));
    proceedSendfile(m_project->archive(), FileProjectArchive, true);
}

void ProjectDeviceLink::askForReboot()
{
    const int answer = warn(QStringLiteral("Lumaflow"),
                            tr("<br><b>Reboot the device ?</b> <br><br><br> Do you want to reboot the device to apply "
                               "changes.The device connection will be lost after reboot"),
                            QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_project->communicator()->resetDevice();
}

// Only starts the transfer; the received data passes through onParameterFileRecv to handleArchive.
// The checks come before the dialog is touched, since it may be showing a running transfer.
// Support for project files is learned in handleParameterFile.
void ProjectDeviceLink::downloadProjectFromDevice()
{
    InterCommunicator *communicator = m_project->communicator();
    if (!communicator->isConnected()) {
        warn(QStringLiteral("Lumaflow"), tr("Please connect to the device first."));
        return;
    }
    if (!m_project->projectFilesSupported()) {
        warn(QStringLiteral("Lumaflow"), tr("This device does not support project files downloading."));
        return;
    }
    if (communicator->refuseWhileBusy(FileProjectArchive, false))
        return;
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    dialog->setCloseOnFinish(true);
    dialog->setCommunicator(communicator);
    dialog->reset(SendingProgressDialog::Transfer::Download);
    dialog->show();
    communicator->getSafeFile(FileProjectArchive);
}

// The wait ends on a full multiple of m_secondLength, not after an exact span. If that length is
// 1000 ms, sleepFor(1) called 300 ms into a second waits 700 ms. Events are processed meanwhile,
// so callers must expect changed state afterwards.
void ProjectDeviceLink::sleepFor(int seconds)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 wait = qint64(seconds) * m_secondLength - now % m_secondLength;
    if (wait <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(wait), &loop, &QEventLoop::quit);
    loop.exec();
}

// The announced size is limited to what the buffer holds: 500 announced with 300 present gives 300
// bytes. A null buffer becomes an empty array, which the handlers find too short. The pending
// timer is dropped if this object is destroyed first.
void ProjectDeviceLink::onParameterFileRecv(u8_t file, QByteArray *data, u32_t size)
{
    // The buffer is the communicator's: copy it before anything else runs.
    const QByteArray bytes = data ? QByteArray(data->constData(), int(qMin<u32_t>(size, u32_t(data->size()))))
                                  : QByteArray();
    QTimer::singleShot(0, this, [this, file, bytes] { handleFile(file, bytes); });
}

void ProjectDeviceLink::handleFile(u8_t file, const QByteArray &data)
{
    if (file == 0)
        handleParameterFile(data);
    else if (file == FileProjectArchive)
        handleArchive(data);
}

void ProjectDeviceLink::handleParameterFile(const QByteArray &data)
{
    ProjectDataTree *tree = m_project->projectTree();
    if (!tree)
        return;
    if (data.size() < ParameterRecordSize) {
        reportError(tr("The device's parameter file is %1 bytes long, shorter than its %2-byte record; it is ignored.")
                        .arg(data.size())
                        .arg(ParameterRecordSize));
        return;
    }
    const quint16 productCode = qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.constData()) + 22);
    // An unknown product code ends the handling before any flag or stored parameter is changed.
    if (!getProductFeature(productCode))
        return;
    const quint8 major = quint8(data.at(25));
    const quint8 minor = quint8(data.at(26));
    // Bit 3 of byte 6 tells whether project files are supported: 0x0C has it set, 0x04 does not.
    m_project->setProjectFilesSupported(quint8(data.at(6)) & 8);
    m_project->setFirmwareMajor(major);
    tree->plcParameters.parse(data.constData(), data.size());
    tree->plcParameters.flag = 0;
    emit plcParametersChanged();

    // The order matters: versionCompatCheck sets versionCompatible either way, and
    // DeviceCompatCheck may then clear it for a different CPU unit. Swapped, a recent firmware
    // would set the flag again in spite of the mismatch.
    versionCompatCheck(major);
    DeviceCompatCheck(productCode);

    InterCommunicator *communicator = m_project->communicator();
    const quint32 loginValue = le32(data, 64);
    // The minor number is padded to two digits so that versions compare as numbers: 15 and 4 give
    // 1504, 15 and 12 give 1512. Without padding, 15 and 4 would give 154 and fall below the
    // limit.
    const int firmware = QStringLiteral("%1%2").arg(major).arg(minor, 2, 10, QLatin1Char('0')).toInt();
    if (loginValue == 0) {
        tree->loggedIn = true;
        emit m_project->loginChanged(true);
        return;
    }
    // No prompt for firmware below 1504 or when already logged in, as when the file is read again
    // after a password change.
    if (firmware < 1504 || tree->loggedIn) {
        communicator->setLoginActive(false);
        tree->loggedIn = true;
        emit m_project->loginChanged(true);
        return;
    }
    communicator->setLoginActive(true);
    LoginPromptDialog prompt;
    prompt.setModal(true);
    if (UserPrompt::exec(prompt) != QDialog::Accepted)
        return;
    // Over ComTcp the number sent is computed from the password and the login value just read;
    // other interfaces send the password as entered. The answer reaches handleReply, which sets
    // loggedIn.
    const quint32 value = communicator->comInterface() == ComTcp ? TcpLoginValue::compute(prompt.password(), loginValue)
                                                                   : prompt.password();
    communicator->sendCommand(PlcCmdLogin, QVariant::fromValue<quint32>(value), QVariant());
}

// The zip is first written to the archiver's own file, because the compressor works on a file
// path. Nothing is unpacked until the user has picked a folder and agreed to replace files already
// there.
void ProjectDeviceLink::handleArchive(const QByteArray &data)
{
    QByteArray archive;
    if (!archiveFromEnvelope(data, &archive)) {
        SendingProgressDialog::instance()->closeAndDelete();
        reportError(tr("The project files read from the device are incomplete (%1 bytes).").arg(data.size()));
        warn(tr("Lumaflow"), tr("Project Download Error"));
        return;
    }
    ProjectArchiver *archiver = m_project->archiver();
    if (!archiver->writeProjectZipFile(archive)) {
        reportError(tr("Cannot write %1.").arg(archiver->archiveFilePath()));
        return;
    }
    const QString folder = UserPrompt::getExistingDirectory(tr("Extract to Directory"), QDir::homePath(), 3);
    if (folder.isEmpty()) {
        // The download is over: its dialog goes with the choice.
        SendingProgressDialog::instance()->closeAndDelete();
        return;
    }
    FolderCompressor compressor;
    const QStringList present = compressor.filesPresentIn(archiver->archiveFilePath(), folder, true);
    if (!present.isEmpty()) {
        const int answer = warn(QStringLiteral("Lumaflow"),
                                tr("%1 already holds files of the downloaded project:\n\n%2\n\nReplace them?")
                                    .arg(QDir::toNativeSeparators(folder), present.join(QLatin1Char('\n'))),
                                QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            SendingProgressDialog::instance()->closeAndDelete();
            reportError(tr("The downloaded project was not extracted: %1 already holds its files.")
                            .arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    const bool unpacked = compressor.unpackArchive(archiver->archiveFilePath(), folder, true);
    // The dialog is closed and the signal sent before the result is tested, so listeners are told
    // after a failed unpacking too.
    SendingProgressDialog::instance()->closeAndDelete();
    // What shows or holds those files takes them as they are now, before anything is said.
    emit filesUnpacked(folder);
    if (unpacked) {
        // A refused archive leaves the folder as it was, without a copy of itself; an
        // accepted one replaces the copy an earlier download left.
        const QString copy = folder + QStringLiteral("/project.zip");
        if (QFileInfo(copy).isFile())
            QFile::remove(copy);
        // QFile::copy does not overwrite, hence the removal before it. A failure here goes to the
        // output only, and the download still counts as successful.
        if (!QFile::copy(archiver->archiveFilePath(), copy))
            reportError(tr("Cannot write %1.").arg(QDir::toNativeSeparators(copy)));
        QMessageBox box(QMessageBox::Information, tr("Lumaflow"), tr("Project Downloaded Succesfully"), QMessageBox::Ok);
        UserPrompt::exec(box);
        return;
    }
    reportError(compressor.errorString());
    warn(tr("Lumaflow"), tr("Project Download Error"));
}

// Needs a project tree, which handleParameterFile has checked. The flag is set before the box
// opens, so code running while the box waits sees the new state.
void ProjectDeviceLink::versionCompatCheck(int firmwareMajor)
{
    ProjectDataTree *tree = m_project->projectTree();
    if (firmwareMajor >= 17) {
        tree->versionCompatible = true;
        return;
    }
    tree->versionCompatible = false;
    // The guide's address is a setting; without one the word is plain text.
    const QString base = QSettings().value(QStringLiteral("DeviceLink/VersionGuideBaseUrl")).toString();
    // Escaping keeps a quote in the setting from ending the href attribute.
    const QString guide = base.isEmpty() ? QStringLiteral("this")
                                         : QStringLiteral("<a href=\"%1/downloads/lumaflow/docs/Version_Guide_EN.pdf\">this</a>")
                                               .arg(base.toHtmlEscaped());
    QMessageBox box;
    box.setWindowTitle(tr("Incompatible Firmware"));
    box.setTextFormat(Qt::RichText);
    box.setStandardButtons(QMessageBox::Ok);
    // guide is appended after the arg calls, so percent signs in its address are not taken for
    // placeholders.
    box.setText(tr("The firmware on the device is not compatible. To be able to program the device\nwith this %1 version, "
                   "update device firmware to  version \n%2.XX. Please refer to ")
                    .arg(QStringLiteral("Halvorix"))
                    .arg(18)
                + guide + tr(" document "));
    UserPrompt::exec(box);
}

// A matching product code leaves versionCompatible as versionCompatCheck set it; a mismatch clears
// both flags, whatever the firmware.
void ProjectDeviceLink::DeviceCompatCheck(int productCode)
{
    ProjectDataTree *tree = m_project->projectTree();
    tree->deviceCompatible = true;
    if (productCode == tree->mainDeviceCode)
        return;
    tree->deviceCompatible = false;
    tree->versionCompatible = false;
    DeviceConfigReader *devices = DeviceConfigReader::instance();
    const QString names = QStringLiteral("<%1 =! %2>")
                              .arg(devices->getDeviceNameByID(tree->mainDeviceCode), devices->getDeviceNameByID(productCode));
    warn(tr("Incompatible Device Configuration"),
         tr("The CPU unit selected in the project and the connected CPU unit\ndo not match. Please change your project "
            "configuration or use\nthe appropriate CPU unit : %1")
             .arg(names));
}

// Deferred like the received files: the boxes in handleReply would otherwise hold up the
// communicator's handler. Command and value are captured by value, so they outlast this call.
void ProjectDeviceLink::onCmdReply(PlcCommand command, const QVariant &value)
{
    QTimer::singleShot(0, this, [this, command, value] { handleReply(command, value); });
}

void ProjectDeviceLink::handleReply(PlcCommand command, const QVariant &value)
{
    ProjectDataTree *tree = m_project->projectTree();
    // A text containing OK in capitals counts as success; "ok" or an empty value counts as
    // failure.
    const bool ok = value.toString().contains(QLatin1String("OK"));
    if (command == PlcCmdLogin) {
        if (tree)
            tree->loggedIn = ok;
        emit m_project->loginChanged(ok);
        if (!ok) {
            warn(tr("Logged In Error"), tr("Login rejected"));
            return;
        }
        auto *box = new QMessageBox(QMessageBox::Information, QString(), tr("Logged In"));
        box->setDetailedText(tr("Login accepted"));
        UserPrompt::show(box);
    } else if (command == PlcCmdPassword) {
        if (ok) {
            QMessageBox box(QMessageBox::Information, tr("Password"), tr("Password updated succesfully..."),
                            QMessageBox::Ok);
            UserPrompt::exec(box);
        } else {
            warn(tr("Password"), tr("Cannot change password !"));
        }
        // Whether or not the change was accepted, the parameter file is requested again, and
        // handleParameterFile then repeats its login and compatibility checks.
        m_project->communicator()->getFile(0);
    }
}
