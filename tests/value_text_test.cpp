// Value texts with uniform line ends, default-dwell removal, frequency list lines and the parsed
// entries of a key, on presets read from files.
#include <gtest/gtest.h>

#include <cstdio>

#include "freq.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "testutil.h"
#include "value_text.h"

namespace {

class ValueText : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;

    // The Value of key N in a preset read from a file holding `records` verbatim.
    Value *key_of(const std::string &records, const char *key = "N")
    {
        std::string path = dir.file("p" + std::to_string(++files) + ".txt");
        write_file(path, records);
        Preset *p = preset_new_from_file_objman(path.c_str(), nullptr, m.objman);
        EXPECT_NE(p, nullptr) << m.error();
        Value *v = p ? preset_get(p, key, 0) : nullptr;
        EXPECT_NE(v, nullptr);
        return v;
    }

    // What `print` writes to a real file.
    template <typename F> std::string printed(F print)
    {
        std::string path = dir.file("out.txt");
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_EQ(print(f), 1) << m.error();
        fclose(f);
        return read_file(path);
    }

    int files = 0;
};

TEST_F(ValueText, LineEndsAreMadeUniformAndCheckEndsTheText)
{
    struct Case {
        const char *records;
        int check;
        int bufsize;
        const char *text;
    } cases[] = {
        {"\"N=first\nsecond\"\r\n", 0, 64, "first\r\nsecond"}, // bare LF over two physical lines
        {"\"N=a\r\nb\"\r\n", 0, 64, "a\r\nb"},                 // CR LF stays as it is
        {"\"N=a\rb\"\r\n", 0, 64, "a\r\nb"},                   // bare CR inside
        {"\"N=a\r\"\r\n", 0, 64, "a\r\n"},                     // bare CR at the end
        {"\"N=\nx\"\r\n", 0, 64, "\r\nx"},                     // LF first: nothing before it
        {"\"N=abc\"\r\n", 1, 64, "abc\r\n"},                   // check adds the line end
        {"\"N=abc\"\r\n", 0, 64, "abc"},                       //
        {"\"N=abc\r\n\"\r\n", 1, 64, "abc\r\n"},               // already ended: nothing added
        {"\"N=\"\r\n", 1, 64, ""},                             // an empty text stays empty
        {"\"N=abc\"\r\n", 1, 5, "abc"},                        // two bytes left: no room
        {"\"N=abc\"\r\n", 1, 6, "abc\r\n"},                    // three bytes left
        {"\"N=abcdef\"\r\n", 0, 4, "abc"},                     // full buffer cuts the text
        {"\"N=ab\ncd\"\r\n", 0, 4, "ab\r"},                    // cut inside an added line end
        {"\"N=a=b\"x\"\r\n", 0, 64, "a=b"}, // after the first "=", up to the first quote
    };
    for (const Case &c : cases) {
        Value *v = key_of(c.records);
        char buf[65]; // one byte beyond the largest buffer shows writes past its end
        memset(buf, 'Z', sizeof buf);
        char *end = value_appendstringat_check(v, 0, buf, buf + c.bufsize, c.check);
        EXPECT_STREQ(buf, c.text) << c.records;
        EXPECT_EQ(end, buf + strlen(c.text)) << c.records;
        EXPECT_EQ(buf[c.bufsize], 'Z') << "wrote past the end: " << c.records;
    }
}

TEST_F(ValueText, AllLinesFollowEachOtherAndLinesWithoutTextAddNothing)
{
    Value *v = key_of("\"N=one\"\r\n\"X=1\"\r\n\"N=two\nlines\"\r\n");
    char buf[64];
    value_appendstring_check(v, buf, buf + sizeof buf, 1);
    EXPECT_STREQ(buf, "one\r\ntwo\r\nlines\r\n");
    value_appendstring(v, buf, buf + sizeof buf);
    EXPECT_STREQ(buf, "onetwo\r\nlines");

    ASSERT_EQ(value_append(v, "\"no equals sign\"\r\n"), 1);
    char *end = value_appendstringat_check(v, 2, buf, buf + sizeof buf, 1);
    EXPECT_EQ(end, buf);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(value_appendstringat(v, 9, buf, buf + sizeof buf), "");

    EXPECT_EQ(printed([&](FILE *f) { return value_printvalue(v, f); }), "onetwo\r\nlines");
}

