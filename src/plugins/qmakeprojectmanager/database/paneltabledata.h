#pragma once

#include "database/tabledata.h"

#include <QList>

#include <functional>

class QStandardItem;
class QStandardItemModel;

// Tables that a protocol panel shows: each table, by kind, mirrored in one model
// whose column 0 holds the row's id and, in a child table, column 1 its parent's id.
class PanelTableData : public TableData
{
    Q_OBJECT
public:
    // Numeric cells may keep their number under this role beside their text.
    static constexpr int NumberRole = Qt::UserRole + 1;
    // A real cell keeps its exact value under this role beside its shorter text.
    static constexpr int ExactValueRole = Qt::UserRole + 2;

    // Long fills let other events run after every this many rows of a model.
    static constexpr int RowsPerYield = 500;

    using TableData::TableData;

    virtual int tableCount() const = 0;
    virtual QStandardItemModel *model(int kind) const = 0;
    // Reloads every model from the database.
    virtual void initTableModels() = 0;
    // Deletes the rows with these ids from the kind's table (the models stay); false
    // when the database refused.
    virtual bool removeDatabaseRows(int kind, const QList<int> &ids) = 0;
    // Deletes every row of every table (the models stay).
    virtual void clearTables() = 0;
    // True while a long fill lets other events run.
    bool isFilling() const { return m_yielding > 0; }

    // A model cell read as a number: the number it keeps, else its text read as one
    // (padded ids and numbers alike); 0 when it is none.
    virtual qint64 cell(int kind, int row, int column) const;
    QString cellText(int kind, int row, int column) const;
    // A real cell's exact value; its text read as a number where it keeps none.
    double cellReal(int kind, int row, int column) const;
    // A model column as the panel's header shows it, and how many columns a model has.
    virtual QString columnCaption(int kind, int column) const = 0;
    virtual int modelColumnCount(int kind) const = 0;

protected:
    // Appends a model row; a long fill lets other events run after every
    // RowsPerYield rows of the model, isFilling() true meanwhile.
    void appendFilledRow(QStandardItemModel *model, const QList<QStandardItem *> &items);
    // Runs a reload of the models; one asked for while a fill lets other events run
    // does not nest in it but runs once when it ends.
    void reloadModels(const std::function<void()> &fill);

private:
    int m_yielding = 0;
    bool m_reloading = false;
    bool m_reloadAgain = false;
};
