#include "project/promessagehandler.h"

ProMessageHandler::ProMessageHandler(bool verbose)
    : m_verbose(verbose)
{
    qRegisterMetaType<Core::MessageManager::PrintToOutputPaneFlags>("Core::MessageManager::PrintToOutputPaneFlags");
    connect(this, &ProMessageHandler::writeMessage, Core::MessageManager::instance(),
            [](const QString &text, Core::MessageManager::PrintToOutputPaneFlags flags) {
                Core::MessageManager::write(text, flags);
            },
            Qt::QueuedConnection);
}

QString ProMessageHandler::formatMessage(const QString &text, const QString &fileName, int lineNo)
{
    if (lineNo > 0)
        return QStringLiteral("%1(%2): %3").arg(fileName).arg(lineNo).arg(text);
    if (lineNo < 0)
        return QStringLiteral("%1: %3").arg(fileName, text);
    return text;
}

void ProMessageHandler::message(int type, const QString &text, const QString &fileName, int lineNo)
{
    if ((type & CategoryMask) != ErrorMessage)
        return;
    if ((type & SourceMask) != SourceParser && !m_verbose)
        return;
    emit writeMessage(formatMessage(text, fileName, lineNo), Core::MessageManager::NoModeSwitch);
}

void ProMessageHandler::fileMessage(const QString &text)
{
    if (m_verbose)
        emit writeMessage(text, Core::MessageManager::NoModeSwitch);
}
