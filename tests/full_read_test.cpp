// Reading descriptions: refused files and their messages, the two modes, default dwells, waves,
// shared entries, and exhaustion at every allocation.
#include "full_helpers.h"

namespace {

// "{}" stands for the description's path.
std::string with_path(std::string text, const std::string &path)
{
    // Replaces every "{}" in text with path; the search restarts from the beginning after each
    // replacement.
    for (size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, path);
    return text;
}

// One refused description: a label for failure output, the file's text, the convert flag passed to
// load, and the expected message with "{}" standing for the file's path.
struct RefusedCase {
    const char *what;
    std::string text;
    // A value of 1 expands entries into 180-second copies, as DefaultDwellAndExpansion shows.
    int convert;
    const char *message;
};

// The four lines of one set that follow its Set line, for cases that write the Set line
// themselves.
const std::string ONE_SET = crlf({"Name:A", "Dwell:", "Duration:1", "Comment:"});

// In "count differs", character 6 is the digit just after "Count:", so the file declares 2 sets
// while three follow. A Duration of 600000 hours is 2,160,000,000 seconds, past 2,147,483,647. In
// the last case each dwell fits on its own, but together they make 4,000,000,000, so the message
// names the second entry. Several messages run two texts together as the loader reports them.
const RefusedCase REFUSED[] = {
    {"empty file", "", 0, "Invalid input file {}"},
    {"blank line", "Count:1\r\n\r\nSet:100\r\n" + ONE_SET, 0, "Invalid input file {}"},
    {"line without colon", "Count 1\r\n", 0, "Invalid input file {}"},
    {"count differs",
     description({set_lines("1", "A", "1"), set_lines("2", "B", "1"), set_lines("3", "C", "1")})
         .replace(6, 1, "2"),
     0, "input file insistency: Count:2, Sets: 3"},
    {"count twice", "Count:1\r\nCount:1\r\nSet:100\r\n" + ONE_SET, 0,
     "{}: Invalid entry CountInvalid Count value"},
    {"debug twice", "Count:1\r\nDebug:a\r\nDebug:b\r\nSet:100\r\n" + ONE_SET, 0,
     "{}: Invalid entry DebugInvalid Debug value"},
    {"preset name twice", "Count:1\r\nPreset Name:a\r\nPreset Name:a\r\nSet:100\r\n" + ONE_SET, 0,
     "{}: Invalid entry Preset NameMissing Preset Name"},
    {"entry that does not parse", "Count:1\r\nSet:x,100\r\n" + ONE_SET, 0,
     "Invalid field \"first\" \"\" in \"x\""},
    {"entry of no copies", "Count:1\r\nSet:100=0\r\n" + ONE_SET, 1, "weird stuff"},
    // The rest would make the conversion read values that are not there or divide by zero.
    {"no set", "Count:0\r\nName:A\r\n", 0, "{}: No Set line"},
    {"name missing",
     "Count:2\r\nSet:1\r\nSet:2\r\nName:A\r\nDwell:\r\nDwell:\r\nDuration:\r\nDuration:\r\n"
     "Comment:\r\nComment:\r\n",
     0, "{}: Missing Name line for set 2"},
    {"dwell missing", "Count:1\r\nSet:100\r\nName:A\r\nDuration:1\r\nComment:\r\n", 0,
     "{}: Missing Dwell line for set 1"},
    {"duration missing", "Count:1\r\nSet:100\r\nName:A\r\nDwell:\r\nComment:\r\n", 0,
     "{}: Missing Duration line for set 1"},
    {"comment missing", "Count:1\r\nSet:100\r\nName:A\r\nDwell:\r\nDuration:1\r\n", 0,
     "{}: Missing Comment line for set 1"},
    {"dwells add up to 0", description({set_lines("100=0,200=0", "A", "1")}), 0,
     "{}: The dwells of set 1 add up to 0 seconds"},
    {"negative dwell total", description({set_lines("100", "A", "1", "-5")}), 0,
     "{}: The dwells of set 1 add up to -5 seconds"},
    {"duration not a number",
     description({set_lines("100", "A", "1"), set_lines("100", "B", "abc")}), 0,
     "{}: Invalid Duration abc for set 2"},
    {"duration zero", description({set_lines("100", "A", "0")}), 0,
     "{}: Invalid Duration 0 for set 1"},
    {"duration negative", description({set_lines("100", "A", "-2")}), 0,
     "{}: Invalid Duration -2 for set 1"},
    {"duration past 32-bit seconds", description({set_lines("100", "A", "600000")}), 0,
     "{}: Invalid Duration 600000 for set 1"},
    // Expanded into 180-second copies, this set would outgrow a 32-bit run time.
    {"set longer than 32-bit seconds", description({set_lines("100=99999999999", "A", "1")}), 1,
     "{}: Invalid dwell in 100=99999999999"},
    {"sets that grow past 32-bit seconds together",
     description({set_lines("100=2000000000,200=2000000000", "A", "1")}), 1,
     "{}: Invalid dwell in 200=2000000000"},
};

class FullReadTest : public FullTest {};

TEST_F(FullReadTest, RefusesBrokenDescriptionsWithTheirMessage)
{
    for (const RefusedCase &c : REFUSED) {
        m.clear();
        // Each message is expected to name desc.txt, the file that load reads.
        EXPECT_EQ(load(c.text, c.convert), nullptr) << c.what;
        EXPECT_EQ(m.error(), with_path(c.message, path("desc.txt"))) << c.what;
    }
    m.clear();
    const char *missing = objman_add_string(m.objman, path("none.txt").c_str());
    // A file that cannot be read is refused with its path in the message.
    EXPECT_EQ(full_new(missing, objman_uniq(m.objman), 0, m.objman), nullptr);
    EXPECT_EQ(m.error(), "Unable to read file " + path("none.txt"));
}

TEST_F(FullReadTest, PauseChoosesTheMode)
{
    const struct {
        const char *pause; // null: no "Pause" line
        int runfor;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"", 1}, {" 0", 1}, {"5", 0}, {"x", 0}};
    for (const auto &c : cases) {
        std::string text = description({set_lines("100", "A", "1")});
        if (c.pause)
            text += std::string("Pause:") + c.pause + "\r\n";
        Full *fullp = load(text);
        ASSERT_NE(fullp, nullptr) << m.error();
        EXPECT_EQ(full_userunfor(fullp), c.runfor) << (c.pause ? c.pause : "absent");
    }
    // None of these Pause values records an error.
    EXPECT_EQ(m.error(), "");
}

