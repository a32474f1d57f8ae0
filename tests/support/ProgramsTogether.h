#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts one helper program of the build's tests/ folder per argument list,
// waits until every one has said "ready", lets them all go at the same
// moment and hands back every line they wrote after that. A program that
// does not get ready, does not end or ends with an error fails the test.
QStringList RunTogether(const QString& program, const QList<QStringList>& arguments, const QProcessEnvironment& environment);
