#include "project/core/lumaflwprojectcore.h"

#include "comm/intercommunicator.h"
#include "database/programsettingstable.h"
#include "comm/connectionsettings.h"
#include "comm/tcpcommunicator.h"
#include "database/kvofilestabledata.h"
#include "iec61850/iec61850tabledata.h"
#include "iot/mqtttabledata.h"
#include "masters/dnp3mastertabledata.h"
#include "metering/ainconfigtabledata.h"
#include "metering/sayacdatatable.h"
#include "masters/iec103mastertabledata.h"
#include "iot/nattabledata.h"
#include "iot/resttabledata.h"
#include "iot/timesyncsourcetabledata.h"
#include "model/blockpackpath.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "compiler/kvocompiler.h"
#include "compiler/numberclashes.h"
#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/diagramnumbers.h"
#include "model/deviceconfigreader.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/kvofileprocessor.h"
#include "model/outputmessage.h"
#include "model/packfilereading.h"
#include "model/projectdatatree.h"
#include "project/core/buildrefusals.h"
#include "project/core/diagramimport.h"
#include "project/core/firstreadbinding.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"

#include "userprompt/userprompt.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QDebug>

QString LumaflwProjectCore::coloured(const QString &colour, const QString &text)
{
    return QStringLiteral("<b><FONT COLOR=%1> > %2</FONT></b>").arg(colour, text);
}

LumaflwProjectCore::LumaflwProjectCore(const QString &projectFilePath, QObject *parent)
    : QObject(parent),
      m_projectFilePath(projectFilePath),
      m_tree(new ProjectDataTree),
      m_blockNumbers(new BlockNoManager(this)),
      m_archiver(new ProjectArchiver(this)),
      m_deviceLink(new ProjectDeviceLink(this)),
      m_binding(new FirstReadBinding(this)),
      m_records(new FileRecords),
      m_ownRecords(m_records)
{
    qRegisterMetaType<LumaflwProjectCore::ProjectKey>();
    auto *communicator = new InterCommunicator(this);
    m_tree->communicator = communicator;
    connect(communicator, &InterCommunicator::loginChanged, this, [this](bool loggedIn) {
        // A reset or a lost link ends the login: the next parameter file asks again.
        if (!loggedIn && m_tree)
            m_tree->loggedIn = false;
        emit this->loginChanged(loggedIn);
    });
    connect(communicator, &InterCommunicator::onFileRecv, m_deviceLink, &ProjectDeviceLink::onParameterFileRecv);
    connect(communicator, &InterCommunicator::sendCompleted, m_deviceLink, &ProjectDeviceLink::onFileSent);
    connect(communicator, &InterCommunicator::cmdReplyReceived, m_deviceLink, &ProjectDeviceLink::onCmdReply);
    initRegisterTable();
}

LumaflwProjectCore::~LumaflwProjectCore()
{
    qDeleteAll(m_retiredBlocks);
    releaseCommunicator();
    releaseTables();
    releaseTree();
    delete m_connector;
}

void LumaflwProjectCore::releaseTables()
{
    // The table objects go before the connection they use.
    delete m_ownSettingsTable.data();
    if (m_tree) {
        delete m_tree->registerTable;
        m_tree->registerTable = nullptr;
        delete m_tree->diagramFilesTable;
        m_tree->diagramFilesTable = nullptr;
        delete m_tree->natTable;
        m_tree->natTable = nullptr;
        delete m_tree->timeSyncTable;
        m_tree->timeSyncTable = nullptr;
        delete m_tree->restTable;
        m_tree->restTable = nullptr;
        delete m_tree->mqttTable;
        m_tree->mqttTable = nullptr;
        delete m_tree->dnp3Table;
        m_tree->dnp3Table = nullptr;
        delete m_tree->iec103Table;
        m_tree->iec103Table = nullptr;
        delete m_tree->ainTable;
        m_tree->ainTable = nullptr;
        delete m_tree->rtdTable;
        m_tree->rtdTable = nullptr;
        delete m_tree->meterTable;
        m_tree->meterTable = nullptr;
        delete m_tree->iec61850Table;
        m_tree->iec61850Table = nullptr;
    }
}

InterCommunicator *LumaflwProjectCore::communicator() const
{
    return m_tree ? m_tree->communicator : nullptr;
}

void LumaflwProjectCore::setStartSimulation()
{
    m_simulating = true;
    emit startSimulation();
}

void LumaflwProjectCore::setStopSimulation()
{
    m_simulating = false;
    emit stopSimulation();
}

void LumaflwProjectCore::setStartOnline()
{
    m_online = true;
    emit startOnline();
}

void LumaflwProjectCore::setStopOnline()
{
    m_online = false;
    emit stopOnline();
}

void LumaflwProjectCore::setLoginChanged(bool loggedIn)
{
    if (m_tree)
        m_tree->loggedIn = loggedIn;
    emit loginChanged(loggedIn);
}

void LumaflwProjectCore::requestOpenEditorSelectItem(BlockProperty property, int value)
{
    emit openEditorSelectItem(property, value);
}

void LumaflwProjectCore::emitDiagramError(int blockNo)
{
    emit diagramError(blockNo);
    OutputMessage::errorMessage(2, tr(" related error block no = %1").arg(blockNo));
}

ProjectData *LumaflwProjectCore::dataOfFilename(const QString &fileName) const
{
    return m_tree ? m_tree->getData(fileName) : nullptr;
}

void LumaflwProjectCore::setFileRecords(FileRecords *records)
{
    m_records = records ? records : m_ownRecords.get();
}

bool LumaflwProjectCore::stageProjectFiles(const QString &folder, QString *error)
{
    const bool staged = m_archiver->copyKvoFiles(folder);
    if (!staged && error)
        *error = m_archiver->errorString();
    return staged;
}

bool LumaflwProjectCore::saveFileWithName(const QString &fileName)
{
    ProjectData *data = dataOfFilename(fileName);
    QString error;
    if (!data)
        return false;
    if (saveClosedDiagram(fileName, data, &error))
        return true;
    emit outputLine(coloured(QStringLiteral("#FF0000"),
                             tr("%1 is not saved: %2").arg(diagramName(fileName), error).toHtmlEscaped()));
    return false;
}

void LumaflwProjectCore::setImages(const QByteArray &simImage, const QByteArray &deviceImage)
{
    m_simImage = simImage;
    m_deviceImage = deviceImage;
}

void LumaflwProjectCore::releaseCommunicator()
{
    if (!m_tree || !m_tree->communicator)
        return;
    disconnect(m_tree->communicator, nullptr, this, nullptr);
    m_tree->communicator->setParent(nullptr);
    m_tree->communicator->deleteLater();
    m_tree->communicator = nullptr;
}

void LumaflwProjectCore::releaseTree()
{
    if (!m_tree)
        return;
    m_tree->selfDestruct();
    delete m_tree;
    m_tree = nullptr;
}

namespace {
// The code of a model named by a key's values: the first value, else (for a name with
// blanks written unquoted) all values joined.
int deviceCode(const QStringList &values)
{
    if (values.isEmpty())
        return -1;
    const DeviceConfigReader *reader = DeviceConfigReader::instance();
    const int code = reader->getDeviceIdByName(values.first());
    if (code != -1 || values.size() == 1)
        return code;
    return reader->getDeviceIdByName(values.join(QLatin1Char(' ')));
}
} // namespace

void LumaflwProjectCore::updateDeviceList(const QStringList &mainDeviceValues, const QStringList &extDevices)
{
    if (!m_tree)
        return;
    m_tree->mainDeviceCode = deviceCode(mainDeviceValues);
    m_tree->extDeviceCodes.clear();
    for (const QString &name : extDevices)
        m_tree->extDeviceCodes.append(DeviceConfigReader::instance()->getDeviceIdByName(name));
    writeDeviceRows();
    m_blockNumbers->updateDeviceConfig(m_tree);
    emit deviceListUpdated();
}

void LumaflwProjectCore::setFileWriting(const std::function<void(const QString &, bool)> &writing)
{
    m_binding->setFileWriting(writing);
}

void LumaflwProjectCore::setEditorAccess(const std::function<QObject *(int)> &editorOfBlock,
                                         const std::function<void(QObject *)> &markModified)
{
    m_editorOfBlock = editorOfBlock;
    m_markEditorModified = markModified;
}

QObject *LumaflwProjectCore::editorContainingBlock(int blockNo) const
{
    return m_editorOfBlock ? m_editorOfBlock(blockNo) : nullptr;
}

void LumaflwProjectCore::setEditorModified(QObject *editor)
{
    if (editor && m_markEditorModified)
        m_markEditorModified(editor);
}

