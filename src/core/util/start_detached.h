// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <qcoro/qcorotask.h>
#include <utility>

// Lets a coroutine that has already started run on with nobody awaiting it.
//
// Safe because a QCoro task starts at once and runs until its first wait,
// and the Task object does not own the rest of the run: dropped while the
// coroutine is suspended, it leaves the frame alive, and the frame frees
// itself when the body ends. Two things follow for the coroutine: a failure
// it does not catch is dropped with its frame, unseen, so it handles its own;
// and what it uses after its first wait must outlive it or be checked first
// (a QPointer to its owner, arguments taken by value).
template <typename T>
void startDetached(QCoro::Task<T> &&task) {
    QCoro::Task<T> dropped = std::move(task);
}
