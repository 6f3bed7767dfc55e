#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

// Application settings ("lumaflow.ini" in the working folder) and the chosen serial
// port (host user settings). The per-project key/value table is ProgramSettingsTable,
// one per project database.
class ProgramSettings : public QObject
{
    Q_OBJECT
public:
    using PortListProvider = std::function<QStringList()>;

    explicit ProgramSettings(QObject *parent = nullptr);
    ~ProgramSettings() override;

    static ProgramSettings *instance();

    // The serial-port watcher hands over its current list of port names here.
    static void setPortListProvider(const PortListProvider &provider);

    QString getPortName() const { return m_portName; }
    QStringList getAvailablePorts() const;
    QColor getBgColor() const { return m_bgColor; }
    QColor getItmColor() const { return m_itmColor; }
    QString getWorkDir() const { return m_workDir; }
    QString getLibDir() const { return m_libDir; }
    QString getCurrentProjectLibDir() const { return m_currentProjectLibDir; }
    bool isWriteLogFile() const { return m_writeLogFile; }
    QString iniFilePath() const { return m_iniPath; }

    void setPortName(const QString &name);
    void setBgColor(const QColor &color);
    void setItemColor(const QColor &color);
    void setWorkdir(const QString &dir);
    void setLibdir(const QString &dir);
    void setWriteLogFile(bool on);
    void setCurrentProjectLibDir(const QString &dir);

private:
    void initSettings();
    void writeSettings();

    QSettings *m_appSettings = nullptr;
    QString m_iniPath;
    QString m_portName;
    QColor m_bgColor;
    QColor m_itmColor;
    QString m_workDir;
    QString m_libDir;
    QString m_currentProjectLibDir;
    bool m_writeLogFile = false;
};
