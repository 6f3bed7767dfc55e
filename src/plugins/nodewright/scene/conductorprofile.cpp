/*
 * Stores a link's path as a list of signed, axis-parallel lengths without positions, and shares
 * out a change of size over such lengths. fromSegments() takes the shape from a live segment
 * chain, and the width, height and per-direction lists feed the routing code that stretches the
 * shape to new anchors. Each profile owns its heap-allocated pieces, so copies are deep.
 */
#include "scene/conductorprofile.h"

#include "scene/conductorsegment.h"

#include <QtMath>

namespace {
int signOf(double value)
{
    return value < 0 ? -1 : 1;
}
} // namespace

// The list starts empty here, so the clear() inside the assignment has nothing to delete.
ConductorProfile::ConductorProfile(const ConductorProfile &other)
{
    *this = other;
}

ConductorProfile &ConductorProfile::operator=(const ConductorProfile &other)
{
    // Without this test, clear() would delete the very pieces about to be copied.
    if (this == &other)
        return *this;
    clear();
    for (const ConductorSegmentProfile *segment : other.segments)
        segments.append(new ConductorSegmentProfile(*segment));
    beginOrientation = other.beginOrientation;
    endOrientation = other.endOrientation;
    return *this;
}

ConductorProfile::~ConductorProfile()
{
    clear();
}

ConductorProfile ConductorProfile::fromSegments(const ConductorSegment *first, int begin, int end)
{
    ConductorProfile profile;
    for (const ConductorSegment *segment = first; segment; segment = segment->next())
        profile.segments.append(new ConductorSegmentProfile{segment->length(), segment->isHorizontal()});
    profile.beginOrientation = begin;
    profile.endOrientation = end;
    return profile;
}

double ConductorProfile::width() const
{
    // Lengths are signed, so pieces that run back cancel out: 20 and -5 give 15, the net distance
    // between the ends.
    double sum = 0;
    for (const ConductorSegmentProfile *segment : segments)
        if (segment->isHorizontal)
            sum += segment->length;
    return sum;
}

double ConductorProfile::height() const
{
    double sum = 0;
    for (const ConductorSegmentProfile *segment : segments)
        if (!segment->isHorizontal)
            sum += segment->length;
    return sum;
}

QList<ConductorSegmentProfile *> ConductorProfile::horizontalSegments() const
{
    // The pointers still belong to the profile and dangle once it is cleared, assigned to or
    // destroyed.
    QList<ConductorSegmentProfile *> result;
    for (ConductorSegmentProfile *segment : segments)
        if (segment->isHorizontal)
            result.append(segment);
    return result;
}

QList<ConductorSegmentProfile *> ConductorProfile::verticalSegments() const
{
    QList<ConductorSegmentProfile *> result;
    for (ConductorSegmentProfile *segment : segments)
        if (!segment->isHorizontal)
            result.append(segment);
    return result;
}

void ConductorProfile::clear()
{
    qDeleteAll(segments);
    segments.clear();
}

// Example: lengths 10 and 30 with offset -30 get -15 each; the first would become -5, so it is
// held at 0 and -5 is carried over. The next pass gives that to the second, leaving 0 and 10.
QList<double> shareLength(double offset, const QList<ConductorSegmentProfile *> &segments, double precision)
{
    QList<double> lengths;
    QList<int> signs;
    for (const ConductorSegmentProfile *segment : segments) {
        lengths.append(segment->length);
        signs.append(signOf(segment->length));
    }
    double remaining = offset;
    // The loop ends because a pass that carries something over has also set at least one more
    // length to zero.
    while (remaining > precision || remaining < -precision) {
        int live = 0;
        for (double length : qAsConst(lengths))
            live += length != 0 ? 1 : 0;
        // Nothing left to take the offset: it is dropped.
        if (live == 0)
            break;
        const double share = remaining / live;
        remaining = 0;
        for (int i = 0; i < lengths.size(); ++i) {
            // A zero length has no direction to keep, so it takes no share, even when it was zero
            // from the start.
            if (lengths.at(i) == 0)
                continue;
            lengths[i] += share;
            if (signOf(lengths.at(i)) != signs.at(i)) {
                remaining += signOf(share) * qAbs(lengths.at(i));
                lengths[i] = 0;
            }
        }
    }
    return lengths;
}