void LumaflwProjectCore::setKeyWriter(const std::function<bool(ProjectKey)> &writer)
{
    m_keyWriter = writer;
}

bool LumaflwProjectCore::writeEditedKey(ProjectKey key)
{
    if (m_keyWriter && !m_keyWriter(key))
        return false;
    emit keyEdited(key);
    return true;
}

namespace {
ConnectionSettings *linkSettings(const ProjectDataTree *tree)
{
    InterCommunicator *comm = tree ? tree->communicator : nullptr;
    return comm && comm->tcpcomm() ? comm->tcpcomm()->connection() : nullptr;
}

// Puts the edited value in place and writes it; a value the file did not take is put back.
template <typename T>
bool editValue(T *place, const T &value, const std::function<bool()> &write,
               const std::function<void()> &changed = nullptr)
{
    if (*place == value)
        return true;
    const T before = *place;
    *place = value;
    if (changed)
        changed();
    if (write())
        return true;
    *place = before;
    if (changed)
        changed();
    return false;
}
} // namespace

bool LumaflwProjectCore::setDeviceAddress(const QString &host)
{
    ConnectionSettings *link = linkSettings(m_tree);
    return !link || editValue(&link->host, host, [this] { return writeEditedKey(ProjectKey::DeviceIp); });
}

bool LumaflwProjectCore::setDevicePort(quint16 port)
{
    ConnectionSettings *link = linkSettings(m_tree);
    return !link || editValue(&link->port, int(port), [this] { return writeEditedKey(ProjectKey::DevicePort); });
}

bool LumaflwProjectCore::setMainDevice(int code)
{
    if (!m_tree)
        return false;
    // The limits follow the device set at once, not once the project file is read again.
    return editValue(
        &m_tree->mainDeviceCode, code, [this] { return writeEditedKey(ProjectKey::MainDevice); },
        [this] { m_blockNumbers->updateDeviceConfig(m_tree); });
}

bool LumaflwProjectCore::setExtDevices(const QList<int> &codes)
{
    if (!m_tree)
        return false;
    return editValue(
        &m_tree->extDeviceCodes, codes, [this] { return writeEditedKey(ProjectKey::ExtDevices); },
        [this] { m_blockNumbers->updateDeviceConfig(m_tree); });
}

bool LumaflwProjectCore::setBackgroundColour(const QString &name)
{
    return m_tree && editValue(&m_tree->bgColor, name, [this] { return writeEditedKey(ProjectKey::BgColor); });
}

bool LumaflwProjectCore::setBlockColour(const QString &name)
{
    return m_tree && editValue(&m_tree->gateColor, name, [this] { return writeEditedKey(ProjectKey::GateColor); });
}

bool *LumaflwProjectCore::dataViewFlag(ProjectKey key) const
{
    if (!m_tree)
        return nullptr;
    switch (key) {
    case ProjectKey::ShowBlockNo:
        return &m_tree->showBlockNo;
    case ProjectKey::ShowMbusRegAdr:
        return &m_tree->showMbusRegAdr;
    case ProjectKey::ShowBlockName:
        return &m_tree->showBlockName;
    default:
        return nullptr;
    }
}

bool LumaflwProjectCore::setDataView(ProjectKey key, bool shown)
{
    bool *flag = dataViewFlag(key);
    return flag && editValue(flag, shown, [this, key] { return writeEditedKey(key); });
}

void LumaflwProjectCore::writeDeviceRows()
{
    if (!m_tree || !m_settingsTable)
        return;
    pProgSettingsTable_Row_t row;
    row.setting_key = QStringLiteral("MAIN_DEVICE");
    row.setting_value = QString::number(m_tree->mainDeviceCode);
    m_settingsTable->updateProgSettingsRow(row);
    QString codes;
    for (int code : qAsConst(m_tree->extDeviceCodes))
        codes += QString::number(code) + QLatin1Char(' ');
    row.setting_key = QStringLiteral("EXT_DEVICES");
    row.setting_value = codes;
    m_settingsTable->updateProgSettingsRow(row);
}

QString LumaflwProjectCore::deviceNameValue(int code)
{
    const QString name = DeviceConfigReader::instance()->getDeviceNameByID(code);
    return name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

void LumaflwProjectCore::updateDisplayData(const ProjectKeyValues &keys)
{
    if (!m_tree)
        return;
    m_tree->gateColor = QLatin1Char('#') + keys.gateColor;
    m_tree->bgColor = QLatin1Char('#') + keys.bgColor;
    m_tree->showBlockName = keys.showBlockName.toInt() != 0;
    m_tree->showBlockNo = keys.showBlockNo.toInt() != 0;
    m_tree->showMbusRegAdr = keys.showMbusRegAdr.toInt() != 0;
    m_tree->showBlockIO = keys.showBlockIO.toInt() != 0;
    if (InterCommunicator *comm = m_tree->communicator)
        if (comm->tcpcomm() && comm->tcpcomm()->connection()) {
            comm->tcpcomm()->connection()->host = keys.deviceIp;
            comm->tcpcomm()->connection()->port = keys.devicePort;
        }
    m_tree->deviceArch = keys.deviceArch;
    m_tree->plcLanguage = keys.plcLanguage;
    emit projectKeysRead();
}

ProjectKeyValues LumaflwProjectCore::displayKeys() const
{
    ProjectKeyValues keys;
    if (!m_tree)
        return keys;
    keys.gateColor = QString(m_tree->gateColor).remove(QLatin1Char('#'));
    keys.bgColor = QString(m_tree->bgColor).remove(QLatin1Char('#'));
    keys.showBlockName = QString::number(m_tree->showBlockName ? 1 : 0);
    keys.showBlockNo = QString::number(m_tree->showBlockNo ? 1 : 0);
    keys.showMbusRegAdr = QString::number(m_tree->showMbusRegAdr ? 1 : 0);
    keys.showBlockIO = QString::number(m_tree->showBlockIO ? 1 : 0);
    if (InterCommunicator *comm = m_tree->communicator)
        if (comm->tcpcomm() && comm->tcpcomm()->connection()) {
            keys.deviceIp = comm->tcpcomm()->connection()->host;
            keys.devicePort = comm->tcpcomm()->connection()->port;
        }
    keys.deviceArch = m_tree->deviceArch;
    keys.plcLanguage = m_tree->plcLanguage;
    return keys;
}

QString LumaflwProjectCore::databaseFileName(const QString &projectFilePath)
{
    const QFileInfo info(projectFilePath);
    // A project opened from its database alone.
    if (info.suffix() == QLatin1String("data"))
        return info.absoluteFilePath();
    QString name = info.fileName();
    name.remove(QLatin1String(".kvopro"));
    return info.absolutePath() + QLatin1Char('/') + name + QLatin1String(".data");
}

void LumaflwProjectCore::initRegisterTable()
{
    if (m_connector)
        return;
    const QString fileName = databaseFileName(m_projectFilePath);
    const bool existed = QFileInfo::exists(fileName);
    m_connector = new SqliteConnector(this);
    m_connector->setDatabaseName(fileName);
    bool usable = m_connector->open();
    if (!usable) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                        tr("Cannot open/create modbustable data table. Try running\n the application in Administrator "
                           "mode or move the project\nfiles to a proper location"),
                        QMessageBox::Ok);
        UserPrompt::exec(box);
    }

    // The table objects that exist; the protocol tables join as they are built.
    m_tree->registerTable = new RegisterVarTableData(m_connector, m_tree);
    m_tree->diagramFilesTable = new KvoFilesTableData(m_connector, this);
    m_tree->natTable = new NatTableData(m_connector, this);
    NatTableData::registerImageSection();
    m_tree->timeSyncTable = new TimeSyncSourceTableData(m_connector, m_tree);
    TimeSyncSourceTableData::registerImageSection();
    m_tree->restTable = new RestTableData(m_connector, m_tree);
    RestTableData::registerImageSection();
    m_tree->mqttTable = new MqttTableData(m_connector, m_tree);
    MqttTableData::registerImageSection();
    m_tree->dnp3Table = new Dnp3MasterTableData(m_connector, this);
    Dnp3MasterTableData::registerImageSection();
    m_tree->iec103Table = new IEC103MasterTableData(m_connector, this);
    IEC103MasterTableData::registerImageSection();
    m_tree->ainTable = new AinConfigTableData(m_tree, m_connector, false, this);
    m_tree->rtdTable = new AinConfigTableData(m_tree, m_connector, true, this);
    AinConfigTableData::registerImageSections();
    m_tree->meterTable = new SayacDataTable(m_connector, this);
    SayacDataTable::registerImageSection();
    m_tree->iec61850Table = new Iec61850TableData(m_connector, this);
    Iec61850TableData::registerImageSection();
    m_ownSettingsTable = new ProgramSettingsTable(m_connector, this);
    setProgramSettingsTable(m_ownSettingsTable);
    const QList<TableData *> tables{m_tree->registerTable, m_tree->diagramFilesTable, m_tree->natTable,
                                    m_tree->timeSyncTable, m_tree->restTable, m_tree->mqttTable,
                                    m_tree->dnp3Table, m_tree->iec103Table, m_tree->ainTable, m_tree->rtdTable,
                                    m_tree->meterTable, m_tree->iec61850Table,
                                    m_settingsTable.data()};

    // A database made to run code on our writes (views, triggers) is not touched.
    if (usable && existed) {
        for (TableData *table : tables) {
            QString error;
            if (!table->checkTableKinds(&error)) {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"), error, QMessageBox::Ok);
                UserPrompt::exec(box);
                usable = false;
                break;
            }
        }
        if (!usable) {
            releaseTables(); // nothing is written into such a database
            return;
        }
    }
    if (!usable)
        return;
    for (TableData *table : tables) {
        if (existed)
            table->verifyTables();
        else
            table->createTables();
    }
    // The models that show no diagram blocks load once; they are never reloaded while
    // the project is open (panels keep their headers, columns and order).
    m_tree->iec61850Table->initTableModels();
    m_tree->dnp3Table->initTableModels();
    m_tree->iec103Table->initTableModels();
    m_tree->natTable->initTableModels();
    m_tree->meterTable->initTableModels();
    m_tree->diagramFilesTable->initTableModels();
    m_settingsTable->initProgSettingsTableModels();
}

