/*
 * Derives what the rail needs from a product record: the sorting group, the channel kinds with
 * their labels and counts, and the limit per group. The functions keep no state of their own. The
 * group numbers also index the slot manager's buckets, so a new group must stay below GroupCount.
 * A separate helper finds a font size at which a text fits a width.
 */
#include "project/panels/railmodules.h"

#include "model/pproductfeature.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(railLog, "lumaflow.project.rail", QtWarningMsg)

constexpr double LargestPointSize = 11.0;
constexpr double SmallestPointSize = 1.0;
} // namespace

bool RailModules::isDaliModule(const pProductFeature_t *record)
{
    // Compares addresses, so a copy of the record does not count.
    return record && record == getProductFeature(DaliModuleCode);
}

int RailModules::groupLimit(int group, int family)
{
    // Kind 211 allows 99 modules in each of groups 0 to 14, while its group 15 is held to 16.
    if (group <= 14)
        return family == 211 ? 99 : 16;
    if (group == 18)
        return family == 222 ? 99 : 16;
    return 16;
}

int moduleGroup(const pProductFeature_t *r)
{
    // The mixed modules come first: a record with 8 inputs and 8 outputs would otherwise stop at
    // group 1, and a 4 and 4 analog one at group 6.
    if (r->digitalOutputs == 8 && r->digitalInputs == 8)
        return 4;
    if (r->analogInputs == 4 && r->analogOutputs == 4)
        return 9;
    if (r->digitalInputs == 8)
        return 1;
    if (r->digitalInputs == 16)
        return 0;
    if (r->digitalInputs == 32)
        return 15;
    if (r->digitalOutputs == 32)
        return 16;
    if (r->digitalOutputs == 8)
        return 3;
    if (r->digitalOutputs == 16)
        return 2;
    if (r->analogInputs == 4)
        return 6;
    if (r->analogInputs == 8)
        return 5;
    if (r->analogOutputs == 4)
        return 8;
    if (r->analogOutputs == 8)
        return 7;
    if (r->relayOutputs > 0)
        return 10;
    switch (r->rtdInputs) {
    case 6:
        return 11;
    case 4:
        return 13;
    case 8:
        return 12;
    case 2:
        return 14;
    default:
        break;
    }
    // 18 takes whatever no test above matched, such as 12 digital inputs alone.
    return RailModules::isDaliModule(r) ? 17 : 18;
}

QList<int> channelKinds(const pProductFeature_t *r)
{
    using namespace RailModules;
    // The order matters, as only the first two kinds get channel numbers.
    QList<int> kinds;
    if (r->digitalInputs > 0)
        kinds.append(DigitalIn);
    if (r->digitalOutputs > 0)
        kinds.append(DigitalOut);
    if (r->analogInputs > 0)
        kinds.append(AnalogIn);
    if (r->analogOutputs > 0)
        kinds.append(AnalogOut);
    if (r->relayOutputs > 0)
        kinds.append(Relay);
    switch (r->rtdInputs) {
    case 8:
    case 4:
        kinds.append(Thermocouple);
        break;
    case 6:
        kinds.append(Rtd);
        break;
    case 2:
        kinds.append(LoadCell);
        break;
    default:
        break;
    }
    if (isDaliModule(r))
        kinds.append(Dali);
    return kinds;
}

QString channelKindLabel(int kind)
{
    // Indexed by ChannelKind, so both must change together; other values give an empty text.
    static const char *const labels[] = {"DI", "DQ", "AI", "AQ", "R", "RTD", "TC", "LC", "DALI"};
    return kind >= 0 && kind < int(sizeof labels / sizeof *labels) ? QString::fromLatin1(labels[kind]) : QString();
}

int channelCount(const pProductFeature_t *r, int kind)
{
    using namespace RailModules;
    switch (kind) {
    case DigitalIn:
        return r->digitalInputs;
    case DigitalOut:
        return r->digitalOutputs;
    case AnalogIn:
        return r->analogInputs;
    case AnalogOut:
        return r->analogOutputs;
    case Relay:
        return r->relayOutputs;
    case Rtd:
    case Thermocouple:
    case LoadCell:
        return r->rtdInputs;
    case Dali:
        return isDaliModule(r) ? 255 : 0;
    default:
        return 0;
    }
}

double fitPointSize(const QString &text, int width)
{
    QFont font(QStringLiteral("Arial"));
    double size = LargestPointSize;
    font.setPointSizeF(size);
    // A text that never fits stops at the smallest size.
    while (QFontMetricsF(font).horizontalAdvance(text) > width && size > SmallestPointSize) {
        qCDebug(railLog) << size;
        // With a width of 0, as from a picture that failed to load, a non-empty text steps down to
        // 1 and ends there.
        size -= 0.5;
        font.setPointSizeF(size);
    }
    return size;
}
