// Scheduling sets into days in both modes, filling pieces with passes, zero entries and dwell
// multipliers, and the day count.
#include "full_helpers.h"

namespace {

using Schedule = std::vector<Texts>;

class FullScheduleTest : public FullTest {
  protected:
    // Sets named S1, S2, ... of the given hours, each one entry of 180 seconds.
    Full *load_hours(const std::vector<std::string> &hours, const std::string &pause)
    {
        // Each set is the single entry 100 with the default dwell, and the given hours as its
        // duration.
        std::vector<std::vector<std::string>> sets;
        for (size_t i = 0; i < hours.size(); i++)
            sets.push_back(set_lines("100", "S" + std::to_string(i + 1), hours[i]));
        return load(description(sets, pause));
    }
};

TEST_F(FullScheduleTest, SetsBecomeDaysAndPieces)
{
    const struct {
        const char *what;
        std::vector<std::string> hours;
        const char *pause;
        Schedule days;
    } cases[] = {
        {"run-for packs the days",
         {"30", "10", "12"},
         "0",
         {{"S1 24"}, {"S1 6", "S2 10", "S3 8"}, {"S3 4"}}},
        {"repeat gives each set a day", {"30", "10", "12"}, "1", {{"S1 30"}, {"S2 10"}, {"S3 12"}}},
        {"whole days after a full day",
         {"24", "48", "5"},
         "0",
         {{"S1 24"}, {"S2 24"}, {"S2 24"}, {"S3 5"}}},
        {"a set that fills the day exactly", {"20", "4", "3"}, "0", {{"S1 20", "S2 4"}, {"S3 3"}}},
        // Their binary sum falls just short of 24: the next set must still start a new day.
        {"sums that land on the day's end",
         {"0.3", "16.3", "7.4", "2"},
         "0",
         {{"S1 0.3", "S2 16.3", "S3 7.4"}, {"S4 2"}}},
        {"empty duration is a day", {"", "2"}, "0", {{"S1 24"}, {"S2 2"}}},
    };
    // Run-for fills each day to 24 hours and carries a set's remainder into the following days:
    // 30, 10 and 12 give 24, then 6 + 10 + 8, then the last 4. Repeat gives each set one day of
    // its full length. A set that ends a day exactly sends the next set to a new day.
    for (const auto &c : cases) {
        Full *fullp = load_hours(c.hours, c.pause);
        ASSERT_NE(fullp, nullptr) << m.error();
        EXPECT_EQ(schedule_of(fullp), c.days) << c.what;
    }
}

TEST_F(FullScheduleTest, DaysCountTheHoursWhateverTheMode)
{
    const struct {
        std::vector<std::string> hours;
        const char *pause;
        int days;
        int scheduled;
    } cases[] = {
        {{"10", "10"}, "1", 1, 2},
        {{"10", "10"}, "0", 1, 1},
        {{"30", "10", "12"}, "0", 3, 3},
        {{"0.3", "16.3", "7.4"}, "0", 1, 1},
    };
    for (const auto &c : cases) {
        Full *fullp = load_hours(c.hours, c.pause);
        ASSERT_NE(fullp, nullptr) << m.error();
        // full_days counts days from the summed hours in either mode. So 10 + 10 = 20 is one day,
        // 30 + 10 + 12 = 52 is three, and 0.3 + 16.3 + 7.4 is one. Repeat mode still schedules one
        // day per set, giving 2 in the first case.
        EXPECT_EQ(full_days(fullp), c.days);
        EXPECT_EQ(vector_length(fullp->daysets.days), c.scheduled);
    }
}

// Concatenates times copies of pass, then tail.
Texts repeated(const Texts &pass, int times, const Texts &tail)
{
    Texts out;
    for (int i = 0; i < times; i++)
        out.insert(out.end(), pass.begin(), pass.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST_F(FullScheduleTest, PiecesPlayPassesThenZeroEntries)
{
    // In each case below the set lasts 1 hour, which is 3600 seconds.
    const Texts pass = {"100=180", "200=180", "300=180"}; // 540 seconds
    const struct {
        const char *what;
        const char *entries;
        const char *hours;
        const char *pause;
        Texts list;
        long double dwellmult;
    } cases[] = {
        {"run-for: 360 seconds left as zeros", "100,200,300", "1", "0",
         repeated(pass, 6, {"0=180", "0=180"}), 0},
        {"repeat: passes stretched, one closing zero", "100,200,300", "1", "1",
         repeated(pass, 6, {"0=180"}), 3600.0L / 3240.0L},
        {"repeat: less than 180 left is not stretched",
         "100=3500",
         "1",
         "1",
         {"100=3500", "0=180"},
         0},
        {"run-for: a pass longer than the piece is shortened",
         "100=3600,200=3600",
         "1",
         "0",
         {"100=3600", "200=3600"},
         0.5L},
        {"repeat: a shortened pass is closed by a zero",
         "100=3600,200=3600",
         "1",
         "1",
         {"100=3600", "200=3600", "0=180"},
         0.5L},
    };
    // Six passes fill 3240 seconds. Run-for leaves the remaining 360 as two zero entries, while
    // repeat stretches the passes by 3600 / 3240 and closes with one zero. A 3500-second pass
    // leaves only 100 seconds, so it is not stretched. Two 3600-second entries need a multiplier
    // of 0.5. A dwellmult of 0 in the expected values marks a piece that is not stretched.
    for (const auto &c : cases) {
        Full *fullp = load(description({set_lines(c.entries, "A", c.hours)}, c.pause));
        ASSERT_NE(fullp, nullptr) << m.error();
        // Checks the first piece of day 1.
        const DaySet *piece = piece_of(day_of(fullp, 0), 0);
        EXPECT_EQ(entry_texts(piece->freqlist), c.list) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(piece->dwellmult), static_cast<double>(c.dwellmult))
            << c.what;
    }
}

TEST_F(FullScheduleTest, DayEntriesAreThePiecesOneAfterTheOther)
{
    // A's 0.1 hours is 360 seconds, giving two 180-second entries. B's 0.2 hours is 720 seconds,
    // giving two passes of its 360-second entry. Both fit in one day.
    Full *fullp =
        load(description({set_lines("100", "A", "0.1"), set_lines("200=360", "B", "0.2")}));
    ASSERT_NE(fullp, nullptr) << m.error();
    ASSERT_EQ(vector_length(fullp->daysets.days), 1);
    // The day's entries are A's piece followed by B's.
    EXPECT_EQ(entry_texts(day_of(fullp, 0)->dayfreqs),
              (Texts{"100=180", "100=180", "200=360", "200=360"}));
}

} // namespace
