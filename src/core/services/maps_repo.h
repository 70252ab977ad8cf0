// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "services/record_repo.h"

// The local store of maps: `<data>/maps/<id>.json`, and the list of every map,
// newest change first, that the gallery shows.
class MapsRepo : public RecordRepo<Corvala> {
    Q_OBJECT

public:
    explicit MapsRepo(QString baseDir = {}, QObject *parent = nullptr);

signals:
    // A snapshot after every load, save and delete; delivered from the event
    // loop, never from inside the operation.
    void changes(const MapList &maps);
    // The server's copy (after) took the place of the held map (before: a
    // copy of it as it was then); an editor holding that map's object takes
    // the change into it. Delivered at once, from inside the sync.
    void replacedFromServer(const Corvala &before, const MapPtr &after);

protected:
    void sortRecords(List &records) const override;
    void emitChanges(const List &snapshot) override { emit changes(snapshot); }
};
