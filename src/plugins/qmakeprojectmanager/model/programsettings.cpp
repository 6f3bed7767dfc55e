/*
 * Loads the application settings at construction, keeps them in members and writes the whole set
 * back from nearly every setter. There are two stores: an ini file in the folder that is current
 * at construction, and the per-user host settings, which hold just the serial port. A setter
 * changes its member and calls writeSettings(), which rewrites both. The port list provider has to
 * be set before the first instance() call, because the constructor checks the stored port against
 * that list.
 */
#include "model/programsettings.h"

#include "model/eventlogger.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

namespace {

ProgramSettings *g_instance = nullptr;
ProgramSettings::PortListProvider &portListProvider()
{
    static ProgramSettings::PortListProvider provider;
    return provider;
}

// QSettings can be neither copied nor moved, so this has to return an unnamed temporary (C++17
// elision); a named local would not compile.
QSettings hostSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"));
}

} // namespace

ProgramSettings::ProgramSettings(QObject *parent)
    : QObject(parent)
{
    initSettings();
}

ProgramSettings::~ProgramSettings()
{
    // Only the shared object clears the pointer: deleting one that was constructed directly leaves
    // it alone. After the shared one is gone, the next instance() call makes a fresh object.
    if (g_instance == this)
        g_instance = nullptr;
}

ProgramSettings *ProgramSettings::instance()
{
    if (!g_instance)
        g_instance = new ProgramSettings;
    return g_instance;
}

void ProgramSettings::setPortListProvider(const PortListProvider &provider)
{
    portListProvider() = provider;
}

QStringList ProgramSettings::getAvailablePorts() const
{
    const PortListProvider &provider = portListProvider();
    return provider ? provider() : QStringList();
}

void ProgramSettings::initSettings()
{
    const QString separator = QDir::separator();
    m_iniPath = QDir::toNativeSeparators(QDir::currentPath()) + separator + QStringLiteral("lumaflow.ini");
    const QString defaultLibDir = QDir::toNativeSeparators(QDir::homePath()) + separator + QStringLiteral("LumaflowLibrary");
    m_appSettings = new QSettings(m_iniPath, QSettings::IniFormat, this);

    m_portName = hostSettings().value(QStringLiteral("Connection/Comport"), QStringLiteral("None")).toString();
    // Without a provider the list is empty, so any stored name falls back to "None" here.
    if (!getAvailablePorts().contains(m_portName))
        m_portName = QStringLiteral("None");

    if (!QDir(defaultLibDir).exists())
        QDir().mkdir(defaultLibDir);

    m_libDir = m_appSettings->value(QStringLiteral("libdir"), defaultLibDir).toString();
    m_bgColor = QColor(m_appSettings->value(QStringLiteral("bgcolor"), QStringLiteral("#BEBEBE")).toString());
    m_itmColor = QColor(m_appSettings->value(QStringLiteral("itmcolor"), QStringLiteral("#CDFF6E")).toString());
    m_workDir = m_appSettings->value(QStringLiteral("workdir"), QDir::homePath()).toString();
    // toInt() gives 0 for text that is not a number, so "1" reads as on but "true" as off.
    m_writeLogFile = m_appSettings->value(QStringLiteral("writeLogFile"), QStringLiteral("0")).toInt() != 0;
    m_currentProjectLibDir = QStringLiteral("none");
}

void ProgramSettings::writeSettings()
{
    m_appSettings->setValue(QStringLiteral("workdir"), m_workDir);
    m_appSettings->setValue(QStringLiteral("libdir"), m_libDir);
    m_appSettings->setValue(QStringLiteral("bgcolor"), m_bgColor.name());
    m_appSettings->setValue(QStringLiteral("itmcolor"), m_itmColor.name());
    m_appSettings->setValue(QStringLiteral("writeLogFile"), m_writeLogFile ? QStringLiteral("1") : QStringLiteral("0"));
    m_appSettings->sync();
    QSettings host = hostSettings();
    host.setValue(QStringLiteral("Connection/Comport"), m_portName);
    host.sync();
}

void ProgramSettings::setPortName(const QString &name)
{
    m_portName = name;
    writeSettings();
}

void ProgramSettings::setBgColor(const QColor &color)
{
    m_bgColor = color;
    writeSettings();
}

void ProgramSettings::setItemColor(const QColor &color)
{
    m_itmColor = color;
    writeSettings();
}

void ProgramSettings::setWorkdir(const QString &dir)
{
    m_workDir = dir;
    writeSettings();
}

void ProgramSettings::setLibdir(const QString &dir)
{
    m_libDir = dir;
    writeSettings();
}

void ProgramSettings::setWriteLogFile(bool on)
{
    m_writeLogFile = on;
    writeSettings();
    if (on)
        EventLogger::activate();
    else
        EventLogger::deactivate();
}

void ProgramSettings::setCurrentProjectLibDir(const QString &dir)
{
    // Not written to either store: the value lasts as long as the object and starts as "none".
    m_currentProjectLibDir = dir;
}
