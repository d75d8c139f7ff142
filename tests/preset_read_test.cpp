// The preset file reader: records, blocks, default names and every reader message, on real files.
#include <gtest/gtest.h>

#include "preset.h"
#include "preset_helpers.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

const std::string PN = "\"PresetName=f\"\r\n"; // default name of a file called f.txt

// The reader keeps each record's own line ending, so the expected records are built with the same
// CRLF that crlf() writes.
std::string rec(const std::string &r) { return r + "\r\n"; }

// Holds one file's bytes and what reading it must give. The what text also becomes the test's
// name.
struct RecordCase {
    const char *what;
    std::string bytes;
    // This is true when the reader built a chain of child presets (p->children set) and false when
    // it built one preset.
    bool chain;
    // These are the expected records, compared with blocks_of(p): one list per child in a chain,
    // or a single list for a single preset.
    Blocks blocks;
};

class ReadRecords : public ::testing::TestWithParam<RecordCase> {};

// Writes the bytes to a real file named f.txt, so the default name is always "f". A successful
// read must also leave the manager's error output empty, even in the cases where records are
// dropped.
TEST_P(ReadRecords, FileGivesTheseRecords)
{
    const RecordCase &c = GetParam();
    TempDir dir;
    write_file(dir.file("f.txt"), c.bytes);
    Manager m;
    Preset *p = preset_new_from_file_objman(dir.file("f.txt").c_str(), nullptr, m.objman);
    // Stops on null so that p is never dereferenced, and prints the reader's message to show why
    // the read failed.
    ASSERT_NE(p, nullptr) << m.error();
    EXPECT_EQ(p->children != nullptr, c.chain);
    EXPECT_EQ(blocks_of(p), c.blocks);
    EXPECT_EQ(m.error(), "");
}

// Only single presets get the default PN record. Chains get none, and a file that already has
// PresetName keeps its own record. A marker is recognised only as a whole quoted record, in any
// letter case. The legacy case shows Text20 renamed to Out1_Amplitude with its value kept, while
// Text99 is left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecords,
    ::testing::Values(
        RecordCase{"bare settings form a single preset",
                   crlf({"\"A=1\"", "\"B=2\""}),
                   false,
                   {{PN, rec("\"A=1\""), rec("\"B=2\"")}}},
        RecordCase{"one block is a single preset",
                   crlf({START, "\"A=1\"", END}),
                   false,
                   {{PN, rec("\"A=1\"")}}},
        RecordCase{"settings before the first block are dropped",
                   crlf({"\"X=1\"", START, "\"A=1\"", END}),
                   false,
                   {{PN, rec("\"A=1\"")}}},
        RecordCase{"an end marker before a second block changes nothing",
                   crlf({START, "\"A=1\"", END, "\"B=2\""}),
                   false,
                   {{PN, rec("\"A=1\""), rec("\"B=2\"")}}},
        RecordCase{"markers in any case make a chain",
                   crlf({"\"[preset]\"", "\"A=1\"", "\"[/PRESET]\"", "\"[PrEsEt]\"", "\"B=2\"",
                         "\"[/preset]\""}),
                   true,
                   {{rec("\"A=1\"")}, {rec("\"B=2\"")}}},
        RecordCase{"an unclosed last block is lost",
                   crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, START, "\"C=3\""}),
                   true,
                   {{rec("\"A=1\"")}, {rec("\"B=2\"")}}},
        RecordCase{"a block open when the next starts is dropped",
                   crlf({START, "\"A=1\"", END, START, "\"B=2\"", START, "\"C=3\"", END}),
                   true,
                   {{rec("\"A=1\"")}, {rec("\"C=3\"")}}},
        RecordCase{"a stray end marker in a chain is ignored, later blocks may be empty",
                   crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, END, START, END}),
                   true,
                   {{rec("\"A=1\"")}, {rec("\"B=2\"")}, {}}},
        RecordCase{"notes over several lines form one record",
                   "\"Preset_Notes=first\r\nsecond\r\n\"\r\n\"A=1\"\r\n",
                   false,
                   {{PN, "\"Preset_Notes=first\r\nsecond\r\n\"\r\n", rec("\"A=1\"")}}},
        RecordCase{"a quote opening a continuation line closes the record",
                   "\"N=a\r\n\"junk\r\n",
                   false,
                   {{PN, "\"N=a\r\n\"\r\n"}}},
        RecordCase{"blank lines and lone quotes are skipped",
                   "\r\n  \t\r\n\"   \r\n\"A=1\"\r\n",
                   false,
                   {{PN, rec("\"A=1\"")}}},
        RecordCase{"LF alone and one byte after the quote end a record",
                   "\"A=1\"\n\"B=2\"x\n",
                   false,
                   {{PN, "\"A=1\"\n", "\"B=2\"x\n"}}},
        RecordCase{"an existing name is kept",
                   crlf({"\"A=1\"", "\"PresetName=Morning\""}),
                   false,
                   {{rec("\"A=1\""), rec("\"PresetName=Morning\"")}}},
        RecordCase{"legacy keys are upgraded",
                   crlf({"\"Text20=7.5\"", "\"Text99=1\""}),
                   false,
                   {{PN, rec("\"Out1_Amplitude=7.5\""), rec("\"Text99=1\"")}}}),
    [](const auto &info) {
        // Test names may contain only letters, digits and '_', so every other character becomes
        // '_'. The cast keeps isalnum away from negative char values. The descriptions must stay
        // distinct after this mapping, because gtest rejects duplicate test names.
        std::string n = info.param.what;
        for (char &ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });

