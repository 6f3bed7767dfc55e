/*
 * Gives the Online View mode its translated name, fixed id, icon and priority.
 */
#include "shell/onlinemode.h"

OnlineMode::OnlineMode(QObject *parent)
    : Core::IMode(parent)
{
    setDisplayName(tr("Online View"));
    setId(Core::Id("Online View"));
    setIcon(QIcon(QStringLiteral(":/images/ONLINE_n.png")));
    setPriority(72);
    setEnabled(true);
}
