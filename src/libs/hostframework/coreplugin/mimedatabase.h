#pragma once

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QStringList>

class QIODevice;

namespace Core {

// One file type: its name, globs, parent types and aliases.
class MimeType
{
public:
    MimeType() = default;

    bool isNull() const { return m_type.isEmpty(); }
    QString type() const { return m_type; }
    QString comment() const { return m_comment; }
    QStringList globPatterns() const { return m_globs; }
    QStringList subClassesOf() const { return m_parents; }
    QStringList aliases() const { return m_aliases; }
    // The suffix of the first "*.suffix" glob, without the dot.
    QString preferredSuffix() const;
    QStringList suffixes() const;
    bool matchesType(const QString &type) const { return type == m_type || m_aliases.contains(type); }

private:
    friend class MimeDatabase;
    QString m_type;
    QString m_comment;
    QStringList m_globs;
    QStringList m_parents;
    QStringList m_aliases;
};

// The file types the host and plug-ins register, from freedesktop.org mime-info XML.
class MimeDatabase : public QObject
{
    Q_OBJECT
public:
    static MimeDatabase *instance();

    // Reads the mime-info file (or resource); on failure leaves every known type as it
    // was and describes the fault in errorMessage.
    static bool addMimeTypes(const QString &fileName, QString *errorMessage);
    static MimeType findByType(const QString &type);
    // The type whose glob matches the file name best (longest pattern wins), or a null type.
    static MimeType findByFile(const QFileInfo &file);
    static QString preferredSuffixForType(const QString &type);
    // The type followed by all its ancestors, nearest first.
    static QStringList typeAndParents(const QString &type);
    static QList<MimeType> mimeTypes();

private:
    MimeDatabase() = default;
    QString resolveAlias(const QString &type) const;
    static bool readMimeInfo(QIODevice *device, QList<MimeType> *types, QString *error);

    QList<MimeType> m_types;
    QHash<QString, int> m_index;
};

} // namespace Core
