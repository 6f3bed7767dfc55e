/*
 * Declares a two-button choice whose value is read from m_selection rather than from the buttons.
 */
#pragma once

#include <QWidget>

namespace Ui {
class RadioBoxWidget;
}

// Two options side by side; selection 0 or 1.
class RadioBoxWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RadioBoxWidget(const QString &title, QWidget *parent = nullptr);
    ~RadioBoxWidget() override;

    void setOptionTexts(const QString &first, const QString &second);
    void setSelection(int value);
    // May be a value other than 0 or 1 if setSelection was given one.
    int selection() const { return m_selection; }

private slots:
    void on_rboption1_clicked(bool checked);
    void on_rboption2_clicked(bool checked);

private:
    Ui::RadioBoxWidget *m_form;
    int m_selection = 0;
};
