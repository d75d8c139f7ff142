// When each child of a chain plays: its run time and its start within one pass of the chain.
// Run times are read from the library once per child and kept until an edit changes that child;
// starts are sums of the run times before them, kept up to the first child an edit changed.
#ifndef CATENIX_CHAINTIMES_H
#define CATENIX_CHAINTIMES_H

#include <QString>

#include <functional>
#include <vector>

class ChainTimes {
  public:
    // A run time without end, and the start of every child after such a one.
    static constexpr qint64 endless = -1;

    // `fetch` answers the run time of one row from the library: seconds or `endless`.
    explicit ChainTimes(std::function<qint64(int row)> fetch);

    int rows() const { return static_cast<int>(times.size()); }
    // Forgets everything: the rows are another chain, or another state of it.
    void reset(int rows);
    // Rows `first` to `last`, or the rows listed (ascending), may run for another time now.
    void changed(int first, int last);
    void changed(const std::vector<int> &list);
    // Rows removed (ascending indices), or `count` new rows inserted before `pos` (-1: the end).
    void removed(const std::vector<int> &list);
    void inserted(int pos, int count);

    qint64 runtime(int row);
    qint64 start(int row); // `row` == rows() gives the end of the pass
    // The first child that runs forever, or rows() when the pass ends.
    int firstForever();
    // The row playing at `seconds` into the pass, among the rows before firstForever().
    int rowAt(qint64 seconds);

    // Library reads since the last reset: what an edit costs shows here.
    int fetches() const { return fetchCount; }

  private:
    static constexpr qint64 unknown = -2;
    void startsChangeAfter(int row); // starts from `row` + 1 on must be summed again
    void startsValidTo(int row);

    std::function<qint64(int)> fetch;
    std::vector<qint64> times;
    std::vector<qint64> starts; // starts[i] for i < validStarts; starts[0] is 0
    int validStarts = 1;
    int foreverRow = -1; // firstForever(), -1 until known
    int fetchCount = 0;
};

// "01:39:00", with the day count in front when there are whole days, as the library writes times.
QString durationText(qint64 seconds);

#endif
