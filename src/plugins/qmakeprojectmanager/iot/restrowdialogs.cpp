/*
 * Builds the two REST forms, one for a server and one for a query, and moves their fields into row
 * structs. fieldsAccepted checks the texts, readRow copies the widgets into m_row, and handOver
 * emits m_row, so readRow has to run before handOver for the signal to carry the current input.
 * setEditRow fills the same widgets from an existing row and then switches to edit mode. The text
 * limits come from RestTableData, which uses the same ones for its schema and image section.
 */
#include "iot/restrowdialogs.h"

#include "iot/formgrid.h"

#include "database/blocklabellist.h"
#include "database/itemcombobox.h"
#include "database/rowdialogfields.h"
#include "database/tablefieldcheck.h"
#include "iot/resttabledata.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringListModel>
#include <QPlainTextEdit>

namespace {

// The widget names matter: "lineEdit_srvUrl" pairs with on_lineEdit_srvUrl_textChanged in the
// pattern of Qt's connect-by-name, so rename the field and its slot together.
QLineEdit *lineField(FormGrid &grid, const char *name, int row, const QString &placeholder = QString())
{
    auto *field = grid.add(new QLineEdit, name, row, 0, 2);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

// ---- server ----

NewRestServerDialog::NewRestServerDialog(QWidget *parent)
    : IotRowDialog(parent)
{
    setWindowTitle(tr("New REST Server"));
    resize(331, 420);
    FormGrid grid(this);
    grid.label("label", tr("Server Url"), 0);
    m_url = lineField(grid, "lineEdit_srvUrl", 1, QStringLiteral("eg: https://api.example.com:8443"));
    grid.label("label_2", tr("Auth Route Path"), 2);
    m_authRoute = lineField(grid, "lineEdit_authRoute", 3, QStringLiteral("eg: /api/login"));
    grid.label("label_3", tr("Headers"), 4);
    m_headers = lineField(grid, "lineEdit_headers", 5, QStringLiteral("Key1 : Value1,  Key2 : Value2"));
    grid.label("label_4", tr("Request Body"), 6);
    m_body = grid.add(new QPlainTextEdit, "textEdit_requestBody", 7, 0, 2);
    grid.label("label_5", tr("Expected Auth Token Name"), 8);
    m_expectedToken = lineField(grid, "lineEdit_expectedToken", 9, QStringLiteral("eg: AuthToken"));
    grid.label("label_6", tr("Token Name For Queries"), 10);
    m_tokenForQueries = lineField(grid, "lineEdit_tokenForQueries", 11, QStringLiteral("eg: Token"));
    finishForm(grid, 12, 1);
    // The URL starts empty, so neither button may submit yet. From then on the text-changed slot
    // passes both to followKeyField.
    okButton()->setEnabled(false);
    addAndContinueButton()->setEnabled(false);
}

// Takes no row id, and readRow sets none either, so the caller has to put rsrv_id into the row
// before using it for an update.
void NewRestServerDialog::setEditRow(const QString &rootUrl, const QString &authRoutePath,
                                     const QString &requestHeaders, const QString &requestBody,
                                     const QString &expectedTokenName, const QString &tokenNameForRequests)
{
    m_url->setText(rootUrl);
    m_authRoute->setText(authRoutePath);
    m_headers->setText(requestHeaders);
    m_body->setPlainText(requestBody);
    m_expectedToken->setText(expectedTokenName);
    m_tokenForQueries->setText(tokenNameForRequests);
    enterEditMode();
}

void NewRestServerDialog::on_lineEdit_srvUrl_textChanged(const QString &)
{
    RowDialogFields::followKeyField(m_url, okButton(), addAndContinueButton());
}

bool NewRestServerDialog::fieldsAccepted()
{
    // The checks share one list and none returns early, so several bad fields are reported
    // together.
    QStringList reasons;
    TableFieldCheck::latin1Text(m_url, tr("Server Url"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_authRoute, tr("Auth Route Path"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_headers, tr("Headers"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_body, tr("Request Body"), RestTableData::TextSize, &reasons);
    // The two token names have their own limit because they go into fixed fields of the server
    // record; the other texts are written with a length.
    TableFieldCheck::latin1Text(m_expectedToken, tr("Expected Auth Token Name"), RestTableData::TokenFieldSize, &reasons);
    TableFieldCheck::latin1Text(m_tokenForQueries, tr("Token Name For Queries"), RestTableData::TokenFieldSize,
                                &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void NewRestServerDialog::readRow()
{
    m_row.rootUrl = m_url->text();
    m_row.authRoutePath = m_authRoute->text();
    m_row.expectedTokenName = m_expectedToken->text();
    m_row.tokenNameForRequests = m_tokenForQueries->text();
    m_row.requestBody = m_body->toPlainText();
    m_row.requestHeaders = m_headers->text();
}

void NewRestServerDialog::handOver()
{
    emit addRow(m_row);
    // The fields are not cleared here, so the URL just sent is still in the form; the pale red
    // background marks it.
    m_url->setStyleSheet(QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}"));
}

// ---- query ----

NewRestQueryDialog::NewRestQueryDialog(const ProjectDataTree *tree, QWidget *parent)
    : IotRowDialog(parent)
    , m_blocks(new BlockLabelList(tree, QStringLiteral("NULL"), this))
{
    setWindowTitle(tr("New REST Query"));
    resize(315, 516);
    FormGrid grid(this);
    grid.label("label", tr("Method"), 0);
    m_method = grid.add(new QComboBox, "comboBox_method", 1, 0, 2);
    // The position in this list is the stored method: GET 0, POST 1, PUT 2, DELETE 3. Reordering
    // or inserting entries would change the meaning of rows already saved, so new methods belong
    // at the end.
    m_method->addItems({QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("DELETE")});
    grid.label("label_2", tr("Route Path:"), 2);
    m_routePath = lineField(grid, "lineEdit_routePath", 3);
    grid.label("label_3", tr("Request Headers:"), 4);
    m_requestHeaders = lineField(grid, "lineEdit_requestHeaders", 5);
    grid.label("label_4", tr("Request Body:"), 6);
    m_body = grid.add(new QPlainTextEdit, "textEdit_requestBody", 7, 0, 2);
    grid.label("label_5", tr("Reply Object Filter"), 8);
    m_objectFilter = grid.add(new QPlainTextEdit, "textEdit_objFilter", 9, 0, 2);
    grid.label("label_6", tr("Select Block for Status Value"), 10);
    m_statusBlock = grid.add(new ItemComboBox, "widget_statusBlock", 11, 0, 2);
    grid.label("label_7", tr("Select Trigger Block"), 12);
    m_triggerBlock = grid.add(new ItemComboBox, "widget_trigBlock", 13, 0, 2);
    // Both choosers list the same block model, so a block appears in either under the same label.
    for (ItemComboBox *chooser : {m_statusBlock, m_triggerBlock}) {
        chooser->setModel(m_blocks->model());
        chooser->setMinimumHeight(20);
    }
    finishForm(grid, 14, 1);
    okButton()->setEnabled(false);
    addAndContinueButton()->setEnabled(false);
}

void NewRestQueryDialog::setEditRow(int rsrv_id, quint16 statusBlock, quint16 triggerBlock,
                                    int method, const QString &routePath, const QString &requestHeader,
                                    const QString &requestBody, const QString &responseObjectFilter)
{
    // Kept in m_row because the form has no field for the server and readRow leaves it alone. The
    // query's own id is not taken, so the caller supplies rqry_id. For a new query nothing in this
    // class sets rsrv_id, so the receiver of addRow has to fill in the server.
    m_row.rsrv_id = rsrv_id;
    m_blocks->showBlock(m_statusBlock, statusBlock);
    m_blocks->showBlock(m_triggerBlock, triggerBlock);
    m_method->setCurrentIndex(method);
    m_routePath->setText(routePath);
    m_requestHeaders->setText(requestHeader);
    m_body->setPlainText(requestBody);
    m_objectFilter->setPlainText(responseObjectFilter);
    enterEditMode();
}

void NewRestQueryDialog::on_lineEdit_routePath_textChanged(const QString &)
{
    // The route path is this form's key field, as the URL is for a server.
    RowDialogFields::followKeyField(m_routePath, okButton(), addAndContinueButton());
}

bool NewRestQueryDialog::fieldsAccepted()
{
    QStringList reasons;
    // Only the texts are checked; the method and the two blocks come from lists.
    TableFieldCheck::latin1Text(m_routePath, tr("Route Path"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_requestHeaders, tr("Request Headers"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_body, tr("Request Body"), RestTableData::TextSize, &reasons);
    TableFieldCheck::latin1Text(m_objectFilter, tr("Reply Object Filter"), RestTableData::TextSize, &reasons);
    return TableFieldCheck::accepted(this, reasons);
}

void NewRestQueryDialog::readRow()
{
    m_row.statusBlockNumber = m_blocks->blockNumber(m_statusBlock);
    m_row.trigBlockNumber = m_blocks->blockNumber(m_triggerBlock);
    m_row.requestBody = m_body->toPlainText();
    m_row.responseObjectFilter = m_objectFilter->toPlainText();
    m_row.requestHeader = m_requestHeaders->text();
    m_row.routePath = m_routePath->text();
    // A combo box without a selection has index -1, which would become 65535 as a quint16. qMax
    // turns it into 0, which is GET.
    m_row.type = quint16(qMax(0, m_method->currentIndex()));
}

void NewRestQueryDialog::handOver()
{
    emit addRow(m_row);
}