struct MessageCase {
    std::string bytes;
    std::string message; // "%s" stands for the file's path
};

class ReadMessages : public ::testing::TestWithParam<MessageCase> {};

// Calls openfile directly and expects a null list for every case, with the path put into the
// expected message.
TEST_P(ReadMessages, FileFailsWithMessage)
{
    const MessageCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("f.txt");
    write_file(path, c.bytes);
    Manager m;
    // Starts at 7, a value the reader would never store, so the check below proves that a failed
    // read writes 0 rather than leaving the caller's variable alone.
    int havechildren = 7;
    vector *list = openfile(path.c_str(), &havechildren, m.objman);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(havechildren, 0);
    std::string want = c.message;
    // Replaces only the first "%s". Messages without one, such as the "line too long" ones, are
    // compared as they stand.
    if (auto at = want.find("%s"); at != std::string::npos)
        want.replace(at, 2, path);
    EXPECT_EQ(m.error(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMessages,
    ::testing::Values(
        MessageCase{"", "Internal inconsistency in  file %s"},
        MessageCase{"\r\n \r\n", "Internal inconsistency in  file %s"},
        MessageCase{crlf({START, END}), "Empty child preset in file %s"},
        MessageCase{crlf({START, END, START, "\"A=1\"", END}), "Empty child preset in file %s"},
        MessageCase{crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, START}),
                    "Empty child preset in file %s"},
        MessageCase{crlf({"\"A=1\"", "B=2"}),
                    "Invalid preset file (missing start quote): %s on line 2"},
        MessageCase{crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, "\"C=3\""}),
                    "Invalid (missing [Preset]) preset file %s on line 3"},
        MessageCase{crlf({"\"A=1\"", "\"hello\""}), "Invalid (missing =) preset file %s on line 2"},
        MessageCase{crlf({"\"A=1\"", "\"[Presets\""}),
                    "Invalid (missing =) preset file %s on line 2"},
        MessageCase{crlf({"\"A=1\""}) + "\"B=2\"", "line too long (length > 2097152) on line 2"},
        MessageCase{crlf({START, "\"A=1\"", END, START, "\"B=2\""}) + "\"C=",
                    "line too long (length > 2097152) on line 3"},
        MessageCase{"\"A=" + std::string(2097152, 'x') + "\"\r\n",
                    "line too long (length > 2097152) on line 1"},
        MessageCase{"\"A=" + std::string(1200000, 'x') + "\r\n" + std::string(1200000, 'y') +
                        "\"\r\n",
                    "line too long (length > 2097152) on line 1"}));

TEST(ReadFile, LongestRecordThatFitsIsRead)
{
    TempDir dir;
    // 2,097,151 bytes in all: the buffer keeps one for the NUL.
    std::string text = "\"A=" + std::string(2097151 - 6, 'x') + "\"\r\n";
    // Checks the arithmetic: 3 bytes of '"A=' plus 2,097,145 'x' plus 3 bytes of quote and CRLF
    // make 2,097,151 bytes.
    ASSERT_EQ(text.size(), 2097151u);
    write_file(dir.file("f.txt"), text);
    Manager m;
    Preset *p = preset_new_from_file_objman(dir.file("f.txt").c_str(), nullptr, m.objman);
    ASSERT_NE(p, nullptr) << m.error();
    // The whole text comes back unchanged as one record, after the default name record.
    EXPECT_EQ(blocks_of(p), (Blocks{{PN, text}}));
}

