/*
 * Builds the rows of a block's parameter page from string lists and registers each resulting
 * widget in m_fields under its name. buildForm takes the descriptions in order: groupFor finds or
 * makes the titled box, createField picks the widget by name, and placePair or placeFullWidth puts
 * it into a grid. Rows on the page share the counter m_row, while each group counts its own rows.
 * Lookups through widget() search m_fields, so they find nothing until buildForm has run.
 */
#include "blockdialogs/dialogformbuilder.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/fieldcheck.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/radioboxwidget.h"
#include "blockdialogs/widgetequation.h"
#include "blockdialogs/widgetlinearline.h"
#include "blockdialogs/widgetlogicoperationtable.h"
#include "blockdialogs/widgetmacroinput.h"
#include "blockdialogs/widgetscheduletable.h"
#include "blockdialogs/widgettcpscoket.h"
#include "blockdialogs/yearinputwidget.h"
#include "database/realspinbox.h"
#include "database/wholespinbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <limits>

namespace {

// Compared as text with a description's group entry; buildForm also uses it as the default for a
// missing entry, so both cases put the field straight on the page.
const QString NoGroup = QStringLiteral("null");
const QString NoLimit = QStringLiteral("none");

// A limit of a spin box: a decimal integer, blanks around it ignored, 0 when unreadable.
int spinLimit(const QString &text)
{
    return text.trimmed().toInt();
}

// Reads the type from entry 3, the upper limit from entry 4 and the lower from entry 5. Any other
// type gives null, which leaves the field unchecked.
QValidator *validatorFor(const QStringList &d, QObject *owner)
{
    const QString type = d.value(3);
    const QString upper = d.value(4);
    const QString lower = d.value(5);
    if (type == QLatin1String("double")) {
        auto *validator = new FieldCheck::RealNumberValidator(owner);
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        validator->setLocale(locale);
        validator->setNotation(QDoubleValidator::ScientificNotation);
        validator->setDecimals(1000);
        validator->setTop(upper == NoLimit ? std::numeric_limits<double>::infinity() : upper.toDouble());
        validator->setBottom(lower == NoLimit ? -std::numeric_limits<double>::infinity() : lower.toDouble());
        return validator;
    }
    if (type == QLatin1String("integer")) {
        auto *validator = new FieldCheck::WholeNumberValidator(owner);
        validator->setTop(upper == NoLimit ? 2147483647 : upper.toInt());
        validator->setBottom(lower == NoLimit ? -2147483647 : lower.toInt());
        return validator;
    }
    return nullptr;
}

} // namespace

DialogFormBuilder::DialogFormBuilder(const QList<QStringList> &descriptions, Ui::GenelDialogForm *form, QObject *parent)
    : QObject(parent)
    , m_descriptions(descriptions)
    , m_form(form)
{
}

QWidget *DialogFormBuilder::parentFor(FormGroup *group) const
{
    return group ? static_cast<QWidget *>(group->box) : m_form->tab;
}

// Groups are matched by title, so descriptions with the same title share one box, which stays at
// the row where the title first came up. An index is returned because appending to m_groups can
// move its elements.
int DialogFormBuilder::groupFor(const QString &title)
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups.at(i).title == title)
            return i;
    FormGroup group;
    group.title = title;
    group.box = new QGroupBox(title, m_form->tab);
    group.layout = new QGridLayout(group.box);
    m_form->gridLayout_main->addWidget(group.box, m_row, 0, 1, 2);
    ++m_row;
    m_groups.append(group);
    return m_groups.size() - 1;
}

// A grouped pair takes the group's next row and leaves m_row alone, since the whole box already
// occupies one page row.
void DialogFormBuilder::placePair(QWidget *label, QWidget *field, FormGroup *group)
{
    if (group) {
        group->layout->addWidget(label, group->nextRow, 0);
        group->layout->addWidget(field, group->nextRow, 1);
        ++group->nextRow;
        return;
    }
    m_form->gridLayout_main->addWidget(label, m_row, 0);
    m_form->gridLayout_main->addWidget(field, m_row, 1);
    ++m_row;
}

void DialogFormBuilder::placeFullWidth(QWidget *widget)
{
    m_form->gridLayout_main->addWidget(widget, m_row, 0, 1, 2);
    ++m_row;
}

