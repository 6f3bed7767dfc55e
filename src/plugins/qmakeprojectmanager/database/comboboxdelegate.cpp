/*
 * Translates between the position a cell stores and the name shown for it. The constructor picks
 * the list of names, createEditor fills a combo box from it in the same order, and paint looks the
 * stored position up in it. That shared order is what keeps the combo box index, the cell's number
 * and the painted name in agreement.
 */
#include "database/comboboxdelegate.h"

#include "database/objecttypecatalogue.h"
#include "database/timesyncsourcenames.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>

namespace {
// Marks a dividing line in a list of names; createEditor compares against this text.
const QString Separator = QStringLiteral("-----");
}

ComboBoxDelegate::ComboBoxDelegate(int listKind, QObject *parent)
    : QItemDelegate(parent)
    , m_listKind(listKind)
{
    // The order of the names gives the stored numbers their meaning: in kind 0 a stored 2 shows as
    // IEC101. Putting a name in the middle would change what existing cells show.
    switch (listKind) {
    case 0:
        m_items = QStringList{"MODBUS", "DNP3", "IEC101", "IEC104"};
        break;
    case 1:
        for (int i = 0; i <= 8; ++i)
            m_items.append(QString::number(i));
        break;
    case 2:
        m_items = QStringList{tr("Disabled"), tr("Enabled")};
        break;
    case 3:
        m_items = QStringList{tr("OnChange None"), tr("OnChange Level"), tr("OnChange Percentage"), tr("OnChange Integral")};
        break;
    case 4:
        m_items = QStringList{tr("Execute Only"), tr("Select Before Execute")};
        break;
    case 5:
        // Separators take up positions too: with n Modbus types, the first separator is n and the
        // first DNP3 type is n + 1.
        m_items = modbusRegisterTypeList() + QStringList{Separator} + dnp3ObjectTypeList() + QStringList{Separator}
                  + iec10xTypeList();
        break;
    case 6:
        m_items = QStringList{tr("Current Input"), tr("Voltage Input")};
        break;
    case 7:
        m_items = QStringList{tr("PT 100"), tr("PT 1000"), tr("NTC 10K"), tr("NTC 6K8")};
        break;
    case 8:
        m_items = timeSyncSourceNames();
        break;
    // An unknown kind leaves the list empty, so paint draws nothing and the editor offers no
    // entries.
    default:
        break;
    }
}

ComboBoxDelegate::ComboBoxDelegate(int listKind, const QStringList &items, QObject *parent)
    : QItemDelegate(parent)
    , m_listKind(listKind)
    , m_items(items)
{
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QComboBox(parent);
    for (const QString &item : m_items) {
        // Inserted at the end as an item of its own, so later entries keep the same index as in
        // m_items.
        if (item == Separator)
            editor->insertSeparator(editor->count());
        else
            editor->addItem(item);
    }
    return editor;
}

void ComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Text that is not a number, empty text included, converts to 0 and shows the first name; a
    // number outside the list draws nothing.
    const int value = index.data(Qt::DisplayRole).toString().toInt();
    if (value < 0 || value >= m_items.size())
        return;
    QStyleOptionViewItem cell = option;
    cell.text = m_items.at(value);
    cell.features |= QStyleOptionViewItem::HasDisplay;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    qDebug() << "ComboBoxDelegate::setEditorData: " << index.data(Qt::EditRole) << index.data(Qt::DisplayRole)
             << index.data(257);
    static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(Qt::EditRole).toString().toInt());
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Stored as text, which paint and setEditorData convert back to a number.
    model->setData(index, QString::number(static_cast<QComboBox *>(editor)->currentIndex()), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
