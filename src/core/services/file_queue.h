// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

// Runs a repository's file writes and removals one after another on a worker
// thread, in the order they were asked for. The order matters: a removal asked
// for after a save must not be overtaken by that save's write, or a deleted map
// would come back at the next start. Writing off the interface thread keeps the
// window responsive while a large map is flushed to disk.
//
// Every file written is readable by its owner only: maps are private.
class FileQueue {
public:
    FileQueue();
    ~FileQueue();

    // Replaces the file's content in one step (a hidden part file beside it,
    // flushed, then renamed into its place: writeFilePart, commitFilePart): a
    // failure, a full disk or a killed process leaves the old file as it was. Raises
    // CorvalaError with the reason when the write fails.
    QCoro::Task<> write(QString path, QByteArray content);
    // Many files at once, each replaced in one step as write() does, but with
    // one flush to the disk for all of them instead of one each. The answer
    // holds a failure text per file, in order; a null text for those written.
    QCoro::Task<QStringList> writeMany(QList<QPair<QString, QByteArray>> files);
    // Removes the file if it exists. Raises CorvalaError when it cannot.
    QCoro::Task<> remove(QString path);

    // Blocks until every queued operation has run; for shutdown and tests.
    void waitForIdle();

private:
    QThreadPool m_pool;
};
