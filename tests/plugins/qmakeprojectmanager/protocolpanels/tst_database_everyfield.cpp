// Every field of every table's row dialog, found by walking the dialog's widgets: each
// is typed its least and most value, one past each, a thousands separator, a typo, an
// over-long text and, for reals, a nine-digit value. OK then either stores the row
// with the value as typed (read back from the project database, reopened) or shows
// the refusal box and leaves the database as it was. A field added later is tried
// without anyone listing it.

#include "workbookfixture.h"

#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "databasepanels/varaddresstableform.h"
#include "iot/mqtttabledata.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"
#include "meteringpanels/modcsettingswidget.h"
#include "metering/sayacdatatable.h"
#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/mastertableform.h"
#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/resttableform.h"
#include "protocolpanels/timesyncsourcetableform.h"
#include "records/floattext.h"
#include "records/ipv4address.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// One row dialog, opened the way a user opens it: a panel, the rows it needs first,
// and the button that runs the dialog; `fill` makes the dialog's other fields a row
// that can be added.
struct RowDialog
{
    QString name;
    std::function<std::unique_ptr<QWidget>(WorkbookFixture &)> open;
    QByteArray button;
    std::function<void(QDialog &)> fill;
};

// A database row as text, column by column.
using Rows = QMultiMap<QString, QStringList>;

// Every row of every table of the project database.
Rows snapshot(WorkbookFixture &fixture)
{
    Rows rows;
    QSqlDatabase db = fixture.core->connector()->database();
    for (const QString &table : db.tables()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            continue;
        while (query.next()) {
            QStringList cells;
            for (int c = 0; c < query.record().count(); ++c)
                cells << query.value(c).toString();
            rows.insert(table, cells);
        }
    }
    return rows;
}

bool isPlainField(const QLineEdit *edit)
{
    const QWidget *parent = edit->parentWidget();
    return !qobject_cast<const QAbstractSpinBox *>(parent) && !qobject_cast<const QComboBox *>(parent);
}

// The editable fields of a dialog, as a user finds them: shown, enabled, writable.
QList<QWidget *> editableFields(QDialog &dialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&dialog) || !widget->isEnabled() || widget->objectName().isEmpty())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (isPlainField(edit) && !edit->isReadOnly())
                fields << edit;
        } else if (auto *box = qobject_cast<QAbstractSpinBox *>(widget)) {
            if (!box->isReadOnly())
                fields << box;
        }
    }
    return fields;
}

// What is typed into a field: its bounds and one past each, a separator, a typo, a long
// text, a nine-digit real.
QStringList probesOf(QWidget *field)
{
    if (auto *box = qobject_cast<QSpinBox *>(field)) {
        const qint64 least = box->minimum();
        const qint64 most = box->maximum();
        QStringList probes{QString::number(least), QString::number(most), QString::number(least - 1),
                           QString::number(most + 1), QStringLiteral("1x")};
        if (most >= 1000)
            probes << QStringLiteral("1,000");
        else
            probes << QStringLiteral("1,5");
        return probes;
    }
    if (qobject_cast<QDoubleSpinBox *>(field))
        return {QStringLiteral("0.123456789"), QStringLiteral("-3.4028235e+38"), QStringLiteral("3.4028235e+38"),
                QStringLiteral("3.5e+38"), QStringLiteral("1,5"), QStringLiteral("1x"), QStringLiteral("0.001")};
    return {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("255"), QStringLiteral("256"),
            QStringLiteral("65535"), QStringLiteral("65536"), QStringLiteral("4294967295"),
            QStringLiteral("4294967296"), QStringLiteral("1,000"), QStringLiteral("10.0.0"),
            QStringLiteral("10.0.0.7"), QStringLiteral("x y"), QString(300, QLatin1Char('w'))};
}

void typeInto(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        target = box->findChild<QLineEdit *>();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
}

QString textOf(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        return box->findChild<QLineEdit *>()->text();
    return qobject_cast<QLineEdit *>(field)->text();
}

quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether a stored cell holds the typed text as the field's record keeps it: the
// same text, the same whole number, the same float (its text, or its bits in a
// whole-number column), or the same IPv4 address packed into a number.
bool holds(const QString &cell, const QString &typed, bool real)
{
    if (cell == typed)
        return true;
    bool typedWhole = false;
    const qint64 whole = typed.toLongLong(&typedWhole);
    bool cellWhole = false;
    const qint64 stored = cell.toLongLong(&cellWhole);
    if (typedWhole && cellWhole && whole == stored && !real)
        return true;
    bool typedReal = false;
    const float value = floatOfText(typed, &typedReal);
    if (real && typedReal) {
        bool cellReal = false;
        const float storedReal = floatOfText(cell, &cellReal);
        if (cellReal && bitsOf(storedReal) == bitsOf(value))
            return true;
        if (cellWhole && quint32(stored) == bitsOf(value))
            return true;
    }
    quint32 address = 0;
    if (Ipv4Address::parse(typed, &address) && cellWhole && quint32(stored) == address)
        return true;
    return false;
}

