#pragma once

#include <QIdentityProxyModel>
#include <QStringList>

// The variable-address table with its enumerated columns as names (for reading and
// exporting the table).
class VarAddressTableIdentityModel : public QIdentityProxyModel
{
public:
    explicit VarAddressTableIdentityModel(QObject *project = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_iecList;
    QStringList m_dnp3List;
    QStringList m_modbusList;
};
