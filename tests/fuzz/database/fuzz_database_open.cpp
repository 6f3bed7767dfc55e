// A project database from outside, opened as a project opens it: the table
// kinds are checked, then the tables verified and read into their models.

#include "database/kvofilestabledata.h"
#include "database/programsettingstable.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

// Writes the input to a file, opens it through SqliteConnector and hands the connection to three
// table classes. An input that is too large, does not open or fails a kind check ends the run
// early, before any table is verified or any model filled. The application and the temporary
// folder last for the whole process, while the connector, tree and tables are built anew for each
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false\nqt.*=false"));
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir dir;
    if (size > 1024 * 1024 || !dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("plant.data"));
    {
        // The inner scope closes the file, so its bytes are written out before the database is
        // opened. Truncate drops the tail of a longer earlier input.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    SqliteConnector connector;
    connector.setDatabaseName(path);
    if (!connector.open())
        return 0;
    ProjectDataTree tree;
    // The tables are declared after the connector and tree they point to, so they are destroyed
    // first.
    auto registers = std::make_unique<RegisterVarTableData>(&connector, &tree);
    auto files = std::make_unique<KvoFilesTableData>(&connector, nullptr);
    auto settings = std::make_unique<ProgramSettingsTable>(&connector, nullptr);
    QString error;
    if (!registers->checkTableKinds(&error) || !files->checkTableKinds(&error) || !settings->checkTableKinds(&error))
        return 0;
    registers->verifyTables();
    files->verifyTables();
    settings->verifyTables();
    registers->initVarTableModels();
    files->initTableModels();
    settings->initProgSettingsTableModels();
    return 0;
}
