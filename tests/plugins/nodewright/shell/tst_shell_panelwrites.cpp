#include "shellfixture.h"

#include "fieldwalk.h"
#include "project/profileeditor.h"

#include <coreplugin/documentmodel.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QTextCursor>

// Every field of the project panels that writes the project file, found by typing into
// each field the panels offer and seeing the file change: typed key by key through the
// focused widget, it writes when the user is done with it (Tab or Return), once, with
// at most one question, whatever state the project file's editor is in.
class TestShellPanelWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fieldWritesWhenDone_data();
    void fieldWritesWhenDone();

private:
    std::unique_ptr<ShellHost> m_host;
};

namespace {

enum EditorState { EditorClosed, EditorOpen, EditorUnsaved };
enum Leaving { ByTab, ByReturn, Toggled };

const QString TypedByTheUser = QStringLiteral("# typed by the user");

// The project panels' tabs a user reaches, by title.
QStringList panelTitles(ShellHost &host, ProjectExplorer::Project *project)
{
    host.projectTab(project, QString());
    QTabWidget *tabs = host.projectExplorer->proWindow()->tabs();
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            titles.append(tabs->tabText(i));
    return titles;
}

// What a user types into: the fields FieldWalk finds, and the check boxes, radio
// buttons and combo boxes, each shown (once its tab is chosen) and enabled.
QList<QWidget *> typedControls(QWidget *panel)
{
    QList<QWidget *> controls = FieldWalk::editableFields(*panel);
    for (QWidget *widget : panel->findChildren<QWidget *>())
        if ((qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)
             || qobject_cast<QComboBox *>(widget))
            && FieldWalk::reachable(panel, widget) && widget->isEnabled())
            controls.append(widget);
    return controls;
}

bool isToggle(const QWidget *control)
{
    return qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QComboBox *>(control);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value the project file gives a key: its last assignment's text.
QString keyValue(const QByteArray &text, const QString &key)
{
    QString value;
    const QRegularExpression assignment(QStringLiteral("^\\s*%1\\s*=\\s*(.*?)\\s*$").arg(QRegularExpression::escape(key)));
    for (const QString &line : QString::fromLocal8Bit(text).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = assignment.match(line);
        if (match.hasMatch())
            value = match.captured(1);
    }
    return value;
}

// The key whose assignment differs between two texts of the project file.
QString changedKey(const QByteArray &before, const QByteArray &after)
{
    const QRegularExpression assignment(QStringLiteral("^\\s*([A-Z_]+)\\s*="));
    QSet<QString> keys;
    for (const QByteArray &text : {before, after})
        for (const QString &line : QString::fromLocal8Bit(text).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = assignment.match(line);
            if (match.hasMatch())
                keys.insert(match.captured(1));
        }
    for (const QString &key : qAsConst(keys))
        if (keyValue(before, key) != keyValue(after, key))
            return key;
    return QString();
}

int unsavedQuestions()
{
    return ShellHost::boxesWith(QStringLiteral("unsaved changes for project file")).size();
}

// Puts the focus on a control as Tab would, and answers the widget that has it (null
// when it does not come).
QWidget *focus(QWidget *control)
{
    control->setFocus(Qt::TabFocusReason);
    const auto hasIt = [control] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == control || focused == control->focusProxy() || control->isAncestorOf(focused));
    };
    return QTest::qWaitFor(hasIt, 5000) ? QApplication::focusWidget() : nullptr;
}

// Types the text into the focused field key by key, over what it held.
void typeOver(QWidget *focused, const QString &text)
{
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_Delete);
    typeText(focused, text);
}

bool takes(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        return box->hasAcceptableInput();
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->hasAcceptableInput();
    return true;
}

// A text the field takes whole that differs from what it shows.
QString valueFor(QWidget *field)
{
    const QString shown = FieldWalk::textOf(field);
    QWidget *focused = focus(field);
    if (!focused)
        return QString();
    for (const QString &candidate : {QStringLiteral("10.1.2.34"), QStringLiteral("1503"), QStringLiteral("7"),
                                     QStringLiteral("x7")}) {
        if (candidate == shown)
            continue;
        typeOver(focused, candidate);
        const bool taken = FieldWalk::textOf(field) == candidate && takes(field);
        if (taken)
            return candidate;
    }
    return QString();
}

} // namespace

void TestShellPanelWrites::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    QVERIFY(m_host->showActive(QSize(1400, 1000)));
}

void TestShellPanelWrites::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPanelWrites::init()
{
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Save);
}

void TestShellPanelWrites::cleanup()
{
    UserPrompt::stopRecording();
    ShellHost::closeEverything();
}

