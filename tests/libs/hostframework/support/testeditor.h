/*
 * Gives host tests a document, an editor around it and a factory that makes such editors, so that
 * editor handling can be driven without a real editor. The factory is registered with the host,
 * the host asks it for editors, and the test reaches the document through the editor to change its
 * text or read its counters. Two static members are shared by all editors of the process, so their
 * values carry over from one test to the next.
 */
#pragma once

#include <coreplugin/idocument.h>
#include <coreplugin/ieditor.h>
#include <coreplugin/ieditorfactory.h>

#include <QList>
#include <QPointer>

class QPlainTextEdit;

// A plain text document with counters, for host tests.
class TestDocument : public Core::IDocument
{
    Q_OBJECT
public:
    explicit TestDocument(QObject *parent = nullptr) : Core::IDocument(parent) {}

    bool openFile(const QString &fileName, QString *errorString);
    bool save(QString *errorString, const QString &fileName, bool autoSave) override;
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return QStringLiteral("text/plain"); }
    bool shouldAutoSave() const override { return true; }
    bool isModified() const override { return m_modified; }
    bool isSaveAsAllowed() const override { return true; }
    // The trigger and the type of the change are ignored: the answer is what setReloadBehavior()
    // stored last, silent at first. A test picks the asking path by one call before it touches the
    // file.
    ReloadBehavior reloadBehavior(ChangeTrigger, ChangeType) const override { return m_behavior; }
    bool reload(QString *errorString, ReloadFlag flag, ChangeType type) override;

    QString text() const { return m_text; }
    void edit(const QString &text);
    void setReloadBehavior(ReloadBehavior behavior) { m_behavior = behavior; }

    int reloads = 0;
    QList<ChangeType> reloadTypes;
    int saves = 0;

private:
    QString m_text;
    bool m_modified = false;
    ReloadBehavior m_behavior = BehaviorSilent;
};

class TestEditor : public Core::IEditor
{
    Q_OBJECT
public:
    explicit TestEditor(Core::Id context);
    ~TestEditor() override;

    bool open(QString *errorString, const QString &fileName, const QString &realFileName) override;
    Core::IDocument *document() override { return m_document; }
    TestDocument *testDocument() const { return m_document; }
    QPlainTextEdit *textEdit() const;

    // Static because the editor it concerns does not exist yet when the test sets it.
    static bool failNextOpen;
    static int liveEditors;

private:
    TestDocument *m_document;
};

// Makes TestEditors for the given mime types and counts them.
class TestEditorFactory : public Core::IEditorFactory
{
    Q_OBJECT
public:
    TestEditorFactory(Core::Id id, const QStringList &mimeTypes, Core::Id context = Core::Id("Test Context"));
    Core::IEditor *createEditor() override;

    int created = 0;
    // Guarded pointers: an entry turns null when its editor is deleted, so the list can outlive
    // the editors.
    QList<QPointer<TestEditor>> editors;

private:
    Core::Id m_context;
};
