// SPDX-License-Identifier: Apache-2.0

#include "date_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// Converts between microsecond counts and calendar fields, and reads and writes ISO-8601 text. A
// wall count lays calendar fields on a straight line of microseconds from 1970-01-01T00:00, and an
// instant is the same kind of count in UTC; a DateTime holds both. parse() collects fields with a
// Scanner and hands them to fromFields(), which joins them into a wall count and, for local times,
// asks localWallToInstant() for the instant. Output splits the wall count again, so it needs no
// zone lookup. The shared state is the clock skew and a per-thread cache of zone offsets.
constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr qint64 kJulianDayOfEpoch = 2'440'588;

// Rounds down where plain division rounds toward zero, so that times before 1970 fall in the right
// day. For -1 and a day's length, / gives 0, but this gives -1, and floorMod() gives
// 86,399,999,999.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

struct WallFields {
    QDate date;
    int hour, minute, second, micro;
};

// Every field comes out in its normal range for negative counts too: -1 is day -1 with all but one
// microsecond of it gone, so 1969-12-31 23:59:59.999999.
WallFields splitWall(qint64 wall) {
    const qint64 day = floorDiv(wall, kMicrosPerDay);
    qint64 rest = floorMod(wall, kMicrosPerDay);
    WallFields f;
    f.date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
    f.micro = int(rest % kMicrosPerSecond);
    rest /= kMicrosPerSecond;
    f.second = int(rest % 60);
    rest /= 60;
    f.minute = int(rest % 60);
    f.hour = int(rest / 60);
    return f;
}

// The microsecond count of a wall time, or none when it overflows.
std::optional<qint64> joinWall(QDate date, int hour, int minute, int second, int micro) {
    // The checks can be reached from text: parse() takes years of six digits, and the year 999999
    // is about 364 million days, more microseconds than 64 bits hold.
    qint64 days = 0;
    qint64 wall = 0;
    if (__builtin_sub_overflow(date.toJulianDay(), kJulianDayOfEpoch, &days)
        || __builtin_mul_overflow(days, kMicrosPerDay, &wall)
        || __builtin_add_overflow(wall, ((qint64(hour) * 60 + minute) * 60 + second) * kMicrosPerSecond + micro, &wall))
        return std::nullopt;
    return wall;
}

// Times are kept two days inside the range of the count, so that moving one
// by any zone's offset cannot overflow.
constexpr qint64 kWallLimit = std::numeric_limits<qint64>::max() - 2 * kMicrosPerDay;

// QDateTime takes only milliseconds, so the last three digits go around it: of 123456
// microseconds, 123 ms are passed in and 456 are added to the result.
qint64 localWallToInstantUncached(qint64 wall) {
    const WallFields f = splitWall(wall);
    const QDateTime local(f.date, QTime(f.hour, f.minute, f.second, f.micro / 1000), Qt::LocalTime);
    return local.toMSecsSinceEpoch() * 1000 + f.micro % 1000;
}

// Asking the zone database costs microseconds, and loading the maps asks it
// for every date. Zones change their offset only at whole quarter hours, so
// every wall time in one quarter hour has the offset of the quarter's start.
// A time inside a gap or an overlap is left to QDateTime.
qint64 localWallToInstant(qint64 wall) {
    constexpr qint64 kQuarter = 15 * 60 * kMicrosPerSecond;
    struct Entry {
        qint64 quarter = std::numeric_limits<qint64>::min();
        qint64 offset = 0;
        bool usable = false;
    };
    // One cache for each thread, so no lock is needed. The start value of quarter matches no real
    // quarter, which makes a fresh entry miss.
    thread_local std::array<Entry, 64> cache;

    const qint64 quarter = floorDiv(wall, kQuarter);
    // Each quarter has one possible slot, and quarters 64 apart (16 hours) replace each other.
    // floorMod() keeps the index from 0 to 63 for times before 1970.
    Entry &e = cache[size_t(floorMod(quarter, qint64(cache.size())))];
    if (e.quarter != quarter) {
        const qint64 start = quarter * kQuarter;
        const qint64 end = start + kQuarter - 1;
        // The offset is what turns a wall time into an instant: one hour east of UTC it is
        // -3,600,000,000. If the quarter's two ends disagree, the entry is marked unusable and
        // each time in it is looked up singly.
        const qint64 startOffset = localWallToInstantUncached(start) - start;
        const qint64 endOffset = localWallToInstantUncached(end) - end;
        e = Entry{quarter, startOffset, startOffset == endOffset};
    }
    return e.usable ? wall + e.offset : localWallToInstantUncached(wall);
}

