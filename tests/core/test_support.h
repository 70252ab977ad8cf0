// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// How long a test waits for an event it expects before it gives up. Only a
// guard against hanging: a loaded machine running the sanitizers can take many
// seconds for what takes milliseconds when quiet, so waits never assume a pace.
inline constexpr int kEventGuardMs = 60'000;

// A node of `w` × `h` at (x, y), as the tests' maps are made of.
inline MapNode node(const QString &id, double x, double y, double w = 140, double h = 64, const QString &text = {}) {
    MapNode n;
    n.id = id;
    n.x = x;
    n.y = y;
    n.w = w;
    n.h = h;
    n.text = text;
    return n;
}

// Runs a task to completion inside a test, turning the event loop meanwhile,
// and passes on its exception. (QCoro::waitFor never returns when the task
// throws.)
template <typename T>
T await(QCoro::Task<T> &&task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    auto run = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await t;
            else
                result = co_await t;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    startDetached(run(std::move(task)));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The CorvalaError text a task ends with, or a null string when it succeeds.
inline QString failureOf(QCoro::Task<> &&task) {
    try {
        await(std::move(task));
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
