// Frequency entries: parsing, canonical printing, dwell arithmetic and the manager's cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "freq.h"
#include "objman.h"
#include "out.h"
#include "uniq.h"
#include "xmalloc.h"

namespace {

// A private interner and error buffer per test, released with every entry parsed through it.
class FreqTest : public ::testing::Test {
  protected:
    // A failed ASSERT here stops the test before its body runs, so the body may use uniq and err
    // freely.
    void SetUp() override
    {
        uniq = uniq_new();
        err = out_new();
        ASSERT_NE(uniq, nullptr);
        ASSERT_NE(err, nullptr);
    }

    // Entries are freed before the interner that holds their texts, then the error buffer, then
    // the interner.
    void TearDown() override
    {
        for (Freq *freq : parsed)
            freq_free(freq);
        out_free(err);
        uniq_free(uniq);
    }

    // Only successful parses are recorded for freeing; a failure returns null and leaves its
    // message in err.
    Freq *parse(const char *text, int64_t def_dwell = 180)
    {
        Freq *freq = freq_new(text, def_dwell, uniq, err);
        if (freq)
            parsed.push_back(freq);
        return freq;
    }

    std::string errors() { return out_string(err); }

    Uniq *uniq = nullptr;
    Out *err = nullptr;
    std::vector<Freq *> parsed;
};

// Prints into a buffer of FREQ_BUFSIZE; force_dwell and mult are passed through so callers can
// test dwell printing.
std::string print(const Freq *freq, int force_dwell = 0, long double mult = 0)
{
    char buf[FREQ_BUFSIZE];
    freq_append_mult(freq, buf, buf + sizeof buf, force_dwell, mult);
    return buf;
}

struct CanonCase {
    const char *in;
    const char *out;
};

// Each input must print as its out text; for example "100 G3.-5" reads G as 3 with the fraction
// dropped, and the following -5 is taken as the last value, printed before the attributes.
const CanonCase CANON_CASES[] = {
    // values stay exactly as written
    {"100", "100"},
    {"100.50", "100.50"},
    {".5", ".5"},
    {"10.", "10."},
    {".", "."},
    {"100-200", "100-200"},
    // dwell: 180 is left out, fractions are ignored, signs and white space are allowed
    {"100=180", "100"},
    {"100=360", "100=360"},
    {"100=300.9", "100=300"},
    {"100= -60", "100=-60"},
    {"100=+90", "100=90"},
    {"100=360-200", "100-200=360"},
    // attribute order, upper-casing, and o/O staying apart
    {"100 a5 w3", "100 W3 A5"},
    {"100 w1 g2 p3 f4 c5 a6 d7", "100 W1 G2 P3 A6 D7 F4 C5"},
    {"100 C5 F4 O9 D7 A6 P3 G2 W1", "100 W1 G2 P3 A6 D7 O9 F4 C5"},
    {"100 o2.5", "100 o2.5"},
    {"100 O2.5", "100 O2.5"},
    {"100-200=360 W2 A5 o1.5 C7.83", "100-200=360 W2 A5 o1.5 C7.83"},
    // the last of a repeated attribute wins
    {"100 W2 W5", "100 W5"},
    {"100 O1 o2", "100 o2"},
    {"100 o2 O1", "100 O1"},
    {"100=60=240", "100=240"},
    {"100-200-300", "100-300"},
    // white space: before values and letters, none needed between attributes, ignored at the end
    {"100-200=360W2", "100-200=360 W2"},
    {"100-200=360W2G1P3A4D5O6F7C8", "100-200=360 W2 G1 P3 A4 D5 O6 F7 C8"},
    {"  100 \t- 200 = 360\tW 2 \r\n", "100-200=360 W2"},
    {"100 W2\r\n", "100 W2"},
    {"100 P 7.83 A\t1", "100 P7.83 A1"},
    // integers: sign, ignored fraction, saturation
    {"100 W+3 G-1 D50.99", "100 W3 G-1 D50"},
    {"100 D-5.", "100 D-5"},
    {"100 G3.-5", "100-5 G3"},
    {"100=99999999999999999999", "100=9223372036854775807"},
    // light and tilde forms on first, last and constant
    {"L650", "L650"},
    {"l650.5-m12 cM3", "l650.5-m12 CM3"},
    {"~12M34.5-~L20 C~5B2", "~12M34.5-~L20 C~5B2"},
    {"~m.5", "~m.5"},
    {"~7", "~7"},
};

TEST_F(FreqTest, ParsedEntryPrintsItsCanonicalText)
{
    // Every entry is parsed twice, from the input and from its printed text, and both must print
    // the same.
    for (const CanonCase &c : CANON_CASES) {
        Freq *freq = parse(c.in);
        ASSERT_NE(freq, nullptr) << c.in << ": " << errors();
        EXPECT_EQ(print(freq), c.out) << c.in;
        // the canonical text parses back to itself
        Freq *again = parse(c.out);
        ASSERT_NE(again, nullptr) << c.out;
        EXPECT_EQ(print(again), c.out);
    }
    // Errors are never reset in this loop, so one stray message from any case fails this check.
    EXPECT_EQ(errors(), "");
}

struct ErrorCase {
    const char *in;
    const char *message;
};

// Three message shapes: real or text fields say Invalid field with the field name, an empty value
// and the quoted input; wave, gate, duty and dwell say Invalid with the bare input; an unknown
// character gives invalid attribute with a trailing newline.
const ErrorCase ERROR_CASES[] = {
    {"", "Invalid field \"first\" \"\" in \"\""},
    {"   ", "Invalid field \"first\" \"\" in \"   \""},
    {"W2", "Invalid field \"first\" \"\" in \"W2\""},
    {"-5", "Invalid field \"first\" \"\" in \"-5\""},
    {"+5", "Invalid field \"first\" \"\" in \"+5\""},
    {"L", "Invalid field \"first\" \"\" in \"L\""},
    {"L 650", "Invalid field \"first\" \"\" in \"L 650\""},
    {"~", "Invalid field \"first\" \"\" in \"~\""},
    {"~L", "Invalid field \"first\" \"\" in \"~L\""},
    {"100-", "Invalid field \"last\" \"\" in \"100-\""},
    {"100- W2", "Invalid field \"last\" \"\" in \"100- W2\""},
    // real values take no sign, and the plain ones no light form
    {"100 O-2", "Invalid field \"offset\" \"\" in \"100 O-2\""},
    {"100 o-1", "Invalid field \"offset\" \"\" in \"100 o-1\""},
    {"100 o", "Invalid field \"offset\" \"\" in \"100 o\""},
    {"100 P-5", "Invalid field \"phase\" \"\" in \"100 P-5\""},
    {"100 f+1", "Invalid field \"factor\" \"\" in \"100 f+1\""},
    {"100 AL5", "Invalid field \"amplitude\" \"\" in \"100 AL5\""},
    {"100 C", "Invalid field \"constant\" \"\" in \"100 C\""},
    {"100 W", "Invalid wave in 100 W"},
    {"100 g-", "Invalid gate in 100 g-"},
    {"100 D.5", "Invalid duty in 100 D.5"},
    {"100=x", "Invalid dwell in 100=x"},
    {"100 Q1", "invalid attribute 'Q' in \"100 Q1\"\n"},
    {"100 l5", "invalid attribute 'l' in \"100 l5\"\n"},
    {"100 m5", "invalid attribute 'm' in \"100 m5\"\n"},
    {"100,200", "invalid attribute ',' in \"100,200\"\n"},
    {"100e3", "invalid attribute 'e' in \"100e3\"\n"},
    {"~12M", "invalid attribute 'M' in \"~12M\"\n"},
    {"100 W2 x", "invalid attribute 'x' in \"100 W2 x\"\n"},
};

TEST_F(FreqTest, BadEntryFailsWithOneExactMessage)
{
    for (const ErrorCase &c : ERROR_CASES) {
        // err is reset before each input so that exactly one message is compared; nothing is
        // recorded because the entry must be null.
        out_reset(err);
        EXPECT_EQ(freq_new(c.in, 180, uniq, err), nullptr) << c.in;
        EXPECT_EQ(errors(), c.message) << c.in;
    }
}

TEST_F(FreqTest, MessagesAppendToWhatTheBufferHolds)
{
    // Messages are appended after the existing text without separators, so only the attribute
    // message's own newline parts the two.
    out_printf(err, "before;");
    EXPECT_EQ(parse("100 Q1"), nullptr);
    EXPECT_EQ(parse("100 W"), nullptr);
    EXPECT_EQ(errors(), "before;invalid attribute 'Q' in \"100 Q1\"\nInvalid wave in 100 W");
}

TEST_F(FreqTest, FieldsHoldInternedTextsAndUnsetMarks)
{
    // A default dwell of 60 is stored as the dwell, and because it differs from 180 it is printed.
    Freq *plain = parse("100", 60);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->first, uniq_string(uniq, "100"));
    EXPECT_EQ(plain->last, nullptr);
    EXPECT_EQ(plain->dwell, 60);
    // Unset integer attributes hold INTMAX_MIN, and unset real or text attributes are null.
    EXPECT_EQ(plain->wave, INTMAX_MIN);
    EXPECT_EQ(plain->gate, INTMAX_MIN);
    EXPECT_EQ(plain->duty, INTMAX_MIN);
    EXPECT_EQ(plain->phase, nullptr);
    EXPECT_EQ(plain->factor, nullptr);
    EXPECT_EQ(plain->constant, nullptr);
    EXPECT_EQ(plain->amplitude, nullptr);
    EXPECT_EQ(plain->offset, nullptr);
    EXPECT_EQ(plain->firstofset, 0);
    EXPECT_EQ(plain->err, err);
    EXPECT_EQ(freq_is_sweep(plain), 0);
    EXPECT_EQ(print(plain), "100=60");

