// The legacy key upgrade: the table, the process-wide map and the rewriting of key lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "preset.h"
#include "preset_helpers.h"
#include "testutil.h"
#include "upgrade.h"
#include "xmalloc.h"

namespace {

// keynames is a flat array of legacy/current pairs ending at a null legacy name. 232 pairs but
// only 230 distinct legacy names means two legacy keys appear twice.
TEST(KeyNames, TableHoldsEveryPairOnce)
{
    int pairs = 0;
    std::set<std::string> legacy;
    while (keynames[2 * pairs]) {
        ASSERT_NE(keynames[2 * pairs + 1], nullptr);
        legacy.insert(keynames[2 * pairs]);
        pairs++;
    }
    EXPECT_EQ(pairs, 232);
    // The slot after the terminating null must also be null, so a reader taking the pair at the
    // terminator sees no current name.
    EXPECT_EQ(keynames[2 * pairs + 1], nullptr);
    EXPECT_EQ(legacy.size(), 230u);
    EXPECT_STREQ(keynames[0], "AlwaysOverwriteChannels");
    EXPECT_STREQ(keynames[2 * 231 + 1], "Gating_mS_Off");
}

// getkeynames hands back the same map on every call. Its 230 entries are the distinct legacy
// names, so for a duplicated key only one current name survives. The last two checks show two
// different legacy keys mapping to one current name.
TEST(KeyNames, MapIsBuiltOnceAndLaterPairsWin)
{
    maptable *map = getkeynames();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(getkeynames(), map);
    EXPECT_EQ(maptable_length(map), 230);
    EXPECT_STREQ(static_cast<char *>(maptable_get(map, "Text7(23)")), "Square_Spike_Ratio");
    EXPECT_STREQ(static_cast<char *>(maptable_get(map, "Text7(26)")), "Triangle_Spike_Ratio");
    EXPECT_STREQ(static_cast<char *>(maptable_get(map, "Option2(1)")), "Out1_Fixed_Frequency");
    EXPECT_STREQ(static_cast<char *>(maptable_get(map, "Text22(13)")), "Out1_Fixed_Frequency");
}

struct LineCase {
    std::string in;
    std::string out;
};

class UpgradeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(UpgradeLine, RewritesOnlyLegacyKeys)
{
    Manager m;
    char *s = upgrade_string(m.objman, GetParam().in.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), GetParam().out);
    // Always the manager's interned copy.
    EXPECT_EQ(s, objman_add_string(m.objman, GetParam().out.c_str()));
}

// The cases show that key matching is case-sensitive, that a legacy key may hold a comma and a
// space, that only the text before the first "=" is a key, that a value spanning lines is kept,
// and that lines with no "=" or no opening quote pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeLine,
    ::testing::Values(LineCase{"\"Text20=7.5\"\r\n", "\"Out1_Amplitude=7.5\"\r\n"},
                      LineCase{"\"text20=7.5\"\r\n", "\"text20=7.5\"\r\n"},
                      LineCase{"\"Text7(23)=1\"\r\n", "\"Square_Spike_Ratio=1\"\r\n"},
                      LineCase{"\"Text7(26)=1\"\r\n", "\"Triangle_Spike_Ratio=1\"\r\n"},
                      LineCase{"\"BFB, Threshold=3\"\r\n", "\"BFB_Threshold=3\"\r\n"},
                      LineCase{"\"Check6(0)=1=2\"\r\n", "\"Enable_Gate_Out1=1=2\"\r\n"},
                      LineCase{"\"Text28=a\r\nb\r\n\"\r\n", "\"Preset_Notes=a\r\nb\r\n\"\r\n"},
                      LineCase{"\"Duty_Cycle=50\"\r\n", "\"Duty_Cycle=50\"\r\n"},
                      LineCase{"\"Label17=x\"\r\n", "\"Label17=x\"\r\n"},
                      LineCase{"\"Text20\"\r\n", "\"Text20\"\r\n"},
                      LineCase{"Text20=1\r\n", "Text20=1\r\n"}));

// Each distinct text is checked once per manager; a legacy one must be upgraded every time.
TEST(UpgradeLine, RepeatedTextsAreUpgradedEveryTime)
{
    Manager m;
    for (int round = 0; round < 2; round++) {
        // The second round repeats texts already seen by this manager, so an upgrade that was
        // skipped on a repeated text would show up here.
        EXPECT_STREQ(upgrade_string(m.objman, "\"Text20=1\"\r\n"), "\"Out1_Amplitude=1\"\r\n")
            << round;
        EXPECT_STREQ(upgrade_string(m.objman, "\"Duty_Cycle=5\"\r\n"), "\"Duty_Cycle=5\"\r\n")
            << round;
    }
    // A legacy text interned by another road is still upgraded when read.
    objman_add_string(m.objman, "\"Text21=2\"\r\n");
    EXPECT_STREQ(upgrade_string(m.objman, "\"Text21=2\"\r\n"), "\"Out1_Offset=2\"\r\n");
}

