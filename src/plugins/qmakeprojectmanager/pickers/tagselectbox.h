#pragma once

#include <QWidget>

#include <memory>

class QIcon;
class QStandardItemModel;
class TagSelector;

namespace Ui {
class TagSelectBox;
}

// A read-only field showing the chosen entry, a search button opening the picker and
// a button choosing the "No Reference" entry.
class TagSelectBox : public QWidget
{
    Q_OBJECT
public:
    explicit TagSelectBox(QWidget *parent = nullptr);
    ~TagSelectBox() override;

    void setModel(QStandardItemModel *model);
    void setText(const QString &text);
    QString currentText() const;
    TagSelector *selector() const { return m_selector.get(); }
    // A program's own icons: the search and clear buttons, and the picker's clear button.
    void setIcons(const QIcon &search, const QIcon &clear, const QIcon &selectorClear);
    // Whether the picker opens on the whole list rather than narrowed to the current entry.
    void setOpensWholeList(bool whole) { m_opensWholeList = whole; }
    void clearFilter();

signals:
    void currentIndexChanged(int row);
    void iAmInvalid();

private slots:
    void on_toolButton_tagSearch_clicked();
    void on_toolButton_clicked();

private:
    void choose(int row);

    Ui::TagSelectBox *m_form;
    std::unique_ptr<TagSelector> m_selector;
    QStandardItemModel *m_model = nullptr;
    bool m_opensWholeList = false;
};