    Freq *full = parse("100-200=360 W2 G1 P3 F4 C5 A6 D7 o8");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(freq_is_sweep(full), 1);
    EXPECT_STREQ(full->last, "200");
    EXPECT_EQ(freq_dwell(full), 360);
    EXPECT_EQ(full->wave, 2);
    EXPECT_EQ(full->gate, 1);
    EXPECT_STREQ(full->phase, "3");
    EXPECT_STREQ(full->factor, "4");
    EXPECT_STREQ(full->constant, "5");
    EXPECT_STREQ(full->amplitude, "6");
    EXPECT_EQ(full->duty, 7);
    // A lower-case o stores the offset negated, so "8" becomes "-8", while O8 stores "8".
    EXPECT_STREQ(full->offset, "-8");
    EXPECT_STREQ(parse("1 O8")->offset, "8");
    // equal texts share one string
    EXPECT_EQ(parse("200")->first, full->last);
}

TEST_F(FreqTest, LongValueIsCutTo1023Characters)
{
    // A 1500-digit phase keeps only its first 1023 digits; the rest is skipped so that W2 after it
    // is still read.
    std::string digits(1500, '7');
    Freq *freq = parse(("1 P" + digits + " W2").c_str());
    ASSERT_NE(freq, nullptr) << errors();
    EXPECT_EQ(std::string(freq->phase), digits.substr(0, 1023));
    EXPECT_EQ(freq->wave, 2);
    // With o the minus sign goes in front of the cut 1023 digits.
    Freq *negative = parse(("1 o" + digits).c_str());
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(std::string(negative->offset), "-" + digits.substr(0, 1023));
}

