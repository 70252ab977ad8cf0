// SPDX-License-Identifier: Apache-2.0

#include "json_tree.h"

#include <QCoreApplication>

#include <charconv>
#include <cstring>

namespace {
// Parses JSON text into a flat tree and answers lookups on it. A recursive parser appends nodes,
// keys and decoded strings to the tree's vectors, which refer to one another by index, so they may
// grow while parsing goes on. A container names one contiguous run of child entries. Lookups
// follow these indexes and go back to the kept text for unescaped keys, raw keys and compact text,
// so offsets must stay valid for that text. The limit bounds the recursion: 512 nested containers
// pass, the 513th is refused.
constexpr int kMaxDepth = 512;
}

// Recursive descent over the bytes, filling the tree's flat vectors.
class JsonTreeParser {
public:
    // Keeps pointers into the text without copying it, so the text must outlive the parser and
    // stay unchanged.
    JsonTreeParser(JsonTree &tree, const QByteArray &text)
        : m_tree(tree), m_p(text.constData()), m_begin(text.constData()), m_end(text.constData() + text.size()) {}

    // Accepts exactly one value with optional white space around it; empty text is an error.
    bool run() {
        skipSpace();
        if (!parseValue(0))
            return false;
        skipSpace();
        return m_p == m_end || fail(QT_TRANSLATE_NOOP("JsonTree", "text efter värdets slut"));
    }

    QString error;

private:
    // Keeps the first error only, with the zero-based byte offset of m_p. Returns false so that a
    // caller can fail in one statement.
    bool fail(const char *why) {
        if (error.isEmpty())
            error = QCoreApplication::translate("JsonTree", "%1 vid byte %2")
                        .arg(QCoreApplication::translate("JsonTree", why))
                        .arg(m_p - m_begin);
        return false;
    }

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // At the value's first byte.
    quint32 addNode(JsonTree::Type type) {
        // Call this before m_p moves past the value: compactText() starts copying at this offset.
        // The index is returned, not a reference, because a later push_back may move the nodes.
        m_tree.m_nodes.push_back(JsonTree::Node{type});
        m_tree.m_nodes.back().offset = quint32(m_p - m_begin);
        return quint32(m_tree.m_nodes.size() - 1);
    }

    // The next byte is not looked at: "truex" passes here and is refused by whoever expects a
    // comma, a bracket or the end.
    bool literal(const char *word, size_t n) {
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return fail(QT_TRANSLATE_NOOP("JsonTree", "okänt ord"));
        m_p += n;
        return true;
    }

