/*
 * Declares what the host can ask of an editor on top of the context it inherits. Subclasses must
 * supply open() and document(); the other virtuals have neutral defaults, so a simple editor can
 * leave them out.
 */
#pragma once

#include "coreplugin/icontext.h"
#include "coreplugin/id.h"

#include <QByteArray>

namespace Core {

class IDocument;

// One open editor: its widget (the context's widget) shows a document.
class IEditor : public IContext
{
    Q_OBJECT
public:
    explicit IEditor(QObject *parent = nullptr) : IContext(parent) {}

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }

    virtual bool open(QString *errorString, const QString &fileName, const QString &realFileName) = 0;
    virtual IDocument *document() = 0;
    // The default duplicate() returns null, so a subclass that answers true here has to override
    // that as well.
    virtual bool duplicateSupported() const { return false; }
    virtual IEditor *duplicate() { return nullptr; }
    virtual QByteArray saveState() const { return QByteArray(); }
    virtual bool restoreState(const QByteArray &) { return false; }
    virtual int currentLine() const { return 0; }
    virtual int currentColumn() const { return 0; }
    virtual void gotoLine(int line, int column = 0) { Q_UNUSED(line) Q_UNUSED(column) }
    // Null by default, so callers have to allow for an editor without one.
    virtual QWidget *toolBar() { return nullptr; }
    virtual bool isDesignModePreferred() const { return false; }

private:
    Id m_id;
};

} // namespace Core
