#pragma once

#include <QObject>

namespace ProjectExplorer {

// A way of building a target. This host builds without configurations, so none is
// ever made; the type exists for the signals that name it.
class BuildConfiguration : public QObject
{
    Q_OBJECT
public:
    explicit BuildConfiguration(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace ProjectExplorer
