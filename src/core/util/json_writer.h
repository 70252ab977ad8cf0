// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "date_time.h"
#include "json_tree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>

// Writes compact JSON text in exactly the form the map files use: keys in the
// order they are written, numbers in their shortest round-trip form, strings
// with only the escapes JSON requires. Qt's writer fixes neither key order nor
// number text, so files written by it would not match those of other devices.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype expectedSize = 256) { m_out.reserve(expectedSize); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void value(const QString &text);
    void value(double number); // raises CorvalaError for NaN and infinities
    void value(bool flag);
    void value(const DateTime &time);
    void value(const QStringList &texts);
    void value(const char *) = delete; // would silently become a bool
    void null();
    // Already-encoded JSON, placed as one value.
    void raw(const QByteArray &json);
    // Members kept as they were read, each placed as key and value.
    void members(const JsonMembers &members);

    const QByteArray &text() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

private:
    void separate();

    QByteArray m_out;
    bool m_needComma = false;
};

// Appends the shortest text that reads back to the same double: a whole value
// gets ".0", magnitudes below 1e-6 or from 1e21 up take an exponent.
void appendJsonNumber(QByteArray &out, double number);
void appendJsonString(QByteArray &out, QStringView text);
