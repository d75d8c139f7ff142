// Key tables filled on demand and tables lying over a history state's child: whatever order keys
// are asked, changed and walked in, a preset shows exactly its lines, and a state shared by a
// later one never changes.
#include <gtest/gtest.h>

#include "preset.h"
#include "preset_chain.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "preset_share.h"
#include "testutil.h"

namespace {

class KeyTableTest : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;

    // A file whose key "A" has two lines apart from each other.
    Preset *single()
    {
        return read_preset(dir, m, "s.txt", crlf({"\"A=1\"", "\"B=2\"", "\"C=3\"", "\"A=4\""}));
    }

    // The records as the writer writes them, without markers.
    std::string printed(Preset *p)
    {
        Out *out = out_new();
        IO *io = io_new_from_out(out);
        EXPECT_EQ(preset_print_io(p, io), 1) << m.error();
        std::string s = out_string(out);
        io_free(io);
        out_free(out);
        return s;
    }
};

TEST_F(KeyTableTest, LookupsBeforeAndAfterGroupingAgree)
{
    Preset *p = single();
    // Asked one by one while the lines are not grouped yet, an absent key included.
    EXPECT_EQ(lines_of(preset_own(p, "A")), (Lines{"\"A=1\"\r\n", "\"A=4\"\r\n"}));
    EXPECT_EQ(preset_own(p, "Nope"), nullptr);
    Value *b = preset_own(p, "B");
    EXPECT_EQ(preset_keycount(p), 4); // groups the rest: PresetName, A, B, C
    EXPECT_EQ(preset_own(p, "B"), b);
    EXPECT_EQ(lines_of(preset_own(p, "A")), (Lines{"\"A=1\"\r\n", "\"A=4\"\r\n"}));
    EXPECT_EQ(lines_of(preset_own(p, "C")), Lines{"\"C=3\"\r\n"});
    EXPECT_EQ(preset_own(p, "Nope"), nullptr);
    EXPECT_EQ(printed(p), crlf({"\"PresetName=s\"", "\"A=1\"", "\"A=4\"", "\"B=2\"", "\"C=3\""}));
}

// Changes made before the lines are grouped must survive the grouping that comes later.
TEST_F(KeyTableTest, ChangesBeforeGroupingHold)
{
    struct Case {
        const char *what;
        int (*change)(Preset *);
        std::string written;
    };
    const Case cases[] = {
        {"remove", [](Preset *p) { return preset_remove(p, "A"); },
         crlf({"\"PresetName=s\"", "\"B=2\"", "\"C=3\""})},
        {"add a line", [](Preset *p) { return preset_add(p, "\"A=9\"\r\n"); },
         crlf({"\"PresetName=s\"", "\"A=1\"", "\"A=4\"", "\"A=9\"", "\"B=2\"", "\"C=3\""})},
        {"set", [](Preset *p) { return preset_add_prefix_int(p, "A", 7); },
         crlf({"\"PresetName=s\"", "\"A=7\"", "\"B=2\"", "\"C=3\""})},
        {"add a key", [](Preset *p) { return preset_add(p, "\"D=5\"\r\n"); },
         crlf({"\"PresetName=s\"", "\"A=1\"", "\"A=4\"", "\"B=2\"", "\"C=3\"", "\"D=5\""})},
    };
    for (const Case &c : cases) {
        Preset *p = single();
        ASSERT_EQ(c.change(p), 1) << c.what << ": " << m.error();
        EXPECT_EQ(printed(p), c.written) << c.what;
    }
}

TEST_F(KeyTableTest, ChildCopiesChangeOnlyThemselvesAndStayOneLevelDeep)
{
    Preset *old = read_preset(dir, m, "c.txt",
                              preset_bytes({{"\"PresetName=one\"", "\"A=1\"", "\"B=2\""},
                                            {"\"PresetName=two\"", "\"A=3\""}}));
    ASSERT_NE(old, nullptr);
    std::string before = printed(child_of(old, 0));
    const int first[] = {0};

    // Two states in a row, each changing another key of the first child.
    Preset *mid = preset_sharedcopy(old);
    ASSERT_NE(mid, nullptr);
    ASSERT_EQ(preset_unshare_child(mid, 0), 1);
    ASSERT_EQ(preset_setamplitude(mid, 2.5, first, 1), 1) << m.error();
    Preset *last = preset_sharedcopy(mid);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(preset_unshare_child(last, 0), 1);
    ASSERT_EQ(preset_remove(child_of(last, 0), "B"), 1);

    EXPECT_EQ(printed(child_of(old, 0)), before);
    EXPECT_EQ(printed(child_of(mid, 0)),
              crlf({"\"PresetName=one\"", "\"A=1\"", "\"B=2\"", "\"Out1_Amplitude=2.5\""}));
    EXPECT_EQ(printed(child_of(last, 0)),
              crlf({"\"PresetName=one\"", "\"A=1\"", "\"Out1_Amplitude=2.5\""}));
    // Keys no state changed are the very Values of the child that was read.
    EXPECT_EQ(preset_own(child_of(last, 0), "A"), preset_own(child_of(old, 0), "A"));
    EXPECT_EQ(preset_keycount(child_of(last, 0)), 3);
    // The second child was never copied.
    EXPECT_EQ(child_of(last, 1), child_of(old, 1));
    // A full copy of the newest state holds exactly its lines.
    Preset *full = preset_copy(last);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(printed(child_of(full, 0)), printed(child_of(last, 0)));
}

// A state that a later one shares must not change: debug builds stop a change at once.
TEST_F(KeyTableTest, ChangingASharedChildIsCaughtInDebugBuilds)
{
    Preset *old = read_preset(dir, m, "c.txt", preset_bytes({{"\"A=1\""}, {"\"A=2\""}}));
    ASSERT_NE(old, nullptr);
    ASSERT_NE(preset_sharedcopy(old), nullptr);
    EXPECT_DEBUG_DEATH(preset_add_prefix_int(child_of(old, 0), "A", 5), "frozen preset");
}

} // namespace
