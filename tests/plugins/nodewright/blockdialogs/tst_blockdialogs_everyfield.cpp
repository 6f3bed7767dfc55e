// Every field of every block dialog, found by walking the dialog's widgets rather than
// by a list: each value typed is stored, saved, read back and built as typed, or
// refused with the box and nothing stored. A field added later is covered as it is.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/fieldcheck.h"
#include "records/wholenumbertext.h"

#include "builtimage.h"
#include "fieldwalk.h"
#include "imageframes.h"

#include "compiler/kvocompiler.h"
#include "records/floattext.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <cmath>
#include <limits>

namespace {

enum class Probe { Least, Most, BelowLeast, AboveMost, ThousandsSeparator, Typo, OverLong, NineDigits };

const char *probeName(Probe probe)
{
    switch (probe) {
    case Probe::Least: return "least";
    case Probe::Most: return "most";
    case Probe::BelowLeast: return "one below the least";
    case Probe::AboveMost: return "one above the most";
    case Probe::ThousandsSeparator: return "thousands separator";
    case Probe::Typo: return "typo";
    case Probe::OverLong: return "over-long";
    case Probe::NineDigits: return "nine digits";
    }
    return "";
}

// How a field's text reads, as the field itself tells it.
enum class Reading { Whole, Real, Address, Bytes, FreeText, OtherText, Time };

// A field the walk found: the widget that takes the keys and the text field that
// shows them.
struct Field
{
    QWidget *keys = nullptr;
    QLineEdit *edit = nullptr;
    Reading reading = Reading::FreeText;
    double least = 0;
    double most = 0;
    int length = 0; // Bytes: the most characters
};

// The float nearest a bound on its inner side, and the next one outside.
float innerFloat(double bound, bool upper)
{
    float value = float(bound);
    if (std::isinf(value))
        value = upper ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    if (upper ? double(value) > bound : double(value) < bound)
        value = std::nextafter(value, upper ? -INFINITY : INFINITY);
    return value;
}

QString outerFloatText(double bound, bool upper)
{
    const float inner = innerFloat(bound, upper);
    const float outer = std::nextafter(inner, upper ? INFINITY : -INFINITY);
    if (std::isinf(outer))
        return upper ? QStringLiteral("3.5e38") : QStringLiteral("-3.5e38");
    return floatText(outer);
}

// Every editable field of the dialog's parameter page, in the page's own order.
QList<Field> walk(ChildItem *item)
{
    QList<Field> fields;
    QWidget *page = item->form()->tab;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page) || !widget->isEnabled())
            continue;
        Field field;
        if (auto *time = qobject_cast<QDateTimeEdit *>(widget)) {
            if (time->isReadOnly())
                continue;
            field = {time, time->findChild<QLineEdit *>(), Reading::Time};
        } else if (auto *whole = qobject_cast<QSpinBox *>(widget)) {
            if (whole->isReadOnly())
                continue;
            field = {whole, whole->findChild<QLineEdit *>(), Reading::Whole, double(whole->minimum()),
                     double(whole->maximum())};
        } else if (auto *real = qobject_cast<QDoubleSpinBox *>(widget)) {
            if (real->isReadOnly())
                continue;
            field = {real, real->findChild<QLineEdit *>(), Reading::Real, real->minimum(), real->maximum()};
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                continue;
            field = {edit, edit};
            const QValidator *validator = edit->validator();
            if (auto *whole = qobject_cast<const QIntValidator *>(validator)) {
                field.reading = Reading::Whole;
                field.least = whole->bottom();
                field.most = whole->top();
            } else if (auto *real = qobject_cast<const QDoubleValidator *>(validator)) {
                field.reading = Reading::Real;
                field.least = real->bottom();
                field.most = real->top();
            } else if (dynamic_cast<const FieldCheck::Ipv4Validator *>(validator)) {
                field.reading = Reading::Address;
            } else if (auto *bytes = dynamic_cast<const FieldCheck::ByteTextValidator *>(validator)) {
                field.reading = Reading::Bytes;
                field.length = bytes->length();
            } else {
                field.reading = validator ? Reading::OtherText : Reading::FreeText;
            }
        } else {
            continue;
        }
        fields.append(field);
    }
    return fields;
}

