#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// The values a number field of a record takes: its width, narrowed to the codes of
// its list or the bounds its dialog gives, where it has them. Dialogs, tables and
// imports of a field ask the same range.
struct FieldRange
{
    qint64 least;
    qint64 most;

    template <typename Field>
    static constexpr FieldRange of()
    {
        return {qint64(std::numeric_limits<Field>::min()), qint64(std::numeric_limits<Field>::max())};
    }
    constexpr bool holds(qint64 value) const { return value >= least && value <= most; }
    template <typename Field>
    constexpr bool fits() const
    {
        return of<Field>().holds(least) && of<Field>().holds(most);
    }
};

// A flag: 0 or 1.
constexpr FieldRange FlagRange{0, 1};
