// Outputs of loaded presets: database lines, frequency list lines, single fields, parsed entries
// with program repeats, the two-generator list, and the conversion entry points.
#include <cstdio>

#include "full_helpers.h"
#include "preset_outputs.h"
#include "preset_props.h"
#include "value_text.h"

namespace {

// Presets are read with the test's temporary folder as the base folder. Map tables made by vars()
// are kept and freed after each test.
class OutputsTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        for (maptable *map : maps)
            maptable_free(map);
    }

    Preset *load_bytes(const std::string &name, const std::string &bytes)
    {
        // The folder path with a trailing slash is the base folder, so a Base_Preset name finds a
        // file written next to the preset.
        return read_preset(dir, m, name, bytes, (dir.path() + "/").c_str());
    }

    Preset *load(const Lines &lines, const std::string &name = "p.txt")
    {
        return load_bytes(name, preset_bytes({lines}));
    }

    // Runs `write` on a fresh file and answers what it wrote.
    template <typename F> std::string written(F write, int *ok = nullptr)
    {
        FILE *out = fopen(dir.file("out.txt").c_str(), "wb");
        int result = write(out);
        fclose(out);
        // ok is optional; a caller that only wants the text passes nothing.
        if (ok)
            *ok = result;
        return read_file(dir.file("out.txt"));
    }

    maptable *vars()
    {
        maps.push_back(maptable_string_create(0));
        return maps.back();
    }

    std::string path(const std::string &name) const { return dir.file(name); }

    TempDir dir;
    Manager m;
    std::vector<maptable *> maps;
};

// Two programs: A with the frequencies 727 (dwell 180) and 880, and B with 1550 (dwell 60).
const Lines AB = {"\"Loaded_Programs=A\"", "\"Loaded_Frequencies=727=180,880\"",
                  "\"Loaded_Programs=B\"", "\"Loaded_Frequencies=1550=60\""};

// preset_printcsv writes one line per program: the quoted name, CUST, the frequency list and 180.
// A dwell equal to the bare-frequency 180 is dropped ("727=180" prints as 727), while "1550=60" is
// kept.
TEST_F(OutputsTest, DatabaseLines)
{
    const struct {
        Lines lines;
        std::string out;
        int ok;
        // The expected text comes after the file path; a leading comma marks the count-mismatch
        // form, which also starts with "In ".
        std::string error; // after the file name
    } cases[] = {
        {AB, "\"A\",CUST,,\"\",\"727,880\",,,180\r\n\"B\",CUST,,\"\",\"1550=60\",,,180\r\n", 1, ""},
        {{"\"Out1_Amplitude=2\""}, "", 1, ""},
        {{"\"Loaded_Programs=A\""}, "", 0, " missing Loaded_Frequencies entries"},
        {{"\"Loaded_Programs=A\"", "\"Loaded_Programs=B\"", "\"Loaded_Frequencies=1\"",
          "\"Loaded_Frequencies=2\"", "\"Loaded_Frequencies=3\""},
         "",
         0,
         ", Loaded_Programs has 2 entries, Loaded_Frequencies has 3 entries"},
    };
    for (const auto &c : cases) {
        m.clear();
        Preset *p = load(c.lines);
        ASSERT_NE(p, nullptr);
        int ok;
        EXPECT_EQ(written([&](FILE *f) { return preset_printcsv(p, f); }, &ok), c.out) << c.out;
        EXPECT_EQ(ok, c.ok) << c.out;
        // Chooses the expected message form: none, "In <path>, ..." for a count mismatch, or
        // "<path> missing ..." for absent frequencies.
        if (c.error.empty())
            EXPECT_EQ(m.error(), "");
        else if (c.error[0] == ',')
            EXPECT_EQ(m.error(), "In " + path("p.txt") + c.error);
        else
            EXPECT_EQ(m.error(), path("p.txt") + c.error);
    }
}

