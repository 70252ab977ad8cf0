// SPDX-License-Identifier: Apache-2.0

#include "maps_repo.h"

// Names the directory for map files and orders the list by updatedAt, newest first, equal times
// keeping their order.
MapsRepo::MapsRepo(QString baseDir, QObject *parent) : RecordRepo(QStringLiteral("maps"), std::move(baseDir), parent) {}

void MapsRepo::sortRecords(List &records) const {
    std::stable_sort(records.begin(), records.end(),
                     [](const MapPtr &a, const MapPtr &b) { return a->updatedAt > b->updatedAt; });
}
