#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

namespace Core {

// The host's help system; this host carries no help collections.
class HelpManager : public QObject
{
    Q_OBJECT
public:
    static HelpManager *instance();
    // The contents of a help file: always empty here.
    static QByteArray fileData(const QUrl &url);

private:
    HelpManager() = default;
};

} // namespace Core
