/*
 * Declares a foldable panel that draws its whole appearance from one state value.
 */
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace Utils {

// A panel with a summary line that can fold its body widget away.
class DetailsWidget : public QWidget
{
    Q_OBJECT
public:
    enum State { Expanded, Collapsed, NoSummary, OnlySummary };

    explicit DetailsWidget(QWidget *parent = nullptr);

    void setSummaryText(const QString &text);
    QString summaryText() const;
    void setState(State state);
    State state() const { return m_state; }
    // Takes ownership; passing another widget, or null, deletes the previous one.
    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }
    void setToolWidget(QWidget *widget);
    QWidget *toolWidget() const { return m_toolWidget; }

signals:
    // Carries true when the new state is Expanded or NoSummary, the two that show the body.
    void expanded(bool expanded);

private:
    void updateControls();

    // Folded at first, so a body set before any state change stays hidden.
    State m_state = Collapsed;
    QLabel *m_summary;
    QToolButton *m_toggle;
    QWidget *m_header;
    QVBoxLayout *m_layout;
    QWidget *m_widget = nullptr;
    QWidget *m_toolWidget = nullptr;
};

} // namespace Utils
