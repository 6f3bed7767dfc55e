/*
 * Exercises a combo box whose search button opens a filtering dialog, and checks that a pick in
 * the filtered list lands on the right row of the full model. UserPrompt records during each test,
 * so a handler given by the test plays the user: it receives the dialog, types or double-clicks,
 * and returns the result code. Inner widgets are looked up by object name, so renaming one in a
 * form breaks these tests. The last test adds a block list on top, where equal texts must still
 * lead to different block numbers.
 */
#include "database/blocklabellist.h"
#include "database/itemcombobox.h"
#include "database/itemfiltmodel.h"
#include "database/itemselector.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringListModel>
#include <QToolButton>
#include <QtTest>

namespace {
// Reads through the view's own model, so the result holds the rows left by the filter in displayed
// order, not the rows of the source model.
QStringList shown(ItemSelector *selector)
{
    auto *view = selector->findChild<QListView *>(QStringLiteral("listView_tagList"));
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts.append(view->model()->index(r, 0).data().toString());
    return texts;
}

// Types into the selector and double-clicks the row showing the text, as the user would.
std::function<int(QDialog &)> pick(const QString &typed, const QString &label)
{
    // Captures by value, because the handler runs only when the dialog opens, after the arguments
    // of pick() are gone.
    return [=](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        // A null string leaves the filter text of the dialog alone, while an empty but non-null
        // one would clear it.
        if (!typed.isNull())
            edit->setText(typed);
        auto *view = dialog.findChild<QListView *>(QStringLiteral("listView_tagList"));
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            if (index.data().toString() == label)
                emit view->doubleClicked(index);
        }
        // Read after the double click so that it carries what the click did to the dialog. If no
        // row has the label, nothing is emitted and the dialog's existing result is returned.
        return dialog.result();
    };
}
} // namespace

class TestDatabasePickers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedTextIsAnExpression_data();
    void typedTextIsAnExpression();
    void pickSelectsTheSourceRow();
    void cancelChangesNothing();
    void filterSurvivesASecondSearch();
    void setCurrentText();
    void newModelReplacesTheFilter();
    void form();
    void twinEntriesMapByPosition();

private:
    // Made anew for each test. Boxes and selectors are locals of the test functions, so they are
    // gone before cleanup() deletes the model under them.
    std::unique_ptr<QStringListModel> m_labels;
};

void TestDatabasePickers::init()
{
    // Two labels differ in the case of their first letter, so a case-sensitive filter would lose
    // one of them.
    m_labels = std::make_unique<QStringListModel>(QStringList{"Pump1", "pump2", "Valve"});
    UserPrompt::startRecording();
}

void TestDatabasePickers::cleanup()
{
    UserPrompt::stopRecording();
    m_labels.reset();
}

void TestDatabasePickers::typedTextIsAnExpression_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("any case") << "pu" << QStringList{"Pump1", "pump2"};
    QTest::newRow("anchored") << "^v" << QStringList{"Valve"};
    // Only pump2 has a 2 after a p. A plain substring search for this text would list nothing.
    QTest::newRow("pattern") << "p.*2" << QStringList{"pump2"};
    QTest::newRow("empty") << "" << QStringList{"Pump1", "pump2", "Valve"};
}

void TestDatabasePickers::typedTextIsAnExpression()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    ItemSelector selector;
    selector.setModel(m_labels.get());
    selector.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(typed);
    QCOMPARE(shown(&selector), listed);
}

