// Run times of single presets, chains and selections, their texts, and times too long for 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "freq.h"
#include "preset_chain.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "preset_runtime.h"
#include "testutil.h"

namespace {

// Ten entries without dwells: 1800 s at the defaults.
const std::string TEN = "\"Loaded_Frequencies=1,2,3,4,5,6,7,8,9,10\"";

class Runtime : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;
    int files = 0;

    // A preset read from a file; several blocks make a chain, no blocks an empty chain.
    Preset *load(const Blocks &blocks)
    {
        std::string name = "p" + std::to_string(++files) + ".txt";
        // No blocks: two children, both deleted below, leave an empty chain.
        std::string bytes =
            blocks.empty() ? preset_bytes({{"\"A=1\""}, {"\"A=1\""}}) : preset_bytes(blocks);
        Preset *p = read_preset(dir, m, name, bytes);
        if (p && blocks.empty()) {
            const int all[] = {0, 1};
            EXPECT_EQ(preset_deletechildren(p, all, 2), 1);
        }
        return p;
    }

    static std::string runtimestr(Preset *p)
    {
        char str[PRESET_TIMEBUF];
        return preset_runtimestr(p, str);
    }
};

TEST_F(Runtime, SinglePresets)
{
    struct Case {
        Lines records;
        int runtime;
        const char *runtimestr;
        const char *time;
    } cases[] = {
        {{TEN}, 1800, "00:30:00", "00:30:00"},
        {{TEN, "\"Dwell_Multiplier=1.5\"", "\"RunFrequencyBetweenPrograms=1\"",
          "\"FreqToAddDwell=5\""},
         2750,
         "00:45:50",
         "00:45:50"},
        {{TEN, "\"Dwell_Multiplier=1.5\"", "\"RunFrequencyBetweenPrograms=1\"",
          "\"FreqToAddDwell=5\"", "\"Repeat_Sequence=2\""},
         5500,
         "01:31:40",
         "01:31:40"},
        // The spacer counts only when it is switched on.
        {{TEN, "\"FreqToAddDwell=5\""}, 1800, "00:30:00", "00:30:00"},
        {{TEN, "\"Repeat_Each_Frequency=2\"", "\"Repeat_Each_Program=3\""},
         10800,
         "03:00:00",
         "03:00:00"},
        // Programs are the lines of the key; explicit dwells count as given.
        {{"\"Loaded_Frequencies=1,2\"", "\"Loaded_Frequencies=3=60\""},
         420,
         "00:07:00",
         "00:07:00"},
        // Forever: the marker and the time of one pass (two spaces), or the pass alone.
        {{"\"Loaded_Frequencies=1=600\"", "\"Repeat_Sequence=0\""},
         -1,
         "forever  00:10:00",
         "00:10:00"},
        {{"\"Loaded_Frequencies=1=600\"", "\"Repeat_Sequence=\""},
         -1,
         "forever  00:10:00",
         "00:10:00"},
        {{TEN, "\"Schedule_Run_For=1.5\"", "\"Repeat_Sequence=0\""}, 5400, "01:30:00", "01:30:00"},
        {{"\"Schedule_Run_For=1.5\""}, 5400, "01:30:00", "01:30:00"},
        {{TEN, "\"Schedule_Run_For=0\""}, 1800, "00:30:00", "00:30:00"},
        {{TEN, "\"Schedule_Run_For=-2\""}, 1800, "00:30:00", "00:30:00"},
        {{TEN, "\"Schedule_Run_For=soon\""}, 1800, "00:30:00", "00:30:00"},
        // No frequencies: unbounded, and no pass to show.
        {{"\"Out1_Amplitude=2\""}, -1, "forever", "forever"},
        {{"\"Schedule_Run_For=25\""}, 90000, "1 day 01:00:00", "1 day 01:00:00"},
        {{"\"Loaded_Frequencies=1=200000\""}, 200000, "2 days 07:33:20", "2 days 07:33:20"},
        // Nonsense factors give no time rather than a negative or undefined one.
        {{TEN, "\"Dwell_Multiplier=abc\""}, 0, "00:00:00", "00:00:00"},
        {{"\"Loaded_Frequencies=1=-500,2\""}, 0, "00:00:00", "00:00:00"},
        // A single preset carries its own repeat count.
        {{TEN, "\"Repeat_Chain=2\""}, 1800, "01:00:00", "01:00:00"},
        {{TEN, "\"Repeat_Chain=-3\""}, 1800, "00:30:00", "00:30:00"},
    };
    for (const Case &c : cases) {
        Preset *p = load({c.records});
        std::string what = ::testing::PrintToString(c.records);
        EXPECT_EQ(preset_runtime(p), c.runtime) << what;
        EXPECT_EQ(runtimestr(p), c.runtimestr) << what;
        EXPECT_STREQ(preset_time(p), c.time) << what;
    }
}

