#include "coreplugin/outputpane.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Core {

OutputPane::OutputPane(QWidget *parent)
    : QWidget(parent), m_editor(new QTextEdit(this))
{
    setObjectName(QStringLiteral("OutputPane"));
    m_editor->setReadOnly(true);
    m_editor->setObjectName(QStringLiteral("OutputPaneText"));
    auto *clearButton = new QToolButton(this);
    clearButton->setText(tr("Clear"));
    connect(clearButton, &QToolButton::clicked, this, &OutputPane::clear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(clearButton, 0, Qt::AlignRight);
    layout->addWidget(m_editor);
}

void OutputPane::appendText(const QString &text, bool popUp)
{
    m_editor->append(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // A pane between modes has no parent: showing it then would make a window of it.
    if (popUp && parentWidget())
        show();
    m_editor->verticalScrollBar()->setValue(m_editor->verticalScrollBar()->maximum());
}

void OutputPane::appendHtml(const QString &html, bool popUp)
{
    m_editor->append(html);
    // A pane between modes has no parent: showing it then would make a window of it.
    if (popUp && parentWidget())
        show();
    m_editor->verticalScrollBar()->setValue(m_editor->verticalScrollBar()->maximum());
}

void OutputPane::clear()
{
    m_editor->clear();
}

QString OutputPane::toPlainText() const
{
    return m_editor->toPlainText();
}

QString OutputPane::toHtml() const
{
    return m_editor->toHtml();
}

} // namespace Core
