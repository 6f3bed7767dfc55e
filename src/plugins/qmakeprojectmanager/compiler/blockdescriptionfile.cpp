#include "compiler/blockdescriptionfile.h"

#include "records/fblock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>

QString BlockDescriptionFile::pathForProject(const QString &projectFilePath)
{
    // Project paths may come with the native separator or with "/", and a
    // project written on Windows names its folder with "\\".
    const int slash = std::max({projectFilePath.lastIndexOf(QLatin1Char('/')),
                                projectFilePath.lastIndexOf(QLatin1Char('\\')),
                                projectFilePath.lastIndexOf(QDir::separator())});
    QString name = projectFilePath.mid(slash + 1);
    if (name.contains(QStringLiteral(".kvo"), Qt::CaseSensitive)) {
        name.remove(QStringLiteral(".kvo"), Qt::CaseSensitive);
    } else {
        // Any other project file (a data file opened on its own) must keep its name:
        // its base name with "pro", as the IDE names the same project's file.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        name = (dot < 0 ? name : name.left(dot)) + QStringLiteral("pro");
    }
    return slash < 0 ? name : projectFilePath.left(slash + 1) + name;
}

namespace {
// Only a file this class wrote (or an empty one) may be replaced: an INI file
// whose group GENEL holds the diagram version.
bool mayReplace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return false;
    if (info.size() == 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.peek(64).trimmed().startsWith('['))
        return false;
    file.close();
    const QSettings existing(path, QSettings::IniFormat);
    return existing.status() == QSettings::NoError && existing.contains(QStringLiteral("GENEL/DiagramVer"));
}
} // namespace

BlockDescriptionFile::BlockDescriptionFile(const QString &path)
{
    // A project without a file (nothing to write beside) gets no description file.
    if (QFileInfo(path).fileName().isEmpty())
        return;
    if (!mayReplace(path)) {
        qWarning() << "Block description file not written: another file has its name:" << path;
        return;
    }
    m_path = path;
}

BlockDescriptionFile::~BlockDescriptionFile()
{
    close();
}

void BlockDescriptionFile::addBlock(const FBlock_t *block, const QString &lineDescription)
{
    if (m_path.isEmpty() || !block)
        return;
    m_blocks.push_back({QByteArray::number(block->blockNo), block->fbdType,
                        bool((block->options >> FBlockOptLogged) & 1u),
                        bool((block->options >> FBlockOptRetentive) & 1u), lineDescription});
}

void BlockDescriptionFile::appendIniValue(const QString &value, QByteArray *out)
{
    // A text holding NUL is written as @String(...), one starting with "@" gets a second "@".
    QString text = value;
    if (text.contains(QChar(0)))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));

    static const char hexDigits[] = "0123456789abcdef";
    const auto appendHex = [out](uint code) {
        out->append("\\x");
        char digits[4];
        int count = 0;
        do {
            digits[count++] = hexDigits[code & 0xf];
            code >>= 4;
        } while (code);
        while (count)
            out->append(digits[--count]);
    };
    const auto isHexDigit = [](uint ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    };

    const int start = out->size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false; // after a \x or \0 escape, a hex digit would extend it
    for (const QChar c : qAsConst(text)) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfHexDigit && isHexDigit(ch)) {
            appendHex(ch);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case '\0': out->append("\\0"); escapeNextIfHexDigit = true; break;
        case '\a': out->append("\\a"); break;
        case '\b': out->append("\\b"); break;
        case '\f': out->append("\\f"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        case '\v': out->append("\\v"); break;
        case '"':
        case '\\':
            out->append('\\');
            out->append(char(ch));
            break;
        default:
            if (ch <= 0x1f || ch >= 0x7f) {
                appendHex(ch);
                escapeNextIfHexDigit = true;
            } else {
                out->append(char(ch));
            }
        }
    }
    if (needsQuotes || (out->size() > start && (out->at(start) == ' ' || out->at(out->size() - 1) == ' '))) {
        out->insert(start, '"');
        out->append('"');
    }
}

QByteArray BlockDescriptionFile::contents()
{
    // QSettings writes a group's keys in text order ("0/10/..." before "0/2/...");
    // a block described twice keeps its last description.
    std::stable_sort(m_blocks.begin(), m_blocks.end(),
                     [](const BlockEntry &a, const BlockEntry &b) { return a.number < b.number; });
    const auto lastOfNumber = [this](std::size_t i) {
        return i + 1 == m_blocks.size() || m_blocks[i + 1].number != m_blocks[i].number;
    };

    QByteArray out;
    out.reserve(m_blocks.size() * 120 + 64);
    if (!m_blocks.empty()) {
        out.append("[BLOKLAR]\n");
        const auto flag = [](bool set) { return set ? "T\n" : "F\n"; };
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            if (!lastOfNumber(i))
                continue;
            const BlockEntry &entry = m_blocks[i];
            // The keys of one block in text order, as "0/<number>/<name>".
            const QByteArray key = "0\\" + entry.number + '\\';
            out.append(key).append("Erisim=r\n");
            out.append(key).append("Hatismi=");
            appendIniValue(entry.lineDescription, &out);
            out.append('\n');
            out.append(key).append("Kalicilik=").append(flag(entry.retentive));
            out.append(key).append("Log=").append(flag(entry.logged));
            out.append(key).append("Type=").append(QByteArray::number(entry.fbdType)).append('\n');
        }
        out.append('\n');
    }
    out.append("[GENEL]\nDiagramVer=18.0.04\n");
    return out;
}

void BlockDescriptionFile::discard()
{
    m_path.clear();
    m_blocks.clear();
}

bool BlockDescriptionFile::close()
{
    if (m_path.isEmpty())
        return true;
    const QString path = m_path;
    m_path.clear();
    // The folder is made when missing, as QSettings does.
    QSaveFile file(path);
    const bool ok = QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(contents()) >= 0 && file.commit();
    m_blocks.clear();
    if (!ok)
        qWarning() << "Block description file cannot be written:" << path;
    return ok;
}
