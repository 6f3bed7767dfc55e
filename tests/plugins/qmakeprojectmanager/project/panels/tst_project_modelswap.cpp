/*
 * Checks what a project keeps when its CPU unit is changed. Each test opens a project on one CPU,
 * selects another in DeviceConfigForm, applies it with onUpdateCPUAction and compares rows or
 * blocks, in most tests after changing back as well. Rows are read both from the project's
 * database and from its item models, so a loss in either is noticed. Apart from the form's default
 * CPU, the CPUs are picked from the catalogue by the input counts that inputsOf finds.
 * initTestCase has to run first, because it sets the m_largest that the swap test and its data
 * rows use.
 */
#include "../../compiler/compilefixture.h"
#include "../../metering/inputsfixture.h"
#include "storedrows.h"

#include "metering/ainconfigtabledata.h"
#include "model/blocknomanager.h"
#include "model/blockloaddata.h"
#include "model/deviceconfigreader.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/deviceconfigform.h"
#include "userprompt/userprompt.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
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
    void deletedBlockOfAHiddenRowIsGoneWhenShown_data();
    void deletedBlockOfAHiddenRowIsGoneWhenShown();
    void ladderDeviceIoFollowsTheCpu_data();
    void ladderDeviceIoFollowsTheCpu();
    void ladderDeviceIoInUseStays();

private:
    std::unique_ptr<LumaflwProjectCore> openProject(int cpu, bool ladder = false);
    int inputCount(int cpu) const;
    int inputsOf(int cpu, int type) const;

    // Holds the project files of all tests, and is removed with them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The CPU with the most analogue and RTD inputs together, or -1 until initTestCase has found
    // it.
    int m_largest = -1;
};

namespace {

// Block type numbers, used both to ask for a CPU's input count and to create blocks of that type.
constexpr int AnalogueInput = 30;
constexpr int RtdInput = 34;

// What every item model of the project shows, by model.
QMap<QString, QStringList> shownRows(LumaflwProjectCore *core)
{
    // A set, because findChildren searches recursively: a model below the project tree could be
    // found from the core as well and would then be listed twice.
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
        // The address keeps apart models whose parents have the same class. It also ties a
        // comparison to living objects: a model that is destroyed and made anew during a swap
        // would get another key and count as a difference.
        shown[owner + QLatin1Char('/') + QString::number(quintptr(model), 16)] = rows;
    }
    return shown;
}

// Names the entries of before whose rows changed, for a failure message. A key missing from after
// reads as an empty list, so it is reported as 0 rows after if it had any before. Equal counts,
// such as 4 before and 4 after, mean that the contents differ.
QString differences(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            lines.append(QStringLiteral("%1: %2 rows before, %3 after").arg(it.key()).arg(it.value().size())
                             .arg(after.value(it.key()).size()));
    return lines.join(QStringLiteral("; "));
}

// Selects the device in the form's tree view, as a click on it would. The CPU of the project
// changes only when the test calls onUpdateCPUAction afterwards.
void choose(DeviceConfigForm &form, int code)
{
    // The search is recursive because devices may sit below other rows of the tree, and it stops
    // at the first hit.
    const QModelIndexList found = form.deviceModel()->match(form.deviceModel()->index(0, 0),
                                                            DeviceConfigForm::CodeRole, code, 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    form.findChild<QTreeView *>(QStringLiteral("treeView_devices"))->setCurrentIndex(found.first());
}

} // namespace

// Makes a new project on the given CPU. The order counts: the device code is set before
// updateDeviceConfig, which works from the project tree, and the ladder language and its empty
// diagram are in place before init. The ladder tests later find the device blocks in the project's
// diagrams.
std::unique_ptr<LumaflwProjectCore> TestProjectModelSwap::openProject(int cpu, bool ladder)
{
    // Numbers the files p1.kvopro, p2.kvopro and so on, so that no test opens the project of an
    // earlier one.
    static int made = 0;
    auto core = std::make_unique<LumaflwProjectCore>(m_dir.filePath(QStringLiteral("p%1.kvopro").arg(++made)));
    core->projectTree()->mainDeviceCode = cpu;
    if (ladder) {
        core->projectTree()->plcLanguage = ProjectDataTree::LadderLanguage;
        core->projectTree()->insertKvoData(m_dir.filePath(QStringLiteral("main%1.kvo").arg(made)), new ProjectData);
    }
    core->initRegisterTable();
    core->blockNumberManager()->updateDeviceConfig(core->projectTree());
    core->init();
    return core;
}

