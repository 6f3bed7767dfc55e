#pragma once

#include "mmsclient/mmstype.h"

#include <QByteArray>
#include <QString>

#include <vector>

class BerReader;
struct BerElement;

// The type of an MMS variable (TypeSpecification): a structure with named
// components, an array of one element type, or a basic type with its size.
class MmsVariableSpecification
{
public:
    MmsVariableSpecification() = default;
    static MmsVariableSpecification basic(MmsType type, int size = 0);
    static MmsVariableSpecification floatingPoint(bool doublePrecision);
    static MmsVariableSpecification structure(const std::vector<MmsVariableSpecification> &components);
    static MmsVariableSpecification array(int elementCount, const MmsVariableSpecification &elementType);

    MmsType type() const { return m_type; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Components of a structure, elements of an array, else the type's size
    // (bits, characters or octets; exponent width for a float).
    int getSize() const;
    const MmsVariableSpecification *getChildSpecificationByIndex(int index) const;
    const MmsVariableSpecification *child(const QString &name) const;
    const MmsVariableSpecification *elementType() const;
    const std::vector<MmsVariableSpecification> &components() const { return m_children; }

    // A TypeSpecification CHOICE element; false for unknown tags or a type name.
    static bool decode(const BerElement &element, BerReader &parent, MmsVariableSpecification *spec);
    QByteArray encode() const;

    bool operator==(const MmsVariableSpecification &other) const;

private:
    MmsType m_type = MMS_BOOLEAN;
    QString m_name;
    int m_size = 0;
    std::vector<MmsVariableSpecification> m_children; // components, or the one element type
};