TEST_F(FullReadTest, RepeatedPauseIsReportedAndSelectsRepeatMode)
{
    // Two Pause lines of "0" still load, but they record an error naming the entry and select
    // repeat mode.
    Full *fullp = load(description({set_lines("100", "A", "1")}, "0") + "Pause:0\r\n");
    ASSERT_NE(fullp, nullptr);
    EXPECT_EQ(m.error(), path("desc.txt") + ": Invalid entry Pause");
    EXPECT_EQ(full_userunfor(fullp), 0);
}

TEST_F(FullReadTest, DefaultDwellAndExpansion)
{
    const struct {
        int convert;
        Texts entries;
    } cases[] = {
        {0, {"100=240", "200=360"}},
        {1, {"100=180", "100=180", "200=180", "200=180"}},
    };
    for (const auto &c : cases) {
        // The Dwell line's 240 is the default for 100, while 200 keeps its own 360. With
        // conversion, 240 rounds up to 360, and each 360 becomes two 180-second copies.
        Full *fullp = load(description({set_lines("100,200=360", "A", "1", "240")}), c.convert);
        ASSERT_NE(fullp, nullptr) << m.error();
        EXPECT_EQ(entry_texts(set_of(fullp, 0)->freqlist), c.entries) << "convert " << c.convert;
    }
}

TEST_F(FullReadTest, SweepsKeepOneEntryWithTheirDwellRoundedUp)
{
    // A sweep stays one entry even when converting. Its 400 seconds round up to 540, the next
    // multiple of 180, while 300 takes the default 180.
    Full *fullp = load(description({set_lines("100-200=400,300", "A", "1")}), 1);
    ASSERT_NE(fullp, nullptr) << m.error();
    EXPECT_EQ(entry_texts(set_of(fullp, 0)->freqlist), (Texts{"100-200=540", "300=180"}));
}

TEST_F(FullReadTest, EachDwellLineServesOneSet)
{
    // Dwell lines are matched to sets in order: set 1 takes 300, and set 2's entry comes out at
    // 180.
    Full *fullp = load(crlf({"Count:2", "Set:100", "Set:200", "Dwell:300", "Dwell:200", "Name:A",
                             "Name:B", "Duration:1", "Duration:1", "Comment:", "Comment:"}));
    ASSERT_NE(fullp, nullptr) << m.error();
    EXPECT_EQ(entry_texts(set_of(fullp, 0)->freqlist), Texts{"100=300"});
    EXPECT_EQ(entry_texts(set_of(fullp, 1)->freqlist), Texts{"200=180"});
}

