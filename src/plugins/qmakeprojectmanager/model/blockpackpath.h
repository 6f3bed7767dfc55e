#pragma once

#include <QString>

// A block pack named by a diagram file is read only from the block-pack folder: the
// name must be a plain ".skvo" file name whose resolved path lies inside the folder.
// Returns the pack's path, or an empty string for any other name or a missing file.
QString blockPackPath(const QString &folder, const QString &fileName);

class ProjectData;

// The reason a pack file that reads is still refused wherever it is placed, saved or
// built: its diagram places a block pack itself, or gives one connection of a connector
// to two gates (a pin stands for one gate's input or output). A line naming the file,
// without the closing full stop; empty for any other file.
QString blockPackRefusal(const QString &path);
// The same for the pack's model, read from path.
QString blockPackRefusal(const ProjectData &model, const QString &path);