// Whether the field on its own takes the text it shows.
bool takesItsText(const Field &field)
{
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(field.edit->parentWidget()))
        return box->hasAcceptableInput();
    QString text = field.edit->text();
    int position = 0;
    return !field.edit->validator() || field.edit->validator()->validate(text, position) == QValidator::Acceptable;
}

// What the probe types into the field; null when it has nothing to type there.
QString probeText(const Field &field, Probe probe)
{
    switch (field.reading) {
    case Reading::Whole:
        switch (probe) {
        case Probe::Least: return QString::number(qint64(field.least));
        case Probe::Most: return QString::number(qint64(field.most));
        case Probe::BelowLeast: return QString::number(qint64(field.least) - 1);
        case Probe::AboveMost: return QString::number(qint64(field.most) + 1);
        case Probe::ThousandsSeparator: return QStringLiteral("1,000");
        case Probe::Typo: return QStringLiteral("1a");
        case Probe::OverLong: return QString(30, QLatin1Char('9'));
        case Probe::NineDigits: return QString();
        }
        break;
    case Reading::Real:
        switch (probe) {
        case Probe::Least: return floatText(innerFloat(field.least, false));
        case Probe::Most: return floatText(innerFloat(field.most, true));
        case Probe::BelowLeast: return outerFloatText(field.least, false);
        case Probe::AboveMost: return outerFloatText(field.most, true);
        case Probe::ThousandsSeparator: return QStringLiteral("1,000.5");
        case Probe::Typo: return QStringLiteral("1.5x");
        case Probe::OverLong: return QStringLiteral("1") + QString(60, QLatin1Char('0'));
        case Probe::NineDigits:
            return field.least <= 1.23456789 && field.most >= 1.23456789 ? QStringLiteral("1.23456789") : QString();
        }
        break;
    case Reading::Address:
        switch (probe) {
        case Probe::Least: return QStringLiteral("0.0.0.0");
        case Probe::Most: return QStringLiteral("255.255.255.255");
        case Probe::AboveMost: return QStringLiteral("255.255.255.256");
        case Probe::Typo: return QStringLiteral("10.0.0");
        case Probe::OverLong: return QStringLiteral("10.0.0.1.5");
        default: return QString();
        }
    case Reading::Bytes:
        switch (probe) {
        case Probe::Least: return QString();
        case Probe::Most: return QString(field.length, QLatin1Char('x'));
        case Probe::AboveMost: return QString(field.length + 1, QLatin1Char('x'));
        case Probe::Typo: return QStringLiteral("T\u0131");
        case Probe::OverLong: return QString(300, QLatin1Char('y'));
        default: return QString();
        }
    case Reading::FreeText:
        return probe == Probe::OverLong ? QString(300, QLatin1Char('n')) : probe == Probe::Most ? QStringLiteral("Name 7") : QString();
    case Reading::OtherText:
        return probe == Probe::OverLong ? QString(300, QLatin1Char('o')) : QString();
    case Reading::Time: {
        auto *time = static_cast<QDateTimeEdit *>(field.keys);
        if (probe == Probe::Least)
            return time->minimumTime().toString(time->displayFormat());
        if (probe == Probe::Most)
            return time->maximumTime().toString(time->displayFormat());
        return QString();
    }
    }
    return QString();
}

void typeIntoField(const Field &field, const QString &text)
{
    field.keys->setFocus();
    if (auto *time = qobject_cast<QDateTimeEdit *>(field.keys))
        time->setSelectedSection(time->sectionAt(0)); // as a click on its first digits
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(field.keys))
        box->selectAll();
    else
        field.edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field.keys, Qt::Key_Delete);
    else
        typeKeys(field.keys, text);
}

