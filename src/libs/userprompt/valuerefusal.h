#pragma once

class QStringList;
class QWidget;

// The warning over a dialog whose OK stored nothing because fields hold values their
// record cannot: one line a field, saying what it takes.
void showValueRefusal(QWidget *dialog, const QStringList &reasons);