    bool parseValue(int depth) {
        if (m_p == m_end)
            return fail(QT_TRANSLATE_NOOP("JsonTree", "texten tar slut för tidigt"));
        switch (*m_p) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': {
            // The node comes before the string is read, so that its offset is the opening quote.
            // Its `first` is then an index into m_strings, not into the children.
            const quint32 node = addNode(JsonTree::Type::String);
            QString s;
            if (!parseString(&s, nullptr))
                return false;
            m_tree.m_nodes[node].first = quint32(m_tree.m_strings.size());
            m_tree.m_strings.append(std::move(s));
            return true;
        }
        case 't': m_tree.m_nodes[addNode(JsonTree::Type::Bool)].flag = true; return literal("true", 4);
        case 'f': addNode(JsonTree::Type::Bool); return literal("false", 5);
        case 'n': addNode(JsonTree::Type::Null); return literal("null", 4);
        // Any other byte is tried as a number, which also reports stray characters.
        default: return parseNumber();
        }
    }

    bool parseNumber() {
        const char *start = m_p;
        // A local cursor: m_p stays at the number's start, so errors point there. In "[1.]" the
        // error is at byte 1.
        const char *p = m_p;
        auto digits = [&] {
            const char *d = p;
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
            return p - d;
        };
        if (p < m_end && *p == '-')
            ++p;
        // A leading zero stands alone: of "012" only the 0 is taken, and the caller then refuses
        // the "1".
        if (p < m_end && *p == '0')
            ++p;
        else if (digits() == 0)
            return fail(QT_TRANSLATE_NOOP("JsonTree", "ogiltigt värde"));
        if (p < m_end && *p == '.') {
            ++p;
            // from_chars would accept "1.", which JSON does not allow, so the digits are checked
            // here.
            if (digits() == 0)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "siffror måste följa decimaltecknet"));
        }
        bool negativeExponent = false;
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                negativeExponent = *p++ == '-';
            if (digits() == 0)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "siffror måste följa exponenten"));
        }
        double value = 0;
        // Does not depend on the locale. Out of range is reported for both too large and too
        // small, and the exponent's sign tells them apart: 1e400 is refused, -1e-400 becomes -0.0.
        const auto res = std::from_chars(start, p, value);
        if (res.ec == std::errc::result_out_of_range) {
            // Too small to tell from zero reads as zero. Too large is refused,
            // not taken as ±DBL_MAX: that would be another number, saved as
            // if it were the one read, and infinity cannot be written back.
            if (!negativeExponent)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "talet är för stort"));
            value = *start == '-' ? -0.0 : 0.0;
        } else if (res.ec != std::errc() || res.ptr != p) {
            return fail(QT_TRANSLATE_NOOP("JsonTree", "ogiltigt tal"));
        }
        // The node is added while m_p is still at the first digit or sign; moving m_p first would
        // record the number's end as its offset.
        m_tree.m_nodes[addNode(JsonTree::Type::Number)].number = value;
        m_p = p;
        return true;
    }

    // -1 marks a character that is no hex digit, since 0 is a valid result.
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The length of one well-formed UTF-8 sequence at p, or 0.
    int utf8Length(const unsigned char *p) const {
        const auto avail = reinterpret_cast<const unsigned char *>(m_end) - p;
        const unsigned c = p[0];
        // Checks the bound before it reads, so a sequence cut off by the end of the text gives 0.
        auto cont = [&](int i) { return i < avail && (p[i] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF)
            return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2))
                return 0;
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) // overlong, surrogate
                return 0;
            return 3;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3))
                return 0;
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) // overlong, beyond U+10FFFF
                return 0;
            return 4;
        }
        // Left over are bytes that cannot start a longer sequence: 80 to BF continue one, C0 and
        // C1 would be overlong, and F5 and up lie beyond Unicode. ASCII is handled by the caller.
        return 0;
    }

    // Reads a string at m_p (on its opening quote). Decodes into *out when
    // given; reports through *escaped whether it held any escape.
    bool parseString(QString *out, bool *escaped) {
        ++m_p;
        const char *runStart = m_p;
        bool hadEscape = false;
        QString decoded;
        // Decodes the plain bytes between two escapes in one go. A run ends at a backslash or a
        // quote, both ASCII, so it never splits a UTF-8 sequence.
        auto flushRun = [&](const char *runEnd) {
            if (out && runEnd > runStart)
                decoded.append(QString::fromUtf8(runStart, runEnd - runStart));
        };
        while (true) {
            if (m_p >= m_end)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "en sträng saknar sitt slutcitattecken"));
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "styrtecken i en sträng"));
            if (c < 0x80) {
                if (c != '\\') {
                    ++m_p;
                    continue;
                }
                hadEscape = true;
                flushRun(m_p);
                // A backslash as the last byte has no character after it to read.
                if (m_end - m_p < 2)
                    return fail(QT_TRANSLATE_NOOP("JsonTree", "en sträng saknar sitt slutcitattecken"));
                const char e = m_p[1];
                m_p += 2;
                char16_t unit;
                switch (e) {
                case '"': unit = u'"'; break;
                case '\\': unit = u'\\'; break;
                case '/': unit = u'/'; break;
                case 'b': unit = u'\b'; break;
                case 'f': unit = u'\f'; break;
                case 'n': unit = u'\n'; break;
                case 'r': unit = u'\r'; break;
                case 't': unit = u'\t'; break;
                case 'u': {
                    if (m_end - m_p < 4)
                        return fail(QT_TRANSLATE_NOOP("JsonTree", "för kort \\u-kod"));
                    int v = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = hexDigit(m_p[i]);
                        if (h < 0)
                            return fail(QT_TRANSLATE_NOOP("JsonTree", "ogiltig \\u-kod"));
                        v = v * 16 + h;
                    }
                    m_p += 4;
                    unit = char16_t(v); // a lone surrogate is kept as it is, as Qt does
                    break;
                }
                default: return fail(QT_TRANSLATE_NOOP("JsonTree", "ogiltig escape-sekvens"));
                }
                if (out)
                    decoded.append(QChar(unit));
                runStart = m_p;
                continue;
            }
            const int n = utf8Length(reinterpret_cast<const unsigned char *>(m_p));
            if (n == 0)
                return fail(QT_TRANSLATE_NOOP("JsonTree", "ogiltig UTF-8"));
            m_p += n;
        }
        if (out) {
            // Without escapes the whole string is converted at once. With them only the last run
            // is still pending: for a\nb, "a" and the line feed are already in, and "b" is added
            // here.
            if (hadEscape) {
                flushRun(m_p);
                *out = std::move(decoded);
            } else {
                *out = QString::fromUtf8(runStart, m_p - runStart);
            }
        }
        if (escaped)
            *escaped = hadEscape;
        ++m_p; // the closing quote
        return true;
    }

    bool parseArray(int depth) {
        if (depth > kMaxDepth)
            return fail(QT_TRANSLATE_NOOP("JsonTree", "för djupt nästlad"));
        const quint32 node = addNode(JsonTree::Type::Array);
        ++m_p;
        // All open containers share the scratch stack; the entries from mark upwards belong to
        // this one.
        const size_t mark = m_scratch.size();
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            while (true) {
                // The child's index is known before it is parsed: each value adds its own node
                // before those of its children, so it is the next one.
                m_scratch.push_back(quint32(m_tree.m_nodes.size()));
                bool more = false;
                // A comma needs a value after it: in "[1,]" the bracket reaches parseNumber() and
                // is refused.
                if (!parseValue(depth) || !afterMember(']', more))
                    return false;
                if (!more)
                    break;
            }
        }
        closeContainer(node, mark, m_scratch.size() - mark);
        return true;
    }

    bool parseObject(int depth) {
        if (depth > kMaxDepth)
            return fail(QT_TRANSLATE_NOOP("JsonTree", "för djupt nästlad"));
        const quint32 node = addNode(JsonTree::Type::Object);
        ++m_p;
        const size_t mark = m_scratch.size();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
        } else {
            while (true) {
                // Also refuses a comma before the closing brace, as in {"a":1,}.
                if (m_p >= m_end || *m_p != '"')
                    return fail(QT_TRANSLATE_NOOP("JsonTree", "en nyckel väntades"));
                JsonTree::Key key;
                const char *keyStart = m_p;
                key.offset = quint32(m_p + 1 - m_begin);
                if (!parseString(nullptr, &key.escaped))
                    return false;
                // m_p is now past the closing quote. In {"ab":1} the key's offset is 2 and m_p is
                // 5, so the length is 5 - 1 - 2 = 2.
                key.length = quint32(m_p - 1 - m_begin) - key.offset;
                if (key.escaped) {
                    // Decoded once here, so that a lookup never parses it again.
                    const char *keyEnd = m_p;
                    m_p = keyStart;
                    QString decoded;
                    // Cannot fail, since the same bytes have just passed without decoding.
                    parseString(&decoded, &key.escaped);
                    m_p = keyEnd;
                    // For an escaped key the two fields change meaning: length takes the key's
                    // position in the text, which rawKeyAt() needs, and offset becomes an index
                    // into m_strings. The position must be moved before offset is overwritten.
                    key.length = key.offset;
                    key.offset = quint32(m_tree.m_strings.size());
                    m_tree.m_strings.append(std::move(decoded));
                }
                // Each member puts two entries on the stack, the key's index and then the value's
                // node; value() and valueAt() rely on this order.
                m_scratch.push_back(quint32(m_tree.m_keys.size()));
                m_tree.m_keys.push_back(key);
                skipSpace();
                if (m_p >= m_end || *m_p != ':')
                    return fail(QT_TRANSLATE_NOOP("JsonTree", "”:” väntades"));
                ++m_p;
                skipSpace();
                m_scratch.push_back(quint32(m_tree.m_nodes.size()));
                bool more = false;
                if (!parseValue(depth) || !afterMember('}', more))
                    return false;
                if (!more)
                    break;
            }
        }
        // The count is in members, so half the entries.
        closeContainer(node, mark, (m_scratch.size() - mark) / 2);
        return true;
    }

    // After an element or member: a comma (more follow) or the closing bracket.
    bool afterMember(char close, bool &more) {
        // After a comma m_p is left on the next element or key, so the loops need not skip space
        // again. False means an error, not the end of the container; `more` tells that.
        skipSpace();
        if (m_p < m_end && *m_p == ',') {
            ++m_p;
            skipSpace();
            more = true;
            return true;
        }
        if (m_p < m_end && *m_p == close) {
            ++m_p;
            more = false;
            return true;
        }
        return fail(close == ']' ? QT_TRANSLATE_NOOP("JsonTree", "”,” eller ”]” väntades") : QT_TRANSLATE_NOOP("JsonTree", "”,” eller ”}” väntades"));
    }

    // Children are gathered on a scratch stack while nested values are parsed,
    // then moved to the tree as one contiguous run.
    void closeContainer(quint32 node, size_t mark, size_t count) {
        // Inner containers close first, so their runs come first. For [[1],2] the inner array
        // stores node 2 at place 0, and the outer one stores nodes 1 and 3 from place 1 on.
        auto &children = m_tree.m_children;
        m_tree.m_nodes[node].first = quint32(children.size());
        m_tree.m_nodes[node].count = quint32(count);
        children.insert(children.end(), m_scratch.begin() + qsizetype(mark), m_scratch.end());
        // Drops this container's entries and leaves those of the containers around it.
        m_scratch.resize(mark);
    }

    JsonTree &m_tree;
    const char *m_p;
    const char *m_begin;
    const char *m_end;
    std::vector<quint32> m_scratch;
};

