#pragma once

#include <QHash>
#include <QPair>
#include <QSharedData>
#include <QString>
#include <QStringList>

// Feature directories (each ending in "/") and the found path per
// (feature file name, calling file); shared by an evaluator and the evaluators it
// creates for separate maps, all on one thread.
class FeatureSearchPaths : public QSharedData
{
public:
    QStringList directories;
    QHash<QPair<QString, QString>, QString> cache;
};
