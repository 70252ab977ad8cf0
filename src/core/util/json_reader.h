// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "date_time.h"
#include "json_tree.h"

#include <QLatin1StringView>
#include <QStringList>
#include <initializer_list>

// Typed access to the keys of a JSON object as the file formats read them: a
// key that is missing or null takes the given default, or is an error when the
// key is required; a value of the wrong type is always an error. Errors are
// raised as CorvalaError naming the key.
using JsonValue = JsonTree::Value;

namespace JsonReader {

QString requiredString(const JsonValue &o, QLatin1StringView key);
QString optionalString(const JsonValue &o, QLatin1StringView key, const QString &fallback = {});
double requiredNumber(const JsonValue &o, QLatin1StringView key);
double optionalNumber(const JsonValue &o, QLatin1StringView key, double fallback);
bool optionalBool(const JsonValue &o, QLatin1StringView key, bool fallback);
DateTime requiredDate(const JsonValue &o, QLatin1StringView key);
std::optional<DateTime> optionalDate(const JsonValue &o, QLatin1StringView key);
JsonValue requiredArray(const JsonValue &o, QLatin1StringView key);
JsonValue requiredObject(const JsonValue &o, QLatin1StringView key);
// Missing or null is the empty list; every element must be a string.
QStringList optionalStringList(const JsonValue &o, QLatin1StringView key);
// The members of o whose keys are not among known, as written and in their
// order; of a key written more than once only the last, where it stands.
JsonMembers otherMembers(const JsonValue &o, std::initializer_list<QLatin1StringView> known);
// The same where the keys of `knownIfText` count as known only when their
// value is a string.
JsonMembers otherMembers(const JsonValue &o, std::initializer_list<QLatin1StringView> known,
                         std::initializer_list<QLatin1StringView> knownIfText);
// The element must be an object.
JsonValue objectElement(const JsonValue &v, QLatin1StringView arrayKey);

} // namespace JsonReader
