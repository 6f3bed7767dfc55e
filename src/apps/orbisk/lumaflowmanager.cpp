/*
 * Vets a data file before a project is built over it. openProject turns a path away in two stages,
 * first when it is no file and then when isProjectDatabase finds no diagram table; the second
 * stage also queues a warning box. The check shares no state with the project: it uses a database
 * connection of its own and drops it before returning.
 */
#include "lumaflowmanager.h"

#include "lumaflwproject.h"

#include "userprompt/userprompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace Orbisk {

bool LumaflowManager::isProjectDatabase(const QString &path)
{
    QFile file(path);
    // An SQLite file begins with these 16 bytes, the last of them a zero, hence the explicit
    // length; an empty or shorter file fails here, before the driver is involved.
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return false;
    file.close();
    // The name is new for each call, because addDatabase replaces a connection that already has
    // the name.
    const QString connection = QStringLiteral("orbisk_check_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    bool holdsTexts = false;
    {
        // db and query live in this inner block so that both are gone before removeDatabase, which
        // warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            holdsTexts = query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                                   "name='kvofiles'"))
                         && query.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return holdsTexts;
}

LumaflwProject *LumaflowManager::openProject(const QString &path, QString *errorString)
{
    if (!QFileInfo(path).isFile()) {
        if (errorString)
            *errorString = tr("Failed opening project '%1': Project is not a file").arg(path);
        return nullptr;
    }
    if (!isProjectDatabase(path)) {
        if (errorString)
            *errorString = tr("Failed opening project '%1': not a project database").arg(path);
        // Shown from the event loop: the caller may be a window still being built.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                                QCoreApplication::translate(
                                    "LumaflwProject", "Cannot open/create modbustable data table. Try running\n the "
                                                      "application in Administrator mode or move the project\nfiles "
                                                      "to a proper location"),
                                QMessageBox::Ok);
                UserPrompt::exec(box);
            },
            Qt::QueuedConnection);
        return nullptr;
    }
    return new LumaflwProject(this, path);
}

} // namespace Orbisk