QPushButton *confirmingButton(QDialog &dialog)
{
    for (const char *name : {"pushButton_ok", "pushButton_add", "pushButton", "pushButton_addCmd"})
        if (auto *button = dialog.findChild<QPushButton *>(QLatin1String(name)); button && button->isVisibleTo(&dialog))
            return button;
    return nullptr;
}

void choose(QWidget *panel, const char *view, int row = 0)
{
    auto *tree = panel->findChild<QTreeView *>(QLatin1String(view));
    QVERIFY2(tree, view);
    tree->setCurrentIndex(tree->model()->index(row, 1));
}

QList<RowDialog> rowDialogs()
{
    const auto text = [](const char *name, const char *value) {
        return [name, value](QDialog &dialog) {
            if (auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name)); edit && edit->text().isEmpty())
                edit->setText(QLatin1String(value));
        };
    };
    const auto nothing = [](QDialog &) {};
    QList<RowDialog> dialogs;
    dialogs << RowDialog{QStringLiteral("variable address"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             f.core->initRegisterTable();
                             f.core->projectTree()->registerTable->initVarTableModels();
                             return std::make_unique<VarAddressTableForm>(f.core.get());
                         },
                         "pushButton_addrow", text("lineEdit", "walk")};
    dialogs << RowDialog{QStringLiteral("IEC 103 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<IEC103MasterTableForm>(f.core.get());
                         },
                         "pushButton_addconnection", nothing};
    dialogs << RowDialog{QStringLiteral("IEC 103 slave"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pIEC103Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->iec103Table->addConnectionRow(connection);
                             auto form = std::make_unique<IEC103MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_IEC103Master");
                             return form;
                         },
                         "pushButton_addSlave", text("lineEdit_asduAddress", "1")};
    dialogs << RowDialog{QStringLiteral("DNP3 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<Dnp3MasterTableForm>(f.core.get());
                         },
                         "pushButton_addconnection", nothing};
    dialogs << RowDialog{QStringLiteral("DNP3 slave"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pDNP3Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->dnp3Table->addConnectionRow(connection);
                             auto form = std::make_unique<Dnp3MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_dnp3Master");
                             return form;
                         },
                         "pushButton_addSlave", text("lineEdit_slaveAddress", "1")};
    dialogs << RowDialog{QStringLiteral("IEC 61850 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<Iec61850TableForm>(f.core.get());
                         },
                         "pushButton_addconnection", text("lineEdit_conname", "ied")};
    dialogs << RowDialog{QStringLiteral("MQTT publish topic"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<MqttTableForm>(f.core.get());
                         },
                         "pushButton_addPubTop", text("lineEdit_topic", "plant/a")};
    dialogs << RowDialog{QStringLiteral("MQTT subscribe topic"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<MqttTableForm>(f.core.get());
                         },
                         "pushButton_addSubTop", text("lineEdit_topic", "plant/b")};
    dialogs << RowDialog{QStringLiteral("MQTT published block"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pMQTT_PubTopicObjectRow_t topic;
                             topic.topicName = QStringLiteral("plant/a");
                             f.core->projectTree()->mqttTable->addPubTopicRow(topic);
                             auto form = std::make_unique<MqttTableForm>(f.core.get());
                             choose(form.get(), "treeView_pubsTopics");
                             return form;
                         },
                         "pushButton_addPubMes",
                         [](QDialog &dialog) {
                             // A change value is taken where a change mode is chosen.
                             if (auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_onChange")))
                                 mode->setCurrentIndex(1);
                         }};
    dialogs << RowDialog{QStringLiteral("meter"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<ModcSettingsWidget>(f.core.get(), nullptr);
                         },
                         "pushButton_addSayac",
                         [](QDialog &dialog) {
                             if (auto *medium = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serimux")))
                                 medium->setCurrentIndex(3);
                             if (auto *prefix = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_MODCName"));
                                 prefix && prefix->text().isEmpty())
                                 prefix->setText(QStringLiteral("M"));
                         }};
    dialogs << RowDialog{QStringLiteral("time sync source"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<TimeSyncSourceTableForm>(f.core.get());
                         },
                         "pushButton_addrow", text("lineEdit_serverIp", "10.0.0.9")};
    return dialogs;
}

// Runs the dialog of the entry, fills it, types into the field of that name and
// clicks the confirming button. The field names of the dialog when no field is given.
struct Outcome
{
    QStringList fields;
    bool opened = false;
    bool stayedOpen = false;
    bool found = false;
    QString shown;   // what the field held when OK was clicked
    bool hasValidator = false;
    QStringList refusals;
};

Outcome run(WorkbookFixture &fixture, QWidget *panel, const RowDialog &entry, const QString &field,
            const QString &typed)
{
    Outcome outcome;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        outcome.opened = true;
        dialog.show();
        entry.fill(dialog);
        const QList<QWidget *> fields = editableFields(dialog);
        for (QWidget *widget : fields)
            outcome.fields << widget->objectName();
        if (field.isEmpty())
            return int(QDialog::Rejected);
        QWidget *target = dialog.findChild<QWidget *>(field);
        if (!target || !fields.contains(target))
            return int(QDialog::Rejected);
        outcome.found = true;
        typeInto(target, typed);
        outcome.shown = textOf(target);
        if (auto *edit = qobject_cast<QLineEdit *>(target))
            outcome.hasValidator = edit->validator() != nullptr;
        QPushButton *ok = confirmingButton(dialog);
        if (!ok || !ok->isEnabled())
            return int(QDialog::Rejected);
        QTest::mouseClick(ok, Qt::LeftButton);
        outcome.stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        const int result = dialog.result();
        dialog.close();
        return result;
    });
    UserPrompt::clearRecorded();
    QTest::mouseClick(WorkbookFixture::child<QPushButton>(panel, entry.button.constData()), Qt::LeftButton);
    UserPrompt::setDialogHandler(nullptr);
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            outcome.refusals << record.informativeText;
    Q_UNUSED(fixture)
    return outcome;
}