void TestDatabasePickers::pickSelectsTheSourceRow()
{
    ItemComboBox box;
    box.setModel(m_labels.get());
    QCOMPARE(box.currentText(), QStringLiteral("Pump1"));
    // The spy starts after setModel(), so the initial selection of Pump1 is not counted and
    // exactly one change is expected from the pick.
    QSignalSpy changed(&box, &ItemComboBox::currentIndexChanged);
    UserPrompt::setDialogHandler(pick(QStringLiteral("pu"), QStringLiteral("pump2")));
    QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch")), Qt::LeftButton);
    QCOMPARE(box.currentText(), QStringLiteral("pump2"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 1);
    QCOMPARE(box.selector()->chosenText(), QStringLiteral("pump2"));
}

void TestDatabasePickers::cancelChangesNothing()
{
    ItemComboBox box;
    box.setModel(m_labels.get());
    box.setCurrentIndex(2);
    QSignalSpy changed(&box, &ItemComboBox::currentIndexChanged);
    // Rejects without touching the dialog. The index was set before the spy began, so any signal
    // counted here would come from the cancelled search.
    UserPrompt::setDialogHandler([](QDialog &) { return int(QDialog::Rejected); });
    QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch")), Qt::LeftButton);
    QCOMPARE(box.currentText(), QStringLiteral("Valve"));
    QCOMPARE(changed.count(), 0);
}

void TestDatabasePickers::filterSurvivesASecondSearch()
{
    ItemComboBox box;
    box.setModel(m_labels.get());
    UserPrompt::setDialogHandler(pick(QStringLiteral("^v"), QStringLiteral("Valve")));
    QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch")), Qt::LeftButton);
    QStringList seen;
    UserPrompt::setDialogHandler([&seen](QDialog &dialog) {
        // The cast relies on the box opening an ItemSelector as its search dialog.
        seen = shown(static_cast<ItemSelector *>(&dialog));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch")), Qt::LeftButton);
    // The filter typed in the first search still holds. Valve is row 0 in that filtered list but
    // row 2 in the source, so the box showing Valve also proves that the row was mapped back.
    QCOMPARE(seen, QStringList{"Valve"});
    QCOMPARE(box.currentText(), QStringLiteral("Valve"));
}

void TestDatabasePickers::setCurrentText()
{
    ItemComboBox box;
    box.setModel(m_labels.get());
    box.setCurrentText(QStringLiteral("Valve"));
    QCOMPARE(box.currentText(), QStringLiteral("Valve"));
    QSignalSpy changed(&box, &ItemComboBox::currentIndexChanged);
    // An unknown text must neither clear the selection nor emit a change.
    box.setCurrentText(QStringLiteral("Nothing"));
    QCOMPARE(box.currentText(), QStringLiteral("Valve"));
    QCOMPARE(changed.count(), 0);
}

void TestDatabasePickers::newModelReplacesTheFilter()
{
    ItemSelector selector;
    selector.setModel(m_labels.get());
    // QPointer turns null when its object is destroyed, so the check below fails if the old filter
    // model lives on after the second setModel().
    QPointer<ItemFiltModel> first = selector.filterModel();
    QStringListModel other(QStringList{"Fan"});
    selector.setModel(&other);
    QVERIFY(!first);
    QCOMPARE(shown(&selector), QStringList{"Fan"});
}

void TestDatabasePickers::form()
{
    ItemComboBox box;
    auto *search = box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch"));
    QVERIFY(!search->icon().isNull());
    QVERIFY(box.findChild<QComboBox *>(QStringLiteral("comboBox_tagList")));
    ItemSelector selector;
    QCOMPARE(selector.windowTitle(), QStringLiteral("Select Tag"));
    QCOMPARE(selector.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->placeholderText(), QStringLiteral("Write a name..."));
    QCOMPARE(selector.findChild<QListView *>(QStringLiteral("listView_tagList"))->editTriggers(),
             QAbstractItemView::NoEditTriggers);
}

// Two blocks with the same label and block name give two equal entries; each stands
// for its own block.
void TestDatabasePickers::twinEntriesMapByPosition()
{
    ProjectDataTree tree;
    auto *diagram = new ProjectData;
    tree.insertKvoData(QStringLiteral("main.kvo"), diagram);
    // The tree leaves its diagrams to their owner.
    const auto release = qScopeGuard([diagram] {
        diagram->erase();
        delete diagram;
    });
    const QList<QPair<int, QString>> labelled{{3001, "PUMP"}, {3002, "PUMP"}, {3003, "VALVE"}};
    for (const auto &numberAndLabel : labelled) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = 2;
        block->setBlockNo(numberAndLabel.first);
        block->lineDescription = numberAndLabel.second;
        block->customBlockName = QStringLiteral("AND1");
        diagram->addBlock(block);
    }
    BlockLabelList list(&tree, QStringLiteral("NULL"), nullptr);
    // Row 0 is the entry for no block, and the twins sit at rows 1 and 2 in the order their blocks
    // were added.
    QCOMPARE(list.entries(), (QStringList{"NULL", "PUMP :: AND1", "PUMP :: AND1", "VALVE :: AND1"}));
    ItemComboBox box;
    box.setModel(list.model());

    // The second twin picked in the search, as the user would.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("pump"));
        auto *view = dialog.findChild<QListView *>(QStringLiteral("listView_tagList"));
        // The filter leaves just the twins, so filtered row 1 is source row 2, block 3002. Looking
        // the entry up by text would stop at row 1, block 3001.
        if (view->model()->rowCount() == 2)
            emit view->doubleClicked(view->model()->index(1, 0));
        return dialog.result();
    });
    QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch")), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 2);
    QCOMPARE(list.blockNumber(&box), quint16(3002));

    // Each block shows its own entry.
    const QList<QPair<quint32, int>> shownAt{{3001, 1}, {3002, 2}, {3003, 3}, {BlockLabelList::NoBlock, 0},
                                            {4000, 0}, {3002 + 0x10000, 0}};
    // Numbers without a block fall back to row 0. 3002 + 0x10000 is 68538, whose low 16 bits are
    // 3002 again, so cutting the number to quint16 before the search would wrongly show row 2.
    for (const auto &shown : shownAt) {
        list.showBlock(&box, shown.first);
        QCOMPARE(box.currentIndex(), shown.second);
        QCOMPARE(list.blockNumber(&box), shown.second == 0 ? BlockLabelList::NoBlock : quint16(shown.first));
    }
    // A label alone cannot tell twins apart, so the first one, 3001, is taken.
    list.showLabel(&box, QStringLiteral("PUMP"));
    QCOMPARE(list.blockNumber(&box), quint16(3001));
}

QTEST_MAIN(TestDatabasePickers)
#include "tst_database_pickers.moc"
