#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPointer>

#include "database/itemfiltmodel.h"

class QAbstractItemModel;

namespace Ui {
class ItemSelector;
}

// A small dialog that narrows a list of line labels down as the user types; a double
// click picks one.
class ItemSelector : public QDialog
{
    Q_OBJECT
public:
    explicit ItemSelector(QWidget *parent = nullptr);
    ~ItemSelector() override;

    // Puts a fresh filter over the model; the previous filter goes.
    void setModel(QAbstractItemModel *model);
    ItemFiltModel *filterModel() const { return m_filter; }

    QModelIndex chosenIndex() const { return m_chosenIndex; }
    QString chosenText() const { return m_chosenText; }

private slots:
    void on_lineEdit_textChanged(const QString &text);
    void itemDoubleClicked(const QModelIndex &index);
    void on_pushButton_cancel_clicked();

private:
    QPersistentModelIndex m_chosenIndex;
    QString m_chosenText;
    Ui::ItemSelector *m_form;
    QPointer<ItemFiltModel> m_filter;
};
