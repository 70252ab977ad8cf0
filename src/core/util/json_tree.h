// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// One member of a JSON object kept as it was written: the key with its escapes
// but without its quotes, and the value as compact JSON text.
struct JsonMember {
    QByteArray key;
    QByteArray value;

    friend bool operator==(const JsonMember &, const JsonMember &) = default;
};
using JsonMembers = QList<JsonMember>;

// A parsed JSON text, read-only. The map files are read with it rather than
// with QJsonDocument for two reasons: Qt's reader keeps a whole number as an
// integer and so turns -0.0 into 0.0, which would change a map's text on its
// next save; and a node's keys are found by a short scan instead of a sorted
// search, which makes loading hundreds of maps noticeably quicker.
//
// It accepts exactly RFC 8259 JSON in UTF-8: no comments, no trailing commas,
// no byte-order mark, no invalid UTF-8, no raw control characters in strings.
// Of repeated keys in one object the last one counts.
class JsonTree {
public:
    enum class Type : quint8 { Undefined, Null, Bool, Number, String, Array, Object };

private:
    struct Node {
        Type type = Type::Undefined;
        bool flag = false; // Bool: its value
        quint32 first = 0; // String: index in m_strings. Array, Object: first entry in m_children
        quint32 count = 0; // Array: elements. Object: members
        quint32 offset = 0; // where the value starts in the text
        double number = 0;
    };
    // Keys stay in the text; most are compared, few are ever needed as strings.
    struct Key {
        quint32 offset = 0; // in the text; for an escaped key, its decoded form's index in m_strings
        quint32 length = 0; // in the text; for an escaped key, where it starts in the text
        bool escaped = false;
    };

public:
    class Value {
    public:
        Type type() const { return m_tree ? m_tree->m_nodes[m_index].type : Type::Undefined; }
        bool isUndefined() const { return type() == Type::Undefined; }
        bool isNull() const { return type() == Type::Null; }
        bool isBool() const { return type() == Type::Bool; }
        bool isNumber() const { return type() == Type::Number; }
        bool isString() const { return type() == Type::String; }
        bool isArray() const { return type() == Type::Array; }
        bool isObject() const { return type() == Type::Object; }

        bool toBool() const { return isBool() && node().flag; }
        double toDouble() const { return isNumber() ? node().number : 0; }
        QString toString() const { return isString() ? m_tree->m_strings[node().first] : QString(); }

        // Elements of an array or members of an object; 0 for anything else.
        qsizetype size() const { return isArray() || isObject() ? node().count : 0; }
        // The element of an array; Undefined when out of range.
        Value at(qsizetype i) const;
        // The member of an object; Undefined when absent.
        Value value(QLatin1StringView key) const;
        // The key of an object's i-th member.
        QString keyAt(qsizetype i) const;
        // The same as it stands in the text: escapes kept, no quotes.
        QByteArray rawKeyAt(qsizetype i) const;
        bool keyIs(qsizetype i, QLatin1StringView key) const;
        // The value of an object's i-th member.
        Value valueAt(qsizetype i) const;
        // The value's JSON text as written, without the spaces between its
        // tokens: numbers and escapes stay exactly as they were.
        QByteArray compactText() const;

    private:
        friend class JsonTree;
        Value(const JsonTree *tree, quint32 index) : m_tree(tree), m_index(index) {}
        Value() = default;
        const Node &node() const { return m_tree->m_nodes[m_index]; }
        const Key &keyOf(qsizetype i) const { return m_tree->m_keys[m_tree->m_children[node().first + 2 * quint32(i)]]; }
        bool sameKey(const Key &k, QLatin1StringView key) const;

        const JsonTree *m_tree = nullptr;
        quint32 m_index = 0;
    };

    // nullopt, with the reason in *error, when the text is not valid JSON.
    static std::optional<JsonTree> parse(const QByteArray &text, QString *error = nullptr);

    Value root() const { return Value(this, 0); }

    JsonTree(const JsonTree &) = delete;
    JsonTree &operator=(const JsonTree &) = delete;
    JsonTree(JsonTree &&) = default;
    JsonTree &operator=(JsonTree &&) = default;

private:
    JsonTree() = default;
    friend class JsonTreeParser;

    QByteArray m_text;
    std::vector<Node> m_nodes;
    std::vector<Key> m_keys;
    // Arrays: one node index per element. Objects: a key index, then a node index, per member.
    std::vector<quint32> m_children;
    QList<QString> m_strings;
};