namespace {
// An old-format diagram names its devices in a DevicesInfo element. What the project took
// of it goes from the file: the element is cut out, or holds only the codes left. Written
// only when both tags are there; false when the file could not be written.
bool rewriteDevicesInfo(const QString &path, const QByteArray &bytes, const QList<int> &left, QString *error)
{
    QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch open = QRegularExpression(QStringLiteral("<DevicesInfo>")).match(text);
    const QRegularExpressionMatch close = QRegularExpression(QStringLiteral("</DevicesInfo>")).match(text);
    if (!open.hasMatch() || !close.hasMatch() || close.capturedStart() < open.capturedStart())
        return true;
    QString element;
    if (!left.isEmpty()) {
        element = QStringLiteral("<DevicesInfo><NumberOfDevices>%1</NumberOfDevices>").arg(left.size());
        for (int i = 0; i < left.size(); ++i)
            element += QStringLiteral("<DeviceModel%1>%2</DeviceModel%1>").arg(i).arg(left.at(i));
        element += QLatin1String("</DevicesInfo>");
    }
    text.replace(open.capturedStart(), close.capturedEnd() - open.capturedStart(), element);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toLatin1()) >= 0 && file.commit())
        return true;
    *error = file.errorString();
    return false;
}
} // namespace

namespace {
struct DiagramRead
{
    QString file;
    QString readPath;
    ProFileCache::Stamp stamp; // of readPath, taken before it was read
    QByteArray bytes; // kept only when the device list is to be cut out of it
    QByteArray digest; // of the bytes read
    ProjectData *model = nullptr;
    QString error;
};

// Reads a listed diagram, its ".autosave" copy first. Runs on worker threads.
DiagramRead readDiagram(const QString &file)
{
    DiagramRead read;
    read.file = file;
    const QString autosave = file + QLatin1String(".autosave");
    read.readPath = QFileInfo::exists(autosave) ? autosave : file;
    read.stamp = ProFileCache::stampOf(read.readPath);
    QFile input(read.readPath);
    // Read only: a read-only diagram is still part of the project.
    if (!input.open(QIODevice::ReadOnly)) {
        read.error = input.errorString();
        return read;
    }
    const QByteArray bytes = input.readAll();
    input.close();
    read.digest = FileStamp::digestOf(bytes);
    read.model = KvoFileProcessor::loadFileData(bytes, &read.error, QFileInfo(file).fileName());
    if (read.model && !read.model->deviceCodes.isEmpty())
        read.bytes = bytes;
    return read;
}
// Reads the files on up to one thread per core; the results keep the files' order.
QVector<DiagramRead> readDiagrams(const QStringList &files)
{
    QVector<DiagramRead> reads(files.size());
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < files.size(); i = next++)
            reads[i] = readDiagram(files.at(i));
    };
    const int helpers = qMin(QThread::idealThreadCount(), files.size()) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
    return reads;
}

// The pack files in libDir a diagram's links wait for, when they name no connection: the
// files of its packs that have no model yet.
QStringList packFilesAwaited(const ProjectDataTree &tree, ProjectData *diagram, const QString &libDir)
{
    QStringList files;
    for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
        if (tree.getData(pack->customBlockName))
            continue;
        const QString path = blockPackPath(libDir, pack->subRoutineName);
        if (!path.isEmpty() && !files.contains(path))
            files.append(path);
    }
    if (!files.isEmpty() && !BlockNoManager::hasUnboundPackLinks(diagram))
        files.clear();
    return files;
}

bool awaitsPackFile(const ProjectDataTree &tree, ProjectData *diagram, const QString &libDir)
{
    return !packFilesAwaited(tree, diagram, libDir).isEmpty();
}
} // namespace

// Block numbers, pack numbers and pack instances that the project's diagrams hold twice,
// as their files hold them (a build saves the edits first; the sync may have renumbered
// or renamed clashing blocks in memory). What a file held is kept from when the sync read
// it; a file changed since is read again. A diagram without a readable file counts as
// it stands.
QStringList LumaflwProjectCore::clashesInDiagramFiles()
{
    QHash<QString, NumberClashes::Holding> holdings;
    QStringList changed;
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        // Pack instances are named after their blocks, diagrams after their files.
        if (!it.value() || QFileInfo(it.key()).suffix() != QLatin1String("kvo"))
            continue;
        if (holdingIsCurrent(it.key()))
            holdings.insert(it.key(), m_fileHoldings.value(it.key()).holding);
        else
            changed.append(it.key());
    }
    for (const DiagramRead &read : readDiagrams(changed)) {
        if (!read.model) {
            m_fileHoldings.remove(read.file);
            holdings.insert(read.file, NumberClashes::holding(models.value(read.file)));
            continue;
        }
        const NumberClashes::Holding holding = NumberClashes::holding(read.model);
        // The model stays as it was read: what it holds is known only from the same file.
        const FileHolding before = m_fileHoldings.value(read.file);
        m_fileHoldings.insert(read.file, {read.readPath, read.digest, holding,
                                          before.readPath == read.readPath ? before.modelDigest : QByteArray()});
        holdings.insert(read.file, holding);
        read.model->erase();
        delete read.model;
    }
    return NumberClashes::find(holdings);
}

QString LumaflwProjectCore::readPathOf(const QString &fileName)
{
    const QString autosave = fileName + QLatin1String(".autosave");
    return QFileInfo::exists(autosave) ? autosave : fileName;
}

bool LumaflwProjectCore::holdingIsCurrent(const QString &fileName) const
{
    const auto held = m_fileHoldings.constFind(fileName);
    if (held == m_fileHoldings.cend() || held->digest.isEmpty())
        return false;
    const QString readPath = readPathOf(fileName);
    return held->readPath == readPath && m_records->holdsNow(readPath)
        && m_records->recordOf(readPath).digest == held->digest;
}

void LumaflwProjectCore::holdNumbers(const QString &fileName, const QString &readPath, const ProjectData *model)
{
    const QByteArray digest = m_records->recordOf(readPath).digest;
    m_fileHoldings.insert(fileName, {readPath, digest, NumberClashes::holding(model), digest});
}

bool LumaflwProjectCore::heldModelIsCurrent(const QString &fileName) const
{
    const auto held = m_fileHoldings.constFind(fileName);
    if (!dataOfFilename(fileName) || held == m_fileHoldings.cend() || held->modelDigest.isEmpty())
        return false;
    const QString readPath = readPathOf(fileName);
    return held->readPath == readPath && m_records->holdsNow(readPath)
        && m_records->recordOf(readPath).digest == held->modelDigest;
}

void LumaflwProjectCore::modelWritten(const QString &path)
{
    m_records->noteAsItIsNow(path);
    if (const ProjectData *model = dataOfFilename(path))
        holdNumbers(path, path, model);
}

