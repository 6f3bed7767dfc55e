#pragma once

// Settings and files of the firmware updater kept in a temporary folder.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <QSettings>
#include <QTemporaryDir>

inline void useTemporaryHome(const QTemporaryDir &dir)
{
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QDir::setCurrent(dir.path());
}

inline void storeFirmwarePath(const QString &path)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corvanta"), QStringLiteral("Fennick"))
        .setValue(QStringLiteral("za3path"), path);
}

// Runs the event loop until the condition holds or the time is up. Unlike
// QTest::qWait it never sleeps, so a device exchange runs at its own pace.
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(1);
    if (!condition())
        loop.exec();
    return condition();
}

// Runs the event loop until the condition holds, for as long as the stream moves: it
// gives up only when progress() has stood still for stallMs, however long the whole
// stream takes on a loaded machine.
inline bool runWhileProgressing(const std::function<bool()> &condition, const std::function<qint64()> &progress,
                                int stallMs)
{
    QElapsedTimer still;
    still.start();
    qint64 last = progress();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const qint64 now = progress();
        if (now != last) {
            last = now;
            still.restart();
        }
        if (condition() || still.elapsed() >= stallMs)
            loop.quit();
    });
    check.start(1);
    if (!condition())
        loop.exec();
    return condition();
}