// The keys widgets of the walk, for the choices that reach more of them.
QList<QWidget *> walkedWidgets(ChildItem *item)
{
    QList<QWidget *> widgets;
    for (const Field &field : walk(item))
        widgets << field.keys;
    return widgets;
}

QString shownText(const Field &field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field.keys))
        return box->text();
    return field.edit->text();
}

// Whether the field shows the value typed: numbers by their value, a float to the bit.
bool showsTyped(const Field &field, const QString &typed, QString *shown)
{
    *shown = shownText(field);
    switch (field.reading) {
    case Reading::Whole: {
        qint64 a = 0, b = 0;
        return readWholeNumber(typed, &a) && readWholeNumber(*shown, &b) && a == b;
    }
    case Reading::Real: {
        float a = 0, b = 0;
        return readRealNumber(typed, &a) && readRealNumber(*shown, &b)
               && floatBits(a) == floatBits(b);
    }
    case Reading::Time: {
        auto *time = static_cast<QDateTimeEdit *>(field.keys);
        return QTime::fromString(typed, time->displayFormat()) == time->time();
    }
    default:
        return *shown == typed;
    }
}


} // namespace

class TestBlockDialogsEveryField : public QObject
{
    Q_OBJECT

private slots:
    void init() { UserPrompt::startRecording(); }
    void cleanup()
    {
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
    void typedValueIsKeptOrRefused_data();
    void typedValueIsKeptOrRefused();
    void otherTabsKeepWhatIsTyped_data();
    void otherTabsKeepWhatIsTyped();
};

void TestBlockDialogsEveryField::typedValueIsKeptOrRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("probe");
    QTest::addColumn<QString>("choice"); // the control that reaches more fields, or none
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("leave");      // how each field is left
    const Probe probes[] = {Probe::Least,    Probe::Most,   Probe::BelowLeast, Probe::AboveMost,
                            Probe::ThousandsSeparator, Probe::Typo, Probe::OverLong, Probe::NineDigits};
    for (int type = 0; type < FbdTypeCount; ++type) {
        if (type == 134 || !GateConfigReader::instance()->getGenericGateDataByFbdtype(type))
            continue; // ladder contacts and coils have their own item
        // The fields as the dialog opens, then those a choice of the page reaches (a
        // list's entry, a box ticked) the way the user makes it.
        QList<FieldWalk::Choice> choices{FieldWalk::Choice()};
        {
            UserDiagram diagram;
            ChildItem *item = diagram.addBlock(type);
            doubleClick(item);
            if (item->dialog()) {
                for (const auto &choice : FieldWalk::choicesReachingFields(item->form()->tab,
                                                                           [item] { return walkedWidgets(item); }))
                    choices.append(choice.first);
                dialogButton(item, QDialogButtonBox::Cancel)->click();
            }
        }
        for (const FieldWalk::Choice &choice : qAsConst(choices))
            for (Probe probe : probes)
                for (FieldWalk::Leave how : FieldWalk::everyLeave())
                    QTest::addRow("type %d, %s%s, %s", type, probeName(probe),
                                  choice.control.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + choice.name()),
                                  FieldWalk::leaveName(how))
                        << type << int(probe) << choice.control << choice.option << int(how);
    }
}

