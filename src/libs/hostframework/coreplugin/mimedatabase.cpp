/*
 * Parses mime-info XML into MimeType records and answers lookups by type name, alias, file name
 * and ancestry. addMimeTypes() reads a whole file into a local list before it touches the
 * database, then appends new types and merges the rest into known ones. m_index maps a type's name
 * to its position in m_types; types are appended and not removed or reordered, so the positions
 * stay valid. Lookups return copies, which later registrations do not change.
 */
#include "coreplugin/mimedatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace Core {

QString MimeType::preferredSuffix() const
{
    const QStringList all = suffixes();
    return all.isEmpty() ? QString() : all.first();
}

// Counts only globs of the plain form "*.suffix": "*.tar.gz" gives "tar.gz", while "Makefile",
// "*.h*" and "*.[ch]" give nothing.
QStringList MimeType::suffixes() const
{
    QStringList result;
    for (const QString &glob : m_globs)
        if (glob.startsWith(QLatin1String("*.")) && glob.count(QLatin1Char('*')) == 1
            && !glob.contains(QLatin1Char('?')) && !glob.contains(QLatin1Char('[')))
            result.append(glob.mid(2));
    return result;
}

MimeDatabase *MimeDatabase::instance()
{
    static MimeDatabase *database = new MimeDatabase;
    return database;
}

bool MimeDatabase::addMimeTypes(const QString &fileName, QString *errorMessage)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = tr("Cannot open the mime type file %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QList<MimeType> read;
    QString error;
    if (!readMimeInfo(&file, &read, &error)) {
        if (errorMessage)
            *errorMessage = tr("Cannot read the mime type file %1: %2").arg(fileName, error);
        return false;
    }
    MimeDatabase *db = instance();
    for (const MimeType &type : qAsConst(read)) {
        // The default is -1 because 0 is a valid position.
        const int at = db->m_index.value(type.m_type, -1);
        if (at < 0) {
            // The size before the append is the position the new type is about to take, so these
            // two lines must keep their order.
            db->m_index.insert(type.m_type, db->m_types.size());
            db->m_types.append(type);
            continue;
        }
        // A type registered again gains what the new description adds.
        MimeType &known = db->m_types[at];
        // A later comment replaces the earlier one, but an empty one does not erase it.
        if (!type.m_comment.isEmpty())
            known.m_comment = type.m_comment;
        for (const QString &glob : type.m_globs)
            if (!known.m_globs.contains(glob))
                known.m_globs.append(glob);
        for (const QString &parent : type.m_parents)
            if (!known.m_parents.contains(parent))
                known.m_parents.append(parent);
        for (const QString &alias : type.m_aliases)
            if (!known.m_aliases.contains(alias))
                known.m_aliases.append(alias);
    }
    return true;
}

// A registered type name wins over an equal alias. An unknown name comes back unchanged, so
// findByType() ends in a null type and typeAndParents() can still list the name.
QString MimeDatabase::resolveAlias(const QString &type) const
{
    if (m_index.contains(type))
        return type;
    for (const MimeType &known : m_types)
        if (known.m_aliases.contains(type))
            return known.m_type;
    return type;
}

MimeType MimeDatabase::findByType(const QString &type)
{
    MimeDatabase *db = instance();
    const int at = db->m_index.value(db->resolveAlias(type), -1);
    return at < 0 ? MimeType() : db->m_types.at(at);
}

MimeType MimeDatabase::findByFile(const QFileInfo &file)
{
    MimeDatabase *db = instance();
    const QString name = file.fileName();
    int best = -1;
    int bestLength = -1;
    for (int i = 0; i < db->m_types.size(); ++i) {
        for (const QString &glob : db->m_types.at(i).m_globs) {
            // Lower-case globs match any case, as file systems on the devices' side do.
            const bool anyCase = glob == glob.toLower();
            // The pattern is anchored, so "*.c" does not match "a.cpp". It does match "A.C",
            // whereas "*.C" contains a capital and is compared with case.
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(glob)),
                                             anyCase ? QRegularExpression::CaseInsensitiveOption
                                                     : QRegularExpression::NoPatternOption);
            // For "a.tar.gz" the glob "*.tar.gz" with 8 characters beats "*.gz" with 4. The strict
            // comparison lets the type registered first win a tie, and testing the length first
            // spares a match that could not win.
            if (glob.length() > bestLength && pattern.match(name).hasMatch()) {
                best = i;
                bestLength = glob.length();
            }
        }
    }
    return best < 0 ? MimeType() : db->m_types.at(best);
}

