#pragma once

#include <QPointer>
#include <QWidget>

class LumaflwProjectCore;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class StrTable;
}

// "String Table": the project's 64 texts of the device image, edited in place or
// loaded from a strings file.
class StrTable : public QWidget
{
    Q_OBJECT
public:
    explicit StrTable(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~StrTable() override;

    // Shows this project's texts (none for null); may be called again.
    void setProject(LumaflwProjectCore *project);

    void refreshView(int sortColumn);

private slots:
    void onDataChanged(QStandardItem *item);
    void on_pushButton_load_clicked();

private:
    // A text the entry cannot hold, said in the characters the user counts.
    static QString refusal(int index, const QString &text);

    Ui::StrTable *m_form;
    QPointer<LumaflwProjectCore> m_project;
    QStandardItemModel *m_model = nullptr;
};
