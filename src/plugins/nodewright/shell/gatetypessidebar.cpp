#include "shell/gatetypessidebar.h"

#include "ui_gatetypessidebar.h"

#include "shell/gatetypessidebarwidgetfactory.h"

#include <QRegularExpression>
#include <QSet>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// Where a gate's place in its category, as the tree was filled, is kept while a filter
// orders the hits.
constexpr int FilledOrderRole = Qt::UserRole + 1;

// How closely a gate's name holds the filter's text: the whole name (0), a whole word of
// it (1), the start of the name or of a word (2), anywhere else (3); -1 when it does not.
int closeness(const QString &name, const QString &text)
{
    if (!name.contains(text, Qt::CaseInsensitive))
        return -1;
    if (name.compare(text, Qt::CaseInsensitive) == 0)
        return 0;
    bool starts = name.startsWith(text, Qt::CaseInsensitive);
    static const QRegularExpression between(QStringLiteral("\\W+"));
    for (const QString &word : name.split(between, Qt::SkipEmptyParts)) {
        if (word.compare(text, Qt::CaseInsensitive) == 0)
            return 1;
        starts = starts || word.startsWith(text, Qt::CaseInsensitive);
    }
    return starts ? 2 : 3;
}

// Each category's gates in the order of their closeness to the text, the closest first,
// else as the tree was filled; with no text, as it was filled.
void orderByCloseness(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        QList<QTreeWidgetItem *> gates;
        for (int c = 0; c < category->childCount(); ++c) {
            QTreeWidgetItem *gate = category->child(c);
            // A tree filled again since starts from its new order.
            if (!gate->data(0, FilledOrderRole).isValid())
                gate->setData(0, FilledOrderRole, c);
            gates.append(gate);
        }
        const auto rank = [&text](const QTreeWidgetItem *gate) {
            const int close = text.isEmpty() ? 0 : closeness(gate->text(0), text);
            return std::make_pair(close < 0 ? 4 : close, gate->data(0, FilledOrderRole).toInt());
        };
        QList<QTreeWidgetItem *> ordered = gates;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&rank](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return rank(a) < rank(b); });
        if (ordered == gates)
            continue;
        QTreeWidgetItem *current = tree->currentItem();
        category->takeChildren();
        category->addChildren(ordered);
        if (current && ordered.contains(current))
            tree->setCurrentItem(current);
    }
}

} // namespace

GateTypesSidebar::GateTypesSidebar(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::GateTypesSidebar>())
{
    m_ui->setupUi(this);
    connect(m_ui->FilterLineEdit, &QLineEdit::textChanged, this, &GateTypesSidebar::filterLineTextChanged);
}

GateTypesSidebar::~GateTypesSidebar()
{
    GateTypesSidebarWidgetFactory::sidebars.removeAll(this);
}

QTreeWidget *GateTypesSidebar::treeWidget()
{
    m_isNew = false;
    return m_ui->treeWidget;
}

void GateTypesSidebar::filterLineTextChanged(const QString &text)
{
    QTreeWidget *tree = m_ui->treeWidget;
    // The closest hits first: "And" lists the AND gate before the NAND gate.
    orderByCloseness(tree, text);
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchContains | Qt::MatchRecursive);
    const QSet<QTreeWidgetItem *> matches(found.begin(), found.end());
    QSet<QTreeWidgetItem *> shownParents;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!matches.contains(item) && item->parent()) {
            item->setHidden(true);
            continue;
        }
        item->setHidden(false);
        if (item->parent())
            shownParents.insert(item->parent());
    }
    // A category stays only while one of its gates matches.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!shownParents.contains(tree->topLevelItem(i)))
            tree->topLevelItem(i)->setHidden(true);
}