// The middle child has a program but no frequencies. X's line is written, Y fails, and Z is never
// reached.
TEST_F(OutputsTest, DatabaseLinesOfAChainStopAtTheFailingChild)
{
    Preset *chain = load_bytes(
        "chain.txt", preset_bytes({{"\"Loaded_Programs=X\"", "\"Loaded_Frequencies=10\""},
                                   {"\"Loaded_Programs=Y\""},
                                   {"\"Loaded_Programs=Z\"", "\"Loaded_Frequencies=30\""}}));
    ASSERT_NE(chain, nullptr);
    int ok;
    EXPECT_EQ(written([&](FILE *f) { return preset_printcsv(chain, f); }, &ok),
              "\"X\",CUST,,\"\",\"10\",,,180\r\n");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(m.error(), path("chain.txt") + " missing Loaded_Frequencies entries");
}

// Each case is a preset's lines, the frequency list line expected, and whether printing succeeds.
TEST_F(OutputsTest, FrequencyListLines)
{
    const struct {
        Lines lines;
        std::string out;
        int ok;
    } cases[] = {
        {AB, "727,880,1550=60\r\n", 1},
        {{"\"Loaded_Frequencies=1,2\"", "\"Loaded_Frequencies=3=60\"", "\"Repeat_Each_Program=2\""},
         "1,2,1,2,3=60,3=60\r\n",
         1},
        {{"\"Loaded_Frequencies=1\"", "\"Repeat_Each_Program=0\""}, "1\r\n", 1},
        // No programs: an empty line, so each preset still has its line.
        {{"\"Out1_Amplitude=2\""}, "\r\n", 1},
        {{"\"Loaded_Frequencies=1\"", "\"Repeat_Each_Program=twice\""}, "", 0},
        {{"\"Repeat_Each_Program=twice\""}, "", 0},
        {{"\"Loaded_Frequencies=1\"", "\"Repeat_Each_Program=3000000000\""}, "", 0},
    };
    for (const auto &c : cases) {
        m.clear();
        Preset *p = load(c.lines);
        ASSERT_NE(p, nullptr);
        int ok;
        EXPECT_EQ(written([&](FILE *f) { return preset_printfreqlist(p, f); }, &ok), c.out)
            << c.lines.back();
        EXPECT_EQ(ok, c.ok) << c.lines.back();
        // Every failing case has the same message, naming the preset's file.
        EXPECT_EQ(m.error(), c.ok ? "" : "Invalid program repeat in " + path("p.txt"))
            << c.lines.back();
    }
}

// Unlike the database lines, the list goes on after the failing middle child, giving 10 and 30
// lines, yet the call still reports failure.
TEST_F(OutputsTest, FrequencyListOfAChainGoesOnPastAFailingChildButFails)
{
    Preset *chain = load_bytes(
        "chain.txt", preset_bytes({{"\"Loaded_Frequencies=10\""},
                                   {"\"Loaded_Frequencies=20\"", "\"Repeat_Each_Program=x\""},
                                   {"\"Loaded_Frequencies=30\""}}));
    ASSERT_NE(chain, nullptr);
    int ok;
    EXPECT_EQ(written([&](FILE *f) { return preset_printfreqlist(chain, f); }, &ok),
              "10\r\n30\r\n");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(m.error(), "Invalid program repeat in " + path("chain.txt"));
}

TEST_F(OutputsTest, FieldsAndRepeatsFollowTheBasePreset)
{
    // Slow supplies a repeat of 2 and Wobble=3 as a base.
    write_file(path("Slow.txt"), crlf({"\"Repeat_Each_Program=2\"", "\"Wobble=3\""}));
    Preset *chain =
        load_bytes("chain.txt", preset_bytes({{"\"Base_Preset=Slow\"", "\"Loaded_Frequencies=5\""},
                                              {"\"Wobble=a\"", "\"Wobble=b\""},
                                              {"\"Out1_Amplitude=1\""}}));
    ASSERT_NE(chain, nullptr);
    // One line per child: the first child reads Wobble 3 through its base, the second joins its
    // two own Wobble lines as "ab", and the third has none and gets an empty line.
    EXPECT_EQ(written([&](FILE *f) {
                  preset_printfield(chain, "Wobble", f);
                  return 1;
              }),
              "3\r\nab\r\n\r\n");
    // Only the first child names the base, so only its frequency 5 is repeated; the other children
    // print empty lines.
    EXPECT_EQ(written([&](FILE *f) { return preset_printfreqlist(chain, f); }), "5,5\r\n\r\n\r\n");
    EXPECT_EQ(m.error(), "");
}

