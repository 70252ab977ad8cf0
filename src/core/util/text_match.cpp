// SPDX-License-Identifier: Apache-2.0

#include "text_match.h"

namespace TextMatch {

namespace {

// Below U+0300 every character is already composed and no combining mark
// can follow it from within that range, so such a text needs no
// normalisation: only case folding, which is one character to one there.
constexpr char16_t kFirstMark = 0x0300;

} // namespace

QString fold(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool simple = true;
    for (QChar c : text)
        if (c.unicode() >= kFirstMark) {
            simple = false;
            break;
        }
    // A letter followed by its mark is composed first, so that a decomposed
    // "å" is one letter and not an "a" with something after it.
    const QString composed = simple ? QString() : text.toString().normalized(QString::NormalizationForm_C);
    const QString source = simple ? QString() : composed.toCaseFolded();
    const QStringView from = simple ? text : QStringView(source);
    bool inSpace = false;
    for (QChar c : from) {
        if (c.isSpace()) {
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
            continue;
        }
        inSpace = false;
        out.append(simple ? c.toCaseFolded() : c);
    }
    return out;
}

QString foldNeedle(QStringView needle) { return fold(needle.trimmed()); }

} // namespace TextMatch

bool textContains(const QString &text, const QString &needle) {
    if (needle.isEmpty())
        return true;
    return TextMatch::foldedContains(TextMatch::fold(text), TextMatch::foldNeedle(needle));
}