// Asks a short-lived project on that CPU for its limits. It needs the device configuration only,
// so init is not called. The result is kept for the whole run, since the data functions ask for
// the same CPUs again and again.
int TestProjectModelSwap::inputsOf(int cpu, int type) const
{
    // The counts of every type for a CPU, found once.
    static QHash<int, QHash<int, int>> counts;
    if (!counts.contains(cpu)) {
        LumaflwProjectCore core(m_dir.filePath(QStringLiteral("inputs%1.kvopro").arg(cpu)));
        core.projectTree()->mainDeviceCode = cpu;
        core.blockNumberManager()->updateDeviceConfig(core.projectTree());
        // A type that inputsOf is asked for must be in this list; for one that is not, the lookup
        // below returns 0 as if the CPU had no such input.
        for (int t : {28, 29, 30, 31, 32, 34})
            counts[cpu].insert(t, core.blockNumberManager()->maxPossibleCount(t));
    }
    return counts.value(cpu).value(type);
}

int TestProjectModelSwap::inputCount(int cpu) const
{
    return inputsOf(cpu, AnalogueInput) + inputsOf(cpu, RtdInput);
}

void TestProjectModelSwap::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    // The model with the most inputs: every other one is smaller somewhere or equal.
    int most = -1;
    for (int code : CompileFixture::catalogueCpus()) {
        const int count = inputCount(code);
        // Strictly greater, so of several CPUs with the same count the first in the catalogue is
        // taken.
        if (count > most) {
            most = count;
            m_largest = code;
        }
    }
    QVERIFY(m_largest >= 0);
    // With no inputs at all, the input tables would give the swap test nothing to lose.
    QVERIFY(most > 0);
}

void TestProjectModelSwap::init()
{
    // Runs before each data row too, so a prompt found in the record belongs to the current row.
    // The swap test relies on this when it looks at whether the user was asked.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
}

void TestProjectModelSwap::cleanup()
{
    // Objects given to deleteLater wait for an event loop, which these tests do not run. Sending
    // the events here destroys them before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestProjectModelSwap::swapAndBackDeletesNothing_data()
{
    QTest::addColumn<int>("smaller");
    for (int code : CompileFixture::catalogueCpus())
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
            // The value also serves as a marker: the check after the first swap finds the edited
            // rows by searching for "|999|". Both places have to change together.
            mean->setText(QStringLiteral("999"));
            QVERIFY(table->updateCell(mean));
        }
    }
    // Both snapshots are taken after the edits and before the form exists, so a change made by the
    // form's constructor would show up as a difference too.
    const QMap<QString, QStringList> stored = StoredRows::byTable(core->connector()->database());
    const QMap<QString, QStringList> shown = shownRows(core.get());
    QVERIFY(!stored.isEmpty());

    DeviceConfigForm form(core.get());
    choose(form, smaller);
    form.onUpdateCPUAction();
    QCOMPARE(core->projectTree()->mainDeviceCode, smaller);
    // The settings the smaller model cannot show are still stored, or the user was asked
    // first (a row holding only a new row's values may go: it comes back as it was).
    const bool asked = !UserPrompt::recorded().isEmpty();
    // Being asked excuses a missing row only while the smaller model is in use. The comparisons
    // after changing back apply in both cases.
    if (!asked) {
        const QMap<QString, QStringList> during = StoredRows::byTable(core->connector()->database());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            for (const QString &row : it.value())
                if (row.contains(QLatin1String("|999|")))
                    QVERIFY2(during.value(it.key()).contains(row), qPrintable(it.key() + QLatin1String(": ") + row));
    }

    choose(form, m_largest);
    form.onUpdateCPUAction();
    QCOMPARE(core->projectTree()->mainDeviceCode, m_largest);
    const QMap<QString, QStringList> storedAfter = StoredRows::byTable(core->connector()->database());
    const QMap<QString, QStringList> shownAfter = shownRows(core.get());
    // The maps are compared whole, so added rows fail the test just as lost or altered ones do.
    QVERIFY2(storedAfter == stored, qPrintable(differences(stored, storedAfter)));
    QVERIFY2(shownAfter == shown, qPrintable(differences(shown, shownAfter)));
}

