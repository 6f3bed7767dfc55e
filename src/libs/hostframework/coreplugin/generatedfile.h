#pragma once

#include "coreplugin/id.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Core {

// A file a wizard wants written: its path, contents and what to do with it afterwards.
class GeneratedFile
{
public:
    enum Attribute {
        OpenEditorAttribute = 1,
        OpenProjectAttribute = 2,
        CustomGeneratorAttribute = 4,
        KeepExistingFileAttribute = 8
    };
    Q_DECLARE_FLAGS(Attributes, Attribute)

    GeneratedFile() = default;
    explicit GeneratedFile(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString contents() const { return QString::fromUtf8(m_contents); }
    void setContents(const QString &contents) { m_contents = contents.toUtf8(); m_binary = false; }
    QByteArray binaryContents() const { return m_contents; }
    void setBinaryContents(const QByteArray &contents) { m_contents = contents; m_binary = true; }
    bool isBinary() const { return m_binary; }
    Id editorId() const { return m_editorId; }
    void setEditorId(Id id) { m_editorId = id; }
    Attributes attributes() const { return m_attributes; }
    void setAttributes(Attributes attributes) { m_attributes = attributes; }

    // Writes the file atomically (a failed write keeps any old file).
    bool write(QString *errorMessage) const;

private:
    QString m_path;
    QByteArray m_contents;
    bool m_binary = false;
    Id m_editorId;
    Attributes m_attributes;
};

using GeneratedFiles = QList<GeneratedFile>;

} // namespace Core

Q_DECLARE_OPERATORS_FOR_FLAGS(Core::GeneratedFile::Attributes)
