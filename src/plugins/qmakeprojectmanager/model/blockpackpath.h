#pragma once

#include <QString>

// A block pack named by a diagram file is read only from the block-pack folder: the
// name must be a plain ".skvo" file name whose resolved path lies inside the folder.
// Returns the pack's path, or an empty string for any other name or a missing file.
QString blockPackPath(const QString &folder, const QString &fileName);
