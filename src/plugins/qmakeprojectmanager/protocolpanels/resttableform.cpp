/*
 * Binds the two-level table form to the REST tables: servers as the parent side, their queries as
 * the child side. restSides describes both tables to the base form, and tablesOf picks the data
 * they come from. New rows travel from a dialog through the insert slots into RestTableData, by
 * way of the base's storeParent and storeChild. Edits take the same dialogs, filled from the model
 * row, and end in the update slots. Each slot asks rest() again and does nothing when there is no
 * table data.
 */
#include "protocolpanels/resttableform.h"

#include "databasepanels/celledit.h"
#include "iot/restrowdialogs.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"

namespace {

// One side only, so its index is 0, the number storeParent and storeChild get below.
// QT_TRANSLATE_NOOP merely marks the texts for translation; they stay English here and must be
// looked up later under the same "TwoLevelTableForm" context.
QVector<TwoLevelTableForm::Side> restSides()
{
    return {{{RestTableData::Servers, "dockWidget_pubTops", "dockWidgetContents_3", "widget_6", "label_4",
              "comboBox_sortPubTop", "pushButton_addPubTop", "pushButton_removePubTop", "treeView_pubsTopics",
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Rest Servers"),
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Server"),
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Server"), "rgb(155, 89, 182)", "rgb(240, 240, 240)",
              "#e4f7ff",
              {"Id", "Server URL", "Auth Path", "ExpToken", "TokenForReq", "ReqHeader"}},
             {RestTableData::Queries, "dockWidget_pubMes", "dockWidgetContents_4", "widget_8", "label_6",
              "comboBox_sortPubMes", "pushButton_addPubMes", "pushButton_removePubMes", "treeView_pubsMessages",
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Queries for Server :  ---"),
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Request"),
              QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Entry"), "rgb(175, 109, 202)", "rgb(240, 240, 240)",
              "rgb(196, 200, 255)",
              {"Id", "Method", "TrigBlock", "StatusBlock", "RoutePath", "ReqHeader", "ReqBody", "ObjFilter"}},
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "API Requests for  : %1"),
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "No Servers Selected"),
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "No REST servers is selected.\nSelect a server from the list "
                                                    "below to be able to add an entry."),
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Server Entry"),
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Server"),
             QT_TRANSLATE_NOOP("TwoLevelTableForm", "All subentries of the server will also\nbe removed. Do you want "
                                                    "to continue?")}};
}

} // namespace

RestTableForm::RestTableForm(LumaflwProjectCore *project, QWidget *parent)
    : TwoLevelTableForm(restSides(), parent)
{
    // Called from this body because virtual calls made while the base is being constructed would
    // not reach this class's tablesOf.
    setProject(project);
}

RestTableForm::~RestTableForm()
{
    // In this body virtual calls still reach itemEdited of this class; once the base destructor
    // runs they no longer do.
    commitCellInEdit(this);
}

PanelTableData *RestTableForm::tablesOf(ProjectDataTree *tree) const
{
    return tree ? tree->restTable : nullptr;
}

RestTableData *RestTableForm::rest() const
{
    // The cast is unchecked, so it relies on tables() being the set that tablesOf returned. A null
    // pointer stays null.
    return static_cast<RestTableData *>(tables());
}

void RestTableForm::addParent(int)
{
    NewRestServerDialog dialog(this);
    // Rows added while the dialog stays open arrive by this signal, the last one through the
    // accepted result.
    connect(&dialog, &NewRestServerDialog::addRow, this, &RestTableForm::insertRestServerRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertRestServerRow(dialog.row());
}

void RestTableForm::addChild(int)
{
    NewRestQueryDialog dialog(projectTree(), this);
    connect(&dialog, &NewRestQueryDialog::addRow, this, &RestTableForm::insertRestQueryRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertRestQueryRow(dialog.row());
}

void RestTableForm::insertRestServerRow(pREST_ServerObjectRow_t row)
{
    if (rest())
        storeParent(0, [&] { rest()->addServerRow(row); });
}

void RestTableForm::insertRestQueryRow(pREST_QueryObjectRow_t row)
{
    if (rest())
        storeChild(0, [&](int serverId) {
            // The server chosen in the form decides the owner, whatever id the dialog left in the
            // row.
            row.rsrv_id = serverId;
            rest()->addQueryRow(row);
        });
}

void RestTableForm::editRow(int kind, int row)
{
    // Read before a dialog opens: the row number is not used again afterwards, so the update goes
    // by id even if rows shift meanwhile.
    const int id = int(number(kind, row, 0));
    if (kind == RestTableData::Servers) {
        NewRestServerDialog dialog(this);
        // The dialog takes columns 5 and 6 ahead of 3 and 4, so these arguments do not follow the
        // table's order.
        dialog.setEditRow(text(kind, row, 1), text(kind, row, 2), text(kind, row, 5), text(kind, row, 6),
                          text(kind, row, 3), text(kind, row, 4));
        if (UserPrompt::exec(dialog) != QDialog::Accepted)
            return;
        pREST_ServerObjectRow_t edited = dialog.row();
        // The dialog is not given the id; without setting it here the update would not know its
        // row.
        edited.rsrv_id = id;
        updateRestServerRow(edited);
        return;
    }
    NewRestQueryDialog dialog(projectTree(), this);
    // Column 1 is the parent server's id, handed over so that the edited row can keep its owner.
    // The two block columns go in as 4, then 3.
    dialog.setEditRow(int(number(kind, row, 1)), block(kind, row, 4), block(kind, row, 3),
                      quint8(number(kind, row, 2)), text(kind, row, 5), text(kind, row, 6), text(kind, row, 7),
                      text(kind, row, 8));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pREST_QueryObjectRow_t edited = dialog.row();
    edited.rqry_id = id;
    updateRestQryRow(edited);
}

void RestTableForm::updateRestServerRow(pREST_ServerObjectRow_t row)
{
    if (rest())
        rest()->updateServerRow(row);
}

void RestTableForm::updateRestQryRow(pREST_QueryObjectRow_t row)
{
    if (rest())
        rest()->updateQueryRow(row);
}

void RestTableForm::itemEdited(int kind, QStandardItem *item)
{
    rest()->updateDatabaseTableModelitem(kind, item);
}
