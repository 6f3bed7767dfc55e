/*
 * Keeps each word list twice: in the given order for callers that list the words, and sorted for
 * lookups.
 */
#include "texteditor/keywords.h"

#include <algorithm>

namespace TextEditor {

Keywords::Keywords(const QStringList &variables, const QStringList &functions,
                   const QMap<QString, QStringList> &functionArgs)
    : m_variables(variables),
      m_functions(functions),
      m_sortedVariables(variables),
      m_sortedFunctions(functions),
      m_functionArgs(functionArgs)
{
    // binary_search needs sorted input. Sorting and searching both use QString's own ordering, so
    // lookups respect case: "Foo" does not match "foo".
    std::sort(m_sortedVariables.begin(), m_sortedVariables.end());
    std::sort(m_sortedFunctions.begin(), m_sortedFunctions.end());
}

bool Keywords::isVariable(const QString &word) const
{
    return std::binary_search(m_sortedVariables.cbegin(), m_sortedVariables.cend(), word);
}

bool Keywords::isFunction(const QString &word) const
{
    return std::binary_search(m_sortedFunctions.cbegin(), m_sortedFunctions.cend(), word);
}

} // namespace TextEditor
