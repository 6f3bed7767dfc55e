#pragma once

#include <QObject>
#include <QString>

namespace Core {

// A version control system the host knows; this host knows none.
class IVersionControl : public QObject
{
    Q_OBJECT
public:
    explicit IVersionControl(QObject *parent = nullptr) : QObject(parent) {}
    virtual QString displayName() const = 0;
};

class VcsManager : public QObject
{
    Q_OBJECT
public:
    static VcsManager *instance();
    // Always null: no version control is managed here.
    static IVersionControl *findVersionControlForDirectory(const QString &directory,
                                                           QString *topLevelDirectory = nullptr);

private:
    VcsManager() = default;
};

} // namespace Core
