// Merging presets: program lists over presets and chains, notes from descriptions, emptied
// descriptions, everything mode, and the helpers that gather and replace key lines.
#include <gtest/gtest.h>

#include "preset_helpers.h"
#include "preset_merge.h"
#include "preset_props.h"
#include "preset_runtime.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

// Each test gets its own temporary folder and Manager; the Manager's error text is what the
// failure cases compare against.
class Merge : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;
    // One pointer vector serves every merge in a test: presets() refills it and the destructor
    // frees it once.
    vector *list = vector_pointer_init(0);

    ~Merge() override { vector_free(list); }

    // A preset read from a file of the given records; several blocks make a chain.
    Preset *load(const std::string &name, const Blocks &blocks, const char *base = nullptr)
    {
        // base is the folder where Base_Preset names are looked up; with null, no base preset is
        // read.
        return read_preset(dir, m, name, preset_bytes(blocks), base);
    }

    Preset *single(const std::string &name, const Lines &lines)
    {
        return load(name, Blocks{lines});
    }

    // Empties the shared vector before appending, so the list holds exactly the given presets in
    // the given order. Every call returns the same vector, so a later call replaces what an
    // earlier one returned.
    vector *presets(std::initializer_list<Preset *> ps)
    {
        vector_setlength(list, 0);
        for (Preset *p : ps)
            vector_append_element(list, p);
        return list;
    }

    // The value texts of the key's lines in the preset's own table (lines end in quote CR LF).
    static Lines own(Preset *p, const char *key)
    {
        // The last argument 0 searches only the preset's own table, so lines that come only from a
        // base preset give an empty result here.
        Value *v = preset_get(p, key, 0);
        Lines out;
        for (const std::string &l : lines_of(v)) {
            size_t eq = l.find('=');
            // Keeps the text after the first '=' and drops the closing quote, CR and LF: for
            // "\"A=1\"\r\n" (7 bytes, '=' at 2) the length is 7 - 2 - 4 = 1, giving "1". A value
            // such as "200=60" stays whole.
            out.push_back(l.substr(eq + 1, l.size() - eq - 4));
        }
        return out;
    }
};

// The target p1 is also first in the list, so its own programs lead. p2 adds nothing, and the
// chain contributes each child in turn.
TEST_F(Merge, ProgramListsAreConcatenatedInListOrderAndTheNameGoes)
{
    Preset *p1 =
        single("one.txt", {"\"PresetName=One\"", "\"Loaded_Programs=A\"", "\"Loaded_Programs=B\"",
                           "\"Loaded_Frequencies=1\"", "\"Loaded_Frequencies=2\"", "\"List5=l1\""});
    Preset *p2 = single("two.txt", {"\"Out1_Amplitude=3\""});
    Preset *p3 = single("three.txt",
                        {"\"Loaded_Programs=C\"", "\"Loaded_Programs=D\"", "\"Loaded_Programs=E\"",
                         "\"Loaded_Frequencies=3\"", "\"Loaded_Frequencies=4\"",
                         "\"Loaded_Frequencies=5\"", "\"List5=l3\""});
    Preset *chain =
        load("chain.txt", Blocks{{"\"Loaded_Programs=X\"", "\"Loaded_Frequencies=8\""},
                                 {"\"Loaded_Programs=Y\"", "\"Loaded_Frequencies=9\""}});
    ASSERT_STREQ(preset_name(p1), "One");
    // The last argument 0 selects the program-list merge, not everything mode.
    ASSERT_EQ(preset_merge(p1, presets({p1, p2, p3, chain}), 0), 1) << m.error();

    // The order is the list's order, then each line's order within its source: A, B from p1, C to
    // E from p3, then X and Y from the chain's two children.
    EXPECT_EQ(own(p1, "Loaded_Programs"), (Lines{"A", "B", "C", "D", "E", "X", "Y"}));
    EXPECT_EQ(own(p1, "Loaded_Frequencies"), (Lines{"1", "2", "3", "4", "5", "8", "9"}));
    // List5 is concatenated in the same way, and the sources without it are skipped.
    EXPECT_EQ(own(p1, "List5"), (Lines{"l1", "l3"}));
    // The target's PresetName line is removed, not merged.
    EXPECT_EQ(preset_get(p1, "PresetName", 0), nullptr);
    // Only the target is written; each source keeps its own lines.
    EXPECT_EQ(own(p3, "Loaded_Programs"), (Lines{"C", "D", "E"})) << "a source changed";

    // The merged preset is written without a name line and with all the programs.
    ASSERT_EQ(preset_saveas(p1, dir.file("merged.txt").c_str()), 1) << m.error();
    std::string written = read_file(dir.file("merged.txt"));
    EXPECT_EQ(written.find("PresetName"), std::string::npos);
    // In the saved file, p3's last program is followed directly by the chain's first.
    EXPECT_NE(written.find("\"Loaded_Programs=E\"\r\n\"Loaded_Programs=X\"\r\n"),
              std::string::npos);
}

