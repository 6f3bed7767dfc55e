/*
 * Stores the mime type that the document reports for its project file.
 */
#include "project/lumaflowprojectfile.h"

namespace Pravane {
namespace Internal {

LumaflowProjectFile::LumaflowProjectFile(const QString &mimeType, QObject *parent)
    : Core::IDocument(parent), m_mimeType(mimeType)
{
}

} // namespace Internal
} // namespace Pravane
