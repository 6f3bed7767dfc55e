#pragma once

#include "database/itemselector.h"

#include <QWidget>

class QAbstractItemModel;

namespace Ui {
class ItemComboBox;
}

// A combo box of line labels with a search button that opens an ItemSelector.
class ItemComboBox : public QWidget
{
    Q_OBJECT
public:
    explicit ItemComboBox(QWidget *parent = nullptr);
    ~ItemComboBox() override;

    void setModel(QAbstractItemModel *model);
    QString currentText() const;
    int currentIndex() const;
    void setCurrentIndex(int row);
    void setCurrentText(const QString &text);
    ItemSelector *selector() { return &m_selector; }

signals:
    void currentIndexChanged(int row);

private slots:
    void on_toolButton_tagSearch_clicked();

private:
    Ui::ItemComboBox *m_form;
    ItemSelector m_selector;
};
