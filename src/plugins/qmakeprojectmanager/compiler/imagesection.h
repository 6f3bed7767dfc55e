#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

class BlockNoManager;
class ProjectDataTree;
class SectionWriter;

// The configuration sections of the device image, in the order they are appended.
enum class ImageSection {
    RegisterMap,
    Iec61850,
    StringTable,
    AinConfig,
    RtdConfig,
    Mqtt,
    Dnp3,
    Nat,
    Meter,
    Iec103,
    Rest,
    TimeSync
};

// Writes one section from the project's table object. Returns false when the
// section is absent (no table, or a table whose section is written only when it
// has rows); the header fields of an absent section stay 0. What the stored values
// hold that their fields cannot is refused by the writer.
using ImageSectionBuilder = std::function<bool(ProjectDataTree *tree, BlockNoManager *numbers,
                                               int imageFormat, SectionWriter *section)>;

// The limits of one section's fields that the project's table exceeds (16-bit counts
// and lengths, for instance), one text each naming the table and the limit; empty
// when the section fits. Any text fails the build: a wrapped count would give the
// device a corrupt section.
using ImageSectionLimitCheck = std::function<QStringList(ProjectDataTree *tree)>;

// Whether the project's table holds what places its section in the image.
using ImageSectionPlaced = std::function<bool(ProjectDataTree *tree)>;
