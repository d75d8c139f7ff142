// The preset writer and the safe save: key order, blocks, round trips and every failure path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "preset.h"
#include "preset_helpers.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

// Tests the preset writer and the save path against a temporary folder. A fixture reads each
// preset from a file it writes there, and captures preset_print_io output in an in-memory stream.
// Key ordering, dropped and renamed keys, round trips and print lists are checked as exact CRLF
// bytes. The save tests cover each failure path: write error, missing folder, empty name, folder
// target, overlong name, read-only target and injected allocation failures. On success the preset
// takes the new file name and no temporary file is left. On failure the old name stays and the
// manager's error text is checked.
class Write : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;

    // Each call needs its own name, since the bytes are written to that file in the fixture's
    // folder before being read.
    Preset *read(const std::string &name, const std::string &bytes)
    {
        return read_preset(dir, m, name, bytes);
    }

    // The records as preset_print_io writes them, without markers.
    std::string printed(Preset *p)
    {
        Out *out = out_new();
        IO *io = io_new_from_out(out);
        EXPECT_EQ(preset_print_io(p, io), 1);
        // The text is copied into a std::string here, before out_free releases the buffer it came
        // from.
        std::string s = out_string(out);
        io_free(io);
        out_free(out);
        return s;
    }
};

TEST_F(Write, KeysInPrecedenceThenDigitRunsThenBytes)
{
    // Three spellings of List5 are mixed in; none of them appears in the output, so the drop
    // ignores case.
    Preset *p = read(
        "k.txt", crlf({"\"Zeta=1\"", "\"Out2_Amplitude=2\"", "\"Key12x3=3\"", "\"Out1_Offset=4\"",
                       "\"AmplitudeModulation=5\"", "\"Key3=6\"", "\"Padlock=7\"", "\"Zeta=8\"",
                       "\"Amplitude_Modulation_Enabled=9\"", "\"Key12x2=10\"", "\"Base_Preset=b\"",
                       "\"list5=x\"", "\"LIST5=y\"", "\"List5=z\"", "\"Alpha=11\""}));
    // Base_Preset comes first, then a PresetName taken from the file name "k.txt", then Padlock
    // and AmplitudeModulation. Plain keys follow in byte order, with equal keys (Zeta=1, Zeta=8)
    // in input order. Keys with digit runs come last, compared as numbers, so Key3 precedes
    // Key12x2, which precedes Key12x3.
    EXPECT_EQ(printed(p), crlf({"\"Base_Preset=b\"", "\"PresetName=k\"", "\"Padlock=7\"",
                                "\"AmplitudeModulation=5\"", "\"Alpha=11\"",
                                "\"Amplitude_Modulation_Enabled=9\"", "\"Zeta=1\"", "\"Zeta=8\"",
                                "\"Out1_Offset=4\"", "\"Out2_Amplitude=2\"", "\"Key3=6\"",
                                "\"Key12x2=10\"", "\"Key12x3=3\""}));
}

// Lines already in key order are written as they stand; anything else is regrouped. Either way
// the bytes are those of the keys in order, without "List5".
TEST_F(Write, LineListsInKeyOrderOrNotWriteTheSame)
{
    struct Case {
        Lines in, out;
    };
    // The first case is already ordered apart from the dropped list5. The second regroups A=1,
    // B=2, A=3 into A=1, A=3, B=2, keeping both A lines in their order. The third swaps B and A.
    const Case cases[] = {
        {{"\"PresetName=k\"", "\"B=1\"", "\"Out1_A=2\"", "\"Out1_A=3\"", "\"list5=x\""},
         {"\"PresetName=k\"", "\"B=1\"", "\"Out1_A=2\"", "\"Out1_A=3\""}},
        {{"\"PresetName=k\"", "\"A=1\"", "\"B=2\"", "\"A=3\""},
         {"\"PresetName=k\"", "\"A=1\"", "\"A=3\"", "\"B=2\""}},
        {{"\"PresetName=k\"", "\"B=1\"", "\"A=2\""}, {"\"PresetName=k\"", "\"A=2\"", "\"B=1\""}},
    };
    // Gives each case a fresh file and labels a failing case.
    int n = 0;
    for (const Case &c : cases) {
        std::string bytes;
        for (const std::string &l : c.in)
            bytes += l + "\r\n";
        std::string want;
        for (const std::string &l : c.out)
            want += l + "\r\n";
        EXPECT_EQ(printed(read("k" + std::to_string(++n) + ".txt", bytes)), want) << n;
    }
}

