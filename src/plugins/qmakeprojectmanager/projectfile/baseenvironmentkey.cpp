/*
 * Makes the key usable in a QHash: equality compares all three members and the hash mixes the same
 * three, so equal keys hash alike.
 */
#include "baseenvironmentkey.h"

#include <QHash>

BaseEnvironmentKey::BaseEnvironmentKey(const QString &buildRoot_, const QString &stashFile_, bool hostBuild_)
    : buildRoot(buildRoot_), stashFile(stashFile_), hostBuild(hostBuild_)
{
}

bool BaseEnvironmentKey::operator==(const BaseEnvironmentKey &other) const
{
    return buildRoot == other.buildRoot && stashFile == other.stashFile && hostBuild == other.hostBuild;
}

uint qHash(const BaseEnvironmentKey &key)
{
    return qHash(key.buildRoot, 0) ^ qHash(key.stashFile, 0) ^ uint(key.hostBuild);
}
