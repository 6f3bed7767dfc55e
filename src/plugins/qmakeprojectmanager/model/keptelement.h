#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

// An element of a diagram file that this version does not read, kept as the file gave
// it and written back: its attributes in the file's order, its text, and its child
// elements (a piece of text between two of them is a child without a name).
struct KeptElement
{
    QString name;
    QString text;
    QVector<QPair<QString, QString>> attributes;
    QList<KeptElement> children;
    // Among the elements this version reads, the one it followed in the file; empty
    // when none came before it.
    QString after;

    bool operator==(const KeptElement &other) const
    {
        return name == other.name && text == other.text && attributes == other.attributes
            && children == other.children && after == other.after;
    }
    bool operator!=(const KeptElement &other) const { return !(*this == other); }
};

// The elements of one item (or of the document, or its scene) that were kept, in file order.
using KeptElements = QList<KeptElement>;