void LumaflwProjectCore::syncProjectData(const QStringList &kvoFiles, const QStringList &openedNames,
                                         const std::function<bool(const QString &)> &handOver)
{
    if (!m_tree)
        return;
    // The numbers each diagram holds before the sync, to say what it changes.
    QHash<const ProjectData *, DiagramNumbers> numbersBefore;
    const QHash<QString, ProjectData *> &held = *m_tree->getData();
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.value() && QFileInfo(it.key()).suffix() == QLatin1String("kvo"))
            numbersBefore.insert(it.value(), DiagramNumbers(it.value()));
    // A diagram read now that the project did not hold comes in from elsewhere, once the
    // project was first read.
    const QSet<QString> heldBefore(held.keyBegin(), held.keyEnd());
    const bool projectRead = m_tree->synchronised;
    QHash<QString, QStringList> letGo;
    const QString libDir = packFolder();
    QStringList handedOver;
    QStringList toRead;
    QSet<QString> queued;
    for (const QString &file : kvoFiles) {
        if (queued.contains(file))
            continue;
        if (m_tree->containsFileName(file)) {
            ProjectData *known = m_tree->getData(file);
            // A closed diagram's model serves while its file is as it was read; one whose
            // pack has come is bound as its file is now. An open one is its editor's.
            if (known && known->isSaved
                && (openedNames.contains(file)
                    || (heldModelIsCurrent(file) && !awaitsPackFile(*m_tree, known, libDir))))
                continue;
            m_tree->removeKvoData(file);
            // An editor keeps the model it shows; any other is read again and this one goes.
            if (known && !openedNames.contains(file)) {
                known->erase();
                delete known;
            }
        }
        if (handOver && handOver(file)) {
            handedOver.append(file);
            continue;
        }
        toRead.append(file);
        queued.insert(file);
    }

    // Diagrams are parsed on worker threads; the tree is filled here, in list order.
    GateConfigReader::instance();
    // Each pack file is read once: what a diagram is bound against is what its model holds.
    PackFileReading packs;
    QVector<DiagramRead> reads = readDiagrams(toRead);
    const bool readAny = std::any_of(reads.cbegin(), reads.cend(), [](const DiagramRead &r) { return r.model; });
    bool devicesTaken = false;
    QVector<QPair<QString, QString>> unread;
    for (DiagramRead &read : reads) {
        if (!read.model) {
            unread.append({read.file, UnreadDiagrams::reasonFor(read.readPath, read.error)});
            continue;
        }
        ProjectData *model = read.model;
        m_records->noteRead(read.readPath, read.stamp, read.digest);
        // What its pins mean now is written into the file before anything can change it.
        if (m_binding->saveBindings(read.readPath, model, packs) && !model->deviceCodes.isEmpty())
            read.bytes = FirstReadBinding::fileBytes(read.readPath);
        if (read.readPath != read.file)
            m_binding->saveBindings(read.file, packs);
        numbersBefore.insert(model, DiagramNumbers(model));
        if (projectRead && !heldBefore.contains(read.file))
            m_cameIn.insert(read.file);
        if (m_cameIn.contains(read.file))
            letGo.insert(read.file, DiagramNumbers::letGoOfLabelsNamingNoOwnBlock(model));
        holdNumbers(read.file, read.readPath, model);
        m_tree->insertKvoData(read.file, model);
        if (!model->deviceCodes.isEmpty())
            devicesTaken = importOldDevices(read.file, read.readPath, read.bytes, model) || devicesTaken;
    }

    // Each listed diagram that does not read is said once, unless a refusal names it first.
    m_unreadDiagrams.setUnread(unread);
    if (!unread.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (const QString &line : m_unreadDiagrams.takeUnsaid(m_projectFilePath))
                    emit outputLine(coloured(QStringLiteral("#FF0000"), line.toHtmlEscaped()));
            },
            Qt::QueuedConnection);

    // The tables that show the diagrams' blocks, once for all diagrams read.
    if (readAny && m_tree->registerTable)
        m_tree->registerTable->initVarTableModels();

    // Diagrams no longer listed nor used as block pack leave the tree.
    const QHash<QString, ProjectData *> current = *m_tree->getData();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (kvoFiles.contains(it.key()) || m_tree->isUsingBlockpack(it.key()))
            continue;
        m_tree->getData()->remove(it.key());
        m_fileHoldings.remove(it.key());
        m_cameIn.remove(it.key());
        if (!openedNames.contains(it.key()) && it.value()) {
            it.value()->erase();
            delete it.value();
        }
    }

    // A diagram an editor brought in: its file is bound as a read one is, and the
    // editor's model takes the same connections from the same packs as it is numbered.
    for (const QString &file : qAsConst(handedOver))
        m_binding->saveBindings(file, packs);
    for (const QString &file : qAsConst(handedOver))
        if (ProjectData *model = m_tree->getData(file))
            if (!numbersBefore.contains(model))
                numbersBefore.insert(model, DiagramNumbers(model));

    QList<ProjectData *> readNow;
    for (const DiagramRead &read : reads)
        if (read.model && m_tree->getData(read.file) == read.model)
            readNow.append(read.model);
    // A diagram open while a pack it places had no file is bound as that file is first
    // read: its file, as it is on disk, is written with the connections the pins give
    // before anything can change the pack; the editor's model takes the same ones as it
    // is numbered. A closed one was read again above and bound as it was read.
    for (const QString &name : ProjectDataTree::orderedNames(*m_tree->getData())) {
        ProjectData *model = m_tree->getData(name);
        if (model && openedNames.contains(name) && !handedOver.contains(name)
            && QFileInfo(name).suffix() == QLatin1String("kvo") && awaitsPackFile(*m_tree, model, libDir))
            m_binding->saveBindings(name, packs);
    }
    m_openedNames = openedNames;
    finishSync(readNow, &packs);
    m_openedNames.clear();
    // Devices taken from an old diagram: whoever shows the device set follows, once the
    // numbering (which takes the new limits) has run.
    if (devicesTaken)
        emit deviceListUpdated();

    m_renumberedClosed.clear();
    m_boundOnlyClosed.clear();
    for (const QString &name : ProjectDataTree::orderedNames(*m_tree->getData())) {
        const ProjectData *model = m_tree->getData(name);
        const auto before = numbersBefore.constFind(model);
        if (before != numbersBefore.cend())
            reportRenumbering(name, before->changesIn(model), openedNames.contains(name), before->bindingsIn(model),
                              letGo.value(name));
    }
}

bool LumaflwProjectCore::importOldDevices(const QString &fileName, const QString &readPath, const QByteArray &bytes,
                                          ProjectData *model)
{
    const QList<int> codes = model->deviceCodes;
    // A code takes the place the list gives it (the first the CPU's, the others a
    // module's) only when the catalogue has a device of that code.
    const DeviceConfigReader *catalogue = DeviceConfigReader::instance();
    const QList<int> listed = m_tree->extDeviceCodes;
    QList<int> modules = listed;
    // A module the project already lists is that module, taken as there: each listed
    // one stands for one module of the old list.
    QList<int> notMatched = listed;
    QList<int> notTaken;
    bool cpuTaken = false;
    bool modulesTaken = false;
    bool modulesAdded = false;
    for (int i = 0; i < codes.size(); ++i) {
        if (catalogue->getDeviceNameByID(codes.at(i)).isEmpty()) {
            notTaken.append(codes.at(i));
        } else if (i == 0) {
            cpuTaken = true;
        } else {
            modulesTaken = true;
            if (!notMatched.removeOne(codes.at(i))) {
                modules.append(codes.at(i));
                modulesAdded = true;
            }
        }
    }
    // The model keeps what the file is to keep, so that a save of the diagram writes that.
    model->deviceCodes = notTaken;
    const QString name = QFileInfo(fileName).fileName();
    const bool taken = cpuTaken || modulesTaken;
    if (taken) {
        bool written = !cpuTaken || setMainDevice(codes.first());
        written = written && (!modulesAdded || setExtDevices(modules));
        if (!written) {
            // The project file kept its editor's text: the diagram keeps its list for the next reading.
            model->deviceCodes = codes;
            emit outputLine(coloured(QStringLiteral("#CC3300"),
                                     tr("%1: the old device list is not taken into the project file, which was not "
                                        "written; the project takes it at the next opening.")
                                         .arg(readPath)
                                         .toHtmlEscaped()));
            return false;
        }
        QString error;
        if (rewriteDevicesInfo(readPath, bytes, notTaken, &error))
            modelWritten(readPath);
        else
            emit outputLine(coloured(QStringLiteral("#FF0000"),
                                     tr("%1: the old device list could not be rewritten (%2); the project takes its "
                                        "devices again at the next opening.")
                                         .arg(readPath, error)
                                         .toHtmlEscaped()));
    }
    // A list of codes no device has is what an earlier import left, no device list: it
    // is not compared.
    if (taken && !listed.isEmpty() && (!notMatched.isEmpty() || modulesAdded)) {
        // A code the catalogue lacks is named by its number.
        const auto names = [catalogue](const QList<int> &list) {
            QStringList named;
            for (int code : list) {
                const QString name = catalogue->getDeviceNameByID(code);
                named.append(name.isEmpty() ? QString::number(code) : name);
            }
            return named.isEmpty() ? tr("none") : named.join(QLatin1String(", "));
        };
        const QList<int> oldModules = codes.mid(1);
        emit outputLine(coloured(QStringLiteral("#CC3300"),
                                 tr("%1: the old device list and the project file disagree on the expansion "
                                    "modules: the list names %2 (%3), the project file %4 (%5). A module the project "
                                    "file lists is taken as there, so the project has %6: %7; check them against the "
                                    "hardware on the PLC and Expansions tab.")
                                     .arg(name, QString::number(oldModules.size()), names(oldModules),
                                          QString::number(listed.size()), names(listed),
                                          QString::number(modules.size()), names(modules))
                                     .toHtmlEscaped()));
    }
    if (!notTaken.isEmpty()) {
        QStringList list;
        for (int code : qAsConst(notTaken))
            list.append(QString::number(code));
        emit outputLine(coloured(QStringLiteral("#CC3300"),
                                 tr("%1: not taken from the old device list, as no device of the catalogue has the "
                                    "code: %2; the list in the diagram file keeps what was not taken.")
                                     .arg(name, list.join(QLatin1String(", ")))
                                     .toHtmlEscaped()));
    }
    if (!taken)
        return false;
    QMessageBox box(QMessageBox::Information, tr("Project Configuration Imported"),
                    tr("A configuration from old KVO file format is imported into the project."), QMessageBox::Ok);
    UserPrompt::exec(box);
    return true;
}

