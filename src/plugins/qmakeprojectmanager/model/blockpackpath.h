#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A block pack named by a diagram file is read only from the block-pack folder: the
// name must be a plain ".skvo" file name whose resolved path lies inside the folder.
// Returns the pack's path, or an empty string for any other name or a missing file.
QString blockPackPath(const QString &folder, const QString &fileName);

class ProjectData;

// The reason a pack file that reads is still refused wherever it is placed, saved or
// built: it holds a block this version cannot make (a type it does not know); its
// diagram places a block pack itself; it lacks the input or the output connector, or
// has two of one; a connection is linked to a pin its gate has not, or to two pins (a
// pin stands for one gate's input or output); or a connection's "connected" flag
// disagrees with its links. A line naming the file, the pack's blocks as its own file
// numbers them and their pins as the canvas shows them, without the closing full
// stop; empty for any other file.
QString blockPackRefusal(const QString &path);
// The same for the pack's model, read from path.
QString blockPackRefusal(const ProjectData &model, const QString &path);

// The model a pack file's bytes, read from path, give where it is placed, its source
// kept: null for bytes that do not read and for a pack refused for what it holds (it
// gives no pins). Its records are freed with erase().
ProjectData *placeablePackModel(const QByteArray &bytes, const QString &path);

// A placed pack's model as its own file numbers its blocks (a project renumbers them),
// read again from the bytes it was read from: the numbers its author sees. Null for a
// model read from no pack file, or bytes that no longer read.
std::shared_ptr<ProjectData> packAsFiled(const ProjectData &model);
