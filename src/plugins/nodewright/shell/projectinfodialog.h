#pragma once

#include <QColor>
#include <QDialog>

#include <memory>

class ProjectDataTree;

namespace Ui {
class ProjectInfoDialog;
}

// How much of the device's capacity a project uses: blocks by value kind, retentive
// blocks and macro memory, each against its limit.
class ProjectInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProjectInfoDialog(ProjectDataTree *tree, QWidget *parent = nullptr);
    ~ProjectInfoDialog() override;

    QString buildReport() const;
    static QString reportRow(const QString &label, const QString &value, const QColor &colour);

private:
    std::unique_ptr<Ui::ProjectInfoDialog> m_ui;
    ProjectDataTree *m_tree;
};
