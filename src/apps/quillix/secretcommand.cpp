#include "quillix/secretcommand.h"

#include <QStringList>

namespace SecretCommand {

namespace {

// Length of the "AT+WORD=" head of a secret command, or 0.
int secretHeadLength(const QString &command)
{
    static const QStringList heads = {QStringLiteral("AT+LOGIN="), QStringLiteral("AT+PASSWORD="),
                                      QStringLiteral("AT+WIFIPSSW="), QStringLiteral("AT+GPRSPSSW=")};
    const QString trimmed = command.trimmed();
    for (const QString &head : heads) {
        if (!trimmed.startsWith(head, Qt::CaseInsensitive))
            continue;
        const QString parameter = trimmed.mid(head.size()).trimmed();
        if (parameter.isEmpty() || parameter == QLatin1String("?"))
            return 0;
        return command.indexOf(QLatin1Char('=')) + 1;
    }
    return 0;
}

} // namespace

bool carriesSecret(const QString &command)
{
    return secretHeadLength(command) > 0;
}

QString masked(const QString &command)
{
    const int head = secretHeadLength(command);
    return head > 0 ? command.left(head) + QLatin1String("****") : command;
}

} // namespace SecretCommand
