#pragma once

#include <QWidget>

#include <memory>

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

signals:
    void currentIndexChanged(int row);

private slots:
    void on_toolButton_tagSearch_clicked();
    void on_toolButton_clicked();

private:
    void choose(int row);

    Ui::TagSelectBox *m_form;
    std::unique_ptr<TagSelector> m_selector;
    QStandardItemModel *m_model = nullptr;
};
