#include "project/core/lumaflwprojectcore.h"

#include "comm/intercommunicator.h"
#include "database/programsettingstable.h"
#include "model/blocknomanager.h"
#include "model/kvofileprocessor.h"
#include "model/outputmessage.h"
#include "model/projectdatatree.h"

#include <QUndoStack>

LumaflwProjectCore::LumaflwProjectCore(const QString &projectFilePath, QObject *parent)
    : QObject(parent),
      m_projectFilePath(projectFilePath),
      m_tree(new ProjectDataTree),
      m_blockNumbers(new BlockNoManager(this)),
      m_undo(new QUndoStack(this))
{
    auto *communicator = new InterCommunicator(this);
    m_tree->communicator = communicator;
    connect(communicator, &InterCommunicator::loginChanged, this, &LumaflwProjectCore::loginChanged);
    initRegisterTable();
}

LumaflwProjectCore::~LumaflwProjectCore()
{
    releaseCommunicator();
    releaseTree();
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

bool LumaflwProjectCore::saveFileWithName(const QString &fileName) const
{
    ProjectData *data = dataOfFilename(fileName);
    return data && KvoFileProcessor::saveFileData(fileName, data, nullptr);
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
