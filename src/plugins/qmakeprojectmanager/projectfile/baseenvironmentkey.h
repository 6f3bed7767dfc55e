#pragma once

#include <QString>

// Key of the shared table of base environments: build root, stash file and
// whether the evaluation is a host build.
class BaseEnvironmentKey
{
public:
    BaseEnvironmentKey() = default;
    BaseEnvironmentKey(const QString &buildRoot, const QString &stashFile, bool hostBuild);

    QString buildRoot;
    QString stashFile;
    bool hostBuild = false;

    bool operator==(const BaseEnvironmentKey &other) const;
    bool operator!=(const BaseEnvironmentKey &other) const { return !(*this == other); }
};

uint qHash(const BaseEnvironmentKey &key);