// Joins the entry texts with commas for one-string comparisons.
std::string entries_of(vector *list)
{
    std::string out;
    for (const std::string &t : entry_texts(list))
        out += (out.empty() ? "" : ",") + t;
    return out;
}

TEST_F(OutputsTest, ParsedEntriesAreRepeatedApartFromTheKeysOwnParse)
{
    Preset *p = load(
        {"\"Loaded_Frequencies=1,2\"", "\"Loaded_Frequencies=3=60\"", "\"Repeat_Each_Program=2\""});
    ASSERT_NE(p, nullptr);
    // The Value of the key's own lines, whose cached parse is inspected below.
    Value *value = preset_get(p, "Loaded_Frequencies", 0);

    // Either may come first: the repeated list never touches the key's own parse.
    vector *freqs = preset_getfreqs(p);
    ASSERT_NE(freqs, nullptr) << m.error();
    EXPECT_EQ(entries_of(freqs), "1=180,2=180,1=180,2=180,3=60,3=60");
    vector_free(freqs);
    // preset_getfreqs returned a list with the program repeat applied, yet it left this Value's
    // cached parse unset.
    EXPECT_EQ(value->freqlist, nullptr);
    // value_getfreqlist parses the key's own lines without the repeat and caches the result on the
    // Value.
    vector *own = value_getfreqlist(value);
    ASSERT_NE(own, nullptr) << m.error();
    EXPECT_EQ(entries_of(own), "1=180,2=180,3=60");
    freqs = preset_getfreqs(p);
    ASSERT_NE(freqs, nullptr) << m.error();
    EXPECT_EQ(vector_length(freqs), 6);
    vector_free(freqs);
    // A second preset_getfreqs after the parse still gives six entries and leaves the cached list
    // in place.
    EXPECT_EQ(value->freqlist, own);
    EXPECT_EQ(m.error(), "");

    Preset *none = load({"\"Out1_Amplitude=1\""}, "none.txt");
    // No frequencies give an empty list, not null; null is kept for errors.
    freqs = preset_getfreqs(none);
    ASSERT_NE(freqs, nullptr);
    EXPECT_EQ(vector_length(freqs), 0);
    vector_free(freqs);

    // An entry that does not parse makes preset_getfreqs fail and set a message.
    Preset *bad = load({"\"Loaded_Frequencies=1,x\""}, "bad.txt");
    EXPECT_EQ(preset_getfreqs(bad), nullptr);
    EXPECT_NE(m.error(), "");
}

// Each case is two presets, the line preset_twogen writes for them, and the error expected (empty:
// none).
TEST_F(OutputsTest, TwoGenerators)
{
    const struct {
        Lines first, second;
        std::string out;
        std::string error;
    } cases[] = {
        {{"\"Loaded_Frequencies=727,880\""},
         {"\"Loaded_Frequencies=100\"", "\"Repeat_Each_Program=2\""},
         "727 C100,880 C100",
         ""},
        // A preset without programs leaves the first generator alone.
        {{"\"Loaded_Frequencies=727,880\""}, {"\"Out1_Amplitude=1\""}, "727,880", ""},
        {{"\"Out1_Amplitude=1\""}, {"\"Out1_Amplitude=1\""}, "", ""},
        {{"\"Loaded_Frequencies=727\""},
         {"\"Loaded_Frequencies=1\"", "\"Repeat_Each_Program=x\""},
         "",
         "Invalid program repeat in "},
    };
    for (const auto &c : cases) {
        m.clear();
        Preset *a = load(c.first, "a.txt");
        Preset *b = load(c.second, "b.txt");
        ASSERT_TRUE(a && b);
        vector *list = vector_pointer_init(0);
        vector_append_element(list, a);
        vector_append_element(list, b);
        int ok;
        // The first preset is also the list's first element.
        EXPECT_EQ(written([&](FILE *f) { return preset_twogen(a, list, f); }, &ok), c.out);
        // Success is expected exactly when no error is.
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(m.error(), c.error.empty() ? "" : c.error + path("b.txt"));
        vector_free(list);
    }
}