// The kind is chosen by the first test that matches the name. Some tests look for a part of it, so
// "textedit3" makes a line edit, while others need the exact name, which keeps
// "equationlinearline" from being taken for "equation". The returned widget is the one registered
// for lookup, not necessarily the one placed in the grid.
QWidget *DialogFormBuilder::createField(const QStringList &d, FormGroup *group)
{
    const QString &name = d.at(0);
    QWidget *page = m_form->tab;
    QWidget *pairParent = parentFor(group);
    const auto pair = [&](QWidget *field) {
        placePair(new QLabel(d.value(2), pairParent), field, group);
        return field;
    };
    const auto fullWidth = [&](QWidget *widget) {
        placeFullWidth(widget);
        return widget;
    };

    if (name.contains(QLatin1String("textedit"))) {
        auto *edit = new QLineEdit(pairParent);
        // The validator belongs to the window that holds the page, not to the edit, so it lives as
        // long as that window does.
        if (QValidator *validator = validatorFor(d, m_form->tab->window()))
            edit->setValidator(validator);
        return pair(edit);
    }
    if (name.contains(QLatin1String("comboBox"))) {
        auto *box = new QComboBox(pairParent);
        // Everything from entry 3 on is a list item, in the order of the combo box indexes.
        QStringList items = d.mid(3);
        if (items == QStringList(QString()))
            items.clear(); // the catalogue's mark for a list the project fills
        box->insertItems(0, items);
        return pair(box);
    }
    if (name == QLatin1String("equation"))
        return fullWidth(new WidgetEquation(page));
    if (name == QLatin1String("equationlinearline"))
        return fullWidth(new WidgetLinearLine(page));
    if (name == QLatin1String("days"))
        return fullWidth(new DaysSelectWidget(page));
    if (name == QLatin1String("hourperiod"))
        return fullWidth(new HourPeriodWidget(page));
    if (name == QLatin1String("yearinput"))
        return fullWidth(new YearInputWidget(page));
    if (name.contains(QLatin1String("checkbox")))
        return fullWidth(new QCheckBox(d.value(2), page));
    if (name.contains(QLatin1String("integerSpinBox"))) {
        auto *spin = new WholeSpinBox(pairParent);
        // As with the text fields, the upper limit comes before the lower one in the description.
        spin->setMaximum(spinLimit(d.value(3)));
        spin->setMinimum(spinLimit(d.value(4)));
        return pair(spin);
    }
    if (name.contains(QLatin1String("doubleSpinBox"))) {
        auto *spin = new RealSpinBox(pairParent);
        spin->setMaximum(double(spinLimit(d.value(3))));
        spin->setMinimum(double(spinLimit(d.value(4))));
        return pair(spin);
    }
    if (name.contains(QLatin1String("radiobox_gbox"))) {
        auto *radio = new RadioBoxWidget(d.value(2), page);
        radio->setOptionTexts(d.value(3), d.value(4));
        return fullWidth(radio);
    }
    if (name == QLatin1String("tcpsocket_gbox"))
        return fullWidth(new WidgetTcpScoket(tr("Tcp Socket"), page));
    if (name == QLatin1String("ptext_gbox")) {
        auto *box = new QGroupBox(tr("Macro"), page);
        auto *layout = new QGridLayout(box);
        auto *macro = new WidgetMacroInput(box);
        layout->addWidget(macro, 0, 0);
        auto *limit = new QLabel(WidgetMacroInput::limitText(), box);
        limit->setObjectName(QStringLiteral("macroLimit"));
        limit->setWordWrap(true);
        layout->addWidget(limit, 1, 0);
        placeFullWidth(box);
        // The inner macro widget is returned instead of its group box, so that
        // field<WidgetMacroInput>() finds it under this name.
        return macro;
    }
    if (name == QLatin1String("logicTable_gbox"))
        return fullWidth(new WidgetLogicOperationTable(d.value(2), page));
    if (name == QLatin1String("scheduleTable_gbox"))
        return fullWidth(new WidgetScheduleTable(d.value(2), page));
    return nullptr;
}

// Nothing here resets m_row or m_fields, so a second call would add a second set of fields, and
// lookups would still return the first set.
void DialogFormBuilder::buildForm()
{
    auto *nameEdit = new QLineEdit(m_form->tab);
    m_form->gridLayout_main->addWidget(new QLabel(tr("Block Name"), m_form->tab), m_row, 0);
    m_form->gridLayout_main->addWidget(nameEdit, m_row, 1);
    ++m_row;
    m_fields.append({QStringLiteral("blockNameLine"), nameEdit, tr("Block Name")});

    for (const QStringList &d : qAsConst(m_descriptions)) {
        if (d.isEmpty())
            continue;
        const QString groupTitle = d.value(1, NoGroup);
        // Full-width kinds ignore the group, but it is made all the same.
        const int groupIndex = groupTitle != NoGroup ? groupFor(groupTitle) : -1;
        // The pointer into m_groups holds only for this call, because the next new group may
        // reallocate the list.
        QWidget *widget = createField(d, groupIndex >= 0 ? &m_groups[groupIndex] : nullptr);
        const QString label = d.value(2);
        // A label "Limit" in the group "Input" gets the caption "Limit (Input)"; without a group
        // or a label, the label is used as it is. An unknown kind is registered too, with a null
        // widget.
        m_fields.append({d.at(0), widget,
                         groupIndex >= 0 && !label.isEmpty() ? tr("%1 (%2)").arg(label, groupTitle) : label});
    }
    addCommonFields();
}

void DialogFormBuilder::addCommonFields()
{
    QWidget *page = m_form->tab;
    auto *log = new QCheckBox(tr("Add to log-record memory"), page);
    m_form->gridLayout_main->addWidget(log, m_row, 0, 1, 2);
    ++m_row;
    m_fields.append({QStringLiteral("logrecordCheckbox"), log, log->text()});

    auto *taslink = new QCheckBox(tr("Sync with Taslink"), page);
    m_form->gridLayout_main->addWidget(taslink, m_row, 0, 1, 2);
    ++m_row;
    m_fields.append({QStringLiteral("taslinkCheckbox"), taslink, taslink->text()});

    auto *view = new QGroupBox(tr("LCD/Web View / MQTT Format"), page);
    auto *layout = new QGridLayout(view);
    const QString texts[] = {tr("No View / MQTT Block Numbers"), tr("View Only / MQTT Line Labels"),
                             tr("View and Set / MQTT Line Labels")};
    // The three buttons share one parent, which makes Qt treat them as exclusive. They are
    // registered as lcdOption1 to lcdOption3, one above the loop index.
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(texts[i], view);
        layout->addWidget(option, i, 0);
        m_fields.append({QStringLiteral("lcdOption%1").arg(i + 1), option, texts[i]});
    }
    // m_row is not advanced after this last box, so row() then gives the row the box stands in.
    m_form->gridLayout_main->addWidget(view, m_row, 0, 1, 2);
}

// Null means either that no field has this name or that its kind was unknown, so callers cannot
// tell the two apart.
QWidget *DialogFormBuilder::widget(const QString &name) const
{
    for (const FormField &field : m_fields)
        if (field.name == name)
            return field.widget;
    return nullptr;
}
