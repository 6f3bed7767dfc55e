#include "quillix/secretcommand.h"

#include <QRegularExpression>
#include <QStringList>

namespace SecretCommand {

namespace {

const QStringList &secretHeads()
{
    static const QStringList heads = {QStringLiteral("AT+LOGIN="), QStringLiteral("AT+PASSWORD="),
                                      QStringLiteral("AT+WIFIPSSW="), QStringLiteral("AT+GPRSPSSW=")};
    return heads;
}

// Length of the "AT+WORD=" head of a secret command, or 0.
int secretHeadLength(const QString &command)
{
    const QString trimmed = command.trimmed();
    for (const QString &head : secretHeads()) {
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

bool isSecretWord(const QString &commandName)
{
    const QString head = commandName.trimmed() + QLatin1Char('=');
    for (const QString &secret : secretHeads())
        if (head.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool carriesSecret(const QString &command)
{
    return secretHeadLength(command) > 0;
}

QString masked(const QString &command)
{
    const int head = secretHeadLength(command);
    return head > 0 ? command.left(head) + QLatin1String("****") : command;
}

QString ReceivedTextMasker::masked(const QString &piece)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    QString shown;
    int at = 0;
    while (at < piece.size()) {
        if (m_hiding) {
            const int end = piece.indexOf(lineEnd, at);
            if (end < 0)
                return shown;
            m_hiding = false;
            at = end;
        }
        // The next secret head, with what follows it up to the line end.
        int head = -1;
        int headSize = 0;
        for (const QString &candidate : secretHeads()) {
            const int found = piece.indexOf(candidate, at, Qt::CaseInsensitive);
            if (found >= 0 && (head < 0 || found < head)) {
                head = found;
                headSize = candidate.size();
            }
        }
        if (head < 0)
            return shown + piece.mid(at);
        const int start = head + headSize;
        const int end = piece.indexOf(lineEnd, start);
        const QString parameter = piece.mid(start, end < 0 ? -1 : end - start).trimmed();
        shown += piece.mid(at, start - at);
        at = start;
        // A query asks for nothing secret; an empty parameter may go on in the next piece.
        if (end >= 0 && (parameter.isEmpty() || parameter == QLatin1String("?")))
            continue;
        shown += QLatin1String("****");
        m_hiding = true;
    }
    return shown;
}

} // namespace SecretCommand
