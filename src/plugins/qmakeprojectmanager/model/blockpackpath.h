#pragma once

#include <QString>

// A block pack named by a diagram file is read only from the block-pack folder: the
// name must be a plain ".skvo" file name whose resolved path lies inside the folder.
// Returns the pack's path, or an empty string for any other name or a missing file.
QString blockPackPath(const QString &folder, const QString &fileName);

// The reason a pack file that reads is still refused: its diagram places a block pack
// itself. A line naming the file, without the closing full stop; empty for any other file.
QString nestedBlockPackReason(const QString &path);
