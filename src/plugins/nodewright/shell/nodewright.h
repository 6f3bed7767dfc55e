#pragma once

#include <coreplugin/ieditor.h>

#include <memory>

class DiagramFile;
class EditorScene;
class NodewrightWidget;

// The host's editor of one open diagram: owns its document and answers the host.
class Nodewright : public Core::IEditor
{
    Q_OBJECT
public:
    explicit Nodewright(NodewrightWidget *widget);
    ~Nodewright() override;

    Core::Context context() const override;
    QWidget *widget() const override;
    bool open(QString *errorString, const QString &fileName, const QString &realFileName) override;
    Core::IDocument *document() override;
    bool duplicateSupported() const override { return false; }
    QByteArray saveState() const override { return QByteArray(); }
    bool restoreState(const QByteArray &) override { return false; }
    QWidget *toolBar() override { return nullptr; }

    NodewrightWidget *editorWidget() const;
    DiagramFile *diagramFile() const;
    EditorScene *scene() const;
    QString title() const;
    // Activates the editor and selects a block (property 0, block number) or a line
    // label (property 3, label id); other properties do nothing.
    void selectItem(int property, int value);

signals:
    void changed();

public slots:
    void slotTitleChanged(const QString &title);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
