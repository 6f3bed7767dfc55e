#pragma once

#include <QDialog>
#include <QPointer>

class LumaflwProject;
class ProjectDataTree;
class QModelIndex;
class QStandardItemModel;

namespace Ui {
class ProjectErrorCheck;
}

// The one dialog listing a project's duplicate line labels, repaired block
// numbers and copy-paste errors. It follows the project last given to
// instance() and closes when that project goes.
class ProjectErrorCheck : public QDialog
{
    Q_OBJECT
public:
    static ProjectErrorCheck *instance(LumaflwProject *project);
    // The dialog while one exists, else null.
    static ProjectErrorCheck *current();
    ~ProjectErrorCheck() override;

    LumaflwProject *project() const { return m_project; }
    QStandardItemModel *model() const { return m_model; }

public slots:
    void on_pushButton_close_clicked();
    void onTreeDblClicked(const QModelIndex &index);
    void startChecks();
    bool hasErrors() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit ProjectErrorCheck(LumaflwProject *project);
    void bindTo(LumaflwProject *project);
    void appendRow(int blockNo, const QString &blockName, const QString &error);

    Ui::ProjectErrorCheck *m_form;
    QPointer<LumaflwProject> m_project;
    ProjectDataTree *m_tree = nullptr;
    QStandardItemModel *m_model = nullptr;
    QMetaObject::Connection m_projectGone;
};
