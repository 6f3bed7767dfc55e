#pragma once

#include <QItemDelegate>
#include <QStringList>

// Shows an enumerated cell by name and edits it with a combo box; the cell keeps the
// chosen position. The list kind picks the names (0 protocol, 1 object class, 2 send
// periodically, 3 send method, 4 execute method, 5 protocol object type, 6 analog
// input kind, 7 RTD sensor, 8 time source).
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ComboBoxDelegate(int listKind, QObject *parent = nullptr);

    int listKind() const { return m_listKind; }
    QStringList items() const { return m_items; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // A delegate over its own list of texts.
    ComboBoxDelegate(int listKind, const QStringList &items, QObject *parent);

private:
    int m_listKind;
    QStringList m_items;
};
