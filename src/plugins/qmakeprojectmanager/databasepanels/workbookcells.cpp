#include "databasepanels/workbookcells.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "xlsx/document.h"

#include <cmath>

namespace WorkbookCells {

QString text(const QVariant &cell)
{
    if (cell.type() == QVariant::Double) {
        const double value = cell.toDouble();
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
        return QString::number(value, 'g', 15);
    }
    if (cell.type() == QVariant::Bool)
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return cell.toString();
}

QString text(const QXlsx::Document &document, int row, int column)
{
    return text(document.read(row, column));
}

qint32 toInt(const QString &text)
{
    return text.toInt();
}

quint16 toUInt16(const QString &text)
{
    return text.toUShort();
}

quint8 toByte(const QString &text)
{
    return quint8(toUInt16(text) & 0xFF);
}

quint32 toUInt32(const QString &text)
{
    return text.toUInt();
}

qint16 toInt16(const QString &text)
{
    return text.toShort();
}

float toReal(const QString &text)
{
    return float(text.toDouble());
}

void openTemplateCopy(const QString &templatePath)
{
    const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QFileInfo(templatePath).fileName());
    QFile::remove(copy);
    if (QFile::copy(templatePath, copy)) {
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
    }
}

} // namespace WorkbookCells

LineLabelIndex::LineLabelIndex(const ProjectDataTree *tree)
{
    if (!tree)
        return;
    // The same order as the tree's lookup: diagrams as the tree holds them, blocks in list order.
    for (const ProjectData *diagram : *tree->getData()) {
        if (!diagram)
            continue;
        for (const BlockLoadData_t *block : diagram->blocks)
            if (!m_blocks.contains(block->lineDescription))
                m_blocks.insert(block->lineDescription, quint16(block->blockNo()));
    }
}

bool LineLabelIndex::find(const QString &label, quint16 *blockNo) const
{
    const int cut = label.indexOf(QLatin1String(" :: "));
    const QString key = cut >= 0 ? label.left(cut) : label;
    const auto it = m_blocks.constFind(key);
    *blockNo = it == m_blocks.constEnd() ? WorkbookCells::NoBlock : it.value();
    return it != m_blocks.constEnd();
}
