// Writing descriptions out: the combined preset of one or two descriptions with its notes, the
// chain of child presets in both modes, the preferences that choose each child's base, failed
// children, and exhaustion at every allocation.
#include <cstdio>

#include "full_helpers.h"
#include "preset_props.h"

namespace {

// Expected opening of a Preset_Notes line: the opening quote, the key and the heading, with CRLF
// breaks kept inside the quoted value. Each expected notes text below ends with a lone closing
// quote after the day table.
const std::string NOTES_HEAD = "\"Preset_Notes=This preset has the following programs:\r\n\r\n";
const std::string TABLE_HEAD =
    "Here is a table to find the beginning of each day in this preset:\r\n";

// Joins count copies of entry with commas. For example, times("100=2880", 3) gives
// "100=2880,100=2880,100=2880", and a count of 0 gives an empty string.
std::string times(const std::string &entry, int count)
{
    std::string out;
    for (int i = 0; i < count; i++)
        out += (i ? "," : "") + entry;
    return out;
}

// Fixture that adds helpers to print a preset, load a base preset, run a chain and read
// preferences. Each preference map it reads is kept in maps and freed in TearDown.
class FullOutputTest : public FullTest {
  protected:
    std::string printed(Preset *preset)
    {
        // Binary mode keeps the CRLF line ends byte for byte on platforms whose C library would
        // otherwise translate them.
        FILE *file = fopen(path("printed.txt").c_str(), "wb");
        // A failed print is recorded rather than fatal, so the file is still closed and whatever
        // was written is returned for comparison.
        EXPECT_TRUE(preset_print(preset, file)) << m.error();
        fclose(file);
        return read_file(path("printed.txt"));
    }

    // The loaded preset every child starts from unless the preferences name another.
    Preset *loaded(const std::string &name = "base.txt")
    {
        // Besides Out1_Amplitude, the base carries PresetName, Repeat_Sequence, Schedule_Run_For,
        // Preset_Notes and Repeat_Chain. The chain tests check which of these the children replace
        // or drop.
        write(name, crlf({"\"[Preset]\"", "\"PresetName=Base\"", "\"Out1_Amplitude=2.5\"",
                          "\"Repeat_Sequence=5\"", "\"Schedule_Run_For=3\"", "\"Preset_Notes=old\"",
                          "\"Repeat_Chain=9\"", "\"[/Preset]\""}));
        Preset *preset = preset_new_from_file_objman(path(name).c_str(), nullptr, m.objman);
        // This uses EXPECT rather than ASSERT because GoogleTest's fatal assertions can only be
        // used in functions returning void.
        EXPECT_NE(preset, nullptr) << m.error();
        return preset;
    }

    // Runs the chain into a file of its own; answers what was written.
    std::string chain(Full *fullp, int startday, Preset *preset, maptable *prefs, int *ok = nullptr,
                      const std::string &name = "chain.txt")
    {
        FILE *out = fopen(path(name).c_str(), "wb");
        // The result is 1 on success. The stream is closed before reading back so that all
        // buffered output reaches the file.
        int result = full_chain(fullp, startday, out, preset, prefs);
        fclose(out);
        // A caller passing ok checks the result itself, as the failure tests expect 0. Otherwise
        // any result other than 1 is reported here.
        if (ok)
            *ok = result;
        else
            EXPECT_EQ(result, 1) << m.error();
        return read_file(path(name));
    }

    // Morning and Evening share day 1, Night has day 2.
    Full *three_sets(const std::string &pause = "0")
    {
        // Morning's 8.5 hours and Evening's 15.5 make exactly 24, so both fill day 1. A pause of
        // "0" selects run-for mode.
        return load(description({set_lines("100,200=360", "Morning", "8.5", "", "early"),
                                 set_lines("300", "Evening", "15.5", "", "late"),
                                 set_lines("400", "Night", "2")},
                                pause));
    }

    maptable *prefs(const std::string &text)
    {
        // write returns the path of the file it wrote. Each call overwrites prefs.txt, so a test
        // that reads preferences twice gets two separate maps.
        maptable *map = prefs_read(write("prefs.txt", text), objman_err(m.objman));
        EXPECT_NE(map, nullptr) << m.error();
        maps.push_back(map);
        return map;
    }

