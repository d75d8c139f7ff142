/*
 * Checks the util helpers one at a time: saturating integer parsing and NaN-marking long double
 * parsing, rounding to ten places, split and join, chomp, walks over one or two vectors with a
 * stopping callback, freeing through callbacks, and the allocation wrappers. xmalloc_fail_at(n)
 * makes the nth allocation after it fail, which shows each helper's failure result. The fixture's
 * TearDown disarms it after every test, so an assertion that ends a test early cannot leave it
 * armed for the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "util.h"
#include "xmalloc.h"

#include "core_helpers.h"

namespace {

class UtilTest : public ::testing::Test {
  protected:
    void TearDown() override { xmalloc_fail_at(0); }
};

TEST_F(UtilTest, GetIntParsesSaturatesAndMarksNoNumber)
{
    struct Case {
        const char *text;
        intmax_t value;
        int consumed;
    };
    // INTMAX_MIN is both the no-number mark and the saturated result for a large negative, so the
    // consumed count tells them apart. "  42abc" consumes two spaces and two digits, which is 4.
    // Overflowing input still consumes all its digits. "- 5" has a sign but no digit after it, so
    // nothing is consumed. "1.5" stops at the point.
    const Case cases[] = {
        {"  42abc", 42, 4},
        {"-17", -17, 3},
        {"+5 ", 5, 2},
        {"\t\n7", 7, 3},
        {"99999999999999999999", INTMAX_MAX, 20},
        {"-99999999999999999999", INTMAX_MIN, 21},
        {"9223372036854775807", INTMAX_MAX, 19},
        {"abc", INTMAX_MIN, 0},
        {"", INTMAX_MIN, 0},
        {"- 5", INTMAX_MIN, 0},
        {"1.5", 1, 1},
    };
    for (const Case &c : cases) {
        const char *end = nullptr;
        EXPECT_EQ(util_getint(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
        // A null end pointer must be accepted and must not change the value.
        EXPECT_EQ(util_getint(c.text, nullptr), c.value) << c.text;
    }
}

TEST_F(UtilTest, GetLdParsesOrMarksNoNumber)
{
    struct Case {
        const char *text;
        long double value;
    };
    const Case cases[] = {
        {" 2.5e1", 25.0L}, {"-0.5abc", -0.5L}, {"7", 7.0L},
        {"1e-3x", 1e-3L},  {".25", 0.25L},     {"3.", 3.0L},
    };
    for (const Case &c : cases)
        EXPECT_EQ(util_getld(c.text), c.value) << c.text;
    // A bare sign, an exponent with no mantissa and a prefixed text such as "m100" all count as no
    // number and give NaN.
    for (const char *text : {"x", "", "  ", "-", "e5", "m100", "~3"})
        EXPECT_TRUE(std::isnan(util_getld(text))) << text;
}

TEST_F(UtilTest, RoundKeepsTenDecimalPlaces)
{
    EXPECT_EQ(util_round(1.23456789012345L), 1.2345678901L);
    EXPECT_EQ(util_round(-1.23456789012345L), -1.2345678901L);
    // Eleven nines round up at the tenth place to exactly 1, and 4e-11 rounds down to 0.
    EXPECT_EQ(util_round(0.99999999999L), 1.0L);
    EXPECT_EQ(util_round(7.0L), 7.0L);
    EXPECT_EQ(util_round(2.5L), 2.5L);
    EXPECT_EQ(util_round(0.00000000004L), 0.0L);
    // Values too large to carry decimals come back untouched rather than overflowing.
    EXPECT_EQ(util_round(1e4000L), 1e4000L);
    EXPECT_TRUE(std::isnan(util_round(NAN)));
}

TEST_F(UtilTest, SplitKeepsEveryPiece)
{
    struct Case {
        const char *text;
        std::vector<std::string> pieces;
    };
    // Every case yields one more piece than it has separators, so an empty text gives a single
    // empty piece rather than none.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}}, {"a,b,", {"a", "b", ""}}, {"abc", {"abc"}}, {"", {""}},
        {",,", {"", "", ""}},       {",x", {"", "x"}},
    };
    for (const Case &c : cases) {
        vector *pieces = split(c.text, ',');
        ASSERT_NE(pieces, nullptr);
        EXPECT_EQ(strings_of(pieces), c.pieces) << c.text;
        vector_free(pieces);
    }
}

TEST_F(UtilTest, JoinPutsTheSeparatorBetweenNeighbours)
{
    vector *empty = vector_string_init(0);
    // An empty vector gives an allocated empty string, not null, and it still has to be released
    // with xfree.
    char *s = join(empty, ", ");
    EXPECT_STREQ(s, "");
    xfree(s);
    vector_free(empty);

    vector *two = string_vector({"a", "b"});
    s = join(two, ", ");
    EXPECT_STREQ(s, "a, b");
    xfree(s);
    s = join(two, "");
    EXPECT_STREQ(s, "ab");
    xfree(s);
    vector_free(two);

    vector *parts = split("x|y||z", '|');
    s = join(parts, "|");
    EXPECT_STREQ(s, "x|y||z");
    xfree(s);
    vector_free(parts);
}

TEST_F(UtilTest, ChompRemovesTheLineEnd)
{
    struct Case {
        const char *in, *out;
    };
    // Only the last line end goes: "x\n\n" keeps one LF. A lone trailing CR stays, yet "ab\rc" is
    // cut at its CR. The 16-byte buffer fits the longest input.
    const Case cases[] = {
        {"x\r\n", "x"}, {"x\n", "x"}, {"\n", ""},   {"ab\rc", "ab"},  {"x", "x"},
        {"", ""},       {"\r\n", ""}, {"\r", "\r"}, {"x\n\n", "x\n"}, {"a\r\n\r\n", "a\r\n"},
    };
    for (const Case &c : cases) {
        char buf[16];
        strcpy(buf, c.in);
        EXPECT_EQ(chomp(buf), buf);
        EXPECT_STREQ(buf, c.out) << "input length " << strlen(c.in);
    }
}

// Records each call of an enumeration as "index:e1:e2".
struct Calls {
    std::vector<std::string> seen;
    // At -1 the callbacks never ask to stop. Otherwise record_one stops at that element index and
    // record_two at that call count.
    int stop_at = -1;
};

// Padding slots handed over by enumeratevectors arrive as null and are shown as "null".
std::string name(void *e) { return e ? static_cast<const char *>(e) : "null"; }

int record_one(void *context, void *element, int index)
{
    Calls *c = static_cast<Calls *>(context);
    c->seen.push_back(std::to_string(index) + ":" + name(element));
    return index == c->stop_at;
}

int record_two(void *context, void *e1, void *e2, int index)
{
    Calls *c = static_cast<Calls *>(context);
    c->seen.push_back(std::to_string(index) + ":" + name(e1) + ":" + name(e2));
    return static_cast<int>(c->seen.size()) - 1 == c->stop_at;
}

TEST_F(UtilTest, EnumerateVectorStopsAtTheFirstNonZero)
{
    vector *v = string_vector({"a", "b", "c"});
    Calls all;
    EXPECT_EQ(enumeratevector(v, record_one, &all), 0);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"0:a", "1:b", "2:c"}));
    Calls stopped;
    stopped.stop_at = 1;
    EXPECT_EQ(enumeratevector(v, record_one, &stopped), 1);
    EXPECT_EQ(stopped.seen.size(), 2u);
    Calls none;
    EXPECT_EQ(enumeratevector(nullptr, record_one, &none), 0);
    EXPECT_TRUE(none.seen.empty());

    Calls freed;
    freed.stop_at = 0;
    // vectorfree hands back the callback's stop answer, here 1 from the first element.
    EXPECT_EQ(vectorfree(v, record_one, &freed), 1); // freed whatever the answer
}

TEST_F(UtilTest, EnumerateVectorsWalksBothListsThenTheRest)
{
    vector *three = string_vector({"a", "b", "c"});
    vector *one = string_vector({"x"});
    Calls c1;
    EXPECT_EQ(enumeratevectors(three, one, record_two, &c1), 0);
    // The shorter list is padded with null up to the longer list's length, in either argument
    // order, and a null vector counts as empty.
    EXPECT_EQ(c1.seen, (std::vector<std::string>{"0:a:x", "1:b:null", "2:c:null"}));
    Calls c2;
    EXPECT_EQ(enumeratevectors(one, three, record_two, &c2), 0);
    EXPECT_EQ(c2.seen, (std::vector<std::string>{"0:x:a", "1:null:b", "2:null:c"}));
    Calls c3;
    EXPECT_EQ(enumeratevectors(nullptr, one, record_two, &c3), 0);
    EXPECT_EQ(c3.seen, (std::vector<std::string>{"0:null:x"}));
    Calls c4;
    c4.stop_at = 1;
    EXPECT_EQ(enumeratevectors(three, one, record_two, &c4), 1);
    EXPECT_EQ(c4.seen.size(), 2u);
    vector_free(three);
    vector_free(one);
}

TEST_F(UtilTest, AppendVectorCopiesInOrderAndReportsFailure)
{
    vector *to = string_vector({"a"});
    vector *from = string_vector({"b", "c"});
    EXPECT_EQ(appendvector(to, from), 0);
    EXPECT_EQ(strings_of(to), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(appendvector(to, nullptr), 0);
    // The copy of "b" succeeds and that of "c" fails, so the call answers -1 with "b" already
    // appended and not taken back.
    xmalloc_fail_at(2); // the copy of "c"
    EXPECT_EQ(appendvector(to, from), -1);
    EXPECT_EQ(strings_of(to), (std::vector<std::string>{"a", "b", "c", "b"}));
    vector_free(to);
    vector_free(from);
}

int free_value(const char *, void *value, void *context)
{
    xfree(value);
    ++*static_cast<int *>(context);
    return 0;
}

TEST_F(UtilTest, MaptableFreeReleasesThroughTheCallback)
{
    maptable *t = maptable_create(0);
    maptable_put(t, "a", xstrdup("1"));
    maptable_put(t, "b", xstrdup("2"));
    int count = 0;
    // The callback runs once for each entry and releases its value; the count shows both entries
    // were visited.
    maptablefree(t, free_value, &count);
    EXPECT_EQ(count, 2);
}

TEST_F(UtilTest, ExhaustedSplitAndJoinAnswerNull)
{
    // The loop has no upper bound and relies on split succeeding once n passes its allocation
    // count. Every earlier n must give null, and the first success coming after n = 8 shows that
    // at least eight allocations were each made to fail.
    for (int n = 1;; n++) {
        xmalloc_fail_at(n);
        vector *pieces = split("one,two,three", ',');
        xmalloc_fail_at(0);
        if (pieces) {
            EXPECT_EQ(strings_of(pieces), (std::vector<std::string>{"one", "two", "three"}));
            vector_free(pieces);
            EXPECT_GT(n, 8);
            break;
        }
    }
    vector *v = string_vector({"a", "b"});
    xmalloc_fail_at(1);
    EXPECT_EQ(join(v, ","), nullptr);
    vector_free(v);
}

TEST_F(UtilTest, StrndupPadsAndTerminates)
{
    char *p = xstrndup("abc", 5);
    ASSERT_NE(p, nullptr);
    // Asking for 5 bytes of "abc" gives the three letters followed by zeros through byte 5, six
    // bytes in all.
    EXPECT_EQ(std::string(p, 6), std::string("abc\0\0\0", 6));
    xfree(p);
    p = xstrndup("abcdef", 2);
    EXPECT_STREQ(p, "ab");
    xfree(p);
    // SIZE_MAX / 2 times 4 does not fit in size_t, so xcalloc must answer null instead of
    // allocating a wrapped-around size.
    EXPECT_EQ(xcalloc(SIZE_MAX / 2, 4), nullptr); // the product would overflow
}

} // namespace