TEST_F(Write, ValueCompareOrdersByPrecedenceDigitsThenKey)
{
    Preset *p = read("v.txt", crlf({"\"A=1\""}));
    Value *a = value_new("Out1_Amplitude", p), *b = value_new("Out12_Amplitude3", p),
          *c = value_new("PresetName", p), *d = value_new("Out1_Amplitudf", p);
    ASSERT_TRUE(a && b && c && d);
    // A lower precedence value sorts earlier, so PresetName (2) goes before Out1_Amplitude (5).
    EXPECT_EQ(a->compareval, 5);
    EXPECT_EQ(c->compareval, 2);
    // The first two digit runs of "Out12_Amplitude3" become val1 = 12 and val2 = 3.
    EXPECT_EQ(b->val1, 12);
    EXPECT_EQ(b->val2, 3);
    EXPECT_LT(value_compare(c, a), 0);
    // Out1 and Out12 differ in the first digit run, 1 < 12.
    EXPECT_LT(value_compare(a, b), 0);
    // With equal digits, the bytes decide: "Amplitude" sorts before "Amplitudf".
    EXPECT_LT(value_compare(a, d), 0);
    EXPECT_EQ(value_compare(a, a), 0);
    // A digit run too large for an int saturates at INT_MAX rather than wrapping.
    Value *huge = value_new("K99999999999999999999", p);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->val1, INT_MAX);
}

TEST_F(Write, SavedFileReadsBackAndSavesAgainByteForByte)
{
    // The notes value spans three lines inside its quotes, and it must survive as one record.
    std::string notes = "\"Preset_Notes=first line\r\nsecond line\r\n\"\r\n";
    Preset *p = read("src.txt",
                     crlf({START, "\"Text20=7.5\"", "\"PresetName=One\"", "\"Loaded_Programs=a\"",
                           "\"Loaded_Programs=b\"", "\"List5=gone\"", END, START}) +
                         notes + crlf({"\"Text7(23)=2\"", "\"Unknown(3)=q\"", END}));
    ASSERT_EQ(vector_length(p->children), 2);
    std::string target = dir.file("out.txt");
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
    std::string first = read_file(target);
    // On write, Text20 becomes Out1_Amplitude and moves after Loaded_Programs, Text7(23) becomes
    // Square_Spike_Ratio, List5 is dropped and Unknown(3) is kept. A PresetName is added only for
    // a single preset, not to an unnamed chain child.
    EXPECT_EQ(first, crlf({START, "\"PresetName=One\"", "\"Loaded_Programs=a\"",
                           "\"Loaded_Programs=b\"", "\"Out1_Amplitude=7.5\"", END, START}) +
                         notes + crlf({"\"Square_Spike_Ratio=2\"", "\"Unknown(3)=q\"", END}));
    EXPECT_STREQ(p->filename, target.c_str());
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});

    Preset *q = preset_new_from_file_objman(target.c_str(), nullptr, m.objman);
    ASSERT_NE(q, nullptr);
    Blocks back = blocks_of(q);
    ASSERT_EQ(back.size(), 2u);
    // Same interned records as the saved preset wrote, List5 aside.
    EXPECT_EQ(back[1], blocks_of(p)[1]);
    // The saved text is a fixed point: reading it back and saving again reproduces it byte for
    // byte.
    ASSERT_EQ(preset_save(q), 1);
    EXPECT_EQ(read_file(target), first);
}

