/*
 * Declares the REST form as a thin layer over the two-level form: the overrides supply its tables,
 * dialogs and cell edits, and the public slots store finished rows.
 */
#pragma once

#include "protocolpanels/twoleveltableform.h"

#include "iot/resttabledata.h"

// "REST Table": the REST servers, and below them the queries of the chosen server.
class RestTableForm : public TwoLevelTableForm
{
    Q_OBJECT
public:
    explicit RestTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~RestTableForm() override;

public slots:
    // The insert slots serve both the dialogs' addRow signals and their accepted rows.
    void insertRestServerRow(pREST_ServerObjectRow_t row);
    void insertRestQueryRow(pREST_QueryObjectRow_t row);
    void updateRestServerRow(pREST_ServerObjectRow_t row);
    void updateRestQryRow(pREST_QueryObjectRow_t row);

protected:
    PanelTableData *tablesOf(ProjectDataTree *tree) const override;
    void addParent(int side) override;
    void addChild(int side) override;
    void editRow(int kind, int row) override;
    void itemEdited(int kind, QStandardItem *item) override;

private:
    RestTableData *rest() const;
};