// The messages end in the standard system error texts, so a directory fails differently from a
// missing file.
TEST(ReadFile, MissingFileOrDirectoryCannotBeOpened)
{
    TempDir dir;
    Manager m;
    std::string missing = dir.file("none.txt");
    EXPECT_EQ(preset_new_from_file_objman(missing.c_str(), nullptr, m.objman), nullptr);
    EXPECT_EQ(m.error(), "Unable to open preset file " + missing + ": No such file or directory");
    // Empties the collected message so that the next check sees only the directory failure.
    m.clear();
    EXPECT_EQ(preset_new_from_file_objman(dir.path().c_str(), nullptr, m.objman), nullptr);
    EXPECT_EQ(m.error(), "Unable to open preset file " + dir.path() + ": Is a directory");
}

TEST(ReadFile, ReadingDoesNotClearEarlierMessages)
{
    TempDir dir;
    write_file(dir.file("f.txt"), "");
    Manager m;
    // Puts text into the error output beforehand. The reader must append its message after it
    // instead of replacing it, and a null havechildren pointer is accepted.
    out_err(objman_err(m.objman), "before ", 0);
    EXPECT_EQ(openfile(dir.file("f.txt").c_str(), nullptr, m.objman), nullptr);
    EXPECT_EQ(m.error(), "before Internal inconsistency in  file " + dir.file("f.txt"));
}

struct NameCase {
    const char *readname;
    const char *presetname;
};

class DefaultName : public ::testing::TestWithParam<NameCase> {};

// Reads from memory through an IO built on an Out buffer, so the read name can be any text, not
// only a path on disk.
TEST_P(DefaultName, DerivedFromReadName)
{
    Manager m;
    Out *text = out_new();
    out_writestr(text, "\"A=1\"\r\n");
    IO *io = io_new_from_out(text);
    int havechildren = -1;
    vector *list =
        preset_read_io(io, GetParam().readname, objman_err(m.objman), &havechildren, m.objman);
    ASSERT_NE(list, nullptr) << m.error();
    EXPECT_EQ(havechildren, 0);
    EXPECT_EQ(
        lines_of(list),
        (Lines{std::string("\"PresetName=") + GetParam().presetname + "\"\r\n", rec("\"A=1\"")}));
    // Frees the list first, then the IO, then the Out that the IO was built from.
    vector_free(list);
    io_free(io);
    out_free(text);
}

// With a '/' present the name starts after the last '/', so "x/y.z\w.txt" keeps its backslash.
// With no '/' it starts after the last '\'. Only the last extension is dropped, so "a.b.txt" gives
// "a.b". A name without a dot is kept, and an empty name becomes Untitled.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultName,
                         ::testing::Values(NameCase{"C:\\Presets\\My Preset.txt", "My Preset"},
                                           NameCase{"dir/a.b.txt", "a.b"},
                                           NameCase{"x/y.z\\w.txt", "y.z\\w"},
                                           NameCase{"noext", "noext"}, NameCase{"", "Untitled"},
                                           NameCase{"Paste data", "Paste data"}));

TEST(DefaultName, VeryLongNameIsShortenedButTheRecordStaysClosed)
{
    Manager m;
    // A 3004-byte name cannot fit in the name record. The first record is cut to 1023 bytes and
    // still ends with the closing quote and CRLF.
    std::string name = std::string(3000, 'n') + ".txt";
    Out *text = out_new();
    out_writestr(text, "\"A=1\"\r\n");
    IO *io = io_new_from_out(text);
    vector *list = preset_read_io(io, name.c_str(), objman_err(m.objman), nullptr, m.objman);
    ASSERT_NE(list, nullptr);
    std::string first = static_cast<const char *>(vector_elementat(list, 0));
    EXPECT_EQ(first.size(), 1023u);
    EXPECT_EQ(first.substr(first.size() - 3), "\"\r\n");
    vector_free(list);
    io_free(io);
    out_free(text);
}