struct Fixture : WorkbookFixture
{
    Fixture()
    {
        addBlock(3001, QStringLiteral("PUMP"));
        addBlock(3002, QStringLiteral("VALVE"));
    }
};

} // namespace

class TestDatabaseEveryField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldStoresWhatIsTypedOrRefusesIt_data();
    void everyFieldStoresWhatIsTypedOrRefusesIt();
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }
};

void TestDatabaseEveryField::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.warning=false"));
}

void TestDatabaseEveryField::everyFieldStoresWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("real");
    const QList<RowDialog> dialogs = rowDialogs();
    for (int d = 0; d < dialogs.size(); ++d) {
        Fixture fixture;
        std::unique_ptr<QWidget> panel = dialogs.at(d).open(fixture);
        panel->show();
        QStringList fields;
        QList<QStringList> probes;
        QList<bool> reals;
        UserPrompt::setDialogHandler([&](QDialog &dialog) {
            dialog.show();
            dialogs.at(d).fill(dialog);
            for (QWidget *widget : editableFields(dialog)) {
                fields << widget->objectName();
                probes << probesOf(widget);
                reals << bool(qobject_cast<QDoubleSpinBox *>(widget));
            }
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(WorkbookFixture::child<QPushButton>(panel.get(), dialogs.at(d).button.constData()),
                          Qt::LeftButton);
        UserPrompt::setDialogHandler(nullptr);
        if (fields.isEmpty())
            qWarning("%s: no field found", qPrintable(dialogs.at(d).name));
        for (int f = 0; f < fields.size(); ++f)
            for (const QString &typed : probes.at(f))
                QTest::addRow("%s, %s, %s", qPrintable(dialogs.at(d).name), qPrintable(fields.at(f)),
                              qPrintable(typed.left(12)))
                    << d << fields.at(f) << typed << reals.at(f);
    }
}

void TestDatabaseEveryField::everyFieldStoresWhatIsTypedOrRefusesIt()
{
    QFETCH(int, dialog);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, real);
    const RowDialog entry = rowDialogs().at(dialog);
    Fixture fixture;
    std::unique_ptr<QWidget> panel = entry.open(fixture);
    panel->show();
    const Rows before = snapshot(fixture);
    const Outcome outcome = run(fixture, panel.get(), entry, field, typed);
    QVERIFY(outcome.opened);
    QVERIFY2(outcome.found, qPrintable(outcome.fields.join(QLatin1Char(' '))));
    const Rows after = snapshot(fixture);
    if (!outcome.refusals.isEmpty()) {
        // Refused: the box says why, the dialog stays, nothing is stored.
        QVERIFY2(outcome.stayedOpen, qPrintable(outcome.refusals.join(QLatin1Char('\n'))));
        QVERIFY(after == before);
        return;
    }
    // Not refused: the row stored holds the value as the field shows it. A whole-number
    // or real box takes every key; a line edit's validator may refuse a key that no
    // value of the field can have, and the field then shows what is stored.
    const QString value = outcome.hasValidator ? outcome.shown : typed;
    if (!outcome.hasValidator)
        QCOMPARE(outcome.shown, typed);
    QVERIFY2(!outcome.stayedOpen, "neither stored nor refused");
    QStringList added;
    bool held = false;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key(), it.value()))
            continue;
        added << it.key() + QLatin1Char(':') + it.value().join(QLatin1Char('|'));
        for (const QString &cell : it.value())
            held = held || holds(cell, value, real) || (value.isEmpty() && (cell == QLatin1String("0") || cell.isEmpty()));
    }
    QVERIFY2(!added.isEmpty(), "accepted, but nothing was stored");
    QVERIFY2(held, qPrintable(added.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestDatabaseEveryField)
#include "tst_database_everyfield.moc"
