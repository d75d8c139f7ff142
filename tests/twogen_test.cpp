// Two-generator lists: pairing, sweep steps, the rest beside the zero entry, both output shapes,
// and the shared entries left exactly as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "freq.h"
#include "objman.h"
#include "twogen.h"
#include "vector.h"
#include "xmalloc.h"

namespace {

using Texts = std::vector<std::string>;

// Each test starts with a fresh manager and its interned "0" entry, which the merge functions use
// as the filler partner when one list runs out. TearDown frees every vector made through list()
// before freeing the manager, so a test that stops early on a failed assertion still releases its
// lists.
class TwoGenTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(objman = objman_new(), nullptr);
        ASSERT_NE(zero = objman_freqforstr(objman, "0"), nullptr);
    }

    void TearDown() override
    {
        for (vector *list : lists)
            vector_free(list);
        objman_free(objman);
    }

    // Entries come from the manager's cache, so equal texts share one record as in a real run.
    vector *list(const Texts &texts)
    {
        vector *vec = vector_pointer_init(0);
        // Recording the vector here, before any entry is added, is what lets TearDown free it even
        // when an entry fails to parse.
        lists.push_back(vec);
        for (const std::string &text : texts) {
            Freq *freq = objman_freqforstr(objman, text.c_str());
            EXPECT_NE(freq, nullptr) << text;
            vector_append_element(vec, freq);
        }
        return vec;
    }

    // Every visible field of every entry, to show a build left the shared records untouched.
    static Texts snapshot(const vector *a, const vector *b)
    {
        Texts out;
        for (const vector *vec : {a, b})
            for (int i = 0; i < vector_length(vec); i++) {
                const Freq *freq = static_cast<const Freq *>(vector_elementat(vec, i));
                char buf[FREQ_BUFSIZE];
                // Two renderings per entry (the freq text and a list-5 line at multiplier 0) make
                // a change to any shown field visible when snapshots taken before and after a
                // build are compared.
                freq_append(freq, buf, buf + sizeof buf, 1);
                out.push_back(buf);
                twogen_list5_line(freq, 0, buf, sizeof buf);
                out.push_back(buf);
            }
        return out;
    }

    std::string errors() { return out_string(objman_err(objman)); }

    ObjMan *objman = nullptr;
    Freq *zero = nullptr;
    std::vector<vector *> lists;
};

Texts lines_of(const vector *list)
{
    Texts out;
    for (int i = 0; i < vector_length(list); i++)
        out.emplace_back(static_cast<const char *>(vector_elementat(list, i)));
    return out;
}

// One list-4 build: the two input lists as entry texts, the force_dwell and mult arguments, the
// expected output text, the return value (entries written, or -1) and the expected manager error
// text.
struct List4Case {
    const char *what;
    Texts list1;
    Texts list2;
    int force_dwell;
    long double mult;
    const char *text;
    int result;
    const char *error;
};