QStringList LumaflwProjectCore::awaitedPackFiles() const
{
    QStringList files;
    if (!m_tree)
        return files;
    const QString libDir = packFolder();
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (it.value() && QFileInfo(it.key()).suffix() == QLatin1String("kvo"))
            for (const QString &file : packFilesAwaited(*m_tree, it.value(), libDir))
                if (!files.contains(file))
                    files.append(file);
    return files;
}

QStringList LumaflwProjectCore::takeAwaitedPacksChangedSinceRead()
{
    QStringList changed;
    for (const QString &file : awaitedPackFiles()) {
        // One the sync did not find has come since.
        const FileStamp now = FileStamp::of(file);
        const auto read = m_packStampsRead.find(file);
        if (read != m_packStampsRead.end() && now == read.value())
            continue;
        m_packStampsRead.insert(file, now);
        changed.append(file);
    }
    return changed;
}

QString LumaflwProjectCore::packFolder() const
{
    return QFileInfo(m_projectFilePath).absolutePath() + QLatin1String("/lib");
}

QString LumaflwProjectCore::diagramName(const QString &path) const
{
    return diagramName(m_projectFilePath, path);
}

QString LumaflwProjectCore::diagramName(const QString &projectFilePath, const QString &path)
{
    if (projectFilePath.isEmpty())
        return QFileInfo(path).fileName();
    const QString folder = QDir::cleanPath(QFileInfo(projectFilePath).absolutePath()) + QLatin1Char('/');
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // One in a folder of the project is named with it; one outside with its whole path.
    return QDir::toNativeSeparators(absolute.startsWith(folder) ? absolute.mid(folder.size()) : absolute);
}

void LumaflwProjectCore::reportRenumbering(const QString &fileName, const QStringList &changes, bool open,
                                           QStringList bindings, const QStringList &letGo)
{
    ProjectData *model = m_tree ? m_tree->getData(fileName) : nullptr;
    // An open diagram's file was bound when the project first read it: its model takes
    // the same connections without being changed.
    if (open)
        bindings.clear();
    if ((changes.isEmpty() && bindings.isEmpty() && letGo.isEmpty()) || !model) {
        // Its cause is gone: a later renumbering is news again.
        m_saidRenumbering.remove(fileName);
        return;
    }
    const QString name = diagramName(fileName);
    QStringList whats;
    // A pack read again renumbers its instances without any clash.
    if (!changes.isEmpty())
        whats.append(m_packsReadAgain.contains(fileName)
                         ? tr("%1: numbers were changed to fit the block packs read again: %2.")
                               .arg(name, changes.join(QLatin1String(", ")))
                         : tr("%1: numbers that clashed in the project were changed: %2.")
                               .arg(name, changes.join(QLatin1String(", "))));
    if (!bindings.isEmpty())
        whats.append(tr("%1: links to block packs now name the connections they were drawn to: %2.")
                         .arg(name, bindings.join(QLatin1String(", "))));
    // Where it came from, such a label stood for a block of another diagram, which may be
    // another block here.
    if (!letGo.isEmpty())
        whats.append((letGo.size() == 1 ? tr("%1: %2; it is left without a block (\"No Reference\") until it is bound.")
                                        : tr("%1: %2; they are left without a block (\"No Reference\") until they are "
                                             "bound."))
                         .arg(name, letGo.join(QLatin1String(", "))));
    const QString what = whats.join(QLatin1Char(' '));
    // Each sync that reads a closed diagram's file again finds the same changes.
    const QString said = (changes + bindings + letGo).join(QLatin1String(", "));
    if (open) {
        m_saidRenumbering.remove(fileName);
        emit outputLine(coloured(QStringLiteral("#CC3300"),
                                 (what + tr(" The diagram is marked modified; Build saves it.")).toHtmlEscaped()));
        emit diagramRenumbered(fileName);
        return;
    }
    // Read again at the next sync, so the change lasts only while its cause does.
    model->isSaved = false;
    if (!m_renumberedClosed.contains(fileName))
        m_renumberedClosed.append(fileName);
    if (changes.isEmpty() && letGo.isEmpty())
        m_boundOnlyClosed.insert(fileName);
    // Each sync reads the file again and finds the same change: said once.
    if (m_saidRenumbering.value(fileName) == said)
        return;
    m_saidRenumbering.insert(fileName, said);
    emit outputLine(coloured(QStringLiteral("#CC3300"), (what + tr(" Build saves the diagram.")).toHtmlEscaped()));
}

bool LumaflwProjectCore::addExistingFiles(const QStringList &files,
                                          const std::function<bool(const QStringList &, QStringList *)> &add,
                                          QStringList *notAdded)
{
    DiagramImport import(m_projectFilePath, packFolder());
    QStringList failed;
    const bool added = add(import.bringIn(files), &failed);
    // Said once the project file lists them: a copy it does not list is gone again.
    for (const QString &line : import.finish(failed))
        emit outputLine(line);
    if (notAdded) {
        notAdded->clear();
        for (const QString &file : qAsConst(failed))
            notAdded->append(import.chosenFile(file));
    }
    return added;
}

QStringList LumaflwProjectCore::saveRenumberedDiagrams()
{
    QStringList failures;
    const QStringList names = m_renumberedClosed;
    const QSet<QString> boundOnly = m_boundOnlyClosed;
    m_renumberedClosed.clear();
    m_boundOnlyClosed.clear();
    for (const QString &fileName : names) {
        ProjectData *model = m_tree ? m_tree->getData(fileName) : nullptr;
        if (!model || model->isSaved)
            continue;
        QString error;
        const QByteArray was = boundOnly.contains(fileName) ? FirstReadBinding::fileBytes(fileName) : QByteArray();
        if (!saveClosedDiagram(fileName, model, &error)) {
            // The image would hold numbers its file does not.
            failures.append(tr("%1 cannot be saved with its new numbers: %2").arg(diagramName(fileName), error));
            continue;
        }
        m_saidRenumbering.remove(fileName);
        m_cameIn.remove(fileName);
        const QString line = boundOnly.contains(fileName)
                                 ? tr("%1 is saved with the connections its links to block packs take from their "
                                      "pins; %2")
                                       .arg(diagramName(fileName), FirstReadBinding::restOfTheFile(was, fileName))
                                 : tr("%1 saved with its new numbers.").arg(diagramName(fileName));
        emit outputLine(coloured(QStringLiteral("#0000FF"), line.toHtmlEscaped()));
    }
    return failures;
}

bool LumaflwProjectCore::saveClosedDiagram(const QString &fileName, ProjectData *model, QString *error)
{
    if (m_records->isKnown(readPathOf(fileName)) && !heldModelIsCurrent(fileName)
        && !writeOverChangedFile(fileName)) {
        // Read again by the next sync, which drops what the model holds beyond the file.
        model->isSaved = false;
        *error = tr("its file changed on disk since it was read and is left as it is; it is read again.");
        emit closedDiagramToReadAgain(fileName);
        return false;
    }
    if (!KvoFileProcessor::saveFileData(fileName, model, nullptr, error))
        return false;
    model->isSaved = true;
    m_records->noteAsItIsNow(fileName);
    // The file now holds what an ".autosave" copy, read in its place, held.
    QFile::remove(fileName + QLatin1String(".autosave"));
    holdNumbers(fileName, fileName, model);
    return true;
}

