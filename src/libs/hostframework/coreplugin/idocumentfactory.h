/*
 * Pairs an abstract open() with the mime types it serves. ICore::openFiles() compares a file's
 * type and parent types with mimeTypes() and calls open() on the first matching factory that is
 * not an editor factory.
 */
#pragma once

#include "coreplugin/id.h"

#include <QObject>
#include <QStringList>

namespace Core {

class IDocument;

// Opens files of its mime types as documents.
class IDocumentFactory : public QObject
{
    Q_OBJECT
public:
    explicit IDocumentFactory(QObject *parent = nullptr) : QObject(parent) {}

    virtual IDocument *open(const QString &fileName) = 0;

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QStringList mimeTypes() const { return m_mimeTypes; }
    void setMimeTypes(const QStringList &types) { m_mimeTypes = types; }
    // Appends without a check for duplicates, while setMimeTypes() replaces the whole list.
    void addMimeType(const QString &type) { m_mimeTypes.append(type); }

private:
    Id m_id;
    QString m_displayName;
    QStringList m_mimeTypes;
};

} // namespace Core
