#pragma once

#include <coreplugin/ieditorfactory.h>

namespace Core {
class IEditor;
}
class Nodewright;

// Makes the editors of diagram and block-pack files, and points the block-pack
// folder and the sidebars at the diagram in front.
class NodewrightFactory : public Core::IEditorFactory
{
    Q_OBJECT
public:
    explicit NodewrightFactory(QObject *parent = nullptr);

    Core::IDocument *open(const QString &fileName) override;
    Core::IEditor *createEditor() override;
    // The block-pack folder and the sidebars follow this diagram, the one in front.
    static void pointSideBarsAt(Nodewright *diagram);

public slots:
    void updateSideBars(Core::IEditor *editor);
};
