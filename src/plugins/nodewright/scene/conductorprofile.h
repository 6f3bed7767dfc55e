#pragma once

#include <QList>

class ConductorSegment;

struct ConductorSegmentProfile
{
    double length = 0;   // signed
    bool isHorizontal = true;
};

// The shape of a link's path, kept so an edited route survives moves of its ends.
class ConductorProfile
{
public:
    ConductorProfile() = default;
    ConductorProfile(const ConductorProfile &other);
    ConductorProfile &operator=(const ConductorProfile &other);
    ~ConductorProfile();

    // The shape of a chain, with the facings of its two ports.
    static ConductorProfile fromSegments(const ConductorSegment *first, int beginOrientation, int endOrientation);

    QList<ConductorSegmentProfile *> segments;
    int beginOrientation = 0;
    int endOrientation = 0;

    double width() const;
    double height() const;
    QList<ConductorSegmentProfile *> horizontalSegments() const;
    QList<ConductorSegmentProfile *> verticalSegments() const;
    bool isNull() const { return segments.isEmpty(); }
    void clear();
};

// Shares an offset over the segment lengths (signed), never letting one change its
// direction: a length that would is held at zero and the rest goes to the others.
QList<double> shareLength(double offset, const QList<ConductorSegmentProfile *> &segments, double precision = 0.01);
