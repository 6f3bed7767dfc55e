#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTextEdit;

namespace Core {

// The Output pane at the bottom of the main window: plain and HTML lines, newest last.
class OutputPane : public QWidget
{
    Q_OBJECT
public:
    explicit OutputPane(QWidget *parent = nullptr);

    void appendText(const QString &text, bool popUp);
    void appendHtml(const QString &html, bool popUp);
    void clear();

    QString toPlainText() const;
    QString toHtml() const;
    QTextEdit *editor() const { return m_editor; }

private:
    QTextEdit *m_editor;
};

} // namespace Core
