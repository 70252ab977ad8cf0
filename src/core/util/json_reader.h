#pragma once

#include "date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QStringList>

// Typed access to the keys of a JSON object as the file formats read them: a
// key that is missing or null takes the given default, or is an error when the
// key is required; a value of the wrong type is always an error. Errors are
// raised as CorvalaError naming the key.
namespace JsonReader {

QString requiredString(const QJsonObject &o, QLatin1StringView key);
QString optionalString(const QJsonObject &o, QLatin1StringView key, const QString &fallback = {});
double requiredNumber(const QJsonObject &o, QLatin1StringView key);
double optionalNumber(const QJsonObject &o, QLatin1StringView key, double fallback);
bool optionalBool(const QJsonObject &o, QLatin1StringView key, bool fallback);
DateTime requiredDate(const QJsonObject &o, QLatin1StringView key);
std::optional<DateTime> optionalDate(const QJsonObject &o, QLatin1StringView key);
QJsonArray requiredArray(const QJsonObject &o, QLatin1StringView key);
QJsonObject requiredObject(const QJsonObject &o, QLatin1StringView key);
// Missing or null is the empty list; every element must be a string.
QStringList optionalStringList(const QJsonObject &o, QLatin1StringView key);
// The element must be an object.
QJsonObject objectElement(const QJsonValue &v, QLatin1StringView arrayKey);

} // namespace JsonReader
