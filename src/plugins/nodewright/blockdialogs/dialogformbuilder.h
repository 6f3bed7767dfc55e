#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QGridLayout;
class QGroupBox;
class QWidget;

namespace Ui {
class GenelDialogForm;
}

// Turns a gate's form-widget descriptions into labelled fields on the parameter
// page of a block dialog, adds the fields every block has, and finds each field
// again by its catalogue name. It creates and places widgets; values are the
// dialog's business.
class DialogFormBuilder : public QObject
{
    Q_OBJECT
public:
    struct FormField
    {
        QString name;
        QWidget *widget = nullptr; // owned by the dialog page; null for an unknown kind
        QString caption;           // as the user reads it beside the field, with its group
    };
    struct FormGroup
    {
        QString title;
        QGridLayout *layout = nullptr;
        int nextRow = 0;
        QGroupBox *box = nullptr;
    };

    DialogFormBuilder(const QList<QStringList> &descriptions, Ui::GenelDialogForm *form, QObject *parent = nullptr);

    void buildForm();
    // The widget of the first field registered under `name`, or null.
    QWidget *widget(const QString &name) const;
    template <typename T>
    T *field(const QString &name) const { return qobject_cast<T *>(widget(name)); }

    const QList<FormField> &fields() const { return m_fields; }
    const QList<FormGroup> &groups() const { return m_groups; }
    int row() const { return m_row; }

private:
    // The index of the group with that title, made and placed when new.
    int groupFor(const QString &title);
    void addCommonFields();
    QWidget *createField(const QStringList &description, FormGroup *group);
    void placePair(QWidget *label, QWidget *field, FormGroup *group);
    void placeFullWidth(QWidget *widget);
    QWidget *parentFor(FormGroup *group) const;

    QList<QStringList> m_descriptions;
    QList<FormField> m_fields;
    QList<FormGroup> m_groups;
    Ui::GenelDialogForm *m_form;
    int m_row = 0;
};