TEST(RmDwell, RemovesDefaultDwellsOnly)
{
    struct Case {
        const char *src, *dst;
    } cases[] = {
        {"1000=180,2000=60,3000=180", "1000,2000=60,3000"},
        {"100-200=180W2,300=180", "100-200W2,300"},
        {"1000=1800,2000=180", "1000=1800,2000=180"}, // a longer dwell stops the removal
        {"1000=180,2000=1800,3000=180", "1000,2000=1800,3000=180"},
        {"1000=180.5,2000=180", "1000=180.5,2000=180"}, // the fraction must not join the frequency
        {"=180", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        char dst[64];
        EXPECT_STREQ(rmdwell(c.src, dst), c.dst) << c.src;
        snprintf(dst, sizeof dst, "%s", c.src);
        EXPECT_STREQ(rmdwell(dst, dst), c.dst) << "in place: " << c.src;
    }
}

TEST_F(ValueText, FrequencyListLineRepeatsEachProgram)
{
    struct Case {
        const char *records;
        int repeat;
        const char *line;
    } cases[] = {
        {"\"N=1000=180,2000=60,3000=180\"\r\n", 1, "1000,2000=60,3000\r\n"},
        {"\"N=1000=180,2000=60,3000=180\"\r\n", 2, "1000,2000=60,3000,1000,2000=60,3000\r\n"},
        {"\"N=1=180\"\r\n\"N=2=60\"\r\n", 2, "1,1,2=60,2=60\r\n"},
        {"\"N=1=180\"\r\n\"N=2=60\"\r\n", 0, "1,2=60\r\n"}, // plays at least once
    };
    for (const Case &c : cases) {
        Value *v = key_of(c.records);
        EXPECT_EQ(printed([&](FILE *f) { return value_printfreqlist(v, c.repeat, f); }), c.line)
            << c.records;
    }
}

TEST_F(ValueText, LongListsAreNeitherCutNorMangled)
{
    // Several thousand bytes, with a lone LF in the middle and a short line after the long one.
    std::string list, plain;
    for (int i = 0; i < 1500; i++) {
        list += std::to_string(1000 + i) + (i % 2 ? "=180," : "=60,");
        plain += std::to_string(1000 + i) + (i % 2 ? "," : "=60,");
    }
    Value *v = key_of("\"N=" + list + "\n" + list + "7\"\r\n\"N=5=180\"\r\n");
    EXPECT_EQ(printed([&](FILE *f) { return value_printfreqlist(v, 1, f); }),
              plain + "\r\n" + plain + "7,5\r\n");
    vector *entries = value_getfreqlist(v);
    ASSERT_NE(entries, nullptr) << m.error();
    EXPECT_EQ(vector_length(entries), 3002);
}

TEST_F(ValueText, EntriesAreParsedOnceWithProgramBlocksRepeated)
{
    Value *v = key_of("\"N=100,200=60,\"\r\n\"N=300=180\"\r\n");
    vector *freqs = vector_pointer_init(0);
    ASSERT_EQ(value_getfreqs(v, 2, freqs), 1) << m.error();
    auto firsts = [](vector *list) {
        std::string s;
        for (int i = 0; i < vector_length(list); i++) {
            Freq *f = (Freq *)vector_elementat(list, i);
            s += std::string(s.empty() ? "" : ",") + f->first + (f->firstofset ? "*" : "") + "/" +
                 std::to_string(freq_dwell(f));
        }
        return s;
    };
    EXPECT_EQ(firsts(freqs), "100*/180,200/60,100*/180,200/60,300*/180,300*/180");
    EXPECT_EQ(firsts(value_getfreqlist(v)), "100*/180,200/60,300*/180");

    testing::internal::CaptureStderr();
    EXPECT_EQ(value_getfreqs(v, 1, freqs), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal inconsistency: value_getfreqs\r\n");
    EXPECT_EQ(vector_length(freqs), 6);
    vector_free(freqs);
}

TEST_F(ValueText, ParseFailureKeepsEarlierEntriesAndReportsOnce)
{
    // The message the entry parser gives for the bad piece on its own.
    Manager alone;
    ASSERT_EQ(objman_freqforstr(alone.objman, "abc"), nullptr);
    ASSERT_FALSE(alone.error().empty());

    Value *v = key_of("\"N=100,abc,300\"\r\n");
    m.clear();
    EXPECT_EQ(value_getfreqlist(v), nullptr);
    EXPECT_EQ(m.error(), alone.error());
    vector *kept = value_getfreqlist(v);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(vector_length(kept), 1);
    EXPECT_STREQ(((Freq *)vector_elementat(kept, 0))->first, "100");
    EXPECT_EQ(m.error(), alone.error()) << "parsed again";
}

TEST_F(ValueText, EmptyingForgetsEntriesAndLinesMoveBetweenValuesAndPresets)
{
    Value *v = key_of("\"N=100\"\r\n\"N=200\"\r\n");
    ASSERT_EQ(vector_length(value_getfreqlist(v)), 2);
    vector *lines = vector_pointer_init(0);
    ASSERT_EQ(value_appendvalues(v, lines), 1);
    ASSERT_EQ(value_empty(v), 1);
    EXPECT_EQ(value_length(v), 0);
    ASSERT_EQ(value_append(v, "\"N=300\"\r\n"), 1);
    ASSERT_EQ(value_appendlist(v, lines), 1);
    EXPECT_EQ(lines_of(v), (Lines{"\"N=300\"\r\n", "\"N=100\"\r\n", "\"N=200\"\r\n"}));
    // The entries follow the new lines, not the parse made before.
    EXPECT_EQ(vector_length(value_getfreqlist(v)), 3);
    vector_free(lines);

    // Added to its own preset, the Value doubles once and stops.
    ASSERT_EQ(value_append_to_preset(v, v->preset), 1);
    EXPECT_EQ(value_length(v), 6);
}

} // namespace
