#pragma once

#include "util/corvala_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <qcoro/qcorotask.h>

// Runs a task to completion inside a test, turning the event loop meanwhile.
template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}

// The CorvalaError text a task ends with, or a null string when it succeeds.
inline QString failureOf(QCoro::Task<> &&task) {
    try {
        QCoro::waitFor(std::move(task));
    } catch (const CorvalaError &e) {
        return e.message();
    }
    return {};
}

// Lets queued deliveries (change streams, notifications) arrive.
inline void drainEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &content) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
}