namespace {

// The block types whose number in a ladder project is checked against the CPU. RTD inputs, type
// 34, are not among them.
constexpr int DeviceIoTypes[] = {30, 28, 32, 31, 29};

// Every block of the project: its diagram, number, type, name and label, in list order.
QStringList blocksOf(const ProjectDataTree *tree)
{
    QStringList blocks;
    // Goes by orderedNames so that lists taken before and after a swap can be compared entry by
    // entry.
    for (const QString &name : ProjectDataTree::orderedNames(*tree->getData()))
        for (const BlockLoadData_t *block : tree->getData(name)->blocks)
            blocks.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                              .arg(QFileInfo(name).fileName())
                              .arg(block->blockNo())
                              .arg(block->blockType())
                              .arg(block->localBlockNo)
                              .arg(block->customBlockName, block->lineDescription));
    return blocks;
}

// Counts across all diagrams, because the limits it is compared with hold for the CPU as a whole.
int blocksOfType(const ProjectDataTree *tree, int type)
{
    int count = 0;
    for (const ProjectData *diagram : qAsConst(*tree->getData()))
        for (const BlockLoadData_t *block : diagram->blocks)
            count += block->blockType() == type ? 1 : 0;
    return count;
}

} // namespace

void TestProjectModelSwap::deletedBlockOfAHiddenRowIsGoneWhenShown_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("smaller");
    for (int type : {AnalogueInput, RtdInput}) {
        // Found per type, since the CPU with the most analogue inputs need not have the most RTD
        // inputs.
        int largest = 0;
        for (int code : CompileFixture::catalogueCpus())
            largest = qMax(largest, inputsOf(code, type));
        // A model with fewer such inputs than the largest, but some.
        for (int code : CompileFixture::catalogueCpus())
            if (inputsOf(code, type) > 0 && inputsOf(code, type) < largest) {
                // Takes the first match in catalogue order. With counts of 0, 8 and 4 the largest
                // is 8 and the CPU with 4 is used. If all CPUs that have the input have equally
                // many, the type gets no row.
                QTest::newRow(type == AnalogueInput ? "analogue input" : "RTD input") << type << code;
                break;
            }
    }
}

// An input block on a channel the smaller model lacks, deleted while that model is in
// use: the row of its channel, shown again with the larger model, names no block, as
// the row of a block deleted while shown does.
void TestProjectModelSwap::deletedBlockOfAHiddenRowIsGoneWhenShown()
{
    QFETCH(int, type);
    QFETCH(int, smaller);
    // The CPU with the most inputs of this type alone. It can differ from m_largest, which goes by
    // the sum of both types.
    int larger = -1;
    for (int code : CompileFixture::catalogueCpus())
        if (larger < 0 || inputsOf(code, type) > inputsOf(larger, type))
            larger = code;
    auto core = openProject(larger);
    // Channels count from 0, so the smaller CPU's count is the first channel it lacks: with 4
    // inputs it has channels 0 to 3, and the block goes on channel 4.
    const int channel = inputsOf(smaller, type);
    auto *diagram = new ProjectData;
    core->projectTree()->insertKvoData(m_dir.filePath(QStringLiteral("inputs.kvo")), diagram);
    BlockLoadData_t *block = addInputBlock(diagram, type, 5010, channel);
    // openProject has already called init, but before the block was there. Calling it again brings
    // the block into the table, as the check for 5010 below confirms.
    core->init();
    AinConfigTableData *table = type == AnalogueInput ? core->projectTree()->ainTable : core->projectTree()->rtdTable;
    // Looks the row up by its offset cell, not by its position, because rows come and go with the
    // CPU. It returns an empty string when no row shows that channel.
    const auto rowText = [table](int offset) {
        QStandardItemModel *model = table->tableModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->item(row, AinConfigTableData::OffsetColumn)->text().toInt() == offset) {
                QStringList cells;
                for (int c = 0; c < model->columnCount(); ++c)
                    cells.append(model->item(row, c)->text());
                return cells.join(QLatin1Char('|'));
            }
        return QString();
    };
    QCOMPARE(rowText(channel).section(QLatin1Char('|'), 0, 0), QStringLiteral("5010"));

    DeviceConfigForm form(core.get());
    choose(form, smaller);
    form.onUpdateCPUAction();
    // Proves that the row really is hidden, otherwise the deletion below would test the ordinary
    // case.
    QVERIFY(rowText(channel).isEmpty());
    // Taken out of the diagram before it is freed, so that the diagram's list never holds a
    // dangling pointer.
    diagram->removeBlock(block);
    delete block;
    choose(form, larger);
    form.onUpdateCPUAction();
    // The first cell is the block number, and -1 stands for no block.
    QCOMPARE(rowText(channel).section(QLatin1Char('|'), 0, 0), QStringLiteral("-1"));
    // The table on screen could be right while the file still names the deleted block, so the
    // stored row is read as well. It must still exist, with no block number and marked as not in
    // the project.
    QSqlQuery stored(core->connector()->database());
    QVERIFY(stored.exec(QStringLiteral("SELECT blockno, inproject FROM %1 WHERE offset = %2")
                            .arg(table->tableName())
                            .arg(channel)));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), -1);
    QCOMPARE(stored.value(1).toInt(), 0);
}

