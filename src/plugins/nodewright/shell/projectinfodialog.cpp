/*
 * Counts a project's blocks and macro text and shows the totals as an HTML table. The constructor
 * calls buildReport once, which walks each diagram of the tree and turns six counters into rows,
 * coloured by how near they are to their limits. Later changes to the project do not reach an open
 * dialog.
 */
#include "shell/projectinfodialog.h"

#include "ui_projectinfodialog.h"

#include "engine/fbdengine.h"
#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/fblock.h"

namespace {

const char ReportHead[] =
    "<h2><span style=\"background-color: #2b2301; color: #fff; display: inline-block; padding: 3px 10px; "
    "font-weight: bold; border-radius: 5px;\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;  Project Info  "
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span>&nbsp;</h2><p><table><tbody>";

struct Row
{
    const char *label;
    int limit;
};
// The order is fixed: row i shows counts[i] of buildReport, and the first four rows follow the
// gate's outputType values 0 to 3.
const Row Rows[] = {
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Total Logic Type Blocks :"), 3000},
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Total Word Type Blocks :"), 2000},
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Total Analog Type Blocks :"), 1000},
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Total Long Type Blocks :"), 328},
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Retentive Block Count :"), 256},
    // The macro text the engine's memory takes, as Build checks the texts against it.
    {QT_TRANSLATE_NOOP("ProjectInfoDialog", "Macro Memory Size :"), FbdMacroTextBytes},
};

// Grey below half the limit, orange from half, red from two thirds.
QColor usageColour(int value, int limit)
{
    // Red is tested first, as such values also pass the orange test. Integer division rounds down:
    // for limit 328, orange starts at 164 and red at 218 (656 / 3).
    if (value >= limit * 2 / 3)
        return QColor(QStringLiteral("#FF0000"));
    if (value >= limit / 2)
        return QColor(QStringLiteral("#FF8000"));
    return QColor(QStringLiteral("#808080"));
}

} // namespace

// The tree is borrowed, not owned, and may be null; the report then shows zeros.
ProjectInfoDialog::ProjectInfoDialog(ProjectDataTree *tree, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ProjectInfoDialog>())
    , m_tree(tree)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ui->textEdit->setHtml(buildReport());
}

ProjectInfoDialog::~ProjectInfoDialog() = default;

QString ProjectInfoDialog::buildReport() const
{
    // Logic, word, analog and long blocks, retentive blocks, macro bytes.
    int counts[6] = {};
    if (m_tree)
        for (const ProjectData *diagram : qAsConst(*m_tree->getData())) {
            if (!diagram)
                continue;
            for (BlockLoadData_t *block : qAsConst(diagram->blocks)) {
                const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
                // A block whose gate is unknown gets -1 and joins no kind, yet still counts below
                // as macro text or retentive.
                const int kind = gate ? gate->outputType : -1;
                if (kind >= 0 && kind <= 3)
                    ++counts[kind];
                // Latin-1 takes one byte per character, so this adds the text's length in bytes.
                if (block->blockCategory == Category::MACRO_BLOK)
                    counts[5] += block->blockText.toLatin1().size();
                // A retentive block is counted here as well as under its kind, so the rows
                // overlap.
                if (block->getBit(FBlockOptRetentive))
                    ++counts[4];
            }
        }
    QString report = QString::fromLatin1(ReportHead);
    for (int i = 0; i < 6; ++i)
        report += reportRow(tr(Rows[i].label), tr("%1 of %2").arg(counts[i]).arg(Rows[i].limit),
                            usageColour(counts[i], Rows[i].limit));
    return report + QStringLiteral("</tbody></table>");
}

QString ProjectInfoDialog::reportRow(const QString &label, const QString &value, const QColor &colour)
{
    const QString name = colour.isValid() ? colour.name() : QStringLiteral("#808080");
    // The three-argument arg() replaces in one pass, so a "%1" inside a label or value is left
    // alone. Both go in as HTML, unescaped.
    return QStringLiteral("<tr><td><h3 style=\"color: #5e9ca0;\"><span style=\"color: #333333;\">%1 </span></h3></td>"
                          "<td><h4><span style=\"color: %3;\">%2</span></h4></td></tr>")
        .arg(label, value, name);
}
