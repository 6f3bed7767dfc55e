#pragma once

#include "shellfixture.h"

#include <QRegularExpression>

// The plant project with diagrams beside main.kvo, copied as the tests of what its
// project file lists copy it, and the host those tests run in.
namespace ListedPlant {

// The diagram of one constant block of the value 7, labelled "Seven".
inline QByteArray seven()
{
    return ShellHost::fixture(QStringLiteral("constant/seven.kvo"));
}

// The plant project copied under name, seven() written at each of files (relative to
// the folder) and its project file the fixture's with listing added; its project file.
inline QString copy(ShellHost &host, const QString &name, const QByteArray &listing, const QStringList &files)
{
    const QString file = host.copyProject(QStringLiteral("plant"), name);
    for (const QString &diagram : files)
        host.write(name + QLatin1Char('/') + diagram, seven());
    host.write(name + QLatin1Char('/') + QFileInfo(file).fileName(),
               ShellHost::fixture(QStringLiteral("plant/plant.kvopro")).append(listing));
    return file;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder name of the current data row: prefix, then its tag with each run of what
// `dropped` matches made one underscore.
inline QString rowFolder(const QString &prefix = QString(), const QString &dropped = QStringLiteral("[^a-zA-Z]+"))
{
    return prefix + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(dropped), QStringLiteral("_"));
}

// What each test function ends with: no box or dialog handler, the prompts no longer
// recorded, every editor and project closed.
inline void endTest()
{
    UserPrompt::setBoxHandler(nullptr);
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
    ShellHost::closeEverything();
}

} // namespace ListedPlant

// A test case in the IDE host, made and shown once: each test function's boxes are
// recorded, and it ends as endTest() ends it. A test that starts or ends with more
// declares its own init() or cleanup() around these.
class ListedPlantTest : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase()
    {
        m_host = std::make_unique<ShellHost>();
        QVERIFY(m_host->showActive());
    }
    void cleanupTestCase() { m_host.reset(); }
    void init() { UserPrompt::startRecording(); }
    void cleanup() { ListedPlant::endTest(); }

protected:
    std::unique_ptr<ShellHost> m_host;
};