// Worked example from the first case: "100-200=540" against 180-unit steps gives 540/180 = 3 steps
// of 100/3 each, paired with 7, 8 and 9; the fourth list-2 entry "10" is paired with the zero
// entry, giving 4. With "=400" only 2 whole steps fit and the rest is dropped, and "=60" plays
// once unsplit. Failing cases still show the text written before the bad pair, ending in a comma.
const List4Case list4_cases[] = {
    {"sweep cut into steps, then list 2 beside zero",
     {"100-200=540"},
     {"7", "8", "9", "10"},
     0,
     0,
     "100-133.33333333 F0 C7,133.33333333-166.66666667 F0 C8,166.66666667-200 F0 C9,0 C10",
     4,
     ""},
    {"list 1 longer", {"5", "6"}, {"300"}, 0, 0, "5 C300,6 C0", 2, ""},
    {"both empty", {}, {}, 0, 0, "", 1, ""},
    {"list 2 empty: list 1 as it is",
     {"100 F3", "200-300=360"},
     {},
     0,
     0,
     "100 F3,200-300=360",
     2,
     ""},
    {"list 1 empty: list 2 as it is", {}, {"7", "8-9"}, 0, 0, "7,8-9", 2, ""},
    {"factor becomes 0", {"100 F3 W2"}, {"7 F5"}, 0, 0, "100 W2 F0 C7", 1, ""},
    {"list 2 sweep keeps its attributes",
     {"100 W3"},
     {"7-9=360 W4"},
     0,
     0,
     "7-8 W4 F0 C100,8-9 W4 F0 C0",
     2,
     ""},
    {"one-step sweep, then the next pair",
     {"100-200", "5"},
     {"7", "8"},
     0,
     0,
     "100-200 F0 C7,5 C8",
     2,
     ""},
    {"sweep of list 2 plays on generator 1",
     {"7", "8"},
     {"100-200=360"},
     0,
     0,
     "100-150 F0 C7,150-200 F0 C8",
     2,
     ""},
    {"remainder of the dwell is dropped",
     {"100-200=400"},
     {"7", "8", "9"},
     0,
     0,
     "100-150 F0 C7,150-200 F0 C8,0 C9",
     3,
     ""},
    {"sweep beside the zero entry",
     {"5", "100-200=360"},
     {"7"},
     0,
     0,
     "5 C7,100-150 F0 C0,150-200 F0 C0",
     3,
     ""},
    {"list 2 sweep beside the zero entry",
     {"5"},
     {"7", "300-100=360"},
     0,
     0,
     "5 C7,300-200 F0 C0,200-100 F0 C0",
     3,
     ""},
    {"list 2 longer", {"5"}, {"7", "300"}, 0, 0, "5 C7,0 C300", 2, ""},
    {"list 2 longer, dwell forced", {"5"}, {"7", "300"}, 1, 0, "5=180 C7,0=180 C300", 2, ""},
    {"dwell multiplier", {"100=360"}, {"7"}, 0, 0.5L, "100=180 C7", 1, ""},
    {"sweep longer than list 2 pairs the rest with zero",
     {"100-200=540"},
     {"7"},
     0,
     0,
     "100-133.33333333 F0 C7,133.33333333-166.66666667 F0 C0,166.66666667-200 F0 C0",
     3,
     ""},
    {"sweep longer than list 1 pairs the rest with zero",
     {"7"},
     {"100-200=360", "9"},
     0,
     0,
     "100-150 F0 C7,150-200 F0 C0,0 C9",
     3,
     ""},
    {"sweep shorter than a step plays once at its length",
     {"100-200=60", "5"},
     {"7", "8"},
     0,
     0,
     "100-200=60 F0 C7,5 C8",
     2,
     ""},
    {"constant in list 1", {"100 C5"}, {"7"}, 0, 0, "", -1, "Program already using Gen 2"},
    {"constant in list 2",
     {"5", "6"},
     {"7", "8 C5"},
     0,
     0,
     "5 C7,",
     -1,
     "Program already using Gen 2"},
    {"constant in list 2 beside zero",
     {"5"},
     {"7", "8 C5"},
     0,
     0,
     "5 C7,",
     -1,
     "Program already using Gen 2"},
    {"two sweeps meet", {"1-2"}, {"3-4"}, 0, 0, "", -1, "colliding sweeps in one.txt and two.txt"},
    {"a step meets a sweep",
     {"100-200=360"},
     {"7", "8-9"},
     0,
     0,
     "100-150 F0 C7,",
     -1,
     "colliding sweeps in one.txt and two.txt"},
    {"a list 2 step meets a sweep",
     {"7", "8-9"},
     {"100-200=360"},
     0,
     0,
     "100-150 F0 C7,",
     -1,
     "colliding sweeps in one.txt and two.txt"},
};

// Each case builds new lists from the same cache, so equal texts across cases share records; the
// snapshot check shows a build, failing ones included, leaves those shared records as they were.
TEST_F(TwoGenTest, List4Shape)
{
    for (const List4Case &c : list4_cases) {
        // Clearing the error output keeps one case's message from showing up in the next case's
        // comparison.
        out_reset(objman_err(objman));
        vector *l1 = list(c.list1);
        vector *l2 = list(c.list2);
        Texts before = snapshot(l1, l2);
        Out *out = out_new();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(freq_merge_list4(l1, l2, zero, out, "one.txt", "two.txt", c.force_dwell, c.mult),
                  c.result)
            << c.what;
        EXPECT_STREQ(out_string(out), c.text) << c.what;
        EXPECT_EQ(errors(), c.error) << c.what;
        EXPECT_EQ(snapshot(l1, l2), before) << c.what;
        out_free(out);
    }
}

TEST_F(TwoGenTest, NullListsCountAsEmpty)
{
    Out *out = out_new();
    // The same Out collects all three results with no separator between calls: "" then "5" then
    // "6,7" read back as "56,7".
    EXPECT_EQ(freq_merge_list4(nullptr, nullptr, zero, out, "a", "b", 0, 0), 1);
    EXPECT_EQ(freq_merge_list4(list({"5"}), nullptr, zero, out, "a", "b", 0, 0), 1);
    EXPECT_EQ(freq_merge_list4(nullptr, list({"6", "7"}), zero, out, "a", "b", 0, 0), 2);
    EXPECT_STREQ(out_string(out), "56,7");
    out_free(out);
}

struct LineCase {
    const char *entry;
    long double mult;
    const char *line;
};

