// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>

// Whether `text` holds `needle`, ignoring case only: å, ä and ö are letters
// of their own, so "a" never finds "å". An empty needle is found everywhere.
inline bool textContains(const QString &text, const QString &needle) {
    return needle.isEmpty() || text.contains(needle, Qt::CaseInsensitive);
}
