#include "coreplugin/icore.h"

#include "coreplugin/mainwindow.h"

#include <QSettings>

namespace Core {

ICore *ICore::instance()
{
    static ICore *core = new ICore;
    return core;
}

QMainWindow *ICore::mainWindow()
{
    return instance()->m_mainWindow;
}

MainWindow *ICore::hostWindow()
{
    return instance()->m_mainWindow;
}

void ICore::setMainWindow(MainWindow *window)
{
    ICore *core = instance();
    core->m_mainWindow = window;
    if (window)
        connect(window, &MainWindow::aboutToClose, core, &ICore::coreAboutToClose);
}

QString ICore::resourcePath()
{
    return instance()->m_resourcePath;
}

void ICore::setResourcePath(const QString &path)
{
    instance()->m_resourcePath = path;
}

QSettings *ICore::settings()
{
    ICore *core = instance();
    if (!core->m_settings)
        core->m_settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                         QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"), core);
    return core->m_settings;
}

} // namespace Core
