#pragma once

// A project core with three labelled blocks for the IoT panels and dialogs; boxes
// and dialogs are recorded, and a dialog handler can fill in the dialogs the
// panels run. The blocks are unnamed, so the pickers list them by the name they go
// by: "PUMP :: EDG-1" (an edge block without a local number).

#include "workbookfixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTreeView>

#include <functional>

struct IotPanelFixture : WorkbookFixture
{
    IotPanelFixture()
    {
        addBlock(3001, QStringLiteral("PUMP"));
        addBlock(3002, QStringLiteral("VALVE"));
        addBlock(3003, QStringLiteral("FLOW"));
    }
    ~IotPanelFixture() { UserPrompt::setDialogHandler(nullptr); }

    // Every dialog the panel runs goes to fill, which returns the dialog's result.
    static void onDialog(const std::function<int(QDialog &)> &fill) { UserPrompt::setDialogHandler(fill); }

    static void click(const QObject *parent, const char *button) { child<QPushButton>(parent, button)->click(); }

    // Makes a view row current (and selected), as a click would.
    static void choose(QTreeView *view, int row)
    {
        view->setCurrentIndex(view->model()->index(row, 1));
    }

    // The texts of one column of a view, top to bottom.
    static QStringList column(QTreeView *view, int column)
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }

    // Gives the widget the focus and presses Delete on it.
    static bool pressDelete(QWidget *form, QWidget *target)
    {
        form->show();
        QApplication::setActiveWindow(form);
        target->setFocus();
        if (!QTest::qWaitFor([target] { return QApplication::focusWidget() == target; }))
            return false;
        QTest::keyClick(target, Qt::Key_Delete);
        return true;
    }

    static QStringList boxTitles()
    {
        QStringList titles;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            if (record.dialogClass.isEmpty())
                titles << record.title;
        return titles;
    }
};
