// Saves under injected failures: whichever step fails (creating the temporary, a write, the flush,
// the fsync, keeping the permissions, the close, the rename), the target keeps exactly its old
// bytes (or stays absent), the failure is reported with its message, nothing is left beside the
// target, and the next save writes the new bytes. A failed sync of the folder comes after the
// rename: it is reported, and the target already holds the new bytes.
#include <gtest/gtest.h>

#include <string>

#include "doc.h"
#include "faultinject.h"
#include "merge.h"
#include "preset.h"
#include "preset_helpers.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "testutil.h"

namespace {

struct KindCase {
    FaultKind kind;
    const char *name;
    const char *message; // "%s" stands for the target
    bool replaced;       // the failure comes after the new bytes took the target's place
};

const KindCase KINDS[] = {
    {FAULT_CREATE, "create", "Unable to open %s: Input/output error", false},
    {FAULT_WRITE, "write", "Write error: Input/output error", false},
    {FAULT_FLUSH, "flush", "Write error: Input/output error", false},
    {FAULT_FSYNC, "fsync", "Write error: Input/output error", false},
    {FAULT_PERMS, "permissions", "Unable to save %s: Input/output error", false},
    {FAULT_CLOSE, "close", "Unable to close %s: Input/output error", false},
    {FAULT_RENAME, "rename", "Unable to save %s: Input/output error", false},
    {FAULT_DIRSYNC, "folder sync", "Unable to sync the folder of %s: Input/output error", true},
};

std::string message(const KindCase &k, const std::string &target)
{
    std::string text = k.message;
    size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, target);
}

const std::vector<std::string> NONE;

// Operations of `kind` in one clean run of `save`.
template <typename Save> long operations(FaultKind kind, Save save)
{
    fault_reset();
    EXPECT_TRUE(save());
    long n = fault_count(kind);
    fault_reset();
    return n;
}

// For each failure point of `k` in `save` (counted in a clean run after `prepare`): prepare, make
// that operation fail, and hand over to `check`, which sees the answer.
template <typename Prepare, typename Save, typename Check>
void each_failure(const KindCase &k, Prepare prepare, Save save, Check check)
{
    prepare();
    long total = operations(k.kind, save);
    ASSERT_GT(total, 0) << k.name;
    for (long n = 1; n <= total; n++) {
        SCOPED_TRACE(std::string(k.name) + " #" + std::to_string(n));
        prepare();
        fault_fail_at(k.kind, n);
        bool ok = save();
        fault_reset();
        check(ok);
    }
}

struct FaultFixture : ::testing::Test {
    TempDir dir;
    Manager m;
    void TearDown() override { fault_reset(); }

    Preset *read(const std::string &bytes)
    {
        write_file(dir.file("in.txt"), bytes);
        Preset *p = preset_new_from_file_objman(dir.file("in.txt").c_str(), nullptr, m.objman);
        EXPECT_NE(p, nullptr) << m.error();
        return p;
    }

    // Every failure point of every kind, with and without an old target; `p` must save as `want`.
    void every_failure(Preset *p, const std::string &want)
    {
        std::string target = dir.file("target.txt");
        for (const KindCase &k : KINDS) {
            for (bool existed : {true, false}) {
                SCOPED_TRACE(existed ? "over old" : "new");
                auto prepare = [&] {
                    remove(target.c_str());
                    if (existed)
                        write_file(target, "old\r\n");
                };
                auto save = [&] { return preset_saveas(p, target.c_str()) == 1; };
                // A new file has no permissions to keep.
                if (k.kind == FAULT_PERMS && !existed) {
                    prepare();
                    EXPECT_EQ(operations(k.kind, save), 0);
                    continue;
                }
                each_failure(k, prepare, save, [&](bool ok) {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(m.error(), message(k, target));
                    if (k.replaced) {
                        EXPECT_EQ(read_file(target), want);
                    } else {
                        EXPECT_EQ(file_exists(target), existed);
                        if (existed) {
                            EXPECT_EQ(read_file(target), "old\r\n");
                        }
                    }
                    EXPECT_EQ(temporaries(dir.path()), NONE);
                });
                EXPECT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
                EXPECT_EQ(read_file(target), want);
            }
        }
    }
};

TEST_F(FaultFixture, SinglePresetKeepsOldOrNewBytes)
{
    Preset *p =
        read(crlf({"\"PresetName=solo\"", "\"Out1_Amplitude=2\"", "\"Preset_Notes=a\r\nb\r\n\""}));
    every_failure(p, crlf({START, "\"PresetName=solo\"", "\"Preset_Notes=a\r\nb\r\n\"",
                           "\"Out1_Amplitude=2\"", END}));
}

