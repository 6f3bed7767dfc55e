#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

namespace Core {
class IEditor;
}

namespace TextEditor {

class BaseTextEditor;

// What help knows about the word under the mouse.
class HelpItem
{
public:
    enum Category {
        ClassOrNamespace,
        Enum,
        Typedef,
        Macro,
        Brief,
        Function,
        QmlComponent,
        QmlProperty,
        QMakeVariableOfFunction,
        Unknown
    };
    HelpItem() = default;
    HelpItem(const QString &helpId, Category category) : m_helpId(helpId), m_category(category) {}
    HelpItem(const QString &helpId, const QString &docMark, Category category)
        : m_helpId(helpId), m_docMark(docMark), m_category(category)
    {
    }
    QString helpId() const { return m_helpId; }
    QString docMark() const { return m_docMark; }
    Category category() const { return m_category; }
    bool isValid() const { return !m_helpId.isEmpty(); }

private:
    QString m_helpId;
    QString m_docMark;
    Category m_category = Unknown;
};

// Tooltips and help for the editors it accepts; pooled, asked by every text editor.
class BaseHoverHandler : public QObject
{
    Q_OBJECT
public:
    explicit BaseHoverHandler(QObject *parent = nullptr) : QObject(parent) {}

    virtual bool acceptEditor(Core::IEditor *editor) = 0;
    // Identifies what is at pos and shows its tooltip at the global point.
    void showToolTip(BaseTextEditor *editor, const QPoint &point, int pos);
    // Identifies without showing anything (F1 asks this way).
    void updateContextHelpId(BaseTextEditor *editor, int pos);

    QString toolTip() const { return m_toolTip; }
    const HelpItem &lastHelpItemIdentified() const { return m_lastHelpItem; }

protected:
    virtual void identifyMatch(BaseTextEditor *editor, int pos) = 0;
    void setToolTip(const QString &tooltip) { m_toolTip = tooltip; }
    void setLastHelpItemIdentified(const HelpItem &item) { m_lastHelpItem = item; }

private:
    QString m_toolTip;
    HelpItem m_lastHelpItem;
};

} // namespace TextEditor
