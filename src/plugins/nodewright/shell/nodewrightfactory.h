#pragma once

#include <coreplugin/ieditorfactory.h>

namespace Core {
class IEditor;
}

// Makes the editors of diagram and block-pack files, and points the block-pack
// folder and the sidebars at the diagram in front.
class NodewrightFactory : public Core::IEditorFactory
{
    Q_OBJECT
public:
    explicit NodewrightFactory(QObject *parent = nullptr);

    Core::IDocument *open(const QString &fileName) override;
    Core::IEditor *createEditor() override;

public slots:
    void updateSideBars(Core::IEditor *editor);
};