TEST_F(Write, SinglePresetIsOneBlockAndOneChildChainReadsBackSingle)
{
    Preset *single = read("s.txt", crlf({"\"A=1\""}));
    ASSERT_EQ(preset_saveas(single, dir.file("s2.txt").c_str()), 1);
    EXPECT_EQ(read_file(dir.file("s2.txt")), crlf({START, "\"PresetName=s\"", "\"A=1\"", END}));

    // The third block has no END, and it does not become a child, so the chain has two.
    Preset *chain =
        read("c.txt", crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, START, "\"C=3\""}));
    ASSERT_EQ(vector_length(chain->children), 2);
    // Removing the child straight from the vector leaves a one-child chain, which is written as
    // one block without an added PresetName.
    vector_remove_elementat(chain->children, 1);
    ASSERT_EQ(preset_saveas(chain, dir.file("c2.txt").c_str()), 1);
    EXPECT_EQ(read_file(dir.file("c2.txt")), crlf({START, "\"A=1\"", END}));
    Preset *back = preset_new_from_file_objman(dir.file("c2.txt").c_str(), nullptr, m.objman);
    ASSERT_NE(back, nullptr);
    // A file holding one block reads back as a single preset, not as a chain.
    EXPECT_EQ(back->children, nullptr);
}

TEST_F(Write, PrintListWritesListedBlocksInListOrder)
{
    Preset *chain =
        read("c.txt", crlf({START, "\"A=1\"", END, START, "\"B=2\"", END, START, "\"C=3\"", END}));
    Out *out = out_new();
    IO *io = io_new_from_out(out);
    // -1, 7 and 3 lie outside the three children and are skipped; the others are written in list
    // order, 2 then 0.
    int list[] = {2, -1, 0, 7, 3};
    EXPECT_EQ(preset_printlist(chain, io, list, 5), 1);
    EXPECT_EQ(std::string(out_string(out)), crlf({START, "\"C=3\"", END, START, "\"A=1\"", END}));

    // Reusing the buffer means the second check sees only the single preset's output.
    out_reset(out);
    Preset *single = read("s.txt", crlf({"\"A=1\""}));
    // For a single preset, only position 0 exists; it is written each time it is listed, so two
    // copies result.
    int again[] = {0, 1, 0};
    EXPECT_EQ(preset_printlist(single, io, again, 3), 1);
    std::string block = crlf({START, "\"PresetName=s\"", "\"A=1\"", END});
    EXPECT_EQ(std::string(out_string(out)), block + block);
    io_free(io);
    out_free(out);
}

// A copy of a child goes through a buffer; a record longer than any formatting buffer must stay
// whole.
TEST_F(Write, CopyIntoBufferKeepsLongRecordsWhole)
{
    // 150000 bytes in one record exceeds any fixed formatting buffer, so a truncated or split copy
    // would show in the comparison.
    std::string notes = "\"Notes=" + std::string(150000, 'n') + "\"";
    std::string bytes = crlf({START, "\"PresetName=long\"", notes, END});
    Preset *chain = read("long.txt", bytes + crlf({START, "\"PresetName=b\"", END}));
    ASSERT_NE(chain, nullptr);
    Out *out = out_new();
    IO *io = io_new_from_out(out);
    int list[] = {0};
    EXPECT_EQ(preset_printlist(chain, io, list, 1), 1);
    EXPECT_EQ(std::string(out_string(out)), bytes);
    io_free(io);
    out_free(out);
}

TEST_F(Write, WriteErrorIsReportedWithSystemText)
{
    // The long value makes sure the writer really pushes bytes into /dev/full, where every write
    // fails with ENOSPC.
    Preset *p = read("s.txt", crlf({"\"A=" + std::string(20000, 'x') + "\""}));
    FILE *full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so the failure shows up at the write calls rather than being held in a stdio
    // buffer.
    setvbuf(full, nullptr, _IONBF, 0);
    m.clear();
    EXPECT_EQ(preset_writeone(p, full), 0); // closes the stream itself
    EXPECT_EQ(m.error(), "Write error: No space left on device");
}

TEST_F(Write, SaveSucceedsOverExistingTargetAndClearsErrors)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    std::string target = dir.file("t.txt");
    write_file(target, "old");
    // Plants an earlier error; a successful save must leave the error text empty.
    out_err(objman_err(m.objman), "stale", 0);
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1);
    EXPECT_EQ(m.error(), "");
    EXPECT_EQ(read_file(target), crlf({START, "\"PresetName=s\"", "\"A=1\"", END}));
}

TEST_F(Write, SaveIntoMissingDirectoryFailsAndKeepsFileName)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    // The pointer itself is kept, so a failed save must not replace the stored name.
    const char *before = p->filename;
    std::string target = dir.file("nodir/t.txt");
    EXPECT_EQ(preset_saveas(p, target.c_str()), 0);
    EXPECT_EQ(m.error(), "Unable to open " + target + ": No such file or directory");
    EXPECT_EQ(p->filename, before);
}

