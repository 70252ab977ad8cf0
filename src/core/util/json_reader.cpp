#include "json_reader.h"

#include "corvala_error.h"

namespace JsonReader {
namespace {

[[noreturn]] void missing(QLatin1StringView key) {
    throw CorvalaError(QStringLiteral("Nyckeln \"%1\" saknas.").arg(key));
}

[[noreturn]] void wrongType(QLatin1StringView key, const char *expected) {
    throw CorvalaError(QStringLiteral("Nyckeln \"%1\" är inte %2.").arg(key, QLatin1StringView(expected)));
}

bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

} // namespace

QString requiredString(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isString())
        wrongType(key, "en text");
    return v.toString();
}

QString optionalString(const QJsonObject &o, QLatin1StringView key, const QString &fallback) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isString())
        wrongType(key, "en text");
    return v.toString();
}

double requiredNumber(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isDouble())
        wrongType(key, "ett tal");
    return v.toDouble();
}

double optionalNumber(const QJsonObject &o, QLatin1StringView key, double fallback) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isDouble())
        wrongType(key, "ett tal");
    return v.toDouble();
}

bool optionalBool(const QJsonObject &o, QLatin1StringView key, bool fallback) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        return fallback;
    if (!v.isBool())
        wrongType(key, "sant eller falskt");
    return v.toBool();
}

static DateTime readDate(const QJsonValue &v, QLatin1StringView key) {
    if (!v.isString())
        wrongType(key, "en tidpunkt");
    const auto t = DateTime::parse(v.toString());
    if (!t)
        throw CorvalaError(QStringLiteral("Nyckeln \"%1\" är ingen giltig tidpunkt.").arg(key));
    return *t;
}

DateTime requiredDate(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    return readDate(v, key);
}

std::optional<DateTime> optionalDate(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        return std::nullopt;
    return readDate(v, key);
}

QJsonArray requiredArray(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isArray())
        wrongType(key, "en lista");
    return v.toArray();
}

QJsonObject requiredObject(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        missing(key);
    if (!v.isObject())
        wrongType(key, "ett objekt");
    return v.toObject();
}

QStringList optionalStringList(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (absent(v))
        return {};
    if (!v.isArray())
        wrongType(key, "en lista");
    const QJsonArray a = v.toArray();
    QStringList out;
    out.reserve(a.size());
    for (const QJsonValue &e : a) {
        if (!e.isString())
            throw CorvalaError(QStringLiteral("Listan \"%1\" innehåller något annat än text.").arg(key));
        out.append(e.toString());
    }
    return out;
}

QJsonObject objectElement(const QJsonValue &v, QLatin1StringView arrayKey) {
    if (!v.isObject())
        throw CorvalaError(QStringLiteral("Listan \"%1\" innehåller något annat än objekt.").arg(arrayKey));
    return v.toObject();
}

} // namespace JsonReader
