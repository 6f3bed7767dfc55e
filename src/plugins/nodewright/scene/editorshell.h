#pragma once

#include <QByteArray>
#include <QString>

class DiagramFile;
class EditorScene;
class ProjectData;

namespace Core {
class IEditor;
}

// What the document and the scene ask of the editor around them: its main widget,
// widget container and editor object. The editor shell implements it.
class EditorShell
{
public:
    virtual ~EditorShell() = default;

    // The main widget.
    virtual EditorScene *scene() const = 0;
    virtual void setDocument(DiagramFile *document) = 0;
    virtual void loadData(ProjectData *data) = 0;
    virtual void setRunMode(int runState) = 0;
    virtual void focusOnItem(int blockNo) = 0;
    // Refills the gate-type, line-label and block-pack sidebars for this editor.
    virtual void updateSideBars() = 0;
    // False when a line label of the project already has that name.
    virtual bool isLineLabelNameFree(const QString &name);
    // Tells the user of a change the editor made on its own (the Output pane).
    virtual void showNotice(const QString &text);
    // The diagram joined or left a project: what the editor takes from the project
    // (language, options, gate limits, block-pack folder) follows.
    virtual void projectChanged();

    // The widget container: it reads and writes the diagram. A failed open or save
    // tells why in errorText.
    virtual void setFileName(const QString &fileName) = 0;
    virtual bool open(const QByteArray &bytes, const QString &fileName, QString *errorText) = 0;
    virtual bool save(const QString &fileName, bool autoSave, QString *errorText) = 0;

    // The editor object.
    virtual Core::IEditor *editor() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // The content was saved: the editor updates what shows it modified.
    virtual void contentSaved() = 0;
};
