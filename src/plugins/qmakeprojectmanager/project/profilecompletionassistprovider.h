#pragma once

#include <texteditor/codeassist.h>

namespace Pravane {
namespace Internal {

// The words of a project file: the device models' names and the project keys. The
// highlighter and the hover help of the project-file editor use the same lists.
class ProFileCompletionAssistProvider : public TextEditor::CompletionAssistProvider
{
    Q_OBJECT
public:
    explicit ProFileCompletionAssistProvider(QObject *parent = nullptr);
    ~ProFileCompletionAssistProvider() override;

    bool supportsEditor(Core::Id editorId) const override;
    TextEditor::IAssistProcessor *createProcessor() const override;
    QStringList completionWords() const;
    QStringList functionNames() const { return m_functionList; }

private:
    void buildWordList() const;

    mutable QStringList m_wordList;
    QStringList m_functionList;
};

} // namespace Internal
} // namespace Pravane
