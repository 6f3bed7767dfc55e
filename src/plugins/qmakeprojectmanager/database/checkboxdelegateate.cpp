/*
 * Paints a boolean cell as a check box and toggles it straight from mouse and key events, without
 * an editor. editorEvent reads the edit role, writes the opposite value to the model, and paint
 * then shows what the model holds. The editor methods serve a view that opens a real QCheckBox;
 * boxRect places both boxes alike.
 */
#include "database/checkboxdelegateate.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CheckBoxDelegateate::CheckBoxDelegateate(QObject *parent)
    : QItemDelegate(parent)
{
}

// Centres by halving the space left over: a 20 by 20 box in a 100 by 30 cell at (0, 0) lands at
// (40, 5).
QRect CheckBoxDelegateate::boxRect(const QRect &cell, const QSize &box)
{
    return QRect(cell.x() + (cell.width() - box.width()) / 2, cell.y() + (cell.height() - box.height()) / 2,
                 box.width(), box.height());
}

void CheckBoxDelegateate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!(index.flags() & Qt::ItemIsEnabled)) {
        painter->fillRect(option.rect, Qt::black);
        return;
    }
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (index.data(Qt::EditRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    // The size comes from the application's style, so the box is centred whatever size that style
    // draws.
    const QSize size = QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, &box, QSize());
    box.rect = boxRect(option.rect, size);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

QWidget *CheckBoxDelegateate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return new QCheckBox(parent);
}

void CheckBoxDelegateate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QCheckBox *>(editor)->setChecked(index.data(Qt::EditRole).toBool());
}

void CheckBoxDelegateate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Written as 1 or 0, not as a bool, to match what editorEvent stores.
    model->setData(index, static_cast<QCheckBox *>(editor)->isChecked() ? 1 : 0, Qt::EditRole);
}

void CheckBoxDelegateate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(boxRect(option.rect, editor->sizeHint()));
}

bool CheckBoxDelegateate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const Qt::ItemFlags flags = index.flags();
    // A disabled or read-only cell never toggles here; its events get the base class's handling.
    if (!model || !(flags & Qt::ItemIsEnabled) || !(flags & Qt::ItemIsEditable))
        return QItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The toggle waits for the release, so dragging out of the cell before letting go leaves
        // the value alone.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->pos()))
            return false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // The second click of a double click toggles again; no editor opens.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return QItemDelegate::editorEvent(event, model, option, index);
    }
    // The result is the model's answer, so a refused change counts as an event not handled. A
    // double click brings two releases: 0 becomes 1, then 0 again.
    return model->setData(index, index.data(Qt::EditRole).toBool() ? 0 : 1, Qt::EditRole);
}
