/*
 * Wraps a MainWindow so that tests can act on it as a user would and read back what it shows.
 * Actions set a widget's state and then click it or emit its signal. A test calls load(), or
 * goOnline() and then connectToIed(), before it reads what they brought in. Prompts are scripted
 * through UserPrompt's static state, which the constructor sets up, so two of these windows should
 * not be alive at once.
 */
#pragma once

// Velloc's window driven as the engineer drives it: SCL files chosen through the file
// prompt, trees searched by item text, tables read through their adapters.

#include "velloc/mainwindow.h"
#include "velloc/tablewidgetadapter.h"
#include "velloc/treeitemkind.h"

#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

struct VellocWindow
{
    // Built before the constructor body and destroyed after the destructor body, so the recording
    // set up below covers neither the window's construction nor its destruction.
    MainWindow window;

    VellocWindow()
    {
        UserPrompt::startRecording();
        UserPrompt::clearRecorded();
        UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    }
    ~VellocWindow()
    {
        UserPrompt::setScriptedPath(QString());
        UserPrompt::stopRecording();
    }

    static QString fixture(const QString &name) { return QStringLiteral(LF_TEST_DATA_DIR "/fixtures/") + name; }

    template <typename W>
    W *child(const char *name)
    {
        auto *found = window.findChild<W *>(QLatin1String(name));
        // Aborts the run instead of returning null, so callers use the result unchecked.
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    void select(const QString &path)
    {
        // The path has to be in place before the click, because the click runs the window's
        // handler before it returns.
        UserPrompt::setScriptedPath(path);
        child<QPushButton>("pushButton_SCLSelect")->click();
    }
    // "Connect To IED" checked and the stand-in server's address typed in.
    void goOnline(quint16 port)
    {
        window.browser()->setTimeouts(2000, 300, 300);
        check("groupBox");
        child<QLineEdit>("lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>("lineEdit_Port")->setText(QString::number(port));
    }
    void connectToIed() { child<QPushButton>("pushButton_3")->click(); }
    // Checks one of the two exclusive group boxes as a click does.
    void check(const char *groupBox)
    {
        auto *box = child<QGroupBox>(groupBox);
        box->setChecked(true);
        emit box->clicked(true);
    }
    void load(const QString &path, const QString &ied)
    {
        select(path);
        // Unless the box is editable, a name that is not in its list changes nothing, and Load
        // then acts on the current choice.
        child<QComboBox>("comboBox_IED")->setCurrentText(ied);
        child<QPushButton>("pushButton_SCLLoad")->click();
    }
    QStringList iedChoices()
    {
        QStringList names;
        auto *box = child<QComboBox>("comboBox_IED");
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    }
    // An empty screen gives a list with one empty string, not an empty list.
    QStringList infoLines() { return child<QPlainTextEdit>("plainTextEdit_2")->toPlainText().split(QLatin1Char('\n')); }

    // The first item, depth first, whose text is the text.
    static QStandardItem *find(QStandardItemModel *model, const QString &text)
    {
        // The std::function lets the lambda call itself. An item is tested before its children,
        // and a row's whole subtree before the next row, so a parent wins over a child with the
        // same text.
        std::function<QStandardItem *(QStandardItem *)> walk = [&](QStandardItem *item) -> QStandardItem * {
            if (item->text() == text)
                return item;
            for (int row = 0; row < item->rowCount(); ++row)
                if (QStandardItem *found = walk(item->child(row)))
                    return found;
            return nullptr;
        };
        for (int row = 0; row < model->rowCount(); ++row)
            if (QStandardItem *found = walk(model->item(row)))
                return found;
        return nullptr;
    }
    static QStringList childTexts(const QStandardItem *item)
    {
        QStringList texts;
        // A null item, such as a find() without a match, gives an empty list.
        for (int row = 0; item && row < item->rowCount(); ++row)
            texts << item->child(row)->text();
        return texts;
    }
    static int kind(const QStandardItem *item)
    {
        const QVariant value = item->data(TreeItemKind::Role);
        return value.isValid() ? value.toInt() : 0;
    }
    static QStringList row(const TableWidgetAdapter *table, int row)
    {
        QStringList cells;
        for (int column = 0; column < table->table()->columnCount(); ++column)
            cells << table->cellText(row, column);
        return cells;
    }
    // Double-clicks the item of the tree by its text.
    void doubleClick(QTreeView *tree, const QString &text)
    {
        QStandardItem *item = find(qobject_cast<QStandardItemModel *>(tree->model()), text);
        if (!item)
            qFatal("no item %s", qPrintable(text));
        // The signal is sent directly, so the item need not be visible nor its parents expanded.
        emit tree->doubleClicked(item->index());
    }
    QTreeView *dataTree() { return child<QTreeView>("treeView"); }
    QTreeView *datasetTree() { return child<QTreeView>("treeView_2"); }
    QTreeView *reportTree() { return child<QTreeView>("treeView_3"); }

    static QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
    {
        // The file closes when it goes out of scope on return, so the contents are written out
        // before the caller uses the path. By default the folder goes with the QTemporaryDir, so
        // the caller must keep that alive.
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return file.fileName();
    }
};
