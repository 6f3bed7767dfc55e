#pragma once

#include <QWidget>

namespace Ui {
class LanguageSelectionForm;
}

// The choice between a function block diagram and a ladder diagram project.
class LanguageSelectionForm : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageSelectionForm(QWidget *parent = nullptr);
    ~LanguageSelectionForm() override;

    bool ladderSelected() const;

signals:
    void completed(bool complete);

private:
    Ui::LanguageSelectionForm *m_form;
};
