#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MainWidget;
class QListWidget;

namespace Core {
class IEditor;
}
namespace Ui {
class LineLabelSideBar;
}

// The "Line Labels" view: a filterable list of the project's line labels.
class LineLabelSidebar : public QWidget
{
    Q_OBJECT
public:
    explicit LineLabelSidebar(QWidget *parent = nullptr);
    ~LineLabelSidebar() override;

    // Binds the list to the editor's main widget (the current editor when none is
    // given) and lets it fill the list; other editors leave the list as it is.
    QListWidget *updateForEditor(Core::IEditor *editor = nullptr);
    QListWidget *listWidget() const;
    // Enables the list and fills it with the names, sorted case-sensitively.
    static void showLabels(QListWidget *list, QStringList names);

private slots:
    void on_lineEdit_llfilter_textChanged(const QString &text);

private:
    std::unique_ptr<Ui::LineLabelSideBar> m_ui;
    QPointer<MainWidget> m_mainWidget;
};