bool LumaflwProjectCore::writeOverChangedFile(const QString &fileName)
{
    QMessageBox box(QMessageBox::Question, tr("File Changed"),
                    tr("The file %1 has changed on disk since the project read it.")
                        .arg(QDir::toNativeSeparators(fileName)),
                    QMessageBox::Save | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(tr("Write Over It"));
    box.setInformativeText(tr("Write Over It writes the project's version over the file and the outside change is "
                              "lost. Cancel leaves the file as it is and reads it again; the change the project "
                              "was to write is dropped."));
    return UserPrompt::exec(box) == QMessageBox::Save;
}

void LumaflwProjectCore::finishSync(const QList<ProjectData *> &, PackFileReading *packs)
{
    if (!m_tree)
        return;
    PackFileReading own;
    if (!packs)
        packs = &own;
    // The packs' models are in the tree before the numbering, which numbers them from
    // what the diagrams hold.
    const QStringList retaking = dropChangedPacks(*packs);
    loadBlockPacks(*packs);
    notePacksReadAgain();
    // The numbering looks for missing packs in the project's folder.
    m_tree->projectFilePath = m_projectFilePath;
    init();
    // The time sources show their blocks' labels: read once the diagrams are in.
    if (m_tree->timeSyncTable)
        m_tree->timeSyncTable->initTableModels();
    if (m_tree->restTable)
        m_tree->restTable->initTableModels();
    if (m_tree->mqttTable)
        m_tree->mqttTable->initTableModels();

    m_tree->projectFilePath = m_projectFilePath;
    m_tree->synchronised = true;
    // Rows an earlier version stored that their fields cannot hold: said once, on opening.
    if (!m_tableRefusalsSaid) {
        m_tableRefusalsSaid = true;
        const QStringList refusals = KvoCompiler::tableRefusals(m_tree, imageFormat());
        if (!refusals.isEmpty())
            emit outputLine(coloured(QStringLiteral("#CC3300"),
                                     tr("These table rows hold what their fields cannot; Build refuses the project "
                                        "until they are changed: %1")
                                         .arg(refusals.join(QLatin1Char(' ')))
                                         .toHtmlEscaped()));
    }
    for (const QString &diagram : retaking)
        emit openedDiagramTakesPacks(diagram);
}

void LumaflwProjectCore::notePacksReadAgain()
{
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    QHash<QString, QByteArray> numbered;
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        if (!it.value() || QFileInfo(it.key()).suffix() != QLatin1String("kvo"))
            continue;
        for (const BlockLoadData_t *pack : qAsConst(it.value()->blockPacks)) {
            const ProjectData *model = m_tree->getData(pack->customBlockName);
            const auto before = m_packSourcesNumbered.constFind(pack->customBlockName);
            // A pack without a model now (its file went, or is refused) is compared when it has one.
            if (!model && before != m_packSourcesNumbered.cend())
                numbered.insert(pack->customBlockName, *before);
            if (!model || model == it.value())
                continue;
            if (before != m_packSourcesNumbered.cend() && *before != model->packSource
                && !m_packsReadAgain.contains(it.key()))
                m_packsReadAgain.append(it.key());
            numbered.insert(pack->customBlockName, model->packSource);
        }
    }
    m_packSourcesNumbered = numbered;
}

QStringList LumaflwProjectCore::dropChangedPacks(PackFileReading &packs)
{
    m_stalePacks.clear();
    m_packsReadAgain.clear();
    const QString libDir = QFileInfo(m_projectFilePath).absolutePath() + QLatin1String("/lib/");
    struct Changed
    {
        QString host;
        QString instance;
        QString path;
        bool readable;
        QPointer<ProjectData> model;
        bool back = false;
    };
    QVector<Changed> changed;
    QSet<QString> seen;
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    for (const QString &name : ProjectDataTree::orderedNames(models)) {
        const ProjectData *host = models.value(name);
        if (!host || QFileInfo(name).suffix() != QLatin1String("kvo"))
            continue;
        for (const BlockLoadData_t *pack : qAsConst(host->blockPacks)) {
            ProjectData *model = m_tree->getData(pack->customBlockName);
            const QString path = blockPackPath(libDir, pack->subRoutineName);
            // An open diagram shows a missing pack's stand-in until it takes the file back.
            if ((!model && !m_openedNames.contains(name)) || model == host || path.isEmpty()
                || seen.contains(pack->customBlockName))
                continue;
            // A file that cannot be read holds nothing.
            const QByteArray file = packs.bytes(path);
            if (!model) {
                // A pack refused for what it holds stays refused: it is not back.
                ProjectData *readable = file.isNull() ? nullptr : placeablePackModel(file, path);
                if (!readable)
                    continue;
                readable->erase();
                delete readable;
                seen.insert(pack->customBlockName);
                changed.append({name, pack->customBlockName, path, true, nullptr, true});
                continue;
            }
            if (!file.isNull() && model->packSource == file)
                continue;
            seen.insert(pack->customBlockName);
            changed.append({name, pack->customBlockName, path, !file.isNull(), model});
        }
    }
    if (changed.isEmpty())
        return {};

    // An editor's items own the models they show: it lets them go itself.
    QStringList asked;
    for (const Changed &entry : qAsConst(changed)) {
        if (m_openedNames.contains(entry.host) && !asked.contains(entry.host)) {
            asked.append(entry.host);
            emit openedDiagramLeavesPacks(entry.host);
        }
    }
    QStringList retaking;
    for (const Changed &entry : qAsConst(changed)) {
        const QString diagram = QFileInfo(entry.host).fileName();
        const QString path = QDir::toNativeSeparators(entry.path);
        if (entry.model && m_openedNames.contains(entry.host)) {
            m_stalePacks.append(tr("%1 shows the block pack %2 as %3 held it before it changed; open the diagram again.")
                                    .arg(diagram, entry.instance, path));
            continue;
        }
        if (entry.model) {
            if (m_tree->getData(entry.instance) == entry.model)
                m_tree->removeKvoData(entry.instance);
            entry.model->erase();
            delete entry.model.data();
        } else if (!retaking.contains(entry.host)) {
            retaking.append(entry.host);
        }
        if (!m_packsReadAgain.contains(entry.host))
            m_packsReadAgain.append(entry.host);
        QString line = entry.back       ? tr("%1: the block pack %2 is read from %3, which is back.")
                       : entry.readable ? tr("%1: the block pack %2 is read again from %3, which changed.")
                                        : tr("%1: the block pack %2 cannot be read from %3 any more.");
        line = line.arg(diagram, entry.instance, path);
        // The editor rebuilt its scene: its commands pointed at the items that went.
        if (m_openedNames.contains(entry.host))
            line += tr(" Its undo history is cleared.");
        emit outputLine(coloured(QStringLiteral("#0000FF"), line.toHtmlEscaped()));
    }
    return retaking;
}

// A pack whose instance name a pack before it already holds gets the first free name,
// as a pasted pack does. The diagrams open in an editor, whose packs show their names,
// come first; then the others in order (main.kvo first, then by path).
void LumaflwProjectCore::renameClashingPacks(QList<ProjectData *> diagrams)
{
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    const auto isOpen = [this, &models](ProjectData *diagram) { return m_openedNames.contains(models.key(diagram)); };
    std::stable_partition(diagrams.begin(), diagrams.end(), isOpen);
    QSet<QString> taken(models.keyBegin(), models.keyEnd());
    QSet<QString> claimed;
    for (ProjectData *diagram : qAsConst(diagrams))
        for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks))
            taken.insert(pack->customBlockName);
    for (ProjectData *diagram : qAsConst(diagrams)) {
        const bool open = isOpen(diagram);
        for (BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
            if (pack->customBlockName.isEmpty())
                continue;
            // An open diagram's pack item keeps the name it shows.
            if (!open && claimed.contains(pack->customBlockName)) {
                const QString shortName = QString(pack->subRoutineName).remove(QLatin1String(".skvo"));
                int local = 0;
                while (taken.contains(shortName + QString::number(local)))
                    ++local;
                pack->localBlockNo = local;
                pack->customBlockName = shortName + QString::number(local);
                taken.insert(pack->customBlockName);
            }
            claimed.insert(pack->customBlockName);
        }
    }
}