TEST_F(Runtime, ChainsSumTheirChildrenAndRepeatWhenRendered)
{
    const std::string hour = "\"Schedule_Run_For=1\"", sec125 = "\"Loaded_Frequencies=1=125\"";
    struct Case {
        Blocks blocks;
        int runtime;
        const char *runtimestr;
        const char *time;
    } cases[] = {
        {{{hour}, {sec125}}, 3725, "01:02:05", "01:02:05"},
        {{{hour, "\"Repeat_Chain=1\""}, {sec125}}, 3725, "01:02:05", "01:02:05"},
        {{{hour, "\"Repeat_Chain=2\""}, {sec125}}, 3725, "02:04:10", "02:04:10"},
        {{{hour, "\"Repeat_Chain=0\""}, {sec125}}, 3725, "forever  01:02:05", "01:02:05"},
        // Only the first child holds the count.
        {{{hour}, {sec125, "\"Repeat_Chain=2\""}}, 3725, "01:02:05", "01:02:05"},
        {{{hour}, {sec125, "\"Repeat_Sequence=0\""}}, -1, "forever", "forever"},
        {{{"\"Schedule_Run_For=12\"", "\"Repeat_Chain=2\""}, {"\"Schedule_Run_For=0.0001\""}},
         43200,
         "1 day 00:00:00",
         "1 day 00:00:00"},
        {{}, 0, "00:00:00", "00:00:00"},
    };
    for (const Case &c : cases) {
        Preset *p = load(c.blocks);
        ASSERT_TRUE(preset_ischain(p));
        std::string what = ::testing::PrintToString(c.blocks);
        EXPECT_EQ(preset_runtime(p), c.runtime) << what;
        EXPECT_EQ(runtimestr(p), c.runtimestr) << what;
        EXPECT_STREQ(preset_time(p), c.time) << what;
    }
}

TEST_F(Runtime, SelectionsOfChildren)
{
    Preset *p = load({{"\"Schedule_Run_For=1\"", "\"Repeat_Chain=3\""},
                      {"\"Loaded_Frequencies=1\"", "\"Repeat_Sequence=0\""},
                      {"\"Loaded_Frequencies=1=125\""}});
    struct Case {
        std::vector<int> list;
        const char *time;
    } cases[] = {
        {{0, 2}, "03:06:15"}, // three times the sum
        {{2}, "00:06:15"},        {{0, 1}, "forever"}, {{}, "00:00:00"},
        {{0, 7, -1}, "03:00:00"}, // positions outside the chain are not children
    };
    for (const Case &c : cases)
        EXPECT_STREQ(preset_timechildren(p, c.list.data(), (int)c.list.size()), c.time)
            << ::testing::PrintToString(c.list);

    // A single preset stands for itself at position 0.
    Preset *single = load({{"\"Schedule_Run_For=2\""}});
    const int zero[] = {0};
    EXPECT_STREQ(preset_timechildren(single, zero, 1), "02:00:00");
}

TEST_F(Runtime, TimesBeyond32BitsAreRenderedInFullAndIntAnswersSaturate)
{
    // A one-day chain run a million times.
    Preset *chain = load(
        {{"\"Schedule_Run_For=12\"", "\"Repeat_Chain=1000000\""}, {"\"Schedule_Run_For=12\""}});
    EXPECT_EQ(preset_runtime(chain), 86400);
    EXPECT_EQ(runtimestr(chain), "1000000 days 00:00:00");
    const int both[] = {0, 1};
    EXPECT_STREQ(preset_timechildren(chain, both, 2), "1000000 days 00:00:00");

    // Children summing past INT_MAX.
    chain = load({{"\"Schedule_Run_For=400000\""}, {"\"Schedule_Run_For=400000\""}});
    EXPECT_EQ(preset_runtime64(chain), 2880000000);
    EXPECT_EQ(preset_runtime(chain), INT_MAX);
    EXPECT_STREQ(preset_time(chain), "33333 days 08:00:00");

    // One preset's dwell past INT_MAX.
    Preset *p = load({{"\"Loaded_Frequencies=1=3000000000\""}});
    EXPECT_EQ(preset_dwell64(p), 3000000000);
    EXPECT_EQ(preset_dwell(p), INT_MAX);
    EXPECT_EQ(preset_internal_runtime(p), INT_MAX);
    EXPECT_EQ(runtimestr(p), "34722 days 05:20:00");

    // Past 64 bits everything stops at the largest time.
    p = load({{"\"Schedule_Run_For=1e30\"", "\"Repeat_Chain=5\""}});
    EXPECT_EQ(preset_runtime64(p), INT64_MAX);
    EXPECT_EQ(runtimestr(p), "106751991167300 days 15:30:07");
    p = load({{"\"Loaded_Frequencies=1=9223372036854775807,2=9223372036854775807\""}});
    EXPECT_EQ(preset_dwell64(p), INT64_MAX);
}

TEST_F(Runtime, UnparsableFrequenciesAreReportedOnceAndNotCached)
{
    // The message the entry parser gives for the bad piece on its own.
    Manager alone;
    ASSERT_EQ(objman_freqforstr(alone.objman, "abc"), nullptr);
    ASSERT_FALSE(alone.error().empty());

    Preset *p = load({{"\"Loaded_Frequencies=100,abc,300=60\""}});
    m.clear();
    EXPECT_EQ(preset_dwell(p), -1);
    EXPECT_EQ(m.error(), alone.error());
    // The entries parsed before the failure give the dwell from then on, without a new message.
    EXPECT_EQ(preset_dwell(p), 180);
    EXPECT_EQ(m.error(), alone.error());
}

TEST_F(Runtime, CachedUntilASetterForgetsIt)
{
    Preset *p = load({{TEN}});
    EXPECT_EQ(preset_runtime(p), 1800);
    const int none[] = {0};
    ASSERT_EQ(preset_setrepeatsequence(p, 2, none, 1), 1);
    EXPECT_EQ(preset_runtime(p), 3600);
}

} // namespace
