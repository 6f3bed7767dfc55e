#include "sceneedit/scenecommand.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/portwidget.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"

SceneCommand::SceneCommand(EditorScene *scene, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
{
}

void SceneCommand::redo()
{
    const bool again = m_hasRun;
    apply();
    m_hasRun = true;
    if (again && m_scene)
        emit m_scene->modified();
}

void SceneCommand::undo()
{
    revert();
    if (m_hasRun && m_scene)
        emit m_scene->modified();
}

ProjectData *SceneCommand::model() const
{
    return m_scene ? m_scene->projectData() : nullptr;
}

BlockNoManager *SceneCommand::numbering() const
{
    return m_scene ? m_scene->blockNoManager() : nullptr;
}

void SceneCommand::repaint() const
{
    if (m_scene)
        m_scene->update();
}

void SceneCommand::clearSelection() const
{
    if (m_scene)
        m_scene->clearSelection();
}

void SceneCommand::restoreNumbers(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo)
{
    if (!numbers)
        return;
    numbers->setBlockNo(record, blockNo);
    numbers->setLocalBlockNo(record, localNo);
}

int SceneCommand::leaveNumbers(BlockNoManager *numbers, BlockLoadData_t *record)
{
    const int localNo = record->localBlockNo;
    if (numbers) {
        numbers->removeLocalBlockNo(record, localNo);
        numbers->unAssisgnBlockNo(record);
    }
    return localNo;
}

void SceneCommand::reserveOrRenumber(BlockNoManager *numbers, BlockLoadData_t *record, int blockNo, int localNo)
{
    if (!numbers)
        return;
    if (numbers->checkBlockNo(blockNo))
        numbers->assignBlockNo(record);
    else
        numbers->setBlockNo(record, blockNo);
    if (!numbers->listForBlockType(record->blockType())->contains(localNo))
        numbers->setLocalBlockNo(record, localNo);
    else
        numbers->chooseLocalBlockNo(record);
}

QList<Arrow *> SceneCommand::detachAllLinks(BaseItem *block)
{
    QList<Arrow *> links = block->detachArrows();
    QList<PortWidget *> ports;
    for (int i = 0; block->inputPort(i); ++i)
        ports << block->inputPort(i);
    for (int i = 0; block->outputPort(i); ++i)
        ports << block->outputPort(i);
    for (PortWidget *port : qAsConst(ports))
        for (Arrow *link : port->arrows())
            if (!links.contains(link)) {
                link->detach();
                if (link->scene())
                    link->scene()->removeItem(link);
                links.append(link);
            }
    return links;
}
