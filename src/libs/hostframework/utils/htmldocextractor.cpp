#include "utils/htmldocextractor.h"

#include <QRegularExpression>

namespace Utils {

QString HtmlDocExtractor::getQMakeFunctionId(const QString &html, const QString &mark) const
{
    if (html.isEmpty() || mark.isEmpty())
        return QString();
    // <h3 ...><a name="id"></a>mark(...)</h3>: the anchor right before the function's name.
    const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]*)\"></a>\\s*") + QRegularExpression::escape(mark)
                                    + QStringLiteral("\\s*\\("));
    const QRegularExpressionMatch match = anchor.match(html);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace Utils
