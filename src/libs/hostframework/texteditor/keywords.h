#pragma once

#include <QMap>
#include <QStringList>

namespace TextEditor {

// The words a kind of file knows: variables, functions and the arguments of each function.
class Keywords
{
public:
    Keywords() = default;
    Keywords(const QStringList &variables, const QStringList &functions,
             const QMap<QString, QStringList> &functionArgs);

    bool isVariable(const QString &word) const;
    bool isFunction(const QString &word) const;
    QStringList variables() const { return m_variables; }
    QStringList functions() const { return m_functions; }
    QStringList argsForFunction(const QString &function) const { return m_functionArgs.value(function); }

private:
    QStringList m_variables;
    QStringList m_functions;
    QStringList m_sortedVariables;
    QStringList m_sortedFunctions;
    QMap<QString, QStringList> m_functionArgs;
};

} // namespace TextEditor
