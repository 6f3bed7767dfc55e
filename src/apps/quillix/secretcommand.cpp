#include "quillix/secretcommand.h"

#include <QRegularExpression>
#include <QStringList>

namespace SecretCommand {

namespace {

// The "AT+WORD=" heads of the secret commands, in every spelling that differs only by
// blanks and case ("at+password =", "AT + LOGIN=").
const QRegularExpression &secretHead()
{
    static const QRegularExpression head = [] {
        const QStringList words = {QStringLiteral("AT+LOGIN"), QStringLiteral("AT+PASSWORD"),
                                   QStringLiteral("AT+WIFIPSSW"), QStringLiteral("AT+GPRSPSSW")};
        QStringList spelled;
        for (const QString &word : words) {
            QStringList letters;
            for (const QChar c : word)
                letters.append(QRegularExpression::escape(QString(c)));
            spelled.append(letters.join(QStringLiteral("[ \\t]*")));
        }
        return QRegularExpression(QStringLiteral("(?:%1)[ \\t]*=").arg(spelled.join(QLatin1Char('|'))),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return head;
}

// Length of the "AT+WORD=" head of a secret command (leading blanks included), or 0.
int secretHeadLength(const QString &command)
{
    int start = 0;
    while (start < command.size() && command.at(start).isSpace())
        ++start;
    const QRegularExpressionMatch atStart = secretHead().match(command, start, QRegularExpression::NormalMatch,
                                                               QRegularExpression::AnchoredMatchOption);
    if (!atStart.hasMatch())
        return 0;
    const QString parameter = command.mid(atStart.capturedEnd()).trimmed();
    if (parameter.isEmpty() || parameter == QLatin1String("?"))
        return 0;
    return atStart.capturedEnd();
}

} // namespace

bool isSecretWord(const QString &commandName)
{
    const QString head = commandName.trimmed() + QLatin1Char('=');
    const QRegularExpressionMatch match = secretHead().match(head, 0, QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchoredMatchOption);
    return match.hasMatch() && match.capturedEnd() == head.size();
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
    const QString text = m_held + piece;
    m_held.clear();
    QString shown;
    int at = 0;
    while (at < text.size()) {
        if (m_hiding) {
            const int end = text.indexOf(lineEnd, at);
            if (end < 0)
                return shown;
            m_hiding = false;
            at = end;
        }
        // The next secret head, with what follows it up to the line end.
        const QRegularExpressionMatch head = secretHead().match(text, at, QRegularExpression::PartialPreferCompleteMatch);
        if (head.hasPartialMatch()) {
            // The stream ends inside what may be a head: the next piece decides.
            m_held = text.mid(head.capturedStart());
            return shown + text.mid(at, head.capturedStart() - at);
        }
        if (!head.hasMatch())
            return shown + text.mid(at);
        const int start = head.capturedEnd();
        const int end = text.indexOf(lineEnd, start);
        const QString parameter = text.mid(start, end < 0 ? -1 : end - start).trimmed();
        shown += text.mid(at, start - at);
        at = start;
        // A query asks for nothing secret; an empty parameter may go on in the next piece.
        if (end >= 0 && (parameter.isEmpty() || parameter == QLatin1String("?")))
            continue;
        shown += QLatin1String("****");
        m_hiding = true;
    }
    return shown;
}

QString ReceivedTextMasker::flush()
{
    const QString held = m_held;
    m_held.clear();
    return held;
}

} // namespace SecretCommand
