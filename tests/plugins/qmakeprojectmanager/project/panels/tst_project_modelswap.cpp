#include "database/sqliteconnector.h"
#include "metering/ainconfigtabledata.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/deviceconfigform.h"
#include "userprompt/userprompt.h"

#include <QAbstractItemModel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

// A change of the CPU unit to a smaller model and back, through the PLC and Expansions
// panel: every table of the project keeps its stored rows and shows them again.
class TestProjectModelSwap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void swapAndBackDeletesNothing_data();
    void swapAndBackDeletesNothing();

private:
    std::unique_ptr<LumaflwProjectCore> openProject(int cpu);
    int inputCount(int cpu) const;

    QTemporaryDir m_dir;
    int m_largest = -1;
};

namespace {

constexpr int AnalogueInput = 30;
constexpr int RtdInput = 34;

QList<int> mainDeviceCodes()
{
    QList<int> codes;
    const QMap<int, pProductFeature_t *> devices = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (it.value() && DeviceConfigReader::isMainDevice(it.value()))
            codes.append(it.key());
    return codes;
}

// Every stored row of every table of the database, row id first, by table.
QMap<QString, QStringList> storedRows(SqliteConnector *connector)
{
    QMap<QString, QStringList> rows;
    QSqlQuery tables(connector->database());
    tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    for (const QString &name : qAsConst(names)) {
        QSqlQuery q(connector->database());
        if (!q.exec(QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(name)))
            continue;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values.append(q.value(i).toString());
            rows[name].append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}

// What every item model of the project shows, by model.
QMap<QString, QStringList> shownRows(LumaflwProjectCore *core)
{
    QSet<QAbstractItemModel *> models;
    for (QAbstractItemModel *model : core->findChildren<QAbstractItemModel *>())
        models.insert(model);
    for (QAbstractItemModel *model : core->projectTree()->findChildren<QAbstractItemModel *>())
        models.insert(model);
    QMap<QString, QStringList> shown;
    for (QAbstractItemModel *model : qAsConst(models)) {
        const QString owner = model->parent() ? QString::fromLatin1(model->parent()->metaObject()->className())
                                              : QStringLiteral("?");
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        shown[owner + QLatin1Char('/') + QString::number(quintptr(model), 16)] = rows;
    }
    return shown;
}

QString differences(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            lines.append(QStringLiteral("%1: %2 rows before, %3 after").arg(it.key()).arg(it.value().size())
                             .arg(after.value(it.key()).size()));
    return lines.join(QStringLiteral("; "));
}

void choose(DeviceConfigForm &form, int code)
{
    const QModelIndexList found = form.deviceModel()->match(form.deviceModel()->index(0, 0),
                                                            DeviceConfigForm::CodeRole, code, 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    form.findChild<QTreeView *>(QStringLiteral("treeView_devices"))->setCurrentIndex(found.first());
}

} // namespace

std::unique_ptr<LumaflwProjectCore> TestProjectModelSwap::openProject(int cpu)
{
    auto core = std::make_unique<LumaflwProjectCore>(m_dir.filePath(QStringLiteral("p%1.kvopro").arg(cpu)));
    core->projectTree()->mainDeviceCode = cpu;
    core->initRegisterTable();
    core->blockNumberManager()->updateDeviceConfig(core->projectTree());
    core->init();
    return core;
}

int TestProjectModelSwap::inputCount(int cpu) const
{
    static int made = 0;
    LumaflwProjectCore core(m_dir.filePath(QStringLiteral("count%1.kvopro").arg(++made)));
    core.projectTree()->mainDeviceCode = cpu;
    core.blockNumberManager()->updateDeviceConfig(core.projectTree());
    return core.blockNumberManager()->maxPossibleCount(AnalogueInput)
           + core.blockNumberManager()->maxPossibleCount(RtdInput);
}

void TestProjectModelSwap::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    // The model with the most inputs: every other one is smaller somewhere or equal.
    int most = -1;
    for (int code : mainDeviceCodes()) {
        const int count = inputCount(code);
        if (count > most) {
            most = count;
            m_largest = code;
        }
    }
    QVERIFY(m_largest >= 0);
    QVERIFY(most > 0);
}

void TestProjectModelSwap::init()
{
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
}

void TestProjectModelSwap::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestProjectModelSwap::swapAndBackDeletesNothing_data()
{
    QTest::addColumn<int>("smaller");
    for (int code : mainDeviceCodes())
        if (code != m_largest)
            QTest::newRow(qPrintable(DeviceConfigReader::instance()->getDeviceNameByID(code))) << code;
}

void TestProjectModelSwap::swapAndBackDeletesNothing()
{
    QFETCH(int, smaller);
    auto core = openProject(m_largest);
    // The user's settings on the first and last input of each input table.
    for (AinConfigTableData *table : core->findChildren<AinConfigTableData *>()) {
        QStandardItemModel *model = table->tableModel();
        for (int row : {0, model->rowCount() - 1}) {
            if (row < 0)
                continue;
            QStandardItem *mean = model->item(row, AinConfigTableData::MeanSizeColumn);
            mean->setText(QStringLiteral("999"));
            QVERIFY(table->updateCell(mean));
        }
    }
    const QMap<QString, QStringList> stored = storedRows(core->connector());
    const QMap<QString, QStringList> shown = shownRows(core.get());
    QVERIFY(!stored.isEmpty());

    DeviceConfigForm form(core.get());
    choose(form, smaller);
    form.onUpdateCPUAction();
    QCOMPARE(core->projectTree()->mainDeviceCode, smaller);
    // What the smaller model cannot show is still stored, or the user was asked first.
    const bool asked = !UserPrompt::recorded().isEmpty();
    if (!asked) {
        const QMap<QString, QStringList> during = storedRows(core->connector());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            for (const QString &row : it.value())
                QVERIFY2(during.value(it.key()).contains(row), qPrintable(it.key() + QLatin1String(": ") + row));
    }

    choose(form, m_largest);
    form.onUpdateCPUAction();
    QCOMPARE(core->projectTree()->mainDeviceCode, m_largest);
    const QMap<QString, QStringList> storedAfter = storedRows(core->connector());
    const QMap<QString, QStringList> shownAfter = shownRows(core.get());
    QVERIFY2(storedAfter == stored, qPrintable(differences(stored, storedAfter)));
    QVERIFY2(shownAfter == shown, qPrintable(differences(shown, shownAfter)));
}

QTEST_MAIN(TestProjectModelSwap)
#include "tst_project_modelswap.moc"
