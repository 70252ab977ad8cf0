// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// Where new nodes go so that they do not hide the ones already there.
namespace NodePlacement {

// Space left between a moved group and what it was moved off.
inline constexpr double kGap = 24;

QRectF boxOf(const MapNode &node);

// How far a group of nodes whose boxes span `group` must move to overlap none
// of `nodes`: nothing when it overlaps none; else pushed right or down past
// what it meets, whichever is the shorter way; else right of them all.
QPointF clearShift(const QRectF &group, const QList<MapNode> &nodes);

// Nodes whose centre is that of an earlier node (tools that lay out nothing
// write every node at one point) go in rows right of the others; the rest
// stay where they are.
void separateCoinciding(QList<MapNode> &nodes);

} // namespace NodePlacement