QString MimeDatabase::preferredSuffixForType(const QString &type)
{
    return findByType(type).preferredSuffix();
}

// Walks the parents breadth first: if A has the parents B and C, and B has the parent D, the
// result is A, B, C, D. An ancestor that was never registered is still listed, but the walk ends
// there.
QStringList MimeDatabase::typeAndParents(const QString &type)
{
    MimeDatabase *db = instance();
    QStringList result;
    QStringList queue{db->resolveAlias(type)};
    while (!queue.isEmpty()) {
        const QString current = queue.takeFirst();
        // The result doubles as the list of visited types, so shared ancestors appear once and a
        // cycle of parents ends. Empty names come from parent entries without a type.
        if (current.isEmpty() || result.contains(current))
            continue;
        result.append(current);
        for (const QString &parent : findByType(current).m_parents)
            queue.append(db->resolveAlias(parent));
    }
    return result;
}

QList<MimeType> MimeDatabase::mimeTypes()
{
    return instance()->m_types;
}

// Both output pointers must be non-null. On failure the list may already hold the types completed
// before the fault, so the caller has to discard it.
bool MimeDatabase::readMimeInfo(QIODevice *device, QList<MimeType> *types, QString *error)
{
    QXmlStreamReader xml(device);
    bool sawRoot = false;
    MimeType current;
    bool inType = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            // The first start element has to be the root; everything after it is taken as content.
            if (!sawRoot) {
                if (name != QLatin1String("mime-info")) {
                    *error = QObject::tr("The root element is not \"mime-info\".");
                    return false;
                }
                sawRoot = true;
            } else if (name == QLatin1String("mime-type")) {
                // Starts from an empty record so that nothing carries over from the previous type.
                current = MimeType();
                const QString type = xml.attributes().value(QLatin1String("type")).toString().trimmed();
                if (type.isEmpty() || !type.contains(QLatin1Char('/'))) {
                    *error = QObject::tr("Line %1: a mime type needs a type of the form \"media/subtype\".")
                                 .arg(xml.lineNumber());
                    return false;
                }
                current.m_type = type;
                // Globs, parents, aliases and comments count only while this is set; elsewhere
                // they are skipped, as are unknown elements.
                inType = true;
            } else if (inType && name == QLatin1String("glob")) {
                const QString pattern = xml.attributes().value(QLatin1String("pattern")).toString();
                if (pattern.isEmpty()) {
                    *error = QObject::tr("Line %1: a glob needs a pattern.").arg(xml.lineNumber());
                    return false;
                }
                current.m_globs.append(pattern);
            } else if (inType && name == QLatin1String("sub-class-of")) {
                current.m_parents.append(xml.attributes().value(QLatin1String("type")).toString());
            } else if (inType && name == QLatin1String("alias")) {
                current.m_aliases.append(xml.attributes().value(QLatin1String("type")).toString());
            } else if (inType && name == QLatin1String("comment")) {
                // The untranslated comment (no xml:lang) describes the type.
                const bool translated = xml.attributes().hasAttribute(QLatin1String("xml:lang"));
                // Reading moves on to the end tag, which is why the attribute is checked
                // beforehand. A child element inside the comment raises a reader error, which ends
                // the loop and is reported below.
                const QString text = xml.readElementText();
                if (!translated)
                    current.m_comment = text;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) {
            // The type is stored only at its end tag, once all its child elements have been read.
            types->append(current);
            inType = false;
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop does not by itself mean the
    // file was read to its end.
    if (xml.hasError()) {
        *error = QObject::tr("Line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    if (!sawRoot) {
        *error = QObject::tr("The file holds no mime types.");
        return false;
    }
    return true;
}

} // namespace Core
