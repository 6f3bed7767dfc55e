/*
 * Declares a widget that is at once the QWidget put on screen and the EditorShell through which
 * one diagram is loaded, saved, titled and scrolled. The modified flag and the file name are kept
 * here and read through plain getters, while two signals tell changes outward.
 */
#pragma once

#include "scene/editorshell.h"

#include <QPointer>
#include <QWidget>

class MainWidget;
class Nodewright;

// The editor's widget: holds the main widget of one diagram and answers the
// document for it.
class NodewrightWidget : public QWidget, public EditorShell
{
    Q_OBJECT
public:
    explicit NodewrightWidget(QWidget *parent = nullptr);
    ~NodewrightWidget() override;

    MainWidget *mainWidget() const { return m_mainWidget; }
    void setEditor(Nodewright *editor);
    bool isModified() const { return m_modified; }
    QString fileName() const { return m_fileName; }

    // EditorShell
    EditorScene *scene() const override;
    void setDocument(DiagramFile *document) override;
    void loadData(ProjectData *data) override;
    void setRunMode(int runState) override;
    void focusOnItem(int blockNo) override;
    void updateSideBars() override;
    void projectChanged() override;
    void showNotice(const QString &text) override;
    void setFileName(const QString &fileName) override;
    bool open(const QByteArray &data, const QString &fileName, QString *errorText = nullptr) override;
    bool save(const QString &fileName, bool autoSave, QString *errorText) override;
    Core::IEditor *editor() const override;
    void setTitle(const QString &title) override;
    void contentSaved() override;

signals:
    void contentModified();
    void titleChanged(const QString &title);

public slots:
    void slotContentModified();

private:
    // Has no default value, so the constructor must set it before mainWidget() hands it out.
    MainWidget *m_mainWidget;
    bool m_modified = false;
    QString m_fileName;
    // QPointer turns null by itself when the editor is deleted, so test it before use.
    QPointer<Nodewright> m_editor;
};
