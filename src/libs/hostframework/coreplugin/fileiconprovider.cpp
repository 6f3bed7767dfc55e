/*
 * Supplies icons for files: one call asks Qt's provider for a file's own icon, the other paints an
 * overlay onto a standard icon of the style.
 */
#include "coreplugin/fileiconprovider.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QPainter>

namespace Core {

QIcon FileIconProvider::overlayIcon(QStyle::StandardPixmap baseIcon, const QIcon &overlay, const QSize &size)
{
    QPixmap pixmap = QApplication::style()->standardIcon(baseIcon).pixmap(size);
    // QPainter cannot paint on a null pixmap, so a style without this icon gets a transparent base
    // instead.
    if (pixmap.isNull()) {
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, overlay.pixmap(size));
    painter.end();
    return QIcon(pixmap);
}

QIcon FileIconProvider::icon(const QFileInfo &info)
{
    static QFileIconProvider provider;
    return provider.icon(info);
}

} // namespace Core