    void TearDown() override
    {
        // The maps are freed before the base fixture's own teardown runs.
        for (maptable *map : maps)
            maptable_free(map);
        FullTest::TearDown();
    }

    std::vector<maptable *> maps;
};

TEST_F(FullOutputTest, CombinedPresetFindsEachDay)
{
    // A lasts 24 hours and B 16, so with a 2880-second dwell A takes day 1 and B takes day 2.
    Full *fullp = load(description(
        {set_lines("100", "A", "24", "2880", "first"), set_lines("200", "B", "16", "2880")}));
    ASSERT_NE(fullp, nullptr) << m.error();
    Preset *preset = full_merge(fullp, nullptr, 1);
    ASSERT_NE(preset, nullptr) << m.error();

    Lines lines = lines_of(preset->copy);
    // Day 1 has 86400 / 2880 = 30 entry lines and day 2 has 57600 / 2880 = 20. One line precedes
    // each day's entries, each day is followed by its Loaded_Programs line, and one line closes
    // the copy.
    ASSERT_EQ(lines.size(), 1u + 30 + 1 + 1 + 20 + 1 + 1);
    // In the preset's copy, each entry is a List5 line with the frequency in the first field and
    // the dwell in the third.
    EXPECT_EQ(lines[1], "\"List5=100;;2880;;;;;;;;;;;;;;;;;;\"\r\n");
    EXPECT_EQ(lines[31], "\"Loaded_Programs=1. (1) A\"\r\n");
    // B is program 2 and starts at entry 31, right after A's 30 entries.
    EXPECT_EQ(lines[53], "\"Loaded_Programs=2. (31) B\"\r\n");

    // When printed, each day's entries collapse into one Loaded_Frequencies line. The day table
    // gives each day's first entry out of the 50 in all, so B reads 31/50. B's empty comment still
    // gets its own line in the notes.
    EXPECT_EQ(printed(preset),
              crlf({"\"Loaded_Frequencies=" + times("100=2880", 30) + "\"",
                    "\"Loaded_Frequencies=" + times("200=2880", 20) + "\"",
                    "\"Loaded_Programs=1. (1) A\"", "\"Loaded_Programs=2. (31) B\"",
                    NOTES_HEAD + "A: first\r\n\r\nB: \r\n\r\n" + TABLE_HEAD +
                        "1: A (1/50)\r\n2: B (31/50)\r\n\r\n\""}));
}

TEST_F(FullOutputTest, CombinedPresetOfTwoDescriptions)
{
    // Each of first's three sets lasts 12 hours as one 43200-second entry, so Beta and Gamma share
    // day 1 and alpha has day 2. Second's single Beta is one 86400-second entry filling one day.
    Full *first = load(description({set_lines("100", "Beta", "12", "43200", "first"),
                                    set_lines("110", "Gamma", "12", "43200", "g"),
                                    set_lines("300", "alpha", "12", "43200", "a")}),
                       0, "first.txt");
    Full *second =
        load(description({set_lines("200", "Beta", "24", "86400", "second")}), 0, "second.txt");
    ASSERT_TRUE(first && second) << m.error();

    // The shorter second description leaves day 2 to the first alone, with no second generator.
    Preset *preset = full_merge(first, second, 1);
    ASSERT_NE(preset, nullptr) << m.error();
    // Each entry of the first list carries its paired entry from the second after C. So 100 pairs
    // with 200, and 110, past the end of the second list, pairs with 0. The table counts 3
    // entries, with day 2 starting at the third. Note names sort regardless of case, and Beta's
    // comment comes from the second argument's description.
    EXPECT_EQ(
        printed(preset),
        crlf({"\"Loaded_Frequencies=100=43200 C200,110=43200 C0\"",
              "\"Loaded_Frequencies=300=43200\"", "\"Loaded_Programs=1. (1) Beta, Beta, Gamma\"",
              "\"Loaded_Programs=2. (3) alpha\"",
              NOTES_HEAD + "alpha: a\r\n\r\nBeta: second\r\n\r\nGamma: g\r\n\r\n" + TABLE_HEAD +
                  "1: Beta, Beta, Gamma (1/3)\r\n2: alpha (3/3)\r\n\r\n\""}));

    // The other way round, the longer list's rest plays beside the zero entry, and day 2 plays
    // on the first generator.
    preset = full_merge(second, first, 5);
    ASSERT_NE(preset, nullptr) << m.error();
    // With 5 as the third argument, the days are numbered from 5, here 5 and 6. Beta's note again
    // comes from the second argument, which is now the first description.
    EXPECT_EQ(
        printed(preset),
        crlf({"\"Loaded_Frequencies=200=86400 C100,0=180 C110\"",
              "\"Loaded_Frequencies=300=43200\"", "\"Loaded_Programs=5. (1) Beta, Beta, Gamma\"",
              "\"Loaded_Programs=6. (3) alpha\"",
              NOTES_HEAD + "alpha: a\r\n\r\nBeta: first\r\n\r\nGamma: g\r\n\r\n" + TABLE_HEAD +
                  "5: Beta, Beta, Gamma (1/3)\r\n6: alpha (3/3)\r\n\r\n\""}));
}

TEST_F(FullOutputTest, CombinedPresetFailsWhenTheListsCannotPair)
{
    // The entries are converted, yet each sweep stays one entry, so both first entries are sweeps
    // in the same place.
    Full *first = load(description({set_lines("100-200=360", "A", "1")}), 1, "first.txt");
    Full *second = load(description({set_lines("300-400=360", "B", "1")}), 1, "second.txt");
    ASSERT_TRUE(first && second) << m.error();
    EXPECT_EQ(full_merge(first, second, 1), nullptr);
    // The message names both files in argument order.
    EXPECT_EQ(m.error(), "colliding sweeps in " + path("first.txt") + " and " + path("second.txt"));
}

// The notes expected for the three_sets chain: names sorted, Night with its empty comment, and a
// day table without the entry positions that the combined preset adds.
const std::string RUNFOR_NOTES = NOTES_HEAD +
                                 "Evening: late\r\n\r\nMorning: early\r\n\r\nNight: \r\n\r\n" +
                                 TABLE_HEAD + "1: Morning, Evening\r\n2: Night\r\n\r\n\"";

TEST_F(FullOutputTest, RunForChain)
{
    Full *fullp = three_sets();
    ASSERT_NE(fullp, nullptr) << m.error();
    Preset *base = loaded();
    // With no preferences, every child starts from the loaded base.
    std::string written = chain(fullp, 1, base, nullptr);
    // Names number the sets of a shared day as 1.1 and 1.2, and a day holding one set as 2. Each
    // child's Schedule_Run_For is its set's hours, Repeat_Sequence is 0, and Out1_Amplitude comes
    // from the base. Only the first child carries the notes and Repeat_Chain, and the base's own
    // PresetName, notes and repeat values do not appear. Morning's entry without a dwell gets 180
    // seconds.
    EXPECT_EQ(written, crlf({"\"[Preset]\"",
                             "\"PresetName=1.1 Morning\"",
                             "\"Loaded_Frequencies=100=180,200=360\"",
                             "\"Loaded_Programs=1.1 Morning\"",
                             RUNFOR_NOTES,
                             "\"Repeat_Chain=0\"",
                             "\"Repeat_Sequence=0\"",
                             "\"Schedule_Run_For=8.5\"",
                             "\"Out1_Amplitude=2.5\"",
                             "\"[/Preset]\"",
                             "\"[Preset]\"",
                             "\"PresetName=1.2 Evening\"",
                             "\"Loaded_Frequencies=300=180\"",
                             "\"Loaded_Programs=1.2 Evening\"",
                             "\"Repeat_Sequence=0\"",
                             "\"Schedule_Run_For=15.5\"",
                             "\"Out1_Amplitude=2.5\"",
                             "\"[/Preset]\"",
                             "\"[Preset]\"",
                             "\"PresetName=2. Night\"",
                             "\"Loaded_Frequencies=400=180\"",
                             "\"Loaded_Programs=2. Night\"",
                             "\"Repeat_Sequence=0\"",
                             "\"Schedule_Run_For=2\"",
                             "\"Out1_Amplitude=2.5\"",
                             "\"[/Preset]\""}));

    // The chain reads back and saves to the very same bytes.
    Preset *again = preset_new_from_file_objman(path("chain.txt").c_str(), nullptr, m.objman);
    ASSERT_NE(again, nullptr) << m.error();
    ASSERT_TRUE(preset_saveas(again, path("again.txt").c_str())) << m.error();
    EXPECT_EQ(read_file(path("again.txt")), written);
}

TEST_F(FullOutputTest, RepeatChainStretchesEachDayAndKeepsTheBaseRunFor)
{
    // The pause "1" selects repeat mode. In the expected children below, Repeat_Sequence is 1,
    // Schedule_Run_For keeps the base's 3 instead of the set's hours, and each list closes with a
    // zero entry. Only the first child gets Repeat_Chain, set to 1.
    Full *fullp = load(description(
        {set_lines("100", "A", "0.3", "400", "x"), set_lines("200", "B", "0.05")}, "1"));
    ASSERT_NE(fullp, nullptr) << m.error();
    // Names count from the start day, the notes from 1.
    EXPECT_EQ(chain(fullp, 0, loaded(), nullptr),
              crlf({"\"[Preset]\"", "\"PresetName=0. A\"",
                    "\"Loaded_Frequencies=100=540,100=540,0=243\"", "\"Loaded_Programs=0. A\"",
                    NOTES_HEAD + "A: x\r\n\r\nB: \r\n\r\n" + TABLE_HEAD + "1: A\r\n2: B\r\n\r\n\"",
                    "\"Repeat_Chain=1\"", "\"Repeat_Sequence=1\"", "\"Schedule_Run_For=3\"",
                    "\"Out1_Amplitude=2.5\"", "\"[/Preset]\"", "\"[Preset]\"",
                    "\"PresetName=1. B\"", "\"Loaded_Frequencies=200=180,0=180\"",
                    "\"Loaded_Programs=1. B\"", "\"Repeat_Sequence=1\"", "\"Schedule_Run_For=3\"",
                    "\"Out1_Amplitude=2.5\"", "\"[/Preset]\""}));
}

// Splits a chain's output into its blocks.
Texts blocks(const std::string &text)
{
    Texts out;
    const std::string end = "\"[/Preset]\"\r\n";
    size_t start = 0;
    // Each match ends a block, and start then moves past the tag. So "a\"[/Preset]\"\r\nb" yields
    // the block up to and including the tag's CRLF, and then "b".
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        out.push_back(text.substr(start, at + end.size() - start));
    // A non-empty tail without a closing tag becomes a final block; an empty tail adds nothing.
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

TEST_F(FullOutputTest, PreferencesChooseTheBaseBySetName)
{
    // This base sets its own Out1_Amplitude and carries Repeat_Chain and Label17, which the
    // Evening child must not show.
    write("evening.txt", crlf({"\"[Preset]\"", "\"PresetName=Ev\"", "\"Out1_Amplitude=7\"",
                               "\"Repeat_Chain=4\"", "\"Label17=gone\"", "\"[/Preset]\""}));
    Full *fullp = three_sets();
    ASSERT_NE(fullp, nullptr) << m.error();
    // Preference keys keep their leading whitespace, so the second key is " Night" and matches no
    // set.
    maptable *map =
        prefs(crlf({"Evening=" + path("evening.txt"), " Night=" + path("evening.txt")}));
    Texts written = blocks(chain(fullp, 1, loaded(), map));
    ASSERT_EQ(written.size(), 3u);
    // Evening's block takes amplitude 7 from evening.txt, while that file's Label17 and
    // Repeat_Chain are gone.
    EXPECT_EQ(written[1],
              crlf({"\"[Preset]\"", "\"PresetName=1.2 Evening\"", "\"Loaded_Frequencies=300=180\"",
                    "\"Loaded_Programs=1.2 Evening\"", "\"Repeat_Sequence=0\"",
                    "\"Schedule_Run_For=15.5\"", "\"Out1_Amplitude=7\"", "\"[/Preset]\""}));
    // " Night" is not "Night": the loaded preset serves it.
    EXPECT_NE(written[2].find("\"Out1_Amplitude=2.5\""), std::string::npos);
}

TEST_F(FullOutputTest, FirstChildTakesThePreferencesAsTemplateVariables)
{
    // The template holds one line of text followed by $(Preset_Notes).
    write("notes.tpl", "Intro\r\n$(Preset_Notes)");
    Full *fullp = three_sets();
    ASSERT_NE(fullp, nullptr) << m.error();
    Texts written =
        blocks(chain(fullp, 1, loaded(), prefs(crlf({"template=" + path("notes.tpl")}))));
    ASSERT_EQ(written.size(), 3u);
    // The first child's notes begin with the template's Intro line, followed by the generated
    // notes where $(Preset_Notes) stood.
    EXPECT_NE(written[0].find("\"Preset_Notes=Intro\r\nThis preset has the following programs:"),
              std::string::npos)
        << written[0];
    // Only the first child gets notes, so the template leaves the other children unchanged.
    EXPECT_EQ(written[1].find("Preset_Notes"), std::string::npos);
}

TEST_F(FullOutputTest, PreferencesFile)
{
    // Keys repeat or differ only by a leading space, and one value itself contains '='.
    maptable *map =
        prefs(crlf({"Evening=a.txt", " Evening=b.txt", "Morning=c=d", "Evening=e.txt"}));
    const struct {
        const char *set;
        const char *file;
    } cases[] = {
        {"Evening", "e.txt"}, {" Evening", "b.txt"}, {"Morning", "c=d"}, {"Night", nullptr}};
    for (const auto &c : cases) {
        void *file = maptable_get(map, c.set);
        EXPECT_STREQ(static_cast<const char *>(file), c.file) << c.set;
    }

    // Clears the recorded error so that each refusal's message is checked on its own.
    m.clear();
    EXPECT_EQ(
        prefs_read(write("blank.txt", crlf({"A=a.txt", "", "B=b.txt"})), objman_err(m.objman)),
        nullptr);
    // A blank line is refused with its line number, here 2, and no map is returned.
    EXPECT_EQ(m.error(), "Invalid pref at line 2 in " + path("blank.txt"));
    m.clear();
    EXPECT_EQ(prefs_read(path("none.txt").c_str(), objman_err(m.objman)), nullptr);
    EXPECT_EQ(m.error(), "Unable to open prefs file " + path("none.txt"));
}

TEST_F(FullOutputTest, EachPreferenceFileIsLoadedOncePerChain)
{
    write("shared.txt", crlf({"\"[Preset]\"", "\"Out1_Amplitude=7\"", "\"[/Preset]\""}));
    Preset *orig = loaded();
    maptable *map = prefs(
        crlf({"A=" + path("shared.txt"), "B=" + path("shared.txt"), "C=" + path("base.txt")}));
    // The 1 is the run-for flag, as in ChainKeysLeaveTheBases.
    Prefs *bases = prefs_new(map, orig, 1);
    ASSERT_NE(bases, nullptr) << m.error();
    Preset *a = prefs_getpreset(bases, "A");
    ASSERT_NE(a, nullptr) << m.error();
    // Neither file is read again: the cache serves B and C.
    remove(path("shared.txt").c_str());
    remove(path("base.txt").c_str());
    Preset *b = prefs_getpreset(bases, "B");
    Preset *c = prefs_getpreset(bases, "C");
    ASSERT_TRUE(b && c) << m.error();
    // B gets its own preset, equal line by line to A's.
    EXPECT_NE(a, b);
    EXPECT_EQ(lines_of(a->copy), lines_of(b->copy));
    // C names base.txt, the file the loaded base came from, and gets the same lines as the base
    // held by bases.
    EXPECT_EQ(lines_of(c->copy), lines_of(bases->orig->copy));
    // Three lookups leave two entries in the cache.
    EXPECT_EQ(maptable_length(bases->presets), 2);
    prefs_free(bases);
}

TEST_F(FullOutputTest, ChainKeysLeaveTheBases)
{
    // These are keys the chain sets on its children, so a base must not carry them, including
    // those that loaded() never writes.
    const char *chain_keys[] = {"Repeat_Sequence", "Label17",      "Program_Description",
                                "Preset_Notes",    "Repeat_Chain", "PresetName"};
    // Each mode gets a fresh base, since prefs_new changes the preset it is given.
    for (int runfor : {1, 0}) {
        Preset *orig = loaded();
        Prefs *bases = prefs_new(nullptr, orig, runfor);
        ASSERT_NE(bases, nullptr) << m.error();
        // Both the preset passed in and the one bases holds lose the chain keys. Schedule_Run_For
        // stays only in repeat mode (runfor 0), and other keys such as Out1_Amplitude stay in both
        // modes.
        for (Preset *preset : {orig, bases->orig}) {
            for (const char *key : chain_keys)
                EXPECT_EQ(preset_get(preset, key, 0), nullptr) << key;
            EXPECT_EQ(preset_get(preset, "Schedule_Run_For", 0) != nullptr, runfor == 0);
            EXPECT_NE(preset_get(preset, "Out1_Amplitude", 0), nullptr);
        }
        prefs_free(bases);
    }
}

TEST_F(FullOutputTest, FailedChildSkipsTheRestOfItsDay)
{
    Full *fullp = three_sets();
    ASSERT_NE(fullp, nullptr) << m.error();
    // Morning, the first child, names a file that does not exist.
    maptable *map = prefs(crlf({"Morning=" + path("missing.txt")}));
    // Starting at -1 shows whether full_chain's result was stored at all.
    int ok = -1;
    Texts written = blocks(chain(fullp, 1, loaded(), map, &ok));
    EXPECT_EQ(ok, 0);
    EXPECT_NE(m.error(), "");
    // The failed child is opened and never closed; Evening, on the same day, is not written.
    ASSERT_EQ(written.size(), 1u);
    // blocks() folds Morning's unclosed opening tag into the Night block, so the only block begins
    // with two opening tags and then Night's name.
    EXPECT_EQ(written[0].rfind("\"[Preset]\"\r\n\"[Preset]\"\r\n\"PresetName=2. Night\"\r\n", 0),
              0u);
}

TEST_F(FullOutputTest, ExhaustionAtAnyAllocationIsReported)
{
    Full *fullp = three_sets();
    Full *other = load(description({set_lines("500,600", "X", "30")}), 0, "other.txt");
    ASSERT_TRUE(fullp && other) << m.error();
    Preset *orig = loaded();
    // The Evening preference makes the chain read a preset file too, so those allocations are
    // counted as well.
    maptable *map = prefs(crlf({"Evening=" + path("base.txt")}));

    // Counts the allocations of one clean merge; each run below then fails exactly the nth of
    // them.
    xmalloc_reset_count();
    Preset *clean = full_merge(fullp, other, 1);
    long allocations = xmalloc_count();
    ASSERT_NE(clean, nullptr);
    std::string merged = printed(clean);
    for (long n = 1; n <= allocations; n++) {
        m.clear();
        xmalloc_fail_at(n);
        Preset *preset = full_merge(fullp, other, 1);
        // Failing is switched off right after the call, so printing and checking allocate
        // normally.
        xmalloc_fail_at(0);
        // A merge that survives the failure must print exactly like the clean one; a merge that
        // fails must report running out of memory.
        if (preset)
            EXPECT_EQ(printed(preset), merged) << n;
        else
            EXPECT_NE(m.error().find("Out of memory"), std::string::npos) << n;
    }

    xmalloc_reset_count();
    // The clean chain's output is kept as the reference while its allocations are counted.
    std::string written = chain(fullp, 1, orig, map);
    allocations = xmalloc_count();
    for (long n = 1; n <= allocations; n++) {
        m.clear();
        int ok = -1;
        xmalloc_fail_at(n);
        // Failing runs write to their own file, so chain.txt keeps the clean output.
        std::string text = chain(fullp, 1, orig, map, &ok, "failing.txt");
        xmalloc_fail_at(0);
        // A nonzero result must reproduce the clean output exactly.
        if (ok)
            EXPECT_EQ(text, written) << n;
        else
            EXPECT_NE(m.error().find("Out of memory"), std::string::npos) << n;
    }
}

} // namespace
