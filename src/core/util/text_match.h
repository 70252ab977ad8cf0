// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>
#include <QStringView>

// Whether `text` holds `needle`, ignoring case: å, ä and ö are letters of
// their own, so "a" never finds "å", however either text spells it (one
// character or a letter and a combining mark). Any run of whitespace, a line
// break too, is one space, and the needle's leading and trailing whitespace
// does not count. An empty needle is found everywhere.
bool textContains(const QString &text, const QString &needle);

// The same in two steps, for many texts against one needle: fold each text
// once, keep it, and compare folded texts.
namespace TextMatch {

// A text in the form it is compared in.
QString fold(QStringView text);
// A needle in that form, without its outer whitespace.
QString foldNeedle(QStringView needle);
// Both already folded.
inline bool foldedContains(QStringView foldedText, QStringView foldedNeedle) {
    return foldedNeedle.isEmpty() || foldedText.contains(foldedNeedle, Qt::CaseSensitive);
}

} // namespace TextMatch