// Each case gives two presets' lines, the merged notes expected, and the own Program_Description
// and Label17 lines of the target afterwards (empty list: no own line).
TEST_F(Merge, DescriptionsAndNotesBecomeTheNotes)
{
    struct Case {
        Lines first, second;
        std::string notes;
        Lines description, label17;
    } cases[] = {
        {{"\"Program_Description=D1\"", "\"Preset_Notes=A\""},
         {"\"Program_Description=D2\"", "\"Preset_Notes=B\""},
         "D1\r\nA\r\nD2\r\nB\r\n",
         {""},
         {}},
        // Multi-line notes keep their inner line ends; presets without notes add nothing.
        {{"\"Preset_Notes=A1\nA2\""}, {"\"Out1_Amplitude=1\""}, "A1\r\nA2\r\n", {}, {}},
        // A description under Label17 is used and emptied; Program_Description is then not read.
        {{"\"Label17=L1\"", "\"Program_Description=ignored\"", "\"Preset_Notes=A\""},
         {"\"Program_Description=D2\""},
         "L1\r\nA\r\nD2\r\n",
         {""},
         {""}},
    };
    // A distinct file name per case keeps every case reading its own file.
    int n = 0;
    for (const Case &c : cases) {
        // Trace of the first case: p1 gives D1 then A, p2 gives D2 then B. Each piece ends in CR
        // LF, and the target's description is left as an empty line.
        Preset *p1 = single("a" + std::to_string(++n) + ".txt", c.first);
        Preset *p2 = single("b" + std::to_string(n) + ".txt", c.second);
        ASSERT_EQ(preset_merge(p1, presets({p1, p2}), 0), 1) << m.error();
        EXPECT_EQ(lines_of(preset_get(p1, "Preset_Notes", 0)),
                  Lines{"\"Preset_Notes=" + c.notes + "\"\r\n"})
            << n;
        // preset_comment must read the same merged text that was written to the Preset_Notes line.
        EXPECT_STREQ(preset_comment(p1), c.notes.c_str()) << n;
        EXPECT_EQ(own(p1, "Program_Description"), c.description) << n;
        EXPECT_EQ(own(p1, "Label17"), c.label17) << n;
    }
}

// A chain given as a source adds each child's description or notes in child order, after the
// target's notes.
TEST_F(Merge, NotesOfAChainComeFromEveryChild)
{
    Preset *p1 = single("first.txt", {"\"Preset_Notes=A\""});
    Preset *chain =
        load("chain.txt", Blocks{{"\"Program_Description=C1\""}, {"\"Preset_Notes=C2\""}});
    ASSERT_EQ(preset_merge(p1, presets({p1, chain}), 0), 1) << m.error();
    EXPECT_EQ(own(p1, "Preset_Notes"), Lines{"A\r\nC1\r\nC2\r\n"});
}

// Both presets name the same base, whose only line is a description.
TEST_F(Merge, ADescriptionFromTheBasePresetIsEmptiedInTheTargetOnly)
{
    write_file(dir.file("Base.txt"), crlf({"\"Program_Description=From base\""}));
    std::string base = dir.path() + "/";
    Preset *p1 = load("t.txt", Blocks{{"\"Base_Preset=Base\""}}, base.c_str());
    Preset *other = load("o.txt", Blocks{{"\"Base_Preset=Base\""}}, base.c_str());
    // With the target alone in the list, the notes come out empty, not filled from the base's
    // description.
    ASSERT_EQ(preset_merge(p1, presets({p1}), 0), 1) << m.error();
    EXPECT_EQ(own(p1, "Preset_Notes"), Lines{""});
    // The target gets its own empty Program_Description line. other names the same base and still
    // reads the base's text, so the base preset itself is not emptied.
    EXPECT_EQ(own(p1, "Program_Description"), Lines{""});
    EXPECT_STREQ(preset_forlabel(other, "Program_Description"), "From base");
}