struct DwellPrintCase {
    const char *in;
    int force;
    long double mult;
    const char *out;
};

TEST_F(FreqTest, DwellIsPrintedWhenForcedScaledOrNotDefault)
{
    // Traces: force 1 prints the default 180; any nonzero mult prints the scaled dwell even when
    // it is 180; 3 × 0.5 = 1.5 rounds to 2; 360 × 2 = 720 with force.
    const DwellPrintCase cases[] = {
        {"100", 0, 0, "100"},
        {"100", 1, 0, "100=180"},
        {"100", 0, 1.5L, "100=270"},
        {"100", 0, 1, "100=180"},
        {"100=3 W2", 0, 0.5L, "100=2 W2"},
        {"100=400", 0, 0, "100=400"},
        {"100-200=360", 1, 2, "100-200=720"},
    };
    for (const DwellPrintCase &c : cases)
        EXPECT_EQ(print(parse(c.in), c.force, c.mult), c.out) << c.in;
}

TEST_F(FreqTest, PrintingIsCutAtTheBufferEnd)
{
    Freq *freq = parse("100-200=360 W2");
    char buf[16];
    // For each end from 1 to 16 bytes, at most size - 1 characters are written plus a terminator
    // and no byte past the end changes; at 15 and 16 the whole 14-character text fits.
    for (size_t size = 1; size <= sizeof buf; ++size) {
        memset(buf, '#', sizeof buf);
        freq_append(freq, buf, buf + size, 0);
        EXPECT_EQ(std::string(buf), std::string("100-200=360 W2").substr(0, size - 1));
        for (size_t i = size; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << "byte " << i << " with room " << size;
    }
    // With the end equal to the start nothing is written, not even a terminator.
    buf[0] = '#';
    freq_append(freq, buf, buf, 0);
    EXPECT_EQ(buf[0], '#');
}

TEST(FreqDwell, MultipleOf180)
{
    // Dwells are rounded up toward positive infinity to a multiple of 180: 1 and 181 go to 180 and
    // 360, while -1 and -181 go to 0 and -180.
    const struct {
        int64_t in, out;
    } cases[] = {{181, 360}, {180, 180}, {1, 180},     {0, 0},       {360, 360},
                 {359, 360}, {-1, 0},    {-180, -180}, {-181, -180}, {-360, -360}};
    for (const auto &c : cases)
        EXPECT_EQ(make_mutiple_180(c.in), c.out) << c.in;
    // no overflow at the ends of the range
    EXPECT_GT(make_mutiple_180(INT64_MAX), 0);
    EXPECT_LT(make_mutiple_180(INT64_MIN), 0);
}

TEST(FreqDwell, ScalingRoundsHalvesAwayFromZero)
{
    // calcdwell and checkdwell agree except at mult 0, where calcdwell gives 0 and checkdwell
    // keeps the old 400; halves round away from zero, 5 × 0.5 to 3 and -5 × 0.5 to -3, and
    // INT64_MAX × 4 saturates.
    const struct {
        int64_t old;
        long double mult;
        int64_t calc, check;
    } cases[] = {
        {3, 0.5L, 2, 2},    {180, 1.5L, 270, 270}, {5, 0.5L, 3, 3},
        {-5, 0.5L, -3, -3}, {400, 0, 0, 400},      {7, 0.1L, 1, 1},
        {180, 1, 180, 180}, {100, -1, -100, -100}, {INT64_MAX, 4, INT64_MAX, INT64_MAX},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(calcdwell(c.old, c.mult), c.calc) << c.old << " x " << (double)c.mult;
        EXPECT_EQ(checkdwell(c.old, c.mult), c.check) << c.old << " x " << (double)c.mult;
    }
}

// The run time reads plain entries' dwells from their text: whatever that scan accepts must parse
// to the same dwell, and everything it cannot read exactly is left to the parser.
TEST_F(FreqTest, PlainDwellScanAgreesWithTheParser)
{
    struct Case {
        const char *text;
        int64_t dwell; // -1: not read by the scan
    };
    // The scan takes digits with an optional fraction, one optional -last and one optional =dwell
    // of digits, defaulting to 180; it refuses signs, white space, letters, a point without digits
    // on both sides and a dwell past the int64 range, as 19 nines show against 18.
    const Case cases[] = {
        {"20", 180},
        {"20.5", 180},
        {"20-30", 180},
        {"20.25-30.5", 180},
        {"20=240", 240},
        {"20-30=0240", 240},
        {"7=0", 0},
        {"1=999999999999999999", 999999999999999999},
        {"1=9999999999999999999", -1},
        {"20.", -1},
        {".5", -1},
        {"20-", -1},
        {"20-.5", -1},
        {"20=", -1},
        {"20=-5", -1},
        {"20=+5", -1},
        {"20=5.5", -1},
        {" 20", -1},
        {"20 ", -1},
        {"20=5=6", -1},
        {"20=5-30", -1},
        {"20-30-40", -1},
        {"L650", -1},
        {"~12M34", -1},
        {"20W1", -1},
        {"20C7", -1},
        {"", -1},
        {"-20", -1},
    };
    for (const Case &c : cases) {
        // Starting at -2 shows whether the scan wrote the dwell; a case the scan refuses isn't
        // checked against the parser.
        int64_t dwell = -2;
        int read = freq_plain_dwell(c.text, &dwell);
        EXPECT_EQ(read, c.dwell >= 0) << c.text;
        if (!read)
            continue;
        EXPECT_EQ(dwell, c.dwell) << c.text;
        Freq *freq = parse(c.text);
        ASSERT_NE(freq, nullptr) << c.text;
        EXPECT_EQ(freq->dwell, dwell) << c.text;
    }
}

// 400 seconds round up to 540, the next multiple of 180.
TEST_F(FreqTest, FixDwellRoundsUpTo180Steps)
{
    Freq *freq = parse("100-200=400");
    freq_fix_dwell(freq);
    EXPECT_EQ(freq->dwell, 540);
}

struct NoDwellCase {
    const char *in;
    const char *out;
    int count;
};

TEST_F(FreqTest, ExpandsInto180SecondCopies)
{
    // The count is the dwell over 180 rounded up, so 400 gives 3 copies and 90 gives 1; the first
    // copy keeps the whole entry without its dwell, later ones are only the first value, and key
    // receives the first copy's text.
    const NoDwellCase cases[] = {
        {"100", "100", 1},          {"100=181", "100,100", 2},
        {"100=360", "100,100", 2},  {"300=400 W2", "300 W2,300,300", 3},
        {"100=90 A5", "100 A5", 1}, {"L650-~5=540 C3", "L650-~5 C3,L650,L650", 3},
    };
    for (const NoDwellCase &c : cases) {
        Freq *freq = parse(c.in);
        char buf[FREQ_BUFSIZE];
        char key[FREQ_BUFSIZE];
        EXPECT_EQ(freq_appendnodwell(freq, buf, buf + sizeof buf, key), c.count) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
        EXPECT_EQ(std::string(key), std::string(c.out).substr(0, std::string(c.out).find(',')));
        // Expanding rewrites the entry's own dwell to 180.
        EXPECT_EQ(freq->dwell, 180);
    }
    EXPECT_EQ(errors(), "");
}

TEST_F(FreqTest, ExpansionWithoutKeyAndCutAtTheBufferEnd)
{
    // 18000000 / 180 = 100000 copies are counted, although a 10-byte buffer only takes "100,100,1"
    // and its terminator; key may be null.
    Freq *freq = parse("100=18000000");
    char buf[FREQ_BUFSIZE];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(freq_appendnodwell(freq, buf, buf + 10, nullptr), 100000);
    EXPECT_STREQ(buf, "100,100,1");
    EXPECT_EQ(buf[10], '#');
}

TEST_F(FreqTest, ExpansionOfAnUnplayableDwellFails)
{
    // A negative dwell would give a negative count; it is refused like a zero one.
    for (const char *in : {"100=0", "100=-1", "100=-200", "100=-180"}) {
        out_reset(err);
        Freq *freq = parse(in);
        int64_t dwell = freq->dwell;
        char buf[FREQ_BUFSIZE] = "untouched";
        // Each refusal must give exactly "weird stuff" while the buffer and the entry's dwell stay
        // as they were.
        EXPECT_EQ(freq_appendnodwell(freq, buf, buf + sizeof buf, nullptr), 0) << in;
        EXPECT_EQ(errors(), "weird stuff") << in;
        EXPECT_STREQ(buf, "untouched");
        EXPECT_EQ(freq->dwell, dwell);
    }
}

TEST_F(FreqTest, SweepStepWidthAndLightReading)
{
    // The step is (last - first) / steps: (200 - 100) / 4 = 25 and (100 - 200) / 2 = -50; an end
    // light_getld can't read, or an entry with no last value, gives NaN.
    EXPECT_EQ(freq_get_incr(parse("100-200"), 4), 25);
    EXPECT_EQ(freq_get_incr(parse("200-100"), 2), -50);
    EXPECT_EQ(freq_get_incr(parse("L1000-L500"), 1), 299792458000000.0L);
    EXPECT_TRUE(std::isnan(freq_get_incr(parse("m5-200"), 1)));
    EXPECT_TRUE(std::isnan(freq_get_incr(parse("100"), 1)));

    // L and l texts are converted; m, M, tilde forms and a bare point give NaN, while plain
    // numbers read as themselves.
    EXPECT_EQ(light_getld("L1000"), 299792458000000.0L);
    EXPECT_EQ(light_getld("l650"), 461219166153846.0L); // 461219166153846.15...
    EXPECT_NEAR((double)light_getld("7.83"), 7.83, 1e-12);
    for (const char *nan_text : {"m5", "M5", "~5", "~L5", "."})
        EXPECT_TRUE(std::isnan(light_getld(nan_text))) << nan_text;
}

TEST_F(FreqTest, CopyAndSetters)
{
    Freq *freq = parse("100-200=360 W2 C5");
    // The copy shares the interned texts and the error buffer with its source, but changing it
    // leaves the source's printed text alone.
    Freq *copy = freq_copy(freq);
    ASSERT_NE(copy, nullptr);
    parsed.push_back(copy);
    EXPECT_EQ(copy->first, freq->first);
    EXPECT_EQ(copy->constant, freq->constant);
    EXPECT_EQ(copy->err, err);

    freq_setwave(copy, 7);
    EXPECT_EQ(print(copy), "100-200=360 W7 C5");
    // Wave 0 drops the W attribute from the printed text.
    freq_setwave(copy, 0);
    EXPECT_EQ(print(copy), "100-200=360 C5");
    EXPECT_EQ(print(freq), "100-200=360 W2 C5");

    // Setting firstofset doesn't change the printed text.
    freq_setfirst(freq);
    EXPECT_EQ(freq->firstofset, 1);
    EXPECT_EQ(print(freq), "100-200=360 W2 C5");
}

TEST_F(FreqTest, ExhaustionGivesOneOutOfMemoryAndNoLeak)
{
    bool succeeded = false;
    int failures = 0;
    // Each round arms xmalloc_fail_at with a larger n and disarms it with 0 right after the call;
    // the loop ends at the first n for which the parse succeeds, and every earlier round must
    // report exactly Out of memory.
    for (long n = 1; n < 100 && !succeeded; ++n) {
        out_reset(err);
        xmalloc_fail_at(n);
        Freq *freq = freq_new("L123-4567=360 W2 P9 C77 o5", 180, uniq, err);
        xmalloc_fail_at(0);
        if (freq) {
            succeeded = true;
            EXPECT_EQ(print(freq), "L123-4567=360 W2 P9 o5 C77");
            // Entries from this loop aren't in parsed, so the one that succeeds is freed here.
            freq_free(freq);
        } else {
            ++failures;
            EXPECT_EQ(errors(), "Out of memory") << "failing allocation " << n;
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failures, 2); // the record and the interner's first block of texts
}

class FreqCacheTest : public ::testing::Test {
  protected:
    // The manager owns the entry cache and the error buffer its entries report into.
    void SetUp() override { ASSERT_NE(objman = objman_new(), nullptr); }
    void TearDown() override { objman_free(objman); }
    std::string errors() { return out_string(objman_err(objman)); }

    ObjMan *objman = nullptr;
};

TEST_F(FreqCacheTest, SameTextGivesTheSharedEntry)
{
    // Entries built through the manager get the default dwell of 180 and the manager's error
    // buffer.
    Freq *freq = objman_freqforstr(objman, "100 W2");
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq->dwell, 180);
    EXPECT_EQ(freq->err, objman_err(objman));
    // A different buffer with equal text finds the cached entry, so the lookup goes by content,
    // not by pointer.
    char other[] = "100 W2";
    EXPECT_EQ(objman_freqforstr(objman, other), freq);
    // the cache is keyed by the text as written, not by the entry's meaning
    Freq *spelled = objman_freqforstr(objman, "100 w2");
    ASSERT_NE(spelled, nullptr);
    EXPECT_NE(spelled, freq);
    EXPECT_EQ(spelled->first, freq->first);
    // The two spellings take two cache slots, the first under its exact text.
    EXPECT_EQ(maptable_length(objman->freqs), 2);
    EXPECT_EQ(maptable_get(objman->freqs, "100 W2"), freq);
    EXPECT_EQ(errors(), "");
}

TEST_F(FreqCacheTest, FailureReportsOnceAndIsNotCached)
{
    // A failed parse reports once and leaves no cache slot, so the table is still empty after
    // three failures.
    EXPECT_EQ(objman_freqforstr(objman, "100 Q1"), nullptr);
    EXPECT_EQ(errors(), "invalid attribute 'Q' in \"100 Q1\"\n");
    EXPECT_EQ(maptable_length(objman->freqs), 0);

    out_reset(objman_err(objman));
    EXPECT_EQ(objman_freqforstr(objman, "100-"), nullptr);
    EXPECT_EQ(errors(), "Invalid field \"last\" \"\" in \"100-\"");
    out_reset(objman_err(objman));
    EXPECT_EQ(objman_freqforstr(objman, "100 W"), nullptr);
    EXPECT_EQ(errors(), "Invalid wave in 100 W");
    EXPECT_EQ(maptable_length(objman->freqs), 0);
}

TEST_F(FreqCacheTest, ExhaustionReportsOnceAndALaterRequestSucceeds)
{
    Freq *freq = nullptr;
    int failures = 0;
    // The same failure sweep as for a lone entry, but through the manager; a failed round must
    // leave no slot under the text.
    for (long n = 1; n < 100 && !freq; ++n) {
        out_reset(objman_err(objman));
        xmalloc_fail_at(n);
        freq = objman_freqforstr(objman, "100-200=360 W2");
        xmalloc_fail_at(0);
        if (!freq) {
            ++failures;
            EXPECT_EQ(errors(), "Out of memory") << "failing allocation " << n;
            EXPECT_EQ(maptable_get(objman->freqs, "100-200=360 W2"), nullptr);
        }
    }
    // Once built, the entry is cached: the request after the loop returns the same pointer.
    ASSERT_NE(freq, nullptr);
    EXPECT_GE(failures, 2); // the interner's first block of texts, the record (the cache slot is
                            // there already)
    EXPECT_EQ(objman_freqforstr(objman, "100-200=360 W2"), freq);
}

} // namespace
