// SPDX-License-Identifier: Apache-2.0

#include "text_match.h"

namespace TextMatch {

namespace {

// Below U+0300 every character is already composed and no combining mark
// can follow it from within that range, so such a text needs no
// normalisation, only case folding, one character to one there.
constexpr char16_t kFirstMark = 0x0300;

bool isSpace(char16_t c) { return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : QChar::isSpace(char32_t(c)); }

// Writes `from` into `to` with each run of whitespace as one space, folding
// the case of each character when `foldCase`; false, with `to` unfinished,
// at the first character from U+0300 on when `simpleOnly`.
bool squeeze(QStringView from, QString &to, bool foldCase, bool simpleOnly) {
    to.resize(from.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(to.data());
    char16_t *out = begin;
    bool inSpace = false;
    for (QChar ch : from) {
        char16_t c = ch.unicode();
        if (isSpace(c)) {
            if (!inSpace)
                *out++ = u' ';
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (c >= kFirstMark && simpleOnly)
            return false;
        if (foldCase)
            c = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : char16_t(QChar::toCaseFolded(char32_t(c)));
        *out++ = c;
    }
    to.truncate(out - begin);
    return true;
}

} // namespace

QString fold(QStringView text) {
    QString out;
    if (squeeze(text, out, true, true))
        return out;
    // A letter followed by its mark is composed first, so that a decomposed
    // "å" is one letter and not an "a" with something after it.
    const QString folded = text.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
    squeeze(folded, out, false, false);
    return out;
}

QString foldNeedle(QStringView needle) { return fold(needle.trimmed()); }

} // namespace TextMatch

bool textContains(const QString &text, const QString &needle) {
    if (needle.isEmpty())
        return true;
    return TextMatch::foldedContains(TextMatch::fold(text), TextMatch::foldNeedle(needle));
}
