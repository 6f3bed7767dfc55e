#pragma once

#include <QItemDelegate>

// Shows a boolean cell as a centred check box; one click (or Space) on an editable cell
// toggles it. The cell keeps 1 or 0. A cell that is not enabled is painted solid black.
class CheckBoxDelegateate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit CheckBoxDelegateate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the box goes in a cell.
    static QRect boxRect(const QRect &cell, const QSize &box);
};