void TestProjectModelSwap::ladderDeviceIoFollowsTheCpu_data()
{
    QTest::addColumn<int>("cpu");
    // The default CPU is left out because the test starts from it, and a change to itself would
    // show nothing.
    for (int code : CompileFixture::catalogueCpus())
        if (code != DeviceConfigForm::DefaultCpuCode)
            QTest::newRow(qPrintable(DeviceConfigReader::instance()->getDeviceNameByID(code))) << code;
}

// A ladder project holds one block for each physical input and output of its CPU: after
// a change to another CPU it holds that one's, nothing over its limits, and back on the
// first CPU the blocks it held, in the same order.
void TestProjectModelSwap::ladderDeviceIoFollowsTheCpu()
{
    QFETCH(int, cpu);
    const int own = DeviceConfigForm::DefaultCpuCode;
    auto core = openProject(own, true);
    const QStringList before = blocksOf(core->projectTree());
    QVERIFY(!before.isEmpty());
    DeviceConfigForm form(core.get());
    // Opening the form must not touch the blocks; only applying a CPU may.
    QCOMPARE(blocksOf(core->projectTree()), before);

    choose(form, cpu);
    form.onUpdateCPUAction();
    QCOMPARE(core->projectTree()->mainDeviceCode, cpu);
    BlockNoManager *numbers = core->blockNumberManager();
    // The counts must be equal, not merely within the limit, so missing blocks fail here as well
    // as surplus ones.
    for (int type : DeviceIoTypes)
        QCOMPARE(blocksOfType(core->projectTree(), type), numbers->maxPossibleCount(type));
    QVERIFY2(numbers->isReadyToLoad(), qPrintable(numbers->getNotReadyToLoadError()));

    choose(form, own);
    form.onUpdateCPUAction();
    // Compares numbers, names and labels as well as order, so blocks recreated with other numbers
    // would not pass.
    QCOMPARE(blocksOf(core->projectTree()), before);
}

// A device input a contact uses stays when the CPU has no such input: Build refuses what
// the user placed.
void TestProjectModelSwap::ladderDeviceIoInUseStays()
{
    const int own = DeviceConfigForm::DefaultCpuCode;
    // The CPU with the fewest digital inputs.
    int fewest = -1;
    for (int code : CompileFixture::catalogueCpus())
        if (fewest < 0 || inputsOf(code, 28) < inputsOf(fewest, 28))
            fewest = code;
    // The default CPU must have more digital inputs than the chosen one, or its last input would
    // not be in excess after the change.
    QVERIFY(inputsOf(fewest, 28) < inputsOf(own, 28));
    auto core = openProject(own, true);
    ProjectDataTree *tree = core->projectTree();
    ProjectData *diagram = tree->getData()->cbegin().value();
    BlockLoadData_t *last = nullptr;
    // Picks the digital input with the highest local number, which is beyond the range of a CPU
    // with fewer inputs.
    for (BlockLoadData_t *block : diagram->blocks)
        if (block->blockType() == 28 && (!last || block->localBlockNo > last->localBlockNo))
            last = block;
    QVERIFY(last);
    BlockLoadData_t *contact = addInputBlock(diagram, 134, 100, 0);
    // This reference is what puts the input in use, so it has to be set before the CPU is changed.
    contact->ccBlockNumber = last->blockNo();

    DeviceConfigForm form(core.get());
    choose(form, fewest);
    form.onUpdateCPUAction();
    QVERIFY(diagram->blocks.contains(last));
    // The unused inputs above the limit are gone and only the one in use is left over: a CPU with
    // 4 inputs would leave 5 blocks.
    QCOMPARE(blocksOfType(tree, 28), inputsOf(fewest, 28) + 1);
    // That one extra block puts the project over the CPU's limit, so the manager has to report it
    // as not ready.
    QVERIFY(!core->blockNumberManager()->isReadyToLoad());
}

QTEST_MAIN(TestProjectModelSwap)
#include "tst_project_modelswap.moc"