// The last argument 1 selects everything mode: every line of each later preset is appended after
// the target's lines of the same key.
TEST_F(Merge, EverythingAddsTheOtherPresetsLinesAfterTheTargets)
{
    Preset *p1 = single("p1.txt", {"\"A=1\"", "\"B=2\""});
    Preset *p2 = single("p2.txt", {"\"PresetName=Two\"", "\"B=3\"", "\"C=4\""});
    Preset *p3 = single("p3.txt", {"\"A=5\""});
    ASSERT_EQ(preset_merge(p1, presets({p1, p2, p3}), 1), 1) << m.error();
    EXPECT_EQ(own(p1, "A"), (Lines{"1", "5"}));
    EXPECT_EQ(own(p1, "B"), (Lines{"2", "3"}));
    EXPECT_EQ(own(p1, "C"), (Lines{"4"}));
    // The target's own name is gone; the later presets' names come with their keys.
    EXPECT_EQ(own(p1, "PresetName"), (Lines{"Two", "p3"}));
}

// A bare frequency counts 180 and "=60" sets 60, so the merged run time is 180 + 60 = 240.
TEST_F(Merge, RunTimeFollowsTheMergedFrequencies)
{
    Preset *p1 = single("p1.txt", {"\"Loaded_Frequencies=100\""});
    Preset *p2 = single("p2.txt", {"\"Loaded_Frequencies=200=60\""});
    ASSERT_EQ(preset_runtime(p1), 180);
    ASSERT_EQ(preset_merge(p1, presets({p1, p2}), 0), 1) << m.error();
    EXPECT_EQ(preset_runtime(p1), 240);
}

// sortkeys puts PresetName first and orders the rest as this list pins. getvalues gives one Value
// per key, five counting the derived name.
TEST_F(Merge, KeysAreListedInTableOrSortedOrderAndReplaced)
{
    Preset *p = single(
        "k.txt", {"\"Zeta=1\"", "\"Out2_Amplitude=2\"", "\"Padlock=3\"", "\"Out1_Offset=4\""});
    vector *sorted = sortkeys(p);
    vector *all = getvalues(p);
    ASSERT_NE(sorted, nullptr);
    ASSERT_NE(all, nullptr);
    Lines keys;
    for (int i = 0; i < vector_length(sorted); i++)
        keys.push_back(value_prefix((Value *)vector_elementat(sorted, i)));
    EXPECT_EQ(keys, (Lines{"PresetName", "Padlock", "Zeta", "Out1_Offset", "Out2_Amplitude"}));
    EXPECT_EQ(vector_length(all), 5);
    vector_free(sorted);
    vector_free(all);

    // preset_replaceprefix swaps out the key's lines when it exists and adds the line when it does
    // not.
    ASSERT_EQ(preset_replaceprefix(p, "Zeta", "\"Zeta=9\"\r\n"), 1);
    ASSERT_EQ(preset_replaceprefix(p, "New", "\"New=x\"\r\n"), 1);
    EXPECT_EQ(own(p, "Zeta"), Lines{"9"});
    EXPECT_EQ(own(p, "New"), Lines{"x"});
    // Emptying a key that is absent still succeeds and creates no entry.
    ASSERT_EQ(preset_emptyprefix(p, "Absent"), 1);
    EXPECT_EQ(preset_get(p, "Absent", 0), nullptr);
}

// Raises the index of the allocation made to fail until merges get through without reaching it.
// Every failure on the way must leave an Out of memory message.
TEST_F(Merge, RunningOutOfMemoryFailsWithAMessage)
{
    int result = 0;
    for (int n = 1; !result && n < 200; n++) {
        for (int everything : {0, 1}) {
            // Fresh presets each round, so a failed merge never feeds its partly changed target
            // into the next attempt.
            Preset *p1 = single(
                "a" + std::to_string(n) + std::to_string(everything) + ".txt",
                {"\"Loaded_Programs=A\"", "\"Program_Description=D\"", "\"Preset_Notes=N\""});
            Preset *p2 = single("b" + std::to_string(n) + std::to_string(everything) + ".txt",
                                {"\"Loaded_Programs=B\"", "\"Loaded_Frequencies=1\""});
            // Clears the message of the previous round so only this attempt's error is checked.
            m.clear();
            xmalloc_fail_at(n);
            result = preset_merge(p1, presets({p1, p2}), everything);
            // Turned off before the checks, so the test's own allocations are never the ones made
            // to fail.
            xmalloc_fail_at(0);
            if (!result) {
                EXPECT_NE(m.error().find("Out of memory"), std::string::npos)
                    << "failing allocation " << n;
                break;
            }
        }
    }
    EXPECT_EQ(result, 1);
}

} // namespace
