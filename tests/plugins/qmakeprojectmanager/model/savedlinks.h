#pragma once

// What a saved diagram file holds of its links.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

// The link items of a saved diagram, as the file writes them, in its order.
inline QStringList linkItems(const QByteArray &bytes)
{
    QStringList links = QString::fromUtf8(bytes).split(QStringLiteral("<Item>"));
    links.erase(std::remove_if(links.begin(), links.end(),
                               [](const QString &item) {
                                   return !item.contains(QStringLiteral("<ItemType>Arrow</ItemType>"));
                               }),
                links.end());
    for (QString &link : links)
        link.truncate(link.indexOf(QStringLiteral("</Item>")));
    return links;
}
