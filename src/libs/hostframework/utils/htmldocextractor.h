#pragma once

#include <QString>

namespace Utils {

// Takes parts of the qmake manual's HTML pages for hover help.
class HtmlDocExtractor
{
public:
    enum Mode { FirstParagraph, Extended };
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // The anchor name of the qmake function "mark" in the reference page, or empty.
    QString getQMakeFunctionId(const QString &html, const QString &mark) const;

private:
    Mode m_mode = FirstParagraph;
};

} // namespace Utils