// Lays the local calendar fields on the wall line, then adds back the microseconds below a
// millisecond, which QDateTime cannot carry.
qint64 instantToLocalWall(qint64 instant) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(instant, 1000), Qt::LocalTime);
    const QTime t = local.time();
    return *joinWall(local.date(), t.hour(), t.minute(), t.second(), t.msec() * 1000) + floorMod(instant, 1000);
}

// Added to each reading of the clock in nowMicros(); times already made keep their value. Atomic,
// so that it can be set while other threads read the clock.
std::atomic<qint64> clockSkew{0};

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() + clockSkew.load();
}

// A small cursor over the text; each reader consumes only on success.
struct Scanner {
    QStringView s;
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[i]; }
    bool take(char c) {
        if (!atEnd() && s[i] == QLatin1Char(c)) {
            ++i;
            return true;
        }
        return false;
    }
    // Counts the ASCII digits ahead without consuming them. number() does no checks of its own, so
    // a caller must first learn here that enough digits follow.
    int digitRun() const {
        qsizetype j = i;
        while (j < s.size() && s[j] >= u'0' && s[j] <= u'9')
            ++j;
        return int(j - i);
    }
    int number(int digits) {
        int v = 0;
        for (int k = 0; k < digits; ++k)
            v = v * 10 + (s[i++].unicode() - u'0');
        return v;
    }
};

} // namespace

DateTime DateTime::nowLocal() { return fromLocalMicros(nowMicros()); }

void DateTime::setClockSkew(qint64 micros) { clockSkew = micros; }

DateTime DateTime::nowUtc() { return fromUtcMicros(nowMicros()); }

DateTime DateTime::fromUtcMicros(qint64 micros) {
    DateTime t;
    t.m_wall = t.m_instant = micros;
    t.m_utc = true;
    return t;
}

DateTime DateTime::fromLocalMicros(qint64 micros) {
    DateTime t;
    t.m_instant = micros;
    t.m_wall = instantToLocalWall(micros);
    t.m_utc = false;
    return t;
}

std::optional<DateTime> DateTime::fromFields(int year, int month, int day, int hour, int minute, int second, int micro,
                                             bool utc) {
    // QDate knows no year 0, so a date in it is refused like 30 February. A second of 60 and an
    // hour of 24 are refused below.
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || micro < 0
        || micro >= kMicrosPerSecond)
        return std::nullopt;
    const auto wall = joinWall(date, hour, minute, second, micro);
    if (!wall || *wall > kWallLimit || *wall < -kWallLimit)
        return std::nullopt; // beyond what the type can hold
    DateTime t;
    t.m_wall = *wall;
    t.m_utc = utc;
    // m_wall keeps the fields as given even if the local zone skips that time, so the value prints
    // as it was stated.
    t.m_instant = utc ? t.m_wall : localWallToInstant(t.m_wall);
    return t;
}

