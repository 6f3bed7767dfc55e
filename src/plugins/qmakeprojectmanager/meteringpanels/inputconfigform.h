#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class AinConfigTableData;
class LumaflwProjectCore;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// The settings of the project's analogue ("Ain Config") or RTD ("Rtd Config") inputs,
// one row per input in offset order, edited in place. The two panels differ only in
// their descriptor.
class InputConfigForm : public QWidget
{
    Q_OBJECT
public:
    struct Descriptor
    {
        bool rtd;
        const char *formName;
        const char *viewName;
        const char *dockTitle;
        int comboKind;
        const char *infoText;
        QSize size;
    };

    ~InputConfigForm() override;

    // Binds the form to the project's input table and binds the diagrams' input blocks.
    void setProject(LumaflwProjectCore *project);
    QTreeView *view() const { return m_view; }

public slots:
    void onDataChanged(QStandardItem *item);
    void updateTable(bool firstrun = false);

protected:
    InputConfigForm(const Descriptor &descriptor, QWidget *parent);

private:
    const Descriptor m_descriptor;
    QPointer<LumaflwProjectCore> m_project;
    QStandardItemModel *m_model = nullptr;
    AinConfigTableData *m_table = nullptr;
    QTreeView *m_view;
    QList<QMetaObject::Connection> m_bindings;
};

// "Ain Config": the analogue inputs.
class AinConfig : public InputConfigForm
{
    Q_OBJECT
public:
    explicit AinConfig(QWidget *parent = nullptr);
    AinConfig(LumaflwProjectCore *project, QWidget *parent);
};

// "Rtd Config": the RTD inputs.
class RtdConfig : public InputConfigForm
{
    Q_OBJECT
public:
    explicit RtdConfig(QWidget *parent = nullptr);
    RtdConfig(LumaflwProjectCore *project, QWidget *parent);
};
