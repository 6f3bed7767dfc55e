#pragma once

#include "model/pproductfeature.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>

// A project's device set (main device and extension modules) and the number of
// blocks of each fbd type that the set allows.
class ProjectDeviceConfiguration : public QObject
{
public:
    static constexpr int kGateTypeCount = 141;
    static constexpr int kDefaultCount = 3000;

    explicit ProjectDeviceConfiguration(QObject *parent = nullptr);

    bool updateDeviceSpec(int mainDeviceCode, const QList<int> &extensionCodes);
    QList<int> getCurrentAvailableGates() const;
    QList<QPair<int, pProductFeature_t *>> getCurrentDeviceFeatures() const;
    QList<int> getCurrentDeviceNos();

private:
    void init_CurAvailableGates();
    void updateSpecialGates();

    QMap<int, pProductFeature_t *> m_catalogue;
    QList<int> m_availableGates;
    QList<QPair<int, pProductFeature_t *>> m_currentDeviceFeatures;
    QList<int> m_currentDeviceNos;
};
