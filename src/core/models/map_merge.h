// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QString>
#include <QStringList>
#include <optional>

// Both devices' edits of one map, made on the same base copy, joined into one
// map: what one side changed and the other left alone is taken from the side
// that changed it; where both changed the same thing, the server's copy
// wins, except that a text edited on both sides is kept twice when the edits
// cannot be joined. Nothing either side wrote is lost.
struct MapMerge {
    Corvala map;
    // Nodes made to hold this device's text where the server's took the
    // node itself: each lies beside its node, linked to it.
    QStringList conflictCopies;
    // This device's title, when the server's took its place.
    std::optional<QString> localTitle;
    // The result is the server's copy: nothing to send.
    bool equalsRemote = false;

    bool conflicted() const { return !conflictCopies.isEmpty() || localTitle.has_value(); }
};

// base: the copy both sides started from, or none (then everything is new on
// both sides). local and remote must be the same map (the same id).
MapMerge mergeMaps(const Corvala *base, const Corvala &local, const Corvala &remote);

// Two edits of one text joined, when they touch different lines, or
// different words: none when they overlap.
std::optional<QString> mergeText(const QString &base, const QString &local, const QString &remote);

// A three-way list of distinct values: the remote order, then what only this
// device added; what either side removed from the base is gone.
QStringList mergeSet(const QStringList &base, const QStringList &local, const QStringList &remote);
