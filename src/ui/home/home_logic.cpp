// SPDX-License-Identifier: Apache-2.0

#include "home_logic.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

// Lays out tag chips, lists and copies templates, and starts the saves and deletions that QML asks
// for. For the chips, placeTagChips converts the QML values and placeChips lets them flow; if that
// takes too many lines, it tries the possible line breaks and narrows each line with shareLine.
// Maps travel to and from QML as a MapRef inside a QVariant. Saving, trash and deletion are tasks
// of the application state passed through run, which reports a CorvalaError by signal and calls
// back only on success. Without an application state these methods do nothing.
HomeLogic::HomeLogic(QObject *parent) : QObject(parent) {}

namespace {

// Narrows the chips of one line until they fit `room`: the narrow ones keep
// their width and the wide ones share the rest equally, none narrowed below
// `least`.
QList<double> shareLine(const QList<double> &wanted, double room, double least) {
    // Indices are sorted, not the widths, so that the result can be written back in the chips' own
    // order.
    QList<int> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return wanted[a] < wanted[b]; });
    QList<double> out(wanted.size());
    double left = room;
    for (qsizetype k = 0; k < order.size(); ++k) {
        // Going from narrow to wide passes on the room a narrow chip leaves over. Widths 40, 200
        // and 150 in a room of 240 first get a share of 80, of which 40 is used; the other two
        // then get 100 each.
        const double share = left / double(order.size() - k);
        // A chip that is narrower than `least` to begin with keeps its own width. Where `least`
        // exceeds the share, the line becomes wider than `room`.
        const double w = std::min(wanted[order[k]], std::max(least, share));
        out[order[k]] = w;
        left -= w;
    }
    return out;
}

} // namespace

QList<HomeLogic::ChipPlace> HomeLogic::placeChips(const QList<double> &widths, double lineWidth, int maxLines,
                                                  double spacing, double least) {
    const qsizetype n = widths.size();
    QList<ChipPlace> best;
    if (n == 0)
        return best;
    maxLines = std::max(1, maxLines);
    lineWidth = std::max(0.0, lineWidth);

    // At their own widths, flowing onto further lines as needed.
    {
        QList<ChipPlace> flow;
        double x = 0;
        int line = 0;
        for (double w : widths) {
            // A chip wider than a whole line is cut to the line's width.
            w = std::min(w, lineWidth);
            // The test on x keeps the first chip of a line in place, so no line is left empty.
            // With line width 120 and spacing 10, chips of 50 and 60 just fit, and a third one
            // wraps.
            if (x > 0 && x + w > lineWidth) {
                ++line;
                x = 0;
            }
            flow.append({x, line, w});
            x += w + spacing;
        }
        // `line` is the index of the last line, one less than the number used.
        if (line < maxLines)
            return flow;
    }

    // Too many lines: of every way to cut the row into at most maxLines lines
    // (breaks between chips, order kept), take the one that narrows the
    // chips least. A handful of chips at most: 2^(n-1) ways.
    const qsizetype cuts = std::min<qsizetype>(n - 1, 10);
    double bestLoss = std::numeric_limits<double>::infinity();
    // Bit i set means a break after chip i: for four chips, mask 2 puts the first two on one line
    // and the last two on the next.
    for (quint32 mask = 0; mask < (1u << cuts); ++mask) {
        if (std::popcount(mask) + 1 > maxLines)
            continue;
        QList<ChipPlace> places;
        double loss = 0;
        qsizetype start = 0;
        int line = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const bool lineEnds = i == n - 1 || (i < cuts && (mask & (1u << i)));
            if (!lineEnds)
                continue;
            const QList<double> wanted = widths.mid(start, i - start + 1);
            // The gaps come off the room first: three chips with spacing 6 have 12 less to share.
            const QList<double> got = shareLine(wanted, lineWidth - spacing * double(wanted.size() - 1), least);
            double x = 0;
            for (qsizetype k = 0; k < got.size(); ++k) {
                places.append({x, line, got[k]});
                loss += wanted[k] - got[k];
                x += got[k] + spacing;
            }
            start = i + 1;
            ++line;
        }
        // The tolerance stops rounding noise from deciding between equal layouts, so the first one
        // found stays. Mask 0, everything on one line, is always allowed.
        if (loss < bestLoss - 1e-9) {
            bestLoss = loss;
            best = places;
        }
    }
    return best;
}

QVariantList HomeLogic::placeTagChips(const QVariantList &widths, double lineWidth, int maxLines, double spacing,
                                      double least) const {
    QList<double> in;
    for (const QVariant &w : widths)
        in.append(w.toDouble());
    QVariantList out;
    for (const ChipPlace &p : placeChips(in, lineWidth, maxLines, spacing, least))
        out.append(QVariantMap{{"x", p.x}, {"line", p.line}, {"width", p.width}});
    return out;
}
