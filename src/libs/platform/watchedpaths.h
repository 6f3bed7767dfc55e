#pragma once

#include <QString>
#include <QStringList>

// What a file watcher watches to see every change of the files at these paths,
// present or absent: each file there, the folder it is in (a file made, removed or
// renamed over), for a symbolic link the folders of the link and of each target it
// leads to (a link retargeted), and for a path whose folder is missing the nearest
// folder there is (the folder and the file made later). Resources are left out.
QStringList pathsToWatch(const QStringList &paths);