// The block placed in a diagram, its dialog opened with a double click, the probe's
// value typed into every field found, each field left the row's way (Tab, another tab
// and back, another tab before OK, Return on the last, which is OK); OK, save, reopen,
// Build.
void TestBlockDialogsEveryField::typedValueIsKeptOrRefused()
{
    QFETCH(int, type);
    QFETCH(int, probe);
    QFETCH(QString, choice);
    QFETCH(int, option);
    QFETCH(int, leave);
    const auto how = FieldWalk::Leave(leave);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    const int number = item->blockNo();
    const QByteArray before = recordBytes(item);
    doubleClick(item);
    if (!item->dialog())
        QSKIP("the block has no dialog");
    // Active, as a dialog opened for the user is: leaving a field moves the focus.
    QApplication::setActiveWindow(item->dialog());
    QVERIFY(QTest::qWaitForWindowActive(item->dialog()));
    // The choice that reaches more fields, made as the user makes it.
    if (!choice.isEmpty())
        FieldWalk::make(item->form()->tab, {choice, option});
    const QList<Field> fields = walk(item);
    QWidget *dialog = item->dialog();
    QMap<int, QString> typed; // by the field's place in the walk
    QMap<int, QString> original;
    for (int i = 0; i < fields.size(); ++i)
        if (!probeText(fields.at(i), Probe(probe)).isNull())
            typed.insert(i, probeText(fields.at(i), Probe(probe)));
    if (typed.isEmpty()) {
        dialogButton(item, QDialogButtonBox::Cancel)->click();
        return;
    }
    const int last = typed.lastKey();
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        const Field &field = fields.at(it.key());
        const QString &text = it.value();
        FieldWalk::bringForward(dialog, field.keys);
        original.insert(it.key(), shownText(field));
        typeIntoField(field, text);
        // Each field is left the row's way; Return and OK from another tab end with the last.
        FieldWalk::Leave leaving = how;
        if (it.key() != last && how == FieldWalk::Leave::Return)
            leaving = FieldWalk::Leave::Tab;
        else if (it.key() != last && how == FieldWalk::Leave::OkFromOtherTab)
            leaving = FieldWalk::Leave::OtherTab;
        UserPrompt::clearRecorded();
        if (leaving != FieldWalk::Leave::Return)
            FieldWalk::leave(dialog, field.keys, leaving);
        // A real box left shows its float again, in the fewest digits that give it.
        QString shown;
        QVERIFY2(field.reading == Reading::Time ? showsTyped(field, text, &shown)
                                                : shownText(field) == text
                                                      || (field.reading == Reading::Real && showsTyped(field, text, &shown)),
                 qPrintable(QStringLiteral("field %1 shows \"%2\" for \"%3\" after %4")
                                .arg(it.key())
                                .arg(shownText(field), text, QLatin1String(FieldWalk::leaveName(leaving)))));
        QVERIFY2(UserPrompt::recorded().isEmpty(), "a box on leaving a field");
    }

    UserPrompt::clearRecorded();
    if (how == FieldWalk::Leave::Return) {
        FieldWalk::leave(dialog, fields.at(last).keys, FieldWalk::Leave::Return);
        settle();
    } else {
        clickOk(item);
    }
    if (item->dialog()) {
        // Refused: the box says why, nothing is stored, the fields that cannot take
        // their text are marked.
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(recordBytes(item).toHex(), before.toHex());
        for (auto it = typed.begin(); it != typed.end();) {
            const Field &field = fields.at(it.key());
            // A field marked with values refused together takes its own text.
            if (!FieldCheck::isMarked(field.edit) || takesItsText(field)) {
                ++it;
                continue;
            }
            QVERIFY2(Probe(probe) != Probe::Least && Probe(probe) != Probe::Most,
                     qPrintable(QStringLiteral("field %1 refuses \"%2\"").arg(it.key()).arg(it.value())));
            typeIntoField(field, original.value(it.key()));
            it = typed.erase(it);
        }
        UserPrompt::clearRecorded();
        clickOk(item);
        if (item->dialog()) {
            // Values refused together (two points with one X): nothing stored.
            QCOMPARE(UserPrompt::recorded().size(), 1);
            QCOMPARE(recordBytes(item).toHex(), before.toHex());
            dialogButton(item, QDialogButtonBox::Cancel)->click();
            return;
        }
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
    const QByteArray after = recordBytes(item);

    const QByteArray file = diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    QVERIFY(reopened);
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    const QByteArray read = recordBytes(loaded);
    QList<int> changed;
    for (int i = 0; i < after.size(); ++i)
        if (after.at(i) != before.at(i))
            changed.append(i);
    for (int i : qAsConst(changed))
        QVERIFY2(read.at(i) == after.at(i), qPrintable(QStringLiteral("byte %1 read back otherwise").arg(i)));

    doubleClick(loaded);
    QVERIFY(loaded->dialog());
    // A choice the record does not keep is made again, as the user would.
    if (!choice.isEmpty() && walk(loaded).size() != fields.size())
        FieldWalk::make(loaded->form()->tab, {choice, option});
    const QList<Field> shown = walk(loaded);
    QCOMPARE(shown.size(), fields.size());
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        QString text;
        QVERIFY2(showsTyped(shown.at(it.key()), it.value(), &text),
                 qPrintable(QStringLiteral("field %1 typed \"%2\" shows \"%3\"").arg(it.key()).arg(it.value(), text)));
    }
    dialogButton(loaded, QDialogButtonBox::Cancel)->click();

    const QMap<int, Frame> frames = readFrames(builtImage(file));
    QVERIFY(frames.contains(number));
    const QByteArray built = frames.value(number).record;
    for (int i : qAsConst(changed))
        QVERIFY2(i < built.size() && built.at(i) == after.at(i),
                 qPrintable(QStringLiteral("byte %1 built otherwise").arg(i)));
}