// Worked example from the first line: start 100, end 200, dwell 180 when the entry gives none, W
// in the fourth field and the constant 7 in the thirteenth. With mult 0.5 the default 180 becomes
// 90; "o1.5" shows as -1.5 in the same field as "O1.5". L-prefixed values come out as plain
// numbers, and "m5" keeps its text.
const LineCase line_cases[] = {
    {"100-200 W2 C7", 0, "\"List5=100;200;180;2;;;;;;;;;7;;;;;;;;\"\r\n"},
    {"100=360 G1 A2.5 O1.5 P90 D50 F4", 0, "\"List5=100;;360;;;1;2.5;1.5;90;;;4;;;;;;;;;\"\r\n"},
    {"100 o1.5", 0.5L, "\"List5=100;;90;;;;;-1.5;;;;;;;;;;;;;\"\r\n"},
    {"L1000-l500 CL1000", 0,
     "\"List5=299792458000000;599584916000000;180;;;;;;;;;;299792458000000;;;;;;;;\"\r\n"},
    {"m5", 0, "\"List5=m5;;180;;;;;;;;;;;;;;;;;;\"\r\n"},
};

TEST_F(TwoGenTest, List5LineFields)
{
    for (const LineCase &c : line_cases) {
        Freq *freq = objman_freqforstr(objman, c.entry);
        ASSERT_NE(freq, nullptr) << c.entry << errors();
        char buf[FREQ_BUFSIZE];
        // The return value is the length of the written line, compared against the expected text's
        // strlen.
        EXPECT_EQ(twogen_list5_line(freq, c.mult, buf, sizeof buf), (int)strlen(c.line)) << c.entry;
        EXPECT_STREQ(buf, c.line) << c.entry;
    }
}

TEST_F(TwoGenTest, List5Shape)
{
    vector *lines = vector_string_init(0);
    vector *l1 = list({"100", "300-500=360"});
    vector *l2 = list({"7", "8", "9"});
    Texts before = snapshot(l1, l2);
    // Three pairs: "100" with 7, then "300-500=360" cut into two steps of dwell 180 (300-400 and
    // 400-500), each carrying factor 0 beside 8 and 9.
    EXPECT_EQ(freq_merge_list5(l1, l2, lines, zero, "a", "b", 0), 3);
    EXPECT_EQ(lines_of(lines), (Texts{"\"List5=100;;180;;;;;;;;;;7;;;;;;;;\"\r\n",
                                      "\"List5=300;400;180;;;;;;;;;0;8;;;;;;;;\"\r\n",
                                      "\"List5=400;500;180;;;;;;;;;0;9;;;;;;;;\"\r\n"}));
    EXPECT_EQ(snapshot(l1, l2), before);
    EXPECT_EQ(errors(), "");
    vector_free(lines);
}

TEST_F(TwoGenTest, List5LineLongerThanTheEntryBufferIsKeptWhole)
{
    // An amplitude of 1000 digits and a phase of 600 make one line that must still come back whole
    // and unshortened.
    std::string amplitude(1000, '1');
    std::string phase(600, '2');
    vector *lines = vector_string_init(0);
    EXPECT_EQ(freq_merge_list5(list({"100 A" + amplitude + " P" + phase}), nullptr, lines, zero,
                               "a", "b", 0),
              1);
    ASSERT_EQ(vector_length(lines), 1);
    EXPECT_EQ(static_cast<const char *>(vector_elementat(lines, 0)),
              "\"List5=100;;180;;;;" + amplitude + ";;" + phase + ";;;;;;;;;;;;\"\r\n");
    vector_free(lines);
}

// Every allocation of a build may fail: the build answers -1 with "Out of memory" and still puts
// every shared entry back.
TEST_F(TwoGenTest, ExhaustionRestoresEntries)
{
    vector *l1 = list({"100 F3", "300-500=540"});
    vector *l2 = list({"7", "8", "9"});
    Texts before = snapshot(l1, l2);
    bool succeeded = false;
    int failures = 0;
    // n names the allocation made to fail. The loop ends at the first n where both builds run to
    // completion, and the bound of 200 keeps a build that never succeeds from looping forever.
    for (long n = 1; !succeeded && n < 200; n++) {
        out_reset(objman_err(objman));
        Out *out = out_new();
        vector *lines = vector_string_init(0);
        ASSERT_TRUE(out && lines);
        xmalloc_fail_at(n);
        // Both builds are armed with the same n and disarmed straight after, so the snapshot and
        // the checks that follow allocate normally.
        int r4 = freq_merge_list4(l1, l2, zero, out, "a", "b", 0, 0);
        xmalloc_fail_at(0);
        xmalloc_fail_at(n);
        int r5 = freq_merge_list5(l1, l2, lines, zero, "a", "b", 0);
        xmalloc_fail_at(0);
        // Success needs both counts to be 4: "100 F3" plus three steps of "300-500=540" on list 1,
        // against 7, 8, 9 and the zero entry.
        succeeded = r4 == 4 && r5 == 4;
        if (!succeeded) {
            ++failures;
            EXPECT_NE(errors().find("Out of memory"), std::string::npos) << n;
        }
        EXPECT_EQ(snapshot(l1, l2), before) << n;
        out_free(out);
        vector_free(lines);
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failures, 3); // the text buffer, the line copies and the oversized-line scratch
}

} // namespace
