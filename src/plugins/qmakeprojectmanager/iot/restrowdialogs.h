/*
 * Declares the server and query forms, which plug into IotRowDialog through the same three
 * overrides: fieldsAccepted validates, readRow fills m_row and handOver emits it. The finished row
 * leaves through the addRow signal or through row(). Neither class touches the database; saving is
 * left to whoever receives the row.
 */
#pragma once

#include "iot/iotrowdialog.h"
#include "iot/resttabledata.h"

#include <QMetaType>

class BlockLabelList;
class ItemComboBox;
class ProjectDataTree;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The row dialogs of the REST panel: a server, and a query sent to the current one.
// Headers, bodies and token names are shown as typed, since they are edited here.

class NewRestServerDialog : public IotRowDialog
{
    Q_OBJECT
public:
    explicit NewRestServerDialog(QWidget *parent = nullptr);

    // Returns a copy of what readRow last stored, not the text currently in the widgets.
    pREST_ServerObjectRow_t row() const { return m_row; }
    void setEditRow(const QString &rootUrl, const QString &authRoutePath, const QString &requestHeaders,
                    const QString &requestBody, const QString &expectedTokenName,
                    const QString &tokenNameForRequests);

signals:
    void addRow(pREST_ServerObjectRow_t row);

private slots:
    void on_lineEdit_srvUrl_textChanged(const QString &text);

private:
    bool fieldsAccepted() override;
    void readRow() override;
    void handOver() override;

    QLineEdit *m_url;
    QLineEdit *m_authRoute;
    QLineEdit *m_headers;
    QPlainTextEdit *m_body;
    QLineEdit *m_expectedToken;
    QLineEdit *m_tokenForQueries;
    // rsrv_id is not set by this dialog.
    pREST_ServerObjectRow_t m_row;
};

class NewRestQueryDialog : public IotRowDialog
{
    Q_OBJECT
public:
    NewRestQueryDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);

    pREST_QueryObjectRow_t row() const { return m_row; }
    // The method is the index in the method list, 0 for GET to 3 for DELETE.
    void setEditRow(int rsrv_id, quint16 statusBlock, quint16 triggerBlock, int method,
                    const QString &routePath, const QString &requestHeader, const QString &requestBody,
                    const QString &responseObjectFilter);

signals:
    void addRow(pREST_QueryObjectRow_t row);

private slots:
    void on_lineEdit_routePath_textChanged(const QString &text);

private:
    bool fieldsAccepted() override;
    void readRow() override;
    void handOver() override;

    BlockLabelList *m_blocks;
    QComboBox *m_method;
    QLineEdit *m_routePath;
    QLineEdit *m_requestHeaders;
    QPlainTextEdit *m_body;
    QPlainTextEdit *m_objectFilter;
    ItemComboBox *m_statusBlock;
    ItemComboBox *m_triggerBlock;
    // Also carries the rsrv_id given to setEditRow, which no widget shows.
    pREST_QueryObjectRow_t m_row;
};

// Lets the row structs be held in a QVariant.
Q_DECLARE_METATYPE(pREST_ServerObjectRow_t)
Q_DECLARE_METATYPE(pREST_QueryObjectRow_t)
