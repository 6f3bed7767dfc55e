/*
 * Ties a mode's placeholder to the message manager's output pane, which it returns as the shared
 * widget; it creates no pane of its own.
 */
#include "coreplugin/outputpaneplaceholder.h"

#include "coreplugin/messagemanager.h"
#include "coreplugin/outputpane.h"

#include <QSplitter>

namespace Core {

OutputPanePlaceHolder::OutputPanePlaceHolder(IMode *mode, QSplitter *parent)
    : ModePlaceHolder(mode, parent)
{
    setObjectName(QStringLiteral("OutputPanePlaceHolder"));
    followMode();
}

QWidget *OutputPanePlaceHolder::sharedWidget() const
{
    return MessageManager::instance()->outputPane();
}

} // namespace Core
