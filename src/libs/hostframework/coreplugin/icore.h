#pragma once

#include <QObject>
#include <QString>

class QSettings;
class QMainWindow;

namespace Core {

class MainWindow;

// The host's central services: main window, resource folder and settings.
class ICore : public QObject
{
    Q_OBJECT
public:
    static ICore *instance();

    static QMainWindow *mainWindow();
    static MainWindow *hostWindow();
    // The folder of the host's shared resources (holds templates/kvoproject).
    static QString resourcePath();
    static void setResourcePath(const QString &path);
    // The host's own settings, in ini format, under "Corvanta"/"Lumaflow".
    static QSettings *settings();

    static void setMainWindow(MainWindow *window);

signals:
    void coreAboutToClose();

private:
    ICore() = default;
    MainWindow *m_mainWindow = nullptr;
    QString m_resourcePath;
    QSettings *m_settings = nullptr;
};

} // namespace Core