void TestShellPanelWrites::fieldWritesWhenDone_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("typed"); // empty: a toggle (Space)
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("leaving");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("answer");

    // The walk: each control of each panel typed into and left, the project file
    // compared before and after.
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Save);
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("walk"));
    QVERIFY(project);
    const QString file = project->projectFilePath();
    struct Found
    {
        QString panel, path, typed, key;
    };
    QList<Found> found;
    int walked = 0;
    for (const QString &title : panelTitles(*m_host, project)) {
        QWidget *panel = m_host->projectTab(project, title);
        QVERIFY(panel);
        QStringList paths;
        for (QWidget *control : typedControls(panel))
            paths.append(FieldWalk::pathOf(panel, control));
        for (const QString &path : qAsConst(paths)) {
            QWidget *control = FieldWalk::atPath(panel, path);
            if (!control || !FieldWalk::reachable(panel, control) || !control->isEnabled())
                continue;
            FieldWalk::bringForward(panel, control);
            ++walked;
            const QByteArray before = contents(file);
            QString typed;
            if (isToggle(control)) {
                QWidget *focused = focus(control);
                if (!focused)
                    continue;
                QTest::keyClick(focused, qobject_cast<QComboBox *>(control) ? Qt::Key_Down : Qt::Key_Space);
            } else {
                typed = valueFor(control);
                if (typed.isEmpty())
                    continue;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(ShellHost::waitUntilEvaluated(project));
            const QByteArray after = contents(file);
            if (after != before)
                found.append({title, path, typed, changedKey(before, after)});
        }
    }
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
    QVERIFY2(walked > 0, "no control was found on the panels");
    if (found.isEmpty())
        QFAIL("no panel field writes the project file");

    for (const Found &field : qAsConst(found)) {
        QVERIFY2(!field.key.isEmpty(), qPrintable(field.path));
        const QList<int> ways = field.typed.isEmpty() ? QList<int>{Toggled} : QList<int>{ByTab, ByReturn};
        for (int leaving : ways) {
            const QByteArray name = (field.panel + QLatin1Char('/') + FieldWalk::shortPath(field.path)
                                     + (leaving == ByTab ? QStringLiteral(" Tab") : leaving == ByReturn
                                                                                      ? QStringLiteral(" Return")
                                                                                      : QString()))
                                        .toUtf8();
            const auto row = [&](const char *state) -> QTestData & {
                return QTest::newRow((name + " / " + state).constData())
                       << field.panel << field.path << field.typed << field.key << leaving;
            };
            row("editor closed") << int(EditorClosed) << int(QMessageBox::Save);
            row("editor open") << int(EditorOpen) << int(QMessageBox::Save);
            row("unsaved text, saved") << int(EditorUnsaved) << int(QMessageBox::Save);
            row("unsaved text, kept") << int(EditorUnsaved) << int(QMessageBox::Cancel);
        }
    }
}

void TestShellPanelWrites::fieldWritesWhenDone()
{
    QFETCH(QString, panel);
    QFETCH(QString, path);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(int, leaving);
    QFETCH(int, state);
    QFETCH(int, answer);

    static int rows = 0;
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("row%1").arg(++rows));
    QVERIFY(project);
    const QString file = project->projectFilePath();
    Pravane::Internal::ProFileEditor *editor = nullptr;
    if (state != EditorClosed) {
        editor = qobject_cast<Pravane::Internal::ProFileEditor *>(Core::EditorManager::openEditor(file));
        QVERIFY(editor);
    }
    if (state == EditorUnsaved) {
        QTextCursor(editor->editorWidget()->document()).insertText(TypedByTheUser + QLatin1Char('\n'));
        QVERIFY(editor->document()->isModified());
    }
    const QString editorBefore = editor ? editor->textDocument()->plainText() : QString();
    const QByteArray before = contents(file);

    QWidget *tab = m_host->projectTab(project, panel);
    QVERIFY(tab);
    QWidget *control = FieldWalk::atPath(tab, path);
    QVERIFY2(control, qPrintable(path));
    FieldWalk::bringForward(tab, control);
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(answer);
    QWidget *focused = focus(control);
    QVERIFY(focused);

    bool checked = false;
    if (leaving == Toggled) {
        auto *button = qobject_cast<QAbstractButton *>(control);
        QVERIFY2(button, "a toggle that is no button");
        const bool wasChecked = button->isChecked();
        QTest::keyClick(focused, Qt::Key_Space);
        checked = !wasChecked;
    } else {
        typeOver(focused, typed);
        QCOMPARE(FieldWalk::textOf(control), typed);
        // Nothing is written, and nothing asked, while the user types.
        QCOMPARE(contents(file), before);
        QCOMPARE(unsavedQuestions(), 0);
        QTest::keyClick(QApplication::focusWidget(), leaving == ByTab ? Qt::Key_Tab : Qt::Key_Return);
    }
    const bool unsaved = state == EditorUnsaved;
    QCOMPARE(unsavedQuestions(), unsaved ? 1 : 0);
    const bool written = !unsaved || answer == QMessageBox::Save;
    const QString expected = leaving == Toggled ? QString::number(checked ? 1 : 0) : typed;
    if (written) {
        // The whole value, under its key.
        QCOMPARE(keyValue(contents(file), key), expected);
        if (unsaved) {
            QVERIFY(contents(file).contains(TypedByTheUser.toLocal8Bit()));
            QVERIFY(!editor->document()->isModified());
        }
        if (editor)
            QCOMPARE(editor->textDocument()->plainText(), QString::fromLocal8Bit(contents(file)));
    } else {
        // The file and the editor's text as they were; the field keeps what was typed.
        QCOMPARE(contents(file), before);
        QVERIFY(editor->document()->isModified());
        QCOMPARE(editor->textDocument()->plainText(), editorBefore);
        if (leaving == Toggled)
            QCOMPARE(static_cast<QAbstractButton *>(control)->isChecked(), keyValue(before, key) == QLatin1String("1"));
        else
            QCOMPARE(FieldWalk::textOf(control), typed);
    }

    // Left again, the field asks nothing more.
    if (leaving != Toggled) {
        focused = focus(control);
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(unsavedQuestions(), unsaved ? 1 : 0);
    }
    // Once the file is read again the panel shows what it holds.
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QCoreApplication::processEvents();
    if (written) {
        if (leaving == Toggled)
            QCOMPARE(static_cast<QAbstractButton *>(control)->isChecked(), checked);
        else
            QCOMPARE(FieldWalk::textOf(control), typed);
    }
    QCOMPARE(unsavedQuestions(), unsaved ? 1 : 0);
}

QTEST_MAIN(TestShellPanelWrites)
#include "tst_shell_panelwrites.moc"
