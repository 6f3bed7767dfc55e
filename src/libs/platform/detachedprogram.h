#pragma once

#include <QString>
#include <QStringList>

// Starts a program on its own, with an argument list (no shell). On failure, error
// gets the QProcess::ProcessError number: a program that is missing or cannot run
// failed to start (0), which a detached start does not report by itself.
bool startDetachedProgram(const QString &program, const QStringList &arguments, int *error);
