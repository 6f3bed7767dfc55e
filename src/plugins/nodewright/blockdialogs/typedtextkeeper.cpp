/*
 * Notes the text and its acceptability on construction and restores on destruction, so its scope
 * must enclose the event handling.
 */
#include "blockdialogs/typedtextkeeper.h"

#include <QAbstractSpinBox>

TypedTextKeeper::TypedTextKeeper(QAbstractSpinBox *box, QLineEdit *edit)
    : m_edit(edit)
    , m_text(edit->text())
    , m_keep(!box->hasAcceptableInput())
{
}

TypedTextKeeper::~TypedTextKeeper()
{
    if (m_keep && m_edit && m_edit->text() != m_text) {
        m_edit->setText(m_text);
        m_edit->setModified(true);
    }
}