TEST_F(FaultFixture, ChainKeepsOldOrNewBytes)
{
    std::string chain =
        crlf({START, "\"PresetName=a\"", "\"Repeat_Chain=2\"", END, START, "\"PresetName=b\"",
              "\"Loaded_Frequencies=100,200\"", END, START, "\"PresetName=c\"", END});
    Preset *p = read(chain);
    // A changed repeat count goes into the first child on every save, failed or not.
    ASSERT_EQ(preset_setrepeatchain(p, 5), 1);
    std::string want = chain;
    want.replace(want.find("Repeat_Chain=2"), 14, "Repeat_Chain=5");
    every_failure(p, want);
}

// The document reports the failure, keeps its content and history, and saves later.
TEST(DocumentFault, FailedSaveReportsAndDocumentStaysUsable)
{
    TempDir dir;
    std::string source = dir.file("chain.txt");
    write_file(source, crlf({START, "\"PresetName=a\"", "\"Out1_Amplitude=1\"", END, START,
                             "\"PresetName=b\"", END}));
    Doc *doc = doc_new(nullptr);
    char err[1024] = "";
    ASSERT_EQ(doc_openfile(doc, source.c_str(), err, sizeof err, nullptr, 0), 1) << err;
    int all[] = {0, 1};
    ASSERT_EQ(doc_setamplitude(doc, 2.5, all, 2), 1);
    std::string target = dir.file("target.txt");
    std::string probe = dir.file("probe.txt");
    ASSERT_EQ(doc_saveas(doc, probe.c_str(), err, sizeof err, nullptr, 0), 1) << err;
    std::string want = read_file(probe);

    for (const KindCase &k : KINDS) {
        each_failure(
            k, [&] { write_file(target, "old\r\n"); },
            [&] { return doc_saveas(doc, target.c_str(), err, sizeof err, nullptr, 0) == 1; },
            [&](bool ok) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(std::string(err), message(k, target));
                EXPECT_EQ(std::string(doc_lasterror(doc)), message(k, target));
                EXPECT_EQ(read_file(target), k.replaced ? want : "old\r\n");
                EXPECT_EQ(temporaries(dir.path()), NONE);
                EXPECT_EQ(doc_childrencount(doc), 2);
                EXPECT_EQ(doc_amplitudeat(doc, 1), 2.5);
            });
    }
    // Still editable, undoable and savable.
    ASSERT_EQ(doc_setamplitude(doc, 3, all, 2), 1);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(doc_amplitudeat(doc, 0), 2.5);
    ASSERT_EQ(doc_saveas(doc, target.c_str(), err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(target), want);
    EXPECT_EQ(std::string(doc_filename(doc)), target);
    doc_free(doc);
}

// A named merge output: an operation that fails at any step leaves the file as the operation before
// it committed it, and the next operation carries on from there. The outputs write through stdio,
// so a failing write shows at the flush; the write seam is the preset writer's.
TEST(MergeFault, FailedOperationLeavesTheOutputAsTheLastOneLeftIt)
{
    TempDir dir;
    write_file(dir.file("a.txt"),
               crlf({"\"PresetName=A\"", "\"Loaded_Programs=P\"", "\"Loaded_Frequencies=727\""}));
    std::string target = dir.file("out.txt");
    const char *files[] = {nullptr};
    std::string a = dir.file("a.txt");
    files[0] = a.c_str();
    const std::string freqlist = "727\r\n";
    const std::string merged = crlf(
        {START, "\"Loaded_Frequencies=727\"", "\"Loaded_Programs=P\"", "\"Preset_Notes=\"", END});
    const std::string csv = "\"P\",CUST,,\"\",\"727\",,,180\r\n";
    char err[1024];
    Merge *merge = nullptr;

    for (const KindCase &k : KINDS) {
        if (k.kind == FAULT_WRITE)
            continue;
        each_failure(
            k,
            [&] {
                merge_free(merge);
                write_file(target, "old\r\n");
                err[0] = '\0';
                merge = merge_new(target.c_str(), 1, files, 0, nullptr, err, sizeof err, nullptr);
                ASSERT_NE(merge, nullptr) << err;
                ASSERT_EQ(merge_makefreqlist(merge), 1) << err;
            },
            [&] { return merge_mergepresets(merge) == 1; },
            [&](bool ok) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(std::string(err), message(k, target));
                std::string before = freqlist + (k.replaced ? merged : "");
                EXPECT_EQ(read_file(target), before);
                ASSERT_EQ(merge_makecsv(merge), 1) << err;
                EXPECT_EQ(read_file(target), before + csv);
                EXPECT_EQ(temporaries(dir.path()), NONE);
            });
    }
    merge_free(merge);
}

} // namespace
