#include "compiler/blockdescriptionfile.h"

#include "records/fblock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

QString BlockDescriptionFile::pathForProject(const QString &projectFilePath)
{
    // Project paths may come with the native separator or with "/", and a
    // project written on Windows names its folder with "\\".
    const int slash = std::max({projectFilePath.lastIndexOf(QLatin1Char('/')),
                                projectFilePath.lastIndexOf(QLatin1Char('\\')),
                                projectFilePath.lastIndexOf(QDir::separator())});
    QString name = projectFilePath.mid(slash + 1);
    if (name.contains(QStringLiteral(".kvo"), Qt::CaseSensitive)) {
        name.remove(QStringLiteral(".kvo"), Qt::CaseSensitive);
    } else {
        // Any other project file (a data file opened on its own) must keep its name:
        // its base name with "pro", as the IDE names the same project's file.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        name = (dot < 0 ? name : name.left(dot)) + QStringLiteral("pro");
    }
    return slash < 0 ? name : projectFilePath.left(slash + 1) + name;
}

namespace {
// Only a file this class wrote (or an empty one) may be replaced: an INI file
// whose group GENEL holds the diagram version.
bool mayReplace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return false;
    if (info.size() == 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.peek(64).trimmed().startsWith('['))
        return false;
    file.close();
    const QSettings existing(path, QSettings::IniFormat);
    return existing.status() == QSettings::NoError && existing.contains(QStringLiteral("GENEL/DiagramVer"));
}
} // namespace

BlockDescriptionFile::BlockDescriptionFile(const QString &path)
{
    // A project without a file (nothing to write beside) gets no description file.
    if (QFileInfo(path).fileName().isEmpty())
        return;
    if (!mayReplace(path)) {
        qWarning() << "Block description file not written: another file has its name:" << path;
        return;
    }
    m_settings.reset(new QSettings(path, QSettings::IniFormat));
    m_settings->clear();
    m_settings->beginGroup(QStringLiteral("GENEL"));
    m_settings->setValue(QStringLiteral("DiagramVer"), QStringLiteral("18.0.04"));
    m_settings->endGroup();
    m_settings->beginGroup(QStringLiteral("BLOKLAR"));
}

BlockDescriptionFile::~BlockDescriptionFile()
{
    if (m_settings)
        close();
}

void BlockDescriptionFile::addBlock(const FBlock_t *block, const QString &lineDescription)
{
    if (!m_settings || !block)
        return;
    const QString key = QStringLiteral("0/%1/").arg(block->blockNo);
    const auto flag = [block](int bit) {
        return (block->options >> bit) & 1u ? QStringLiteral("T") : QStringLiteral("F");
    };
    m_settings->setValue(key + QStringLiteral("Type"), QString::number(block->fbdType));
    m_settings->setValue(key + QStringLiteral("Hatismi"), lineDescription);
    m_settings->setValue(key + QStringLiteral("Log"), flag(FBlockOptLogged));
    m_settings->setValue(key + QStringLiteral("Kalicilik"), flag(FBlockOptRetentive));
    m_settings->setValue(key + QStringLiteral("Erisim"), QStringLiteral("r"));
}

bool BlockDescriptionFile::close()
{
    if (!m_settings)
        return true;
    m_settings->endGroup();
    m_settings->sync();
    const bool ok = m_settings->status() == QSettings::NoError;
    if (!ok)
        qWarning() << "Block description file cannot be written:" << m_settings->fileName();
    m_settings.reset();
    return ok;
}