std::optional<JsonTree> JsonTree::parse(const QByteArray &text, QString *error) {
    JsonTree tree;
    // Set before the parser is made, which points into this copy; the offsets in the nodes and
    // keys refer to it from then on.
    tree.m_text = text;
    // A guess that saves regrowth, not a limit: 1200 bytes reserve 104 nodes.
    tree.m_nodes.reserve(size_t(text.size() / 12 + 4));
    JsonTreeParser parser(tree, tree.m_text);
    // On failure the half-filled tree is dropped, so a caller never sees one.
    if (!parser.run()) {
        if (error)
            *error = parser.error;
        return std::nullopt;
    }
    return tree;
}

JsonTree::Value JsonTree::Value::at(qsizetype i) const {
    // A value that is no array, or an index out of range, gives an empty Value and no error.
    if (!isArray() || i < 0 || i >= qsizetype(node().count))
        return {};
    return Value(m_tree, m_tree->m_children[node().first + quint32(i)]);
}

QString JsonTree::Value::keyAt(qsizetype i) const {
    if (!isObject() || i < 0 || i >= qsizetype(node().count))
        return {};
    const Key &k = keyOf(i);
    // An escaped key was decoded while parsing, and its offset is an index into m_strings.
    if (k.escaped)
        return m_tree->m_strings[k.offset];
    return QString::fromUtf8(m_tree->m_text.constData() + k.offset, k.length);
}