TEST(ReadFile, ChildrenCarryTheChainsNameAndNoDefaultName)
{
    TempDir dir;
    write_file(dir.file("c.txt"), crlf({START, "\"A=1\"", END, START, "\"Label17=x\"", END}));
    Manager m;
    // This variant also gives every child the same base directory. The chain frees its children
    // (freechildren 1), and repeatchain starts at -1.
    Preset *p =
        preset_new_from_file_objman_base(dir.file("c.txt").c_str(), nullptr, m.objman, "/base/");
    ASSERT_NE(p, nullptr) << m.error();
    ASSERT_EQ(vector_length(p->children), 2);
    EXPECT_EQ(p->freechildren, 1);
    EXPECT_EQ(p->repeatchain, -1);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(child_of(p, i)->filename, p->filename);
        EXPECT_STREQ(child_of(p, i)->basedir, "/base/");
        EXPECT_EQ(child_of(p, i)->objman, m.objman);
    }
    // Only the second child, whose single setting is Label17, is reported by preset_isjun5.
    EXPECT_EQ(preset_isjun5(child_of(p, 0)), 0);
    EXPECT_EQ(preset_isjun5(child_of(p, 1)), 1);
}

TEST(ReadFile, SinglePresetCachesItsNameAndGroupsKeys)
{
    TempDir dir;
    // Two PresetName records: the later one, Evening, becomes p->name, and it is the same pointer
    // the manager's string table returns for that text. Both L records are grouped in file order
    // under one key, so the preset has two keys: PresetName and L.
    write_file(dir.file("s.txt"),
               crlf({"\"PresetName=Old\"", "\"L=1\"", "\"PresetName=Evening\"", "\"L=2\""}));
    Manager m;
    Preset *p = preset_new_from_file_objman(dir.file("s.txt").c_str(), nullptr, m.objman);
    ASSERT_NE(p, nullptr) << m.error();
    EXPECT_STREQ(p->name, "Evening");
    EXPECT_EQ(p->name, objman_add_string(m.objman, "Evening"));
    EXPECT_EQ(p->freelist, 1);
    Value *l = preset_own(p, "L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(lines_of(l), (Lines{rec("\"L=1\""), rec("\"L=2\"")}));
    EXPECT_EQ(preset_keycount(p), 2);
}

TEST(ReadFile, TenThousandChildrenUseOneLineBufferAndShareRecordTexts)
{
    TempDir dir;
    std::string bytes;
    const int children = 10000;
    for (int i = 0; i < children; i++)
        bytes += crlf({START, "\"PresetName=Child\"", "\"Out1_Amplitude=5\"",
                       "\"Preset_Notes=same\r\nnotes\r\n\"", "\"Index=" + std::to_string(i) + "\"",
                       END});
    write_file(dir.file("big.txt"), bytes);
    Manager m;

    // Records the buffer count before the read so that the check below is relative. The allocation
    // counter is reset just before openfile, so it counts only this read.
    long buffers = preset_read_buffers();
    xmalloc_reset_count();
    int havechildren = 0;
    vector *lists = openfile(dir.file("big.txt").c_str(), &havechildren, m.objman);
    long allocations = xmalloc_count();
    ASSERT_NE(lists, nullptr) << m.error();
    EXPECT_EQ(havechildren, 1);
    EXPECT_EQ(preset_read_buffers(), buffers + 1);
    // Sized to the longest record, not to the limit: short records never touch 2 MiB.
    EXPECT_LT(preset_read_buflen(), 8192);
    // A line list and a distinct record per child; nothing per physical line.
    EXPECT_LT(allocations, 4L * children);

    // The final 1 matches havechildren from the read, so the lists are taken as a chain of
    // children.
    Preset *p = preset_new_objman(lists, dir.file("big.txt").c_str(), nullptr, 1, m.objman);
    ASSERT_NE(p, nullptr);
    preset_ownlist(p);
    ASSERT_EQ(vector_length(p->children), children);
    vector *first = child_of(p, 0)->copy;
    // Records 0 to 2 (the name, the amplitude and the two-line notes) are identical text in every
    // child and must be the very same pointer. The Index record differs per child, so it must be a
    // distinct pointer.
    for (int i = 1; i < children; i++) {
        vector *other = child_of(p, i)->copy;
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(vector_elementat(other, k), vector_elementat(first, k))
                << "child " << i << " record " << k;
        ASSERT_NE(vector_elementat(other, 3), vector_elementat(first, 3));
    }
}

