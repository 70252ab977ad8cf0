// SPDX-License-Identifier: Apache-2.0

#include "json_reader.h"

#include "corvala_error.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace JsonReader {
namespace {

// Reads typed members out of a parsed JSON object and gathers the members a caller does not know,
// so that they can be written back. A reader that takes a key fetches the value once, settles the
// missing-or-null case first and checks the type after that, so null is not reported as a wrong
// type. The date readers share one conversion step. Errors leave as exceptions, so a returned
// value has passed its checks.
[[noreturn]] void missing(QLatin1StringView key) {
    throw CorvalaError(QCoreApplication::translate("JsonReader", "Nyckeln \"%1\" saknas.").arg(key));
}

// Callers mark `expected` for translation and it is looked up here, so both must use the same
// context. Both places are filled in one call, so a "%2" inside the key is not taken for a place.
[[noreturn]] void wrongType(QLatin1StringView key, const char *expected) {
    throw CorvalaError(QCoreApplication::translate("JsonReader", "Nyckeln \"%1\" är inte %2.")
                           .arg(key, QCoreApplication::translate("JsonReader", expected)));
}

// Null counts as missing: {"a": null} gives an optional reader its fallback and makes a required
// one throw.
bool absent(const JsonValue &v) { return v.isUndefined() || v.isNull(); }

} // namespace

// An empty text is present and passes.
QString requiredString(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isString())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "en text"));
    return v.toString();
}

QString optionalString(const JsonValue &o, QLatin1StringView key, const QString &fallback) {
    const JsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isString())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "en text"));
    return v.toString();
}

// Sign, range and fractions are left to the caller. The value is finite, since the parser refuses
// numbers too large for a double.
double requiredNumber(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isNumber())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "ett tal"));
    return v.toDouble();
}

double optionalNumber(const JsonValue &o, QLatin1StringView key, double fallback) {
    const JsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isNumber())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "ett tal"));
    return v.toDouble();
}

bool optionalBool(const JsonValue &o, QLatin1StringView key, bool fallback) {
    const JsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isBool())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "sant eller falskt"));
    return v.toBool();
}

// Callers have already ruled out a missing or null value. A number is the wrong type; a text that
// is no time gets a message of its own.
static DateTime readDate(const JsonValue &v, QLatin1StringView key) {
    if (!v.isString())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "en tidpunkt"));
    const auto t = DateTime::parse(v.toString());
    if (!t)
        throw CorvalaError(
            QCoreApplication::translate("JsonReader", "Nyckeln \"%1\" är ingen giltig tidpunkt.").arg(key));
    return *t;
}

DateTime requiredDate(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    return readDate(v, key);
}

std::optional<DateTime> optionalDate(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        return std::nullopt;
    return readDate(v, key);
}

// The list may be empty and its elements are unchecked; objectElement() checks one of them.
JsonValue requiredArray(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isArray())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "en lista"));
    return v;
}

JsonValue requiredObject(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isObject())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "ett objekt"));
    return v;
}

QStringList optionalStringList(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    if (absent(v))
        return {};
    if (!v.isArray())
        wrongType(key, QT_TRANSLATE_NOOP("JsonReader", "en lista"));
    QStringList out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // One bad element fails the whole list, and null is no exception: ["a", null] throws.
        const JsonValue e = v.at(i);
        if (!e.isString())
            throw CorvalaError(
                QCoreApplication::translate("JsonReader", "Listan \"%1\" innehåller något annat än text.").arg(key));
        out.append(e.toString());
    }
    return out;
}

JsonMembers otherMembers(const JsonValue &o, std::initializer_list<QLatin1StringView> known) {
    return otherMembers(o, known, {});
}

JsonMembers otherMembers(const JsonValue &o, std::initializer_list<QLatin1StringView> known,
                         std::initializer_list<QLatin1StringView> knownIfText) {
    JsonMembers out;
    QSet<QString> seen;
    // From the end, so that of a repeated key the last one is kept.
    const qsizetype knownCount = qsizetype(known.size());
    for (qsizetype i = o.size() - 1; i >= 0; --i) {
        // Our own files hold the known keys in their order: the key at the
        // same place is almost always the one.
        if (i < knownCount && o.keyIs(i, known.begin()[i]))
            continue;
        // The keys may also stand in another order than ours, so a miss at the same place proves
        // nothing.
        if (std::any_of(known.begin(), known.end(), [&](QLatin1StringView k) { return o.keyIs(i, k); }))
            continue;
        // With a value of another type the key falls through and is kept like an unknown one, so
        // its content is not lost.
        if (std::any_of(knownIfText.begin(), knownIfText.end(), [&](QLatin1StringView k) { return o.keyIs(i, k); })
            && o.valueAt(i).isString())
            continue;
        const QString key = o.keyAt(i);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(JsonMember{o.rawKeyAt(i), o.valueAt(i).compactText()});
    }
    // Undoes the backward walk. With nothing known, {"x":1,"y":2,"x":3} is gathered as x:3, y:2
    // and comes out as y:2, x:3.
    std::reverse(out.begin(), out.end());
    return out;
}

// Takes an element already fetched; arrayKey serves the message alone.
JsonValue objectElement(const JsonValue &v, QLatin1StringView arrayKey) {
    if (!v.isObject())
        throw CorvalaError(
            QCoreApplication::translate("JsonReader", "Listan \"%1\" innehåller något annat än objekt.").arg(arrayKey));
    return v;
}

} // namespace JsonReader
