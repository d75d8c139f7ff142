// The run-time cache of a chain: run times fetched once per row, starts summed lazily up to the
// row asked for, and edits that forget only what they changed.
#include "chaintimes.h"

#include <algorithm>

ChainTimes::ChainTimes(std::function<qint64(int)> fetchTime) : fetch(std::move(fetchTime))
{
    reset(0);
}

// Every run time becomes unknown and only starts[0] = 0 counts as valid. starts holds rows + 1
// entries, so starts[rows] is the total; fetchCount counts calls to the fetch function.
void ChainTimes::reset(int rows)
{
    times.assign(static_cast<std::size_t>(std::max(rows, 0)), unknown);
    starts.assign(times.size() + 1, 0);
    validStarts = 1;
    foreverRow = -1;
    fetchCount = 0;
}

void ChainTimes::changed(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, rows() - 1);
    for (int i = first; i <= last; i++)
        times[static_cast<std::size_t>(i)] = unknown;
    // The start of `first` itself rests on the rows before it only.
    if (first <= last)
        startsChangeAfter(first);
}

// `list` must be ascending, because its front is taken as the earliest changed row.
void ChainTimes::changed(const std::vector<int> &list)
{
    for (int row : list)
        if (row >= 0 && row < rows())
            times[static_cast<std::size_t>(row)] = unknown;
    if (!list.empty())
        startsChangeAfter(std::max(list.front(), 0));
}

// `list` must be ascending and name each row once; the kept rows keep their cached run times.
void ChainTimes::removed(const std::vector<int> &list)
{
    std::vector<qint64> kept;
    kept.reserve(times.size());
    std::size_t next = 0;
    for (int i = 0; i < rows(); i++) {
        if (next < list.size() && list[next] == i) {
            next++;
            continue;
        }
        kept.push_back(times[static_cast<std::size_t>(i)]);
    }
    // Taken before the swap, so an empty list gives the old row count, which keeps every start.
    const int firstGone = list.empty() ? rows() : list.front();
    times.swap(kept);
    starts.resize(times.size() + 1);
    startsChangeAfter(std::max(firstGone, 0));
}

void ChainTimes::inserted(int pos, int count)
{
    if (pos < 0 || pos > rows())
        pos = rows();
    times.insert(times.begin() + pos, static_cast<std::size_t>(std::max(count, 0)), unknown);
    starts.resize(times.size() + 1);
    startsChangeAfter(pos);
}

qint64 ChainTimes::runtime(int row)
{
    qint64 &t = times[static_cast<std::size_t>(row)];
    if (t == unknown) {
        t = fetch(row);
        fetchCount++;
    }
    return t;
}

// starts[row] rests only on rows before `row`, so starts up to and including that index stay
// valid. The cached forever row is always forgotten.
void ChainTimes::startsChangeAfter(int row)
{
    validStarts = std::min(validStarts, row + 1);
    foreverRow = -1;
}

void ChainTimes::startsValidTo(int row)
{
    for (; validStarts <= row; validStarts++) {
        const std::size_t i = static_cast<std::size_t>(validStarts);
        const qint64 before = starts[i - 1];
        // After an endless start, no run time is fetched. With run times 10, endless, 5 the starts
        // are 0, 10, endless, endless.
        const qint64 t = before == endless ? endless : runtime(validStarts - 1);
        starts[i] = t == endless ? endless : before + t;
    }
}

qint64 ChainTimes::start(int row)
{
    startsValidTo(row);
    return starts[static_cast<std::size_t>(row)];
}

int ChainTimes::firstForever()
{
    if (foreverRow >= 0)
        return foreverRow;
    startsValidTo(rows());
    // Starts go up until the first child that runs forever, and are `endless` after it.
    const auto after = std::find(starts.begin(), starts.end(), endless);
    // The first endless start at index k means row k - 1 runs forever. For starts 0, 10, endless,
    // endless that gives row 1; with no endless start it gives rows().
    foreverRow = after == starts.end() ? rows() : static_cast<int>(after - starts.begin()) - 1;
    return foreverRow;
}

int ChainTimes::rowAt(qint64 seconds)
{
    const int finite = firstForever();
    if (finite == 0)
        return 0;
    const auto begin = starts.begin();
    // upper_bound finds the first start above `seconds`, and the row before it is answered. With
    // starts 0, 10, 30, rowAt(15) gives row 1, and seconds before 0 clamp to row 0.
    const auto found = std::upper_bound(begin, begin + finite, seconds);
    return std::clamp(static_cast<int>(found - begin) - 1, 0, finite - 1);
}

QString durationText(qint64 seconds)
{
    // For example, 90061 seconds gives "1 day 01:01:01".
    const qint64 days = seconds / 86400;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds % 86400 / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return time;
    const QString unit = days == 1 ? QStringLiteral("day") : QStringLiteral("days");
    return QStringLiteral("%1 %2 %3").arg(days).arg(unit, time);
}