void LumaflwProjectCore::loadBlockPacks(PackFileReading &packs)
{
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    QList<ProjectData *> diagrams;
    for (const QString &name : ProjectDataTree::orderedNames(models))
        if (models.value(name) && QFileInfo(name).suffix() == QLatin1String("kvo"))
            diagrams.append(models.value(name));

    renameClashingPacks(diagrams);
    m_tree->readPackModels(QFileInfo(m_projectFilePath).absolutePath() + QLatin1String("/lib/"), &packs);
    m_packStampsRead = packs.stamps();
    emit packFilesRead();
}

void LumaflwProjectCore::setProgramSettingsTable(ProgramSettingsTable *table)
{
    m_settingsTable = table;
    if (m_tree && m_tree->timeSyncTable)
        m_tree->timeSyncTable->setSettingsTable(table);
}

namespace {
// The types of the device's physical inputs and outputs a ladder project holds a block of
// each of, in the order they are made.
const int DeviceIoTypes[] = {30, 28, 32, 31, 29};

int deviceIoRank(int type)
{
    const int *found = std::find(std::begin(DeviceIoTypes), std::end(DeviceIoTypes), type);
    return found == std::end(DeviceIoTypes) ? -1 : int(found - std::begin(DeviceIoTypes));
}

// Where a device I/O block stands among the diagram's: by type, then by its local number.
QPair<int, int> deviceIoOrder(const BlockLoadData_t *block)
{
    return {deviceIoRank(block->blockType()), block->localBlockNo};
}

// A device I/O block as the project made it: its own label and name, no notes, no
// option the user set, no item of an editor.
bool asMade(const BlockLoadData_t *block)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
    const QString name = gate ? gate->shortName + QString::number(block->localBlockNo) : QString();
    if (!gate || block->customBlockName != name || block->lineDescription != QLatin1Char('#') + name
        || !block->notes.isEmpty() || block->baseItem || block->adjustable)
        return false;
    for (int bit = 9; bit <= 12; ++bit)
        if (block->getBit(bit))
            return false;
    return true;
}

// The block numbers a contact or coil or a link of the diagrams refers to (a line label's
// are asked of the tree).
QSet<int> referencedNumbers(const ProjectDataTree *tree)
{
    QSet<int> numbers;
    for (const ProjectData *diagram : qAsConst(*tree->getData())) {
        if (!diagram)
            continue;
        for (BlockLoadData_t *block : diagram->blocks) {
            numbers.insert(block->ccBlockNumber);
            for (int input : qAsConst(block->ccInputs))
                numbers.insert(input);
        }
        for (const ArrowLoadData_t *arrow : diagram->arrows) {
            numbers.insert(arrow->startItemNo);
            numbers.insert(arrow->endItemNo);
        }
    }
    return numbers;
}
} // namespace

void LumaflwProjectCore::init()
{
    if (!m_tree)
        return;
    m_blockNumbers->init(m_tree);
    const bool ladder = m_tree->plcLanguage == ProjectDataTree::LadderLanguage;
    if (ladder && removeSurplusDeviceIo())
        m_blockNumbers->init(m_tree);
    // The input tables follow the device set, then the input blocks of the diagrams.
    if (m_tree->ainTable && m_tree->rtdTable) {
        m_tree->ainTable->maxCountChanged(m_blockNumbers->maxPossibleCount(30));
        m_tree->ainTable->initTableModels();
        m_tree->rtdTable->maxCountChanged(m_blockNumbers->maxPossibleCount(34));
        m_tree->rtdTable->initTableModels();
        m_tree->ainTable->bindProjectBlocks();
        m_tree->rtdTable->bindProjectBlocks();
    }
    if (ladder) {
        for (int type : DeviceIoTypes)
            while (m_blockNumbers->canAddBlockWithType(type, false))
                if (!addDeviceIo(type))
                    break;
    }
}

bool LumaflwProjectCore::removeSurplusDeviceIo()
{
    // Those removed by the last call are in no diagram and no comparison any more.
    qDeleteAll(m_retiredBlocks);
    m_retiredBlocks.clear();
    QSet<int> referenced;
    bool looked = false;
    bool removed = false;
    const QSet<QString> packs = m_tree->packInstanceNames();
    for (int type : DeviceIoTypes) {
        const int offered = m_blockNumbers->maxPossibleCount(type);
        if (m_blockNumbers->blockCountWithType(type) <= offered)
            continue;
        if (!looked) {
            referenced = referencedNumbers(m_tree);
            looked = true;
        }
        // The blocks of the inputs and outputs the device set does not offer go, as long
        // as they are as the project made them and nothing refers to them.
        for (auto it = m_tree->getData()->cbegin(); it != m_tree->getData()->cend(); ++it) {
            if (!it.value() || packs.contains(it.key()))
                continue;
            const QList<BlockLoadData_t *> blocks = it.value()->blocks;
            for (BlockLoadData_t *block : blocks)
                if (block->blockType() == type && block->localBlockNo >= offered && asMade(block)
                    && !referenced.contains(block->blockNo()) && !m_tree->labelNamesNumberIn(block->blockNo(), 1)) {
                    it.value()->removeBlock(block);
                    m_retiredBlocks.append(block);
                    removed = true;
                }
        }
    }
    return removed;
}

bool LumaflwProjectCore::addDeviceIo(int type)
{
    BlockLoadData_t *block = m_tree->newBlockWithType(type, m_blockNumbers);
    if (!block)
        return false;
    // Into the diagram that holds the project's device I/O blocks, where one removed for
    // a smaller device set stood: among them by type and local number.
    const QSet<QString> packs = m_tree->packInstanceNames();
    ProjectData *target = nullptr;
    for (const QString &name : ProjectDataTree::orderedNames(*m_tree->getData())) {
        ProjectData *diagram = m_tree->getData(name);
        if (!diagram || packs.contains(name))
            continue;
        if (std::any_of(diagram->blocks.cbegin(), diagram->blocks.cend(),
                        [](const BlockLoadData_t *held) { return deviceIoRank(held->blockType()) >= 0; })) {
            target = diagram;
            break;
        }
    }
    if (!target) {
        // The first diagram, as forceAddBlockWithType takes it.
        target = m_tree->getData()->isEmpty() ? nullptr : m_tree->getData()->cbegin().value();
        if (!target) {
            delete block;
            return false;
        }
        target->addBlock(block);
        return true;
    }
    const QPair<int, int> order = deviceIoOrder(block);
    int position = -1;
    int firstAfter = -1;
    for (int i = 0; i < target->blocks.size(); ++i) {
        const BlockLoadData_t *held = target->blocks.at(i);
        if (deviceIoRank(held->blockType()) < 0)
            continue;
        if (deviceIoOrder(held) < order)
            position = i + 1;
        else if (firstAfter < 0)
            firstAfter = i;
    }
    target->insertBlock(position >= 0 ? position : (firstAfter >= 0 ? firstAfter : target->blocks.size()), block);
    return true;
}

namespace {
// The checks work on one model that refers to every diagram's records; the model goes
// afterwards, the records stay with their diagrams.
struct MergedModel
{
    explicit MergedModel(const ProjectDataTree *tree) : model(KvoCompiler::mergeProjectData(*tree->getData())) {}
    ~MergedModel()
    {
        if (model) {
            model->clear();
            delete model;
        }
    }
    ProjectData *model;
};
} // namespace

QList<BlockLoadData_t *> LumaflwProjectCore::checkForDublicateLineLabels() const
{
    if (!m_tree)
        return {};
    MergedModel merged(m_tree);
    if (!merged.model)
        return {};
    // A pack's inner labels count within their instance only.
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    const QSet<QString> instances = m_tree->packInstanceNames();
    QHash<const BlockLoadData_t *, QString> packInstanceOf;
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (it.value() && instances.contains(it.key()))
            for (const BlockLoadData_t *block : qAsConst(it.value()->blocks))
                packInstanceOf.insert(block, it.key());
    return merged.model->checkForDublicateLineLabels(packInstanceOf);
}

QList<int> LumaflwProjectCore::checkForCopyPasteError() const
{
    if (!m_tree)
        return {};
    MergedModel merged(m_tree);
    return merged.model ? merged.model->checkForCopyPasteError() : QList<int>();
}

QList<int> LumaflwProjectCore::fixBlockNoError(QList<BlockLoadData_t *> *renumberedBlocks)
{
    QList<int> renumbered;
    if (!m_tree)
        return renumbered;
    MergedModel merged(m_tree);
    if (!merged.model)
        return renumbered;
    QList<const BlockLoadData_t *> repaired;
    for (BlockLoadData_t *block : merged.model->checkForBlockNoError()) {
        const int old = block->blockNo();
        const int fresh = m_blockNumbers->assignBlockNo(block);
        if (fresh < 0)
            continue; // no number of its kind is left: the block keeps its own
        merged.model->replaceConductorConnection(old, fresh, -1);
        renumbered.append(old);
        repaired.append(block);
        if (renumberedBlocks)
            renumberedBlocks->append(block);
    }
    keepRepairs(repaired);
    return renumbered;
}