TEST_F(Write, UnnamedPresetIsNotSavedIntoTheWorkingFolder)
{
    vector *list = vector_pointer_init(0);
    vector_append_element(list, objman_add_string(m.objman, "\"A=1\"\r\n"));
    // An empty file name means no target; the save must fail before creating anything.
    Preset *p = preset_new_objman(list, "", nullptr, 0, m.objman);
    ASSERT_NE(p, nullptr);
    preset_ownlist(p);
    // The working folder may already hold files, so only the change in its temporaries is checked.
    auto before = temporaries(".");
    EXPECT_EQ(preset_save(p), 0);
    EXPECT_EQ(m.error(), "Unable to open : No such file or directory");
    EXPECT_EQ(temporaries("."), before);
}

TEST_F(Write, DirectoryTargetIsLeftIntact)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    std::string target = dir.file("isdir");
    std::filesystem::create_directory(target);
    write_file(target + "/keep", "precious");
    const char *before = p->filename;
    EXPECT_EQ(preset_saveas(p, target.c_str()), 0);
    // The folder and its contents are untouched, and no temporary is left beside it.
    EXPECT_EQ(m.error(), "Unable to save " + target + ": Is a directory");
    EXPECT_EQ(read_file(target + "/keep"), "precious");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(p->filename, before);
}

// The temporary's name must fit a folder entry even where the target's only just does.
TEST_F(Write, LongFileNamesSaveUpToTheSystemsLimit)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    // 255 bytes is the usual single-name limit; the save must still find a temporary name that
    // fits.
    std::string longest = dir.file(std::string(255, 'n'));
    ASSERT_EQ(preset_saveas(p, longest.c_str()), 1) << m.error();
    EXPECT_EQ(read_file(longest), crlf({START, "\"PresetName=s\"", "\"A=1\"", END}));
    std::string overlong = dir.file(std::string(256, 'n'));
    EXPECT_EQ(preset_saveas(p, overlong.c_str()), 0);
    EXPECT_EQ(m.error(), "Unable to open " + overlong + ": File name too long");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// Root may write any file, so the read-only target is tried as an unprivileged user in a child
// process.
TEST_F(Write, ReadOnlyTargetIsNotReplaced)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    std::string target = dir.file("ro.txt");
    write_file(target, "old bytes");
    chmod(target.c_str(), 0444);
    // The folder is opened to everyone, so only the target's own mode stops the unprivileged save.
    chmod(dir.path().c_str(), 0777);
    std::string msg = run_unprivileged([&] {
        int ok = preset_saveas(p, target.c_str());
        return std::to_string(ok) + ":" + out_string(objman_err(m.objman));
    });
    EXPECT_EQ(msg, "0:Unable to access " + target + ": Permission denied");
    EXPECT_EQ(read_file(target), "old bytes");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

TEST_F(Write, OutOfMemoryWhileSavingFailsCleanly)
{
    Preset *p = read("c.txt", crlf({START, "\"A=1\"", "\"B=2\"", END, START, "\"C=3\"", END}));
    std::string target = dir.file("t.txt");
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1);
    // Reference bytes for any save that succeeds despite an injected failure.
    std::string good = read_file(target);
    std::string other = dir.file("u.txt");
    xmalloc_reset_count();
    ASSERT_EQ(preset_saveas(p, other.c_str()), 1);
    // The allocations one full save makes; each is then failed in turn.
    long total = xmalloc_count();
    ASSERT_GT(total, 0);
    int failures = 0;
    for (long n = 1; n <= total; n++) {
        std::string fresh = dir.file("n" + std::to_string(n) + ".txt");
        xmalloc_fail_at(n);
        int ok = preset_saveas(p, fresh.c_str());
        // Injection is switched off right after the save, so the checks below run without injected
        // failures.
        xmalloc_fail_at(0);
        if (ok) {
            EXPECT_EQ(read_file(fresh), good);
        } else {
            failures++;
            EXPECT_NE(m.error().find("Out of memory"), std::string::npos) << n << ": " << m.error();
            EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
        }
    }
    // At least one counted allocation must make the save fail, or the injection never reached the
    // writer.
    EXPECT_GT(failures, 0);
}

} // namespace
