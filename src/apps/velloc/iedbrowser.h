#pragma once

#include "mmsclient/functionalconstraint.h"

#include <QObject>
#include <QString>

#include <memory>

class IedConnection;
class MmsVariableSpecification;
class QStandardItem;
class QStandardItemModel;

// Reads an IED over MMS into the browser's trees: the whole server (Connect), one
// object's attribute tree (Read Object), and single values for the tables. Every
// action works on the connection it is given; progress and failures are lines for
// the Info Screen.
class IedBrowser : public QObject
{
    Q_OBJECT
public:
    // Limits of what is sent to the server and shown.
    static constexpr int MaxHost = 127;
    static constexpr int MaxReferenceField = 511;
    static constexpr int MaxReference = 129;
    static constexpr int MaxFc = 7;

    explicit IedBrowser(QObject *parent = nullptr);

    // Time-outs of the connections it opens (connect, request, close; milliseconds).
    void setTimeouts(int connectMs, int requestMs, int closeMs);
    // A connection to the host; null when it could not be made.
    std::unique_ptr<IedConnection> open(const QString &host, quint16 port);

    void browseIed(IedConnection &connection, QStandardItemModel *data, QStandardItemModel *datasets,
                   QStandardItemModel *reports);
    // The object of the text ("reference[FC]") at row 0 of the reports tree.
    void readObjectSpec(IedConnection &connection, const QString &text, QStandardItemModel *reports);
    void addAttributeTree(const MmsVariableSpecification *specification, QStandardItem *parent,
                          const QString &prefix);
    void listDataAttributes(const QString &reference, IedConnection &connection, QStandardItem *parent);

    struct Value
    {
        int type = 15;
        QString typeString;
        QString printed;
    };
    // Reads one value; false (after the failure line) when it could not be read.
    bool readValue(IedConnection &connection, const QString &reference, int fc, Value *value);

    int lastFc() const { return m_lastFc; }

signals:
    void message(const QString &line);

private:
    // The reference, or empty after the "Reference too long: " line.
    QString checked(const QString &reference);
    bool browseNode(IedConnection &connection, const QString &device, const QString &node, QStandardItem *dataItem,
                    QStandardItem *datasetItem, QStandardItem *reportItem);

    int m_lastFc = -1;
    int m_connectMs = 10000;
    int m_requestMs = 5000;
    int m_closeMs = 2000;
};
