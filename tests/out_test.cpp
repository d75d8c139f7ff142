/*
 * Tests the Out growable buffer and the IO wrapper that reads and writes either an Out or a stdio
 * FILE. Out keeps its bytes in buf, whose length is the capacity, with a write position pos and a
 * separate readpos for reading. The tests check how capacity doubles, what reset keeps, how printf
 * and errf cut long output, and that line reads through a buffer match fgets on a file holding the
 * same bytes. A failed allocation must leave text, pos and capacity unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io.h"
#include "out.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

class OutTest : public ::testing::Test {
  protected:
    void SetUp() override { out = out_new(); }
    void TearDown() override
    {
        xmalloc_fail_at(0);
        out_free(out);
    }
    // Capacity includes room for the terminating NUL.
    int capacity() const { return out->buf->length; }
    Out *out = nullptr;
};

TEST_F(OutTest, StartsEmptyAndDoublesItsCapacity)
{
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(capacity(), 2);
    EXPECT_STREQ(out_string(out), "");
    EXPECT_EQ(out_writestr(out, "abc"), 3); // needs 4
    EXPECT_EQ(capacity(), 4);
    EXPECT_EQ(out_writestr(out, "0123456789"), 10); // needs 14
    // Doubling from 4 through 8 reaches 16, the first capacity of at least 13 + 1 = 14.
    EXPECT_EQ(capacity(), 16);
    EXPECT_EQ(out->pos, 13);
    EXPECT_STREQ(out_string(out), "abc0123456789");
    // An empty write answers 0 and does not grow.
    EXPECT_EQ(out_writestr(out, ""), 0);
    EXPECT_EQ(capacity(), 16);
}

TEST_F(OutTest, ResetEmptiesWithoutReleasing)
{
    out_writestr(out, "abc");
    out->readpos = 2;
    // Reset moves pos back to 0 but leaves readpos and capacity as they were.
    out_reset(out);
    EXPECT_STREQ(out_string(out), "");
    EXPECT_EQ(out->readpos, 2);
    EXPECT_EQ(capacity(), 4);
    out_writestr(out, "x");
    EXPECT_STREQ(out_string(out), "x");
}

TEST_F(OutTest, WriteAppendsExactBytesWithoutTerminating)
{
    // write copies exactly n bytes, embedded NUL included, and answers n.
    EXPECT_EQ(out_write(out, "a\0b", 3), 3);
    EXPECT_EQ(out->pos, 3);
    EXPECT_EQ(std::string(out_string(out), 4), std::string("a\0b\0", 4)); // grown bytes are zero
    out_reset(out);
    out_writestr(out, "abc");
    out_reset(out);
    EXPECT_EQ(out_write(out, "x", 1), 1);
    EXPECT_STREQ(out_string(out), "xbc"); // no NUL written: older bytes show through
    EXPECT_EQ(out_write(out, "", 0), 0);
    // A negative length is refused with -1.
    EXPECT_EQ(out_write(out, "x", -1), -1);
}

TEST_F(OutTest, PrintfFormatsEveryConversion)
{
    // The answer is the formatted length: 20 for the number, then 3, 3, 5 and 1, plus four
    // separators, 36.
    EXPECT_EQ(out_printf(out, "%jd|%Lg|%s|%5.2f|%c", static_cast<intmax_t>(INT64_MIN), 2.5L, "str",
                         3.14159, 'z'),
              36);
    EXPECT_STREQ(out_string(out), "-9223372036854775808|2.5|str| 3.14|z");
    // A null Out answers -1.
    EXPECT_EQ(out_printf(nullptr, "x"), -1);
}

TEST_F(OutTest, PrintfCutsAtItsBufferButAnswersTheFullLength)
{
    std::string big(200000, 'x');
    // printf answers the full 200000 but keeps only the first 102399 characters.
    EXPECT_EQ(out_printf(out, "%s", big.c_str()), 200000);
    EXPECT_EQ(out->pos, 102399);
    EXPECT_EQ(strlen(out_string(out)), 102399u);
    std::string exact(102399, 'y');
    out_reset(out);
    // Exactly 102399 characters are kept whole.
    EXPECT_EQ(out_printf(out, "%s", exact.c_str()), 102399);
    EXPECT_EQ(out_string(out), exact);
    // Just past the small first attempt, with arguments that must survive the second pass.
    out_reset(out);
    std::string mid(1500, 'm');
    EXPECT_EQ(out_printf(out, "%s|%d", mid.c_str(), 42), 1503);
    EXPECT_EQ(out_string(out), mid + "|42");
}

TEST_F(OutTest, PutsAppendsWholeStringsUncut)
{
    std::string big(200000, 'p');
    IO *io = io_new_from_out(out);
    // io_puts on an Out appends the whole string, with no cut like out_printf's.
    EXPECT_EQ(io_puts(io, big.c_str()), 0);
    EXPECT_EQ(io_puts(io, "!"), 0);
    io_free(io);
    EXPECT_EQ(out->pos, 200001);
    EXPECT_EQ(out_string(out), big + "!");
}

TEST_F(OutTest, SetBufLenSizesTheCapacity)
{
    out_writestr(out, "text");
    // setbuflen sets the capacity to exactly the given length, keeps the text and leaves the new
    // bytes zero up to the last one.
    EXPECT_EQ(out_setbuflen(out, 2097152), 1);
    EXPECT_EQ(capacity(), 2097152);
    EXPECT_STREQ(out_string(out), "text");
    EXPECT_EQ(out_string(out)[2097151], '\0');
    EXPECT_EQ(out_setbuflen(out, 4), 0); // the text and its NUL would no longer fit
    // Four characters plus the NUL fit exactly in 5.
    EXPECT_EQ(out_setbuflen(out, 5), 1);
    EXPECT_EQ(capacity(), 5);
}

std::vector<std::string> read_pieces(IO *io, int size)
{
    std::vector<std::string> pieces;
    std::vector<char> buf(size + 1, '#');
    while (io_gets(buf.data(), size, io))
        pieces.push_back(buf.data());
    return pieces;
}

TEST_F(OutTest, GetsReadsLinesInPieces)
{
    out_writestr(out, "abcdef\n");
    IO *io = io_new_from_out(out);
    // Like fgets, io_gets stores at most size−1 characters and a NUL, so size 4 splits "abcdef\n"
    // into "abc", "def" and "\n".
    EXPECT_EQ(read_pieces(io, 4), (std::vector<std::string>{"abc", "def", "\n"}));
    io_free(io);
    char buf[4];
    // Reading through the IO used up the Out's text, so out_gets finds nothing more.
    EXPECT_EQ(out_gets(buf, sizeof buf, out), nullptr);
}

// A reader cannot tell a file from a buffer.
TEST_F(OutTest, GetsMatchesFgetsOnTheSameBytes)
{
    TempDir dir;
    const char *texts[] = {"", "one", "one\n", "a\r\nbb\r\n\r\nlast", "\n\n\n", "0123456789\nxy\n"};
    for (const char *text : texts) {
        write_file(dir.file("in.txt"), text);
        for (int size : {2, 3, 4, 7, 64}) {
            // Binary mode keeps the \r\n in the texts as they are, so file and buffer hold the
            // same bytes.
            FILE *f = fopen(dir.file("in.txt").c_str(), "rb");
            IO *from_file = io_new_from_stdio(f);
            Out *buffer = out_new();
            out_writestr(buffer, text);
            IO *from_buffer = io_new_from_out(buffer);
            EXPECT_EQ(read_pieces(from_buffer, size), read_pieces(from_file, size))
                << text << " " << size;
            io_free(from_file);
            io_free(from_buffer);
            out_free(buffer);
            fclose(f);
        }
    }
}

// Lines as fgets would cut them from `text` at `size`, NUL bytes and all.
std::vector<std::string> expected_lines(const std::string &text, int size)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf + 1;
        // Each piece ends after a line feed, at the end of the text or after size−1 bytes:
        // "a\0b\nc\n" at size 4 gives "a\0b", "\n" and "c\n".
        size_t n = std::min(end - at, static_cast<size_t>(size) - 1);
        lines.push_back(text.substr(at, n));
        at += n;
    }
    return lines;
}

std::vector<std::string> read_lines(IO *io, int size, char stale)
{
    std::vector<std::string> lines;
    // Whatever an earlier line left in the buffer must not be taken for part of this one.
    std::vector<char> buf(size, stale);
    // io_getline answers the number of bytes stored, which a NUL must follow; 0 ends the loop.
    for (int n; (n = io_getline(io, buf.data(), size)) > 0;
         std::fill(buf.begin(), buf.end(), stale)) {
        EXPECT_EQ(buf[n], '\0');
        lines.emplace_back(buf.data(), n);
    }
    return lines;
}

// A line's length counts its NUL bytes wherever the line stops: at its line feed, at the end of
// the buffer or at the end of the input.
TEST_F(OutTest, GetlineCountsNulBytesFromFileAndBuffer)
{
    TempDir dir;
    const std::string texts[] = {std::string("a\0b\nc\n", 6),
                                 std::string("\0\n\0", 3),
                                 std::string("ab\0", 3),
                                 std::string(10, '\0') + "\n",
                                 std::string("x\0yz\0\0w", 8),
                                 "plain\nlines\n",
                                 ""};
    for (const std::string &text : texts) {
        write_file(dir.file("in.txt"), text);
        for (int size : {2, 3, 4, 7, 64}) {
            // Filling with '\n' or '\0' means a length found by scanning the buffer for either
            // byte would come out wrong.
            for (char stale : {'\n', '\0', 'x'}) {
                SCOPED_TRACE(testing::Message() << testing::PrintToString(text) << " size " << size
                                                << " stale " << int(stale));
                FILE *f = fopen(dir.file("in.txt").c_str(), "rb");
                IO *from_file = io_new_from_stdio(f);
                Out *buffer = out_new();
                out_write(buffer, text.data(), (int)text.size());
                IO *from_buffer = io_new_from_out(buffer);
                // File and buffer readers must both match the fgets-style split.
                EXPECT_EQ(read_lines(from_file, size, stale), expected_lines(text, size));
                EXPECT_EQ(read_lines(from_buffer, size, stale), expected_lines(text, size));
                io_free(from_file);
                io_free(from_buffer);
                out_free(buffer);
                fclose(f);
            }
        }
    }
}

TEST_F(OutTest, IOWritesThroughToFileOrBuffer)
{
    TempDir dir;
    FILE *f = fopen(dir.file("out.txt").c_str(), "wb");
    IO *to_file = io_new_from_stdio(f);
    // 13 is "Key=Value" with its two quotes, 11 characters, plus \r\n.
    EXPECT_EQ(io_printf(to_file, "\"%s=%s\"\r\n", "Key", "Value"), 13);
    io_free(to_file);
    // fputs still succeeding shows io_free left the FILE open; the test closes it itself.
    EXPECT_EQ(fputs("more", f), 1); // freeing the IO left the file open
    fclose(f);
    EXPECT_EQ(read_file(dir.file("out.txt")), "\"Key=Value\"\r\nmore");

    IO *to_buffer = io_new_from_out(out);
    // Through a buffer, io_printf appends to the Out and answers the length.
    EXPECT_EQ(io_printf(to_buffer, "%d-%s", 7, "x"), 3);
    io_free(to_buffer);
    EXPECT_STREQ(out_string(out), "7-x");
}

TEST_F(OutTest, NullIOAnswersFailure)
{
    char buf[8] = "keep";
    EXPECT_EQ(io_printf(nullptr, "%s", "x"), -1);
    // A null IO answers null and leaves the buffer untouched.
    EXPECT_EQ(io_gets(buf, sizeof buf, nullptr), nullptr);
    EXPECT_STREQ(buf, "keep");
    io_free(nullptr);
}

TEST_F(OutTest, ErrorHelpersAppendAndAnswerZero)
{
    // Both helpers append their message and answer 0.
    EXPECT_EQ(out_err(out, "First", 0), 0);
    EXPECT_EQ(out_errf(out, 0, "%s %d", "Second", 2), 0);
    EXPECT_STREQ(out_string(out), "FirstSecond 2");

    out_reset(out);
    errno = ENOENT;
    // With the flag set, ": " and strerror(errno) follow the message.
    EXPECT_EQ(out_errf(out, 1, "Cannot open %s", "x.txt"), 0);
    EXPECT_EQ(std::string(out_string(out)), std::string("Cannot open x.txt: ") + strerror(ENOENT));
    out_reset(out);
    errno = EACCES;
    out_err(out, "Write error", 1);
    EXPECT_EQ(std::string(out_string(out)), std::string("Write error: ") + strerror(EACCES));

    // With a null Out the message is dropped and 0 is still answered.
    EXPECT_EQ(out_errf(nullptr, 0, "%s", "ignored"), 0);
    EXPECT_EQ(out_err(nullptr, "ignored", 0), 0);
}

TEST_F(OutTest, ErrfCutsAt8191Characters)
{
    std::string big(10000, 'e');
    // errf keeps at most 8191 characters of a longer message.
    out_errf(out, 0, "%s", big.c_str());
    EXPECT_EQ(out->pos, 8191);
}

TEST_F(OutTest, ExhaustionLeavesTheTextAsItWas)
{
    out_writestr(out, "abc");
    // Each refused allocation below makes the call answer -1 or 0 while the text stays "abc" at
    // capacity 4.
    xmalloc_fail_at(1);
    EXPECT_EQ(out_writestr(out, "defgh"), -1);
    xmalloc_fail_at(1);
    EXPECT_EQ(out_write(out, "defgh", 5), -1);
    xmalloc_fail_at(1); // the growth after formatting
    EXPECT_EQ(out_printf(out, "%s", "defgh"), -1);
    std::string longer(5000, 'l');
    xmalloc_fail_at(1); // the buffer for output longer than the first attempt
    EXPECT_EQ(out_printf(out, "%s", longer.c_str()), -1);
    xmalloc_fail_at(2); // the growth after that
    EXPECT_EQ(out_printf(out, "%s", longer.c_str()), -1);
    xmalloc_fail_at(1);
    EXPECT_EQ(out_setbuflen(out, 1000), 0);
    EXPECT_STREQ(out_string(out), "abc");
    EXPECT_EQ(out->pos, 3);
    EXPECT_EQ(capacity(), 4);

    // out_new answers null whichever of its first three allocations is refused.
    for (int n = 1; n <= 3; n++) {
        xmalloc_fail_at(n);
        EXPECT_EQ(out_new(), nullptr) << n;
    }
    xmalloc_fail_at(1);
    // Each IO constructor needs one allocation and answers null when it is refused.
    EXPECT_EQ(io_new_from_out(out), nullptr);
    xmalloc_fail_at(1);
    EXPECT_EQ(io_new_from_stdio(stdout), nullptr);
}

} // namespace