TEST(UpgradeLine, LongValueSurvivesIntact)
{
    Manager m;
    std::string value(300000, '5');
    // A 300000-character value must come through whole when its key ("List4") is rewritten.
    char *s = upgrade_string(m.objman, ("\"List4=" + value + "\"\r\n").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), "\"Loaded_Frequencies=" + value + "\"\r\n");
}

TEST(UpgradeLine, OutOfMemoryGivesNullAndMessage)
{
    Manager m;
    // Building the map first means the failures armed below land in upgrade_string's own
    // allocations; failing the first or second of them must give null and "Out of memory".
    ASSERT_NE(getkeynames(), nullptr);
    for (long n = 1; n <= 2; n++) {
        m.clear();
        xmalloc_fail_at(n);
        char *s = upgrade_string(m.objman, "\"Text20=1.25\"\r\n");
        xmalloc_fail_at(0);
        EXPECT_EQ(s, nullptr) << n;
        EXPECT_EQ(m.error(), "Out of memory") << n;
    }
}

// Without the table a legacy key cannot be upgraded: the line fails rather than pass through
// unchanged.
TEST(UpgradeLine, MapThatCannotBeBuiltGivesOutOfMemory)
{
    Manager m;
    EXPECT_EQ(keyname_err(), nullptr);
    xmalloc_fail_at(1);
    EXPECT_EQ(upgrade_string(m.objman, "\"Text20=1\"\r\n"), nullptr);
    xmalloc_fail_at(0);
    EXPECT_EQ(m.error(), "Out of memory");
    // The next use builds the table afresh.
    char *s = upgrade_string(m.objman, "\"Text20=1\"\r\n");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "\"Out1_Amplitude=1\"\r\n");
    EXPECT_EQ(maptable_length(getkeynames()), 230);
}

// Every allocation of a read that has to build the table may fail, the table's included.
TEST(UpgradeLine, ReadBuildingTheMapFailsCleanly)
{
    TempDir dir;
    write_file(dir.file("l.txt"), crlf({"\"Duty_Cycle=50\"", "\"Text20=2\""}));
    long total;
    {
        Manager m;
        keyname_err();
        xmalloc_reset_count();
        vector *list = openfile(dir.file("l.txt").c_str(), nullptr, m.objman);
        // total is the number of allocations one successful read makes; the loop below fails each
        // of them in turn.
        total = xmalloc_count();
        ASSERT_NE(list, nullptr);
        vector_free(list);
    }
    int failures = 0;
    for (long n = 1; n <= total; n++) {
        Manager m;
        // Each run starts as the counting pass did, with a fresh manager and keyname_err(), so
        // allocation n names the same step in both.
        keyname_err();
        xmalloc_fail_at(n);
        vector *list = openfile(dir.file("l.txt").c_str(), nullptr, m.objman);
        xmalloc_fail_at(0);
        // A failed allocation that the read gets past still yields a list; only reads that return
        // null are counted and must report "Out of memory".
        if (list) {
            vector_free(list);
            continue;
        }
        failures++;
        EXPECT_EQ(m.error(), "Out of memory") << n;
    }
    // More than 230 failing points means the map's own allocations are among those exercised.
    EXPECT_GT(failures, 230);
}

TEST(UpgradeFile, LegacyPresetIsSavedWithCurrentKeys)
{
    TempDir dir;
    write_file(dir.file("old.txt"),
               crlf({"\"Text20=7.5\"", "\"Check6(0)=1\"", "\"Text99(1)=kept\"", "\"Combo5=8x\""}));
    Manager m;
    Preset *p = preset_new_from_file_objman(dir.file("old.txt").c_str(), nullptr, m.objman);
    ASSERT_NE(p, nullptr) << m.error();
    ASSERT_EQ(preset_saveas(p, dir.file("new.txt").c_str()), 1) << m.error();
    // The saved file has the legacy keys rewritten, the unknown "Text99(1)" kept verbatim, a
    // PresetName taken from the file name "old", and lines in an order other than the input's.
    EXPECT_EQ(read_file(dir.file("new.txt")),
              crlf({"\"[Preset]\"", "\"PresetName=old\"", "\"Frequency_Limit_Harmonic_Type=8x\"",
                    "\"Enable_Gate_Out1=1\"", "\"Out1_Amplitude=7.5\"", "\"Text99(1)=kept\"",
                    "\"[/Preset]\""}));
}

} // namespace
