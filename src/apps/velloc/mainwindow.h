#pragma once

#include "iec61850workbook.h"
#include "iedbrowser.h"
#include "sclloader.h"

#include <QMainWindow>
#include <QModelIndex>

#include <memory>

class IedConnection;
class QLineEdit;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;
class QTreeView;
class TableWidgetAdapter;
class TagSelectBox;

// Velloc's window: an IED's data, datasets and reports in three trees (browsed online
// or read from an SCL file), the four tables the engineer collects from them, line
// labels for their cells, and the export of the tables as the IEC 61850 exchange
// workbook.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *Version = "1.7";

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    SclLoader *sclLoader() { return &m_scl; }
    IedBrowser *browser() { return &m_browser; }
    bool sclMode() const { return m_sclMode; }
    int lastFc() const { return m_browser.lastFc(); }
    QStandardItemModel *dataModel() const { return m_dataModel; }
    QStandardItemModel *datasetModel() const { return m_datasetModel; }
    QStandardItemModel *reportModel() const { return m_reportModel; }
    TableWidgetAdapter *doTable() const { return m_doTable.get(); }
    TableWidgetAdapter *datasetObjectsTable() const { return m_datasetObjectsTable.get(); }
    TableWidgetAdapter *reportsTable() const { return m_reportsTable.get(); }
    TableWidgetAdapter *datasetsTable() const { return m_datasetsTable.get(); }
    QTableWidget *pendingTable() const { return m_pendingTable; }
    int pendingRow() const { return m_pendingRow; }
    int pendingColumn() const { return m_pendingColumn; }

    // Writes the workbook into "KvoExports" of the home folder under that name.
    void exportIec61850Workbook(const QString &fileName);
    static void removeSelectedRows(QTableView *table);

public slots:
    void on_currentIndexChanged(int row);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_ReadRaport_clicked();
    void on_pushButton_ReadObject_clicked();
    void on_treeView_clicked(const QModelIndex &index);
    void on_treeView_2_clicked(const QModelIndex &index);
    void on_treeView_doubleClicked(const QModelIndex &index);
    void on_treeView_3_doubleClicked(const QModelIndex &index);
    void on_treeView_2_doubleClicked(const QModelIndex &index);
    void on_treeView_3_clicked(const QModelIndex &index);
    void on_pushButton_SCLSelect_clicked();
    void on_pushButton_SCLLoad_clicked();
    void on_groupBox_clicked();
    void on_groupBox_2_clicked();
    void on_pushButton_ImportPLC_clicked();
    void on_tableWidget_DO_cellDoubleClicked(int row, int column);
    void on_tableWidget_Datasets_cellDoubleClicked(int row, int column);
    void on_tableWidget_DatasetObjects_cellDoubleClicked(int row, int column);
    void on_tableWidget_Reports_cellDoubleClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void buildTables();
    QWidget *buildTreesColumn();
    QWidget *buildTablesColumn();
    QWidget *buildLabelsColumn();
    // Three new models, each with its one header, not yet shown.
    QList<QStandardItemModel *> newTreeModels();
    // Shows the models in the three trees; the old ones go.
    void showTreeModels(const QList<QStandardItemModel *> &models);
    // Reads port and host, disables the window and opens the action's connection; null
    // (window enabled again) when the input is too long or no connection was made. A
    // quiet opening leaves the window enabled and says nothing.
    std::unique_ptr<IedConnection> openConnection(bool quiet = false);
    // The port field read by the one whole-number rule, 0 to 65535; a text that is
    // none is refused with the refusal box (unless quiet) and nothing is dialled.
    bool readPort(quint16 *port, bool quiet = false);
    // Reads a value online for a tree double-click; 15 when it could not be read.
    int readOnlineType(const QString &reference, int fc, const QString &fcText, bool quiet, bool *failed);
    void readRapor(const QString &reference);
    void appendInfo(const QString &line);
    // Writes a line of the Info Screen for a clicked item: its text and kind.
    void describe(const QModelIndex &index);
    // The functional constraint of a datasets-tree item: its own or its member's,
    // else the one of the last member browsed.
    int memberConstraint(const QModelIndex &index) const;
    void setPending(QTableWidget *table, int row, int column);
    void chooseLabel();
    TableWidgetAdapter *adapterOf(QTableWidget *table) const;
    // The index of the device among those rows were collected from, added when new.
    int deviceIndex(const Iec61850Device &device);
    // The server the connection fields name, as a device named by its address.
    Iec61850Device onlineDevice() const;
    // The IED of the SCL file loaded last.
    Iec61850Device sclDevice() const;

    SclLoader m_scl;
    bool m_sclMode = false;
    // Every device the trees were filled from, in the order loaded; each table row
    // names the one it came from, and the trees' own.
    QList<Iec61850Device> m_devices;
    int m_treeDevice = -1;
    std::unique_ptr<TableWidgetAdapter> m_doTable;
    std::unique_ptr<TableWidgetAdapter> m_datasetObjectsTable;
    std::unique_ptr<TableWidgetAdapter> m_reportsTable;
    std::unique_ptr<TableWidgetAdapter> m_datasetsTable;
    QTableWidget *m_pendingTable = nullptr;
    int m_pendingRow = -1;
    int m_pendingColumn = -1;
    QStandardItemModel *m_dataModel = nullptr;
    QStandardItemModel *m_datasetModel = nullptr;
    QStandardItemModel *m_reportModel = nullptr;
    QStandardItemModel *m_labelModel = nullptr;
    IedBrowser m_browser;

    QGroupBox *m_online = nullptr;
    QGroupBox *m_sclGroup = nullptr;
    QLineEdit *m_ip = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_sclFile = nullptr;
    QComboBox *m_ieds = nullptr;
    QProgressBar *m_progress = nullptr;
    QTreeView *m_dataTree = nullptr;
    QTreeView *m_datasetTree = nullptr;
    QTreeView *m_reportTree = nullptr;
    QTableWidget *m_doWidget = nullptr;
    QTableWidget *m_datasetsWidget = nullptr;
    QTableWidget *m_datasetObjectsWidget = nullptr;
    QTableWidget *m_reportsWidget = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_importLabels = nullptr;
    QLineEdit *m_labelsFile = nullptr;
    TagSelectBox *m_labelPicker = nullptr;
    QPlainTextEdit *m_info = nullptr;
};