QByteArray JsonTree::Value::rawKeyAt(qsizetype i) const {
    if (!isObject() || i < 0 || i >= qsizetype(node().count))
        return {};
    const Key &k = keyOf(i);
    if (!k.escaped)
        return m_tree->m_text.mid(k.offset, k.length);
    // The text is valid JSON: the key ends at its first unescaped quote.
    const char *begin = m_tree->m_text.constData() + k.length;
    const char *p = begin;
    // A backslash is skipped together with the byte after it, so an escaped quote does not end the
    // key.
    while (*p != '"')
        p += *p == '\\' ? 2 : 1;
    return QByteArray(begin, p - begin);
}

bool JsonTree::Value::keyIs(qsizetype i, QLatin1StringView key) const {
    return isObject() && i >= 0 && i < qsizetype(node().count) && sameKey(keyOf(i), key);
}

JsonTree::Value JsonTree::Value::valueAt(qsizetype i) const {
    if (!isObject() || i < 0 || i >= qsizetype(node().count))
        return {};
    // Member i takes two entries, the key at 2 * i and the value right after it.
    return Value(m_tree, m_tree->m_children[node().first + 2 * quint32(i) + 1]);
}

QByteArray JsonTree::Value::compactText() const {
    if (isUndefined())
        return {};
    // The text is valid JSON, so only strings need care: inside them a
    // bracket or a space is text.
    const char *p = m_tree->m_text.constData() + node().offset;
    // Only a bare number or word can run up to the end of the text; strings and containers meet
    // their closing character first.
    const char *end = m_tree->m_text.constData() + m_tree->m_text.size();
    QByteArray out;
    int depth = 0;
    // Runs at least once, so a plain value is copied as one token at depth 0, and a container
    // until its bracket closes. { "a" : 1.50 } gives {"a":1.50}: numbers keep their spelling.
    do {
        switch (*p) {
        case ' ':
        case '\t':
        case '\n':
        case '\r': ++p; break;
        case '"': {
            const char *start = p++;
            while (*p != '"')
                p += *p == '\\' ? 2 : 1;
            ++p;
            out.append(start, p - start);
            break;
        }
        case '{':
        case '[': ++depth, out += *p++; break;
        case '}':
        case ']': --depth, out += *p++; break;
        case ',':
        case ':': out += *p++; break;
        // A number, true, false or null, which ends at the first separator, closing bracket or
        // space.
        default: {
            const char *start = p;
            while (p < end && *p != ',' && *p != ']' && *p != '}' && *p != ' ' && *p != '\t' && *p != '\n' &&
                   *p != '\r')
                ++p;
            out.append(start, p - start);
        }
        }
    } while (depth > 0);
    return out;
}

bool JsonTree::Value::sameKey(const Key &k, QLatin1StringView key) const {
    // Pass ASCII keys: an unescaped key is compared byte for byte with the UTF-8 text, and Latin-1
    // has the same bytes only there. The lengths are compared first, so memcmp stays within the
    // key.
    return k.escaped ? m_tree->m_strings[k.offset] == key
                     : (k.length == quint32(key.size())
                        && std::memcmp(m_tree->m_text.constData() + k.offset, key.data(), size_t(key.size())) == 0);
}

JsonTree::Value JsonTree::Value::value(QLatin1StringView key) const {
    if (!isObject())
        return {};
    // Even entries are indexes into m_keys, odd ones into m_nodes.
    const quint32 *members = m_tree->m_children.data() + node().first;
    // From the end: of repeated keys the last one counts.
    for (qsizetype i = qsizetype(node().count) - 1; i >= 0; --i)
        if (sameKey(m_tree->m_keys[members[2 * i]], key))
            return Value(m_tree, members[2 * i + 1]);
    // No such key gives an empty Value, which differs from a member whose value is null.
    return {};
}
