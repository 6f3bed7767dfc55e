/*
 * Builds a header row of summary, optional tool widget and toggle button above an optional body.
 * The state decides which of these parts show, and updateControls applies it after a state change
 * or a new body. The toggle button feeds back into setState.
 */
#include "utils/detailswidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace Utils {

DetailsWidget::DetailsWidget(QWidget *parent)
    : QWidget(parent),
      m_summary(new QLabel),
      m_toggle(new QToolButton),
      m_header(new QWidget),
      m_layout(new QVBoxLayout(this))
{
    m_summary->setWordWrap(true);
    m_toggle->setCheckable(true);
    m_toggle->setText(tr("Details"));
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(m_summary, 1);
    headerLayout->addWidget(m_toggle);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_header);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) { setState(on ? Expanded : Collapsed); });
    updateControls();
}

void DetailsWidget::setSummaryText(const QString &text)
{
    m_summary->setText(text);
}

QString DetailsWidget::summaryText() const
{
    return m_summary->text();
}

void DetailsWidget::setState(State state)
{
    // Also ends the feedback from the button: setState(Expanded) checks the button, whose toggled
    // signal calls setState(Expanded) again, and that call returns here. For this m_state must be
    // set before updateControls runs.
    if (state == m_state)
        return;
    m_state = state;
    updateControls();
    emit expanded(m_state == Expanded || m_state == NoSummary);
}

void DetailsWidget::setWidget(QWidget *widget)
{
    if (m_widget == widget)
        return;
    // The panel owns its body, so a replaced widget is destroyed and pointers to it become
    // invalid.
    delete m_widget;
    m_widget = widget;
    if (m_widget)
        m_layout->addWidget(m_widget);
    // Gives the new body the visibility of the current state.
    updateControls();
}

void DetailsWidget::setToolWidget(QWidget *widget)
{
    if (m_toolWidget == widget)
        return;
    delete m_toolWidget;
    m_toolWidget = widget;
    // Index 1 lies between the summary at 0 and the toggle button.
    if (m_toolWidget)
        static_cast<QHBoxLayout *>(m_header->layout())->insertWidget(1, m_toolWidget);
}

void DetailsWidget::updateControls()
{
    // NoSummary shows the body alone; OnlySummary the summary line alone.
    m_header->setVisible(m_state != NoSummary);
    m_toggle->setVisible(m_state == Expanded || m_state == Collapsed);
    m_toggle->setChecked(m_state == Expanded);
    if (m_widget)
        m_widget->setVisible(m_state == Expanded || m_state == NoSummary);
}

} // namespace Utils