void LumaflwProjectCore::keepRepairs(const QList<const BlockLoadData_t *> &blocks)
{
    if (!m_tree || blocks.isEmpty())
        return;
    const QSet<const BlockLoadData_t *> wanted(blocks.cbegin(), blocks.cend());
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    for (const QString &fileName : ProjectDataTree::orderedNames(models)) {
        ProjectData *model = models.value(fileName);
        // A pack instance's model is the pack file's, which a repair never writes.
        if (!model || QFileInfo(fileName).suffix() != QLatin1String("kvo"))
            continue;
        const auto held = std::find_if(model->blocks.cbegin(), model->blocks.cend(),
                                       [&wanted](const BlockLoadData_t *b) { return wanted.contains(b); });
        if (held == model->blocks.cend())
            continue;
        // An editor opening it shows it modified; Build saves a closed one.
        model->isSaved = false;
        if (editorContainingBlock((*held)->blockNo())) {
            emit diagramRenumbered(fileName);
            continue;
        }
        if (!m_renumberedClosed.contains(fileName))
            m_renumberedClosed.append(fileName);
        emit outputLine(coloured(QStringLiteral("#CC3300"),
                                 tr("%1: blocks were repaired. Build saves the diagram.").arg(diagramName(fileName))
                                     .toHtmlEscaped()));
    }
}

void LumaflwProjectCore::diagramOpened(const QString &fileName)
{
    m_renumberedClosed.removeAll(fileName);
    m_boundOnlyClosed.remove(fileName);
}

QList<int> LumaflwProjectCore::blockNumberErrorsOnDisk() const
{
    QList<int> numbers;
    if (!m_tree)
        return numbers;
    const QHash<QString, ProjectData *> &models = *m_tree->getData();
    for (const QString &fileName : ProjectDataTree::orderedNames(models)) {
        if (!models.value(fileName) || QFileInfo(fileName).suffix() != QLatin1String("kvo"))
            continue;
        QFile file(fileName);
        ProjectData *onDisk = file.open(QIODevice::ReadOnly) ? KvoFileProcessor::loadFileData(file.readAll()) : nullptr;
        if (!onDisk)
            continue;
        for (const BlockLoadData_t *block : onDisk->checkForBlockNoError())
            numbers.append(block->blockNo());
        onDisk->erase();
        delete onDisk;
    }
    return numbers;
}

QString LumaflwProjectCore::projectBinaryPath() const
{
    const QFileInfo info(m_projectFilePath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(".bin");
}

QString LumaflwProjectCore::buildFailedLine(int problems) const
{
    return BuildRefusals::failedLine(problems, imageFormat(), m_tree != nullptr);
}

void LumaflwProjectCore::setProjectFileState(ProjectFileState state, const QString &failedAt)
{
    m_projectFileFailedAt = state == ProjectFileUnreadable ? failedAt : QString();
    if (state == m_projectFileState)
        return;
    m_projectFileState = state;
    emit projectFileStateChanged();
}

bool LumaflwProjectCore::refuseBuild(const QStringList &refusals)
{
    m_simImage.clear();
    m_deviceImage.clear();
    m_buildProblems = refusals;
    m_simulatorProblems.clear();
    for (const QString &line : refusals)
        emit outputLine(coloured(QStringLiteral("#FF0000"), line.toHtmlEscaped()));
    emit outputLine(coloured(QStringLiteral("#FF0000"), buildFailedLine(refusals.size()).toHtmlEscaped()));
    return false;
}

void LumaflwProjectCore::showBuildFailed() const
{
    OutputMessage::errorMessage(19, m_buildProblems.isEmpty() ? QString()
                                                              : QLatin1Char('\n') + m_buildProblems.join(QLatin1Char('\n')));
}

bool LumaflwProjectCore::readyToLoad()
{
    if (m_blockNumbers->isReadyToLoad())
        return true;
    OutputMessage::errorMessage(18, m_blockNumbers->getNotReadyToLoadError());
    return false;
}

bool LumaflwProjectCore::buildImage()
{
    const QString path = projectBinaryPath();
    // Diagrams that would give an image other than what they show are not built.
    QStringList refusals;
    if (m_projectFileState == ProjectFileBeingRead)
        refusals << tr("The project file %1 is still being read; build again once it is read.")
                        .arg(QDir::toNativeSeparators(m_projectFilePath));
    else if (m_projectFileState == ProjectFileUnreadable && m_projectFileFailedAt.isEmpty())
        refusals << tr("The project file %1 could not be read; nothing is built from it until it is mended.")
                        .arg(QDir::toNativeSeparators(m_projectFilePath));
    else if (m_projectFileState == ProjectFileUnreadable)
        refusals << tr("The project file %1 could not be read: its reading failed at %2; nothing is built from it "
                       "until it is mended.")
                        .arg(QDir::toNativeSeparators(m_projectFilePath),
                             QDir::toNativeSeparators(m_projectFileFailedAt));
    else if (m_tree && !readyToLoad())
        for (QString type : m_blockNumbers->notReadyToLoadErrors())
            refusals << type.remove(QLatin1String("<b>")).remove(QLatin1String("</b>")).trimmed();
    else if (m_tree) {
        refusals = saveRenumberedDiagrams();
        refusals += m_binding->unsavedBindingRefusals();
        const QString libDir = packFolder();
        refusals += BuildRefusals::unreadableBlockPacks(*m_tree, libDir);
        refusals += m_stalePacks;
        refusals += BuildRefusals::unbuildableLinks(*m_tree, libDir);
        refusals += BuildRefusals::unboundLineLabels(*m_tree);
        refusals += BuildRefusals::overBlockMemory(*m_tree);
        refusals += clashesInDiagramFiles();
    }
    // A listed diagram that does not read is never built around.
    if (m_tree && m_projectFileState == ProjectFileRead && !m_unreadDiagrams.isEmpty()) {
        refusals = m_unreadDiagrams.lines(m_projectFilePath) + refusals;
        m_unreadDiagrams.takeUnsaid(m_projectFilePath);
    }
    if (!refusals.isEmpty())
        return refuseBuild(refusals);
    KvoCompiler *compiler = KvoCompiler::instance();
    const bool compiled = compiler->compileProject(this, imageFormat());
    // Every problem the compiler met, with the diagram that holds its block.
    static const QRegularExpression blockNumber(QStringLiteral("(?:block|element) (\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const auto withDiagram = [this](const QString &error) {
        QString where;
        const QRegularExpressionMatch match = blockNumber.match(error);
        if (match.hasMatch() && m_tree)
            where = QFileInfo(m_tree->getFileNameContainingBlock(match.captured(1).toInt())).fileName();
        return where.isEmpty() ? error : tr("%1: %2").arg(where, error);
    };
    m_buildProblems.clear();
    for (const QString &error : compiler->lastConnectionErrors()) {
        m_buildProblems << withDiagram(error);
        emit outputLine(coloured(QStringLiteral("#FF0000"), m_buildProblems.last().toHtmlEscaped()));
    }
    // The device runs such a rung as drawn; the simulator cannot, and Start says so.
    m_simulatorProblems.clear();
    for (const QString &error : compiler->simulatorErrors()) {
        m_simulatorProblems << withDiagram(error);
        emit outputLine(coloured(QStringLiteral("#FF8C00"),
                                 tr("%1 The device runs the rung as drawn; the simulator cannot.")
                                     .arg(m_simulatorProblems.last())
                                     .toHtmlEscaped()));
    }
    if (!compiled) {
        m_simImage.clear();
        m_deviceImage.clear();
        emit outputLine(coloured(QStringLiteral("#FF0000"),
                                 buildFailedLine(compiler->lastConnectionErrors().size()).toHtmlEscaped()));
        return false;
    }
    // The image file is replaced only once the new image is whole.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(compiler->compiledBinary()) >= 0 && file.commit();
    if (!saved) {
        m_simImage.clear();
        m_deviceImage.clear();
        m_buildProblems = QStringList{tr("Build failed: %1 cannot be written (%2).").arg(path, file.errorString())};
        emit outputLine(coloured(QStringLiteral("#FF0000"), m_buildProblems.first().toHtmlEscaped()));
        return false;
    }
    m_buildProblems.clear();
    m_simImage = compiler->simBinary();
    m_deviceImage = compiler->compiledBinary();
    emit outputLine(QStringLiteral("<b><FONT COLOR=#0000FF> > ") + tr("Output created at: ") + path + QStringLiteral("</FONT></b>"));
    return true;
}