// Each case gives the start day (null: not set), the number of days, and the end day expected
// (null: not set).
TEST_F(OutputsTest, EndDayFollowsTheStartDay)
{
    const struct {
        const char *start; // null: not set
        int days;
        const char *end; // null: not set
    } cases[] = {
        {"5", 2, "6"},     {"1", 1, "1"},         {"-3", 1, "-3"},
        {"x", 2, nullptr}, {nullptr, 2, nullptr}, {"9223372036854775807", 2, nullptr},
    };
    for (const auto &c : cases) {
        maptable *map = vars();
        if (c.start)
            maptable_put(map, "start", (void *)c.start);
        // setdays reports success in every case, including those that leave end unset.
        EXPECT_EQ(setdays(map, c.days, objman_err(m.objman)), 1);
        void *end = maptable_get(map, "end");
        EXPECT_STREQ(static_cast<const char *>(end), c.end) << (c.start ? c.start : "none");
    }
}

// The two descriptions are written to files by each test before conversion.
class ConvertTest : public OutputsTest {
  protected:
    // Two days: 30 hours of one set.
    const std::string LONG = description({set_lines("100", "Long", "30", "", "l")});
    const std::string SHORT = description({set_lines("200", "Short", "0.05")});
};

TEST_F(ConvertTest, ConvertedPresetIsAppendedAndSetsTheEndDay)
{
    write_file(path("long.txt"), LONG);
    write_file(path("short.txt"), SHORT);
    maptable *map = vars();
    maptable_put(map, "start", (void *)"10");
    write_file(path("p.txt"), crlf({"\"Out1_Amplitude=1\""}));
    // Reads with the map, so the converter can find the start day and write the end day.
    Preset *p = preset_new_from_file_objman(path("p.txt").c_str(), map, m.objman);
    ASSERT_NE(p, nullptr);
    vector *list = vector_pointer_init(0);
    vector_append_element(list, p);

    // The last argument gives the day number the conversion begins at, as the day checked below
    // shows.
    ASSERT_EQ(preset_convertfromfull(list, path("short.txt").c_str(), path("long.txt").c_str(), 3),
              1)
        << m.error();
    ASSERT_EQ(vector_length(list), 2);
    // The long description runs two days from the start day 10, so the end day is 10 + 2 - 1 = 11.
    EXPECT_STREQ(static_cast<const char *>(maptable_get(map, "end")), "11");
    Preset *converted = static_cast<Preset *>(vector_elementat(list, 1));
    // The converted preset has no file of its own; its file name is empty, not null.
    EXPECT_STREQ(converted->filename, "");
    // Day 2 of the conversion is day 4.
    EXPECT_EQ(preset_forlabel(converted, "Loaded_Programs"), std::string("4. (481) Long"));

    // A missing second description fails and appends nothing.
    m.clear();
    // The list keeps its two presets, so a failed conversion leaves no partial preset behind.
    EXPECT_EQ(preset_convertfromfull(list, path("short.txt").c_str(), path("none.txt").c_str(), 1),
              0);
    EXPECT_EQ(m.error(), "Unable to read file " + path("none.txt"));
    EXPECT_EQ(vector_length(list), 2);
    vector_free(list);
}

TEST_F(ConvertTest, ChainFailsOnAMissingDescription)
{
    // preset_chain must fail before writing anything when the description file cannot be read.
    Preset *p = load({"\"Out1_Amplitude=1\""});
    vector *list = vector_pointer_init(0);
    vector_append_element(list, p);
    int ok;
    EXPECT_EQ(
        written(
            [&](FILE *f) { return preset_chain(list, path("none.txt").c_str(), 1, f, nullptr); },
            &ok),
        "");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(m.error(), "Unable to read file " + path("none.txt"));
    vector_free(list);
}

} // namespace