std::optional<DateTime> DateTime::parse(QStringView text) {
    Scanner sc{text};

    int sign = 1;
    if (sc.take('-'))
        sign = -1;
    else
        sc.take('+');

    // Extended form 2025-03-07, or basic form 20250307.
    int year, month, day;
    // The length of the first run of digits tells the forms apart. In the basic form the last four
    // digits are month and day and the rest is the year: 20250307 has a run of 8, so 4 + 2 + 2.
    const int run = sc.digitRun();
    if (run >= 4 && run <= 6 && sc.s.size() > sc.i + run && sc.s[sc.i + run] == u'-') {
        year = sc.number(run);
        sc.take('-');
        if (sc.digitRun() < 2)
            return std::nullopt;
        month = sc.number(2);
        if (!sc.take('-') || sc.digitRun() != 2)
            return std::nullopt;
        day = sc.number(2);
    } else if (run >= 8 && run <= 10) {
        year = sc.number(run - 4);
        month = sc.number(2);
        day = sc.number(2);
    } else {
        return std::nullopt;
    }
    year *= sign;

    int hour = 0, minute = 0, second = 0, micro = 0;
    bool utc = false;
    qint64 offsetMinutes = 0;
    if (!sc.atEnd()) {
        if (!sc.take('T') && !sc.take(' '))
            return std::nullopt;
        // Each later field may follow with or without its colon.
        auto nextField = [&sc](int &out) -> int {
            // Gives 1 when two digits were read, 0 when the field is absent and -1 for a colon
            // without its digits. So "T14" and "T1430" pass, while "T14:" is an error.
            const bool colon = sc.take(':');
            if (sc.digitRun() >= 2) {
                out = sc.number(2);
                return 1;
            }
            return colon ? -1 : 0;
        };
        if (sc.digitRun() < 2)
            return std::nullopt;
        hour = sc.number(2);
        int got = nextField(minute);
        if (got == 1)
            got = nextField(second);
        if (got < 0)
            return std::nullopt;
        // A fraction is read only after seconds; in "14:30.5" the point stays unread and the check
        // for the end of the text refuses it.
        if (got == 1 && (sc.take('.') || sc.take(','))) {
            const int digits = sc.digitRun();
            if (digits == 0)
                return std::nullopt;
            // Pads or cuts to six digits: ".5" becomes 500000 and ".1234567" becomes 123456. All
            // the digits are then skipped.
            for (int k = 0; k < 6; ++k)
                micro = micro * 10 + (k < digits ? sc.s[sc.i + k].unicode() - u'0' : 0);
            sc.i += digits;
        }

        sc.take(' ');
        if (sc.take('Z') || sc.take('z')) {
            utc = true;
        } else if (sc.peek() == u'+' || sc.peek() == u'-') {
            const int offSign = sc.take('-') ? -1 : (sc.take('+'), 1);
            if (sc.digitRun() < 2)
                return std::nullopt;
            const int offHours = sc.number(2);
            int offMins = 0;
            const bool colon = sc.take(':');
            if (sc.digitRun() >= 2)
                offMins = sc.number(2);
            else if (colon)
                return std::nullopt;
            if (offHours > 23 || offMins > 59)
                return std::nullopt;
            utc = true;
            offsetMinutes = offSign * (offHours * 60 + offMins);
        }
    }
    if (!sc.atEnd())
        return std::nullopt;

    auto t = fromFields(year, month, day, hour, minute, second, micro, utc);
    // The fields were taken as if they were UTC, so the offset is subtracted: 12:00+02:00 becomes
    // 10:00Z. The margin in kWallLimit keeps this from overflowing, as an offset is under a day.
    if (t && offsetMinutes != 0)
        t = fromUtcMicros(t->m_instant - offsetMinutes * 60 * kMicrosPerSecond);
    return t;
}

void DateTime::appendTo(QByteArray &out) const {
    const WallFields f = splitWall(m_wall);
    const int year = f.date.year();
    char buf[48];
    int n;
    // Years beyond four digits or below zero get a sign and six digits, a form that parse() reads
    // back: -44 is written as -000044.
    if (year >= 0 && year <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04d", year);
    else
        n = std::snprintf(buf, sizeof buf, "%c%06d", year < 0 ? '-' : '+', std::abs(year));
    n += std::snprintf(buf + n, sizeof buf - n, "-%02d-%02dT%02d:%02d:%02d.%03d", f.date.month(), f.date.day(), f.hour,
                       f.minute, f.second, f.micro / 1000);
    // Milliseconds are always written, the last three digits only when they are not zero: 120000
    // gives ".120" and 123456 gives ".123456".
    if (f.micro % 1000 != 0)
        n += std::snprintf(buf + n, sizeof buf - n, "%03d", f.micro % 1000);
    if (m_utc)
        buf[n++] = 'Z';
    out.append(buf, n);
}

DateTime::Fields DateTime::fields() const {
    const auto f = splitWall(m_wall);
    return {f.date.year(), f.date.month(), f.date.day(), f.hour, f.minute, f.second, f.micro};
}

QString DateTime::toString() const {
    QByteArray out;
    appendTo(out);
    return QString::fromLatin1(out);
}
