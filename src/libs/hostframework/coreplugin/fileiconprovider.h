#pragma once

#include <QFileInfo>
#include <QIcon>
#include <QStyle>

namespace Core {

// Icons for files and folders in the host's views.
class FileIconProvider
{
public:
    // The style's standard icon with the overlay drawn over it, at the given size.
    static QIcon overlayIcon(QStyle::StandardPixmap baseIcon, const QIcon &overlay, const QSize &size);
    static QIcon icon(const QFileInfo &info);
};

} // namespace Core