void TestBlockDialogsEveryField::otherTabsKeepWhatIsTyped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    for (int type = 0; type < FbdTypeCount; ++type) {
        if (type == 134 || !GateConfigReader::instance()->getGenericGateDataByFbdtype(type))
            continue;
        QTest::addRow("type %d, beyond Latin-1", type) << type << QStringLiteral("x\u20ACy \u0131");
        QTest::addRow("type %d, blanks", type) << type << QStringLiteral(" two  blanks ");
        QTest::addRow("type %d, 300 characters", type) << type << QString(300, QLatin1Char('n'));
    }
}

// The text fields of the dialog's other tabs (the line's definition, the notes),
// found by their type whatever their name: what is typed is kept whole through save
// and reopen, or refused with the box.
void TestBlockDialogsEveryField::otherTabsKeepWhatIsTyped()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    const int number = item->blockNo();
    doubleClick(item);
    if (!item->dialog())
        QSKIP("the block has no dialog");
    QWidget *root = item->dialog();
    QWidget *parameters = item->form()->tab;
    const auto textOf = [](QWidget *field) {
        if (auto *edit = qobject_cast<QTextEdit *>(field))
            return edit->toPlainText();
        return FieldWalk::textOf(field);
    };
    QStringList paths;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (parameters->isAncestorOf(widget) || !FieldWalk::reachable(root, widget) || !widget->isEnabled())
            continue;
        auto *edit = qobject_cast<QLineEdit *>(widget);
        auto *text = qobject_cast<QTextEdit *>(widget);
        if (!(edit && FieldWalk::isPlainField(edit) && !edit->isReadOnly()) && !(text && !text->isReadOnly()))
            continue;
        FieldWalk::bringForward(root, widget);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Delete);
        typeKeys(widget, typed);
        QCOMPARE(textOf(widget), typed);
        paths << FieldWalk::pathOf(root, widget);
    }
    QVERIFY(!paths.isEmpty());
    UserPrompt::clearRecorded();
    clickOk(item);
    if (item->dialog()) {
        // Refused: the box says why.
        QCOMPARE(UserPrompt::recorded().size(), 1);
        dialogButton(item, QDialogButtonBox::Cancel)->click();
        return;
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
    diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    QVERIFY(reopened);
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    doubleClick(loaded);
    QVERIFY(loaded->dialog());
    for (const QString &path : qAsConst(paths)) {
        QWidget *field = FieldWalk::atPath(loaded->dialog(), path);
        QVERIFY2(field, qPrintable(path));
        QVERIFY2(textOf(field) == typed, qPrintable(QStringLiteral("%1 shows \"%2\"").arg(path, textOf(field).left(40))));
    }
    dialogButton(loaded, QDialogButtonBox::Cancel)->click();
}

QTEST_MAIN(TestBlockDialogsEveryField)
#include "tst_blockdialogs_everyfield.moc"
