/*
 * Counts mouse presses, each restarting a single-shot timer whose timeout clears the count; the
 * tenth in a row unlocks the field and puts '>' before its text.
 */
#include "project/dialogs/magicmaclabel.h"

MagicMacLabel::MagicMacLabel(QWidget *parent)
    : QLineEdit(parent)
{
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &MagicMacLabel::onClickCountTimeout);
}

void MagicMacLabel::onClickCountTimeout()
{
    m_clickCount = 0;
}

void MagicMacLabel::mousePressEvent(QMouseEvent *event)
{
    m_clickTimer.start(m_clickInterval);
    if (++m_clickCount >= 10) {
        setReadOnly(false);
        setText(QLatin1Char('>') + text());
    }
    QLineEdit::mousePressEvent(event);
}