// Every allocation of a read and of the creation may fail: the answer is then null with
// "Out of memory", never a crash or a leak.
TEST(ReadFile, OutOfMemoryAnywhereFailsCleanly)
{
    TempDir dir;
    // c.txt has a setting before the first block, a legacy key and a Label17 child. s.txt has a
    // legacy key and a two-line record. Together they reach each read path with a failure
    // injected.
    write_file(dir.file("c.txt"), crlf({"\"X=0\"", START, "\"Text20=1\"", "\"B=2\"", END, START,
                                        "\"Label17=3\"", END}));
    write_file(dir.file("s.txt"), crlf({"\"Text20=1\"", "\"Notes=a\r\nb\r\n\"", "\"B=2\""}));
    for (const char *name : {"c.txt", "s.txt"}) {
        long total;
        {
            Manager m;
            xmalloc_reset_count();
            ASSERT_NE(preset_new_from_file_objman(dir.file(name).c_str(), nullptr, m.objman),
                      nullptr);
            // This is the number of allocations of one full successful read. The loop below makes
            // each of them, 1 to total, fail in turn.
            total = xmalloc_count();
        }
        int failures = 0;
        for (long n = 1; n <= total; n++) {
            Manager m;
            ASSERT_NE(m.objman, nullptr);
            xmalloc_fail_at(n);
            Preset *p = preset_new_from_file_objman(dir.file(name).c_str(), nullptr, m.objman);
            // Turns injection off at once, so that freeing the Manager and setting up the next
            // round allocate normally.
            xmalloc_fail_at(0);
            if (p)
                continue; // the interner may do without a lookup entry
            failures++;
            EXPECT_NE(m.error().find("Out of memory"), std::string::npos)
                << name << " n=" << n << ": " << m.error();
        }
        // More than ten runs must actually fail, so the loop is known to have reached the reader's
        // own allocations.
        EXPECT_GT(failures, 10) << name;
    }
}

TEST(ReadFile, OpenWithOwnManager)
{
    TempDir dir;
    write_file(dir.file("s.txt"), crlf({"\"A=1\""}));
    char err[64] = "untouched";
    // Opens with a manager the preset creates for itself (freeobjman 1), and reports errors into
    // the caller's buffer.
    Preset *p = preset_open(dir.file("s.txt").c_str(), err, sizeof err);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->freeobjman, 1);
    preset_free(p); // frees the manager and everything in it

    EXPECT_EQ(preset_open(dir.file("none.txt").c_str(), err, 20), nullptr);
    // With a 20-byte buffer the message keeps its first 19 characters plus the terminating NUL.
    EXPECT_STREQ(err, "Unable to open pres"); // cut to the buffer, terminated

    // Needs no manager from the caller. A missing file gives null here as well.
    Preset *q = preset_new_from_file(dir.file("s.txt").c_str(), nullptr);
    ASSERT_NE(q, nullptr);
    preset_free(q);
    EXPECT_EQ(preset_new_from_file(dir.file("none.txt").c_str(), nullptr), nullptr);
}

TEST(ReadFile, OpenIntoSharedManagerReportsIntoBuffer)
{
    TempDir dir;
    Manager m;
    char err[200];
    // Writes the same failure text into both the shared manager and the caller's buffer.
    EXPECT_EQ(preset_open_obj(dir.file("none.txt").c_str(), err, sizeof err, m.objman), nullptr);
    EXPECT_EQ(std::string(err), m.error());
    write_file(dir.file("s.txt"), crlf({"\"A=1\""}));
    Preset *p = preset_open_obj(dir.file("s.txt").c_str(), err, sizeof err, m.objman);
    ASSERT_NE(p, nullptr);
    // Reads the file again into p's manager. q gets its own record list, but element 1 (the "A=1"
    // record after the name record) is the same pointer as in p, because record texts are shared
    // through the manager.
    Preset *q = preset_new_from_file_plus(dir.file("s.txt").c_str(), p);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->objman, m.objman);
    EXPECT_EQ(q->copy != p->copy, true);
    EXPECT_EQ(vector_elementat(q->copy, 1), vector_elementat(p->copy, 1));
}

} // namespace
