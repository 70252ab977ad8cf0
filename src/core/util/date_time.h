// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

// A point in time with microsecond resolution that remembers whether it was
// stated as local wall-clock time or as UTC. QDateTime stops at milliseconds,
// and the map format keeps microseconds.
class DateTime {
public:
    // The Unix epoch, in UTC.
    DateTime() = default;

    static DateTime nowLocal();
    static DateTime nowUtc();
    // Sets this process's clock off by the given time, as a device whose
    // clock is wrong would be; for the tests of sync between such devices.
    static void setClockSkew(qint64 micros);
    static DateTime fromUtcMicros(qint64 microsSinceEpoch);
    static DateTime fromLocalMicros(qint64 microsSinceEpoch);
    // Calendar fields; nullopt when they name no real date or time.
    static std::optional<DateTime> fromFields(int year, int month, int day, int hour, int minute, int second, int micro,
                                              bool utc);

    // ISO-8601: a date, optionally "T" or a space and a time with optional
    // fraction, then optionally "Z" or a numeric offset. Without a zone the
    // text is local time; with one it is that instant in UTC. Digits beyond
    // microseconds are dropped.
    static std::optional<DateTime> parse(QStringView text);

    // YYYY-MM-DDTHH:MM:SS.mmm[uuu][Z]
    QString toString() const;
    void appendTo(QByteArray &out) const;

    // The calendar fields as the value states them (local or UTC wall time).
    struct Fields {
        int year, month, day, hour, minute, second, micro;
    };
    Fields fields() const;

    DateTime toUtc() const { return fromUtcMicros(m_instant); }
    DateTime toLocal() const { return fromLocalMicros(m_instant); }

    bool isUtc() const { return m_utc; }
    qint64 microsSinceEpoch() const { return m_instant; }

    // Compared as instants, whatever zone they were stated in.
    friend bool operator==(const DateTime &a, const DateTime &b) { return a.m_instant == b.m_instant; }
    friend std::strong_ordering operator<=>(const DateTime &a, const DateTime &b) {
        return a.m_instant <=> b.m_instant;
    }

private:
    qint64 m_wall = 0;    // the calendar fields, counted as microseconds from 1970-01-01T00:00
    qint64 m_instant = 0; // microseconds since the epoch, UTC
    bool m_utc = true;
};
