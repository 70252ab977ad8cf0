// SPDX-License-Identifier: Apache-2.0

#pragma once

// Keeps the heap from growing without need while the gallery scrolls. Each
// thumbnail is a picture of some 150 KB drawn on a worker thread: with the C
// library's defaults every worker gets an arena of its own, and after the
// first such picture is freed, later ones are no longer given back to the
// system but leave holes in those arenas. Called first thing in main, by
// StartUp::beforeApplication.
void limitHeapGrowth();