TEST_F(FullReadTest, LastWaveAppliesToLaterSetsOnTheirFirstEntryOnly)
{
    std::string text = description({set_lines("100,101", "A", "1"), set_lines("200=360", "B", "1"),
                                    set_lines("300", "C", "1")});
    // Placed before Name:A, the Wave line comes before all the per-set lines.
    text.insert(text.find("Name:A"), "Wave:3\r\n");
    for (int convert : {0, 1}) {
        Full *fullp = load(text, convert);
        ASSERT_NE(fullp, nullptr) << m.error();
        EXPECT_EQ(entry_texts(set_of(fullp, 0)->freqlist), (Texts{"100=180 W3", "101=180"}));
        // When converted, only the first of 200's two copies carries the wave.
        Texts second = convert ? Texts{"200=180 W3", "200=180"} : Texts{"200=360 W3"};
        EXPECT_EQ(entry_texts(set_of(fullp, 1)->freqlist), second);
        EXPECT_EQ(entry_texts(set_of(fullp, 2)->freqlist), Texts{"300=180 W3"});
        EXPECT_EQ(set_of(fullp, 2)->wave, 3);
    }
}

TEST_F(FullReadTest, ValuesAreTakenAsWritten)
{
    // Name keeps its leading space, Comment keeps everything after the first colon, and the
    // unknown Extra line is ignored.
    Full *fullp = load(crlf({"Count:1", "Preset Name:Long", "Set:100", "Name: Evening",
                             "Dwell:", "Duration:", "Comment:a: b", "Extra:ignored"}));
    ASSERT_NE(fullp, nullptr) << m.error();
    const Set *set = set_of(fullp, 0);
    EXPECT_STREQ(set->name, " Evening");
    EXPECT_STREQ(set->comment, "a: b");
    // An empty Duration means 24 hours. With no Wave line the wave is 0, and with no Debug line
    // debug reads "false".
    EXPECT_EQ(set->duration, 24);
    EXPECT_EQ(set->wave, 0);
    EXPECT_STREQ(fullp->presetname, "Long");
    EXPECT_STREQ(fullp->debug, "false");
}

TEST_F(FullReadTest, EqualEntriesShareOneRecord)
{
    // When converted, 100 with the default dwell and 100=180 are equal entries, and 0=360 becomes
    // two copies of 0=180.
    Full *fullp = load(
        description({set_lines("100,200,100=180", "A", "1"), set_lines("0=360", "B", "1")}), 1);
    ASSERT_NE(fullp, nullptr) << m.error();
    vector *a = set_of(fullp, 0)->freqlist;
    vector *b = set_of(fullp, 1)->freqlist;
    // Equal entries share one record, so their pointers compare equal, and the zero entry is the
    // record that fullp->zero holds.
    EXPECT_EQ(vector_elementat(a, 0), vector_elementat(a, 2));
    EXPECT_EQ(vector_elementat(b, 0), vector_elementat(b, 1));
    EXPECT_EQ(vector_elementat(b, 0), fullp->zero);
}

TEST_F(FullReadTest, ExhaustionAtAnyAllocationIsReported)
{
    // The description mixes a default dwell, an explicit dwell, a sweep and a wave, so reading
    // allocates along several paths.
    std::string text = description(
        {set_lines("100,200=360,300-400=540", "A", "30", "240"), set_lines("500", "B", "10")});
    text.insert(text.find("Name:A"), "Wave:2\r\n");
    const char *name = write("desc.txt", text);
    xmalloc_reset_count();
    // Counts the allocations of one clean load, with conversion on.
    Full *clean = full_new(name, objman_uniq(m.objman), 1, m.objman);
    long allocations = xmalloc_count();
    ASSERT_NE(clean, nullptr);
    fulls.push_back(clean);
    std::vector<Texts> schedule = schedule_of(clean);
    for (long n = 1; n <= allocations; n++) {
        m.clear();
        xmalloc_fail_at(n);
        Full *fullp = full_new(name, objman_uniq(m.objman), 1, m.objman);
        xmalloc_fail_at(0);
        // A load that survives the failure must schedule exactly like the clean one; a failed load
        // must report only "Out of memory".
        if (fullp) {
            fulls.push_back(fullp);
            EXPECT_EQ(schedule_of(fullp), schedule) << n;
        } else {
            EXPECT_EQ(m.error(), "Out of memory") << n;
        }
    }
}

} // namespace
