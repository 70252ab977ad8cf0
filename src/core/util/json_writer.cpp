// SPDX-License-Identifier: Apache-2.0

#include "json_writer.h"

#include "corvala_error.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <QCoreApplication>

// Builds compact JSON by appending to m_out, with the single flag m_needComma deciding where
// commas go. Values, keys and opening brackets first pass through separate(), which writes the
// comma owed after the preceding sibling and marks one as owed before the next. Opening brackets
// and key() then clear the flag, while closing brackets set it, so no stack of open containers is
// needed. Callers must pair each begin with its end and follow a key with exactly one value.
// Number and string layout sits in two free functions that work on a plain byte array.
void JsonWriter::separate() {
    if (m_needComma)
        m_out += ',';
    m_needComma = true;
}

void JsonWriter::beginObject() {
    separate();
    m_out += '{';
    m_needComma = false;
}

void JsonWriter::endObject() {
    m_out += '}';
    m_needComma = true;
}

void JsonWriter::beginArray() {
    separate();
    m_out += '[';
    m_needComma = false;
}

void JsonWriter::endArray() {
    m_out += ']';
    m_needComma = true;
}

// The name goes out unescaped, so it must already be in JSON-escaped form.
void JsonWriter::key(std::string_view name) {
    separate();
    m_out += '"';
    m_out.append(name.data(), qsizetype(name.size()));
    m_out += "\":";
    m_needComma = false;
}

void JsonWriter::value(const QString &text) {
    separate();
    appendJsonString(m_out, text);
}

void JsonWriter::value(double number) {
    separate();
    appendJsonNumber(m_out, number);
}

void JsonWriter::value(bool flag) {
    separate();
    m_out += flag ? "true" : "false";
}

void JsonWriter::value(const DateTime &time) {
    separate();
    m_out += '"';
    // Written straight between the quotes with no escaping pass, so this text must need none.
    time.appendTo(m_out);
    m_out += '"';
}

void JsonWriter::value(const QStringList &texts) {
    beginArray();
    for (const QString &t : texts)
        value(t);
    endArray();
}

void JsonWriter::null() {
    separate();
    m_out += "null";
}

// Must be exactly one complete value, since the text is copied unchecked.
void JsonWriter::raw(const QByteArray &json) {
    separate();
    m_out += json;
}

// Needs an open object. Stored keys still carry their escapes, which key() leaves alone, so
// nothing is escaped twice.
void JsonWriter::members(const JsonMembers &members) {
    for (const JsonMember &m : members) {
        key(std::string_view(m.key.constData(), size_t(m.key.size())));
        raw(m.value);
    }
}

void appendJsonNumber(QByteArray &out, double number) {
    if (!std::isfinite(number))
        throw CorvalaError(
            QCoreApplication::translate("JsonWriter", "Kartan innehåller ett ogiltigt tal (%1) och kan inte sparas.")
                .arg(number));
    // Also true for -0.0, whose sign the number < 0 test further down would miss.
    if (number == 0) {
        out += std::signbit(number) ? "-0.0" : "0.0";
        return;
    }

    // The shortest digits that read back to the same double, then laid out by
    // the file format's rules: plain decimal notation for magnitudes from 1e-6
    // up to below 1e21 (a whole value keeps one fractional zero), otherwise one
    // digit, an optional fraction, and an exponent with its sign ("1e+21",
    // "2.5e-8").
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific);
    const std::string_view text(sci, size_t(res.ptr - sci));
    const size_t e = text.find('e');
    // to_chars leaves the buffer unterminated: the exponent is read from its
    // own range only, "e", a sign, then two or three digits.
    int exp10 = 0;
    // Skips the sign as well as the "e", because from_chars rejects a leading plus.
    const char *expBegin = text.data() + e + 2;
    std::from_chars(expBegin, res.ptr, exp10);
    if (text[e + 1] == '-')
        exp10 = -exp10;

    char digits[24];
    int k = 0;
    // Drops the minus sign and the point: -12.5 arrives as "-1.25e+01" and leaves digits "125", k
    // = 3, n = 2.
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            digits[k++] = text[i];
    const int n = exp10 + 1; // the decimal point stands after n digits

    if (number < 0)
        out += '-';
    if (k <= n && n <= 21) {
        // 1500 has digits "15" and n = 4, so two zeros fill up to the point: "1500.0".
        out.append(digits, k);
        out.append(n - k, '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        // Here k > n, so at least one digit follows the point: "125" with n = 2 gives "12.5".
        out.append(digits, n);
        out += '.';
        out.append(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        out += "0.";
        // 0.00125 has n = -2: two zeros, then "125".
        out.append(-n, '0');
        out.append(digits, k);
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, k - 1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        // Rewriting the exponent drops the padding zero of to_chars: "e-08" becomes "e-8".
        out += QByteArray::number(std::abs(n - 1));
    }
}

void appendJsonString(QByteArray &out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    auto escapeUnit = [&out](char16_t u) {
        out += "\\u";
        out += hex[(u >> 12) & 0xf];
        out += hex[(u >> 8) & 0xf];
        out += hex[(u >> 4) & 0xf];
        out += hex[u & 0xf];
    };

    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20)
                    escapeUnit(u);
                else
                    out += char(u);
            }
        } else if (u < 0x800) {
            // Two-byte UTF-8: U+00E9 becomes C3 A9.
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // The increment consumes the low half too, so the loop does not meet it again as a
            // lone surrogate.
            const char32_t cp = QChar::surrogateToUcs4(u, text[++i].unicode());
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it intact.
            escapeUnit(u);
        } else {
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        }
    }
    out += '"';
}
