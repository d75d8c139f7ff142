// Saves under injected failures: whichever write, flush, fsync, close or rename fails, the target
// keeps exactly its old bytes (or stays absent), the failure is reported with its message, nothing
// is left beside the target, and the next save writes the new bytes.
#include <gtest/gtest.h>

#include <string>

#include "doc.h"
#include "faultinject.h"
#include "preset.h"
#include "preset_helpers.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "testutil.h"

namespace {

struct KindCase {
    FaultKind kind;
    const char *name;
    // The message for a failure when saving to `target`.
    std::string (*message)(const std::string &target);
};

const KindCase KINDS[] = {
    {FAULT_WRITE, "write", [](const std::string &) { return std::string("Write error: Input/output error"); }},
    {FAULT_FLUSH, "flush", [](const std::string &) { return std::string("Write error: Input/output error"); }},
    {FAULT_FSYNC, "fsync", [](const std::string &) { return std::string("Write error: Input/output error"); }},
    {FAULT_CLOSE, "close",
     [](const std::string &t) { return "Unable to close " + t + ".tmp: Input/output error"; }},
    {FAULT_RENAME, "rename", [](const std::string &t) { return "Unable to save " + t + ": Input/output error"; }},
};

const std::string START = "\"[Preset]\"";
const std::string END = "\"[/Preset]\"";

// Operations of `kind` in one clean save done by `save`.
template <typename Save> long operations(FaultKind kind, Save save)
{
    fault_reset();
    EXPECT_TRUE(save());
    long n = fault_count(kind);
    fault_reset();
    return n;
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
            long total = operations(k.kind, [&] { return preset_saveas(p, dir.file("probe.txt").c_str()) == 1; });
            ASSERT_GT(total, 0) << k.name;
            for (bool existed : {true, false}) {
                for (long n = 1; n <= total; n++) {
                    SCOPED_TRACE(std::string(k.name) + " #" + std::to_string(n) + (existed ? " over old" : " new"));
                    remove(target.c_str());
                    if (existed)
                        write_file(target, "old\r\n");
                    fault_fail_at(k.kind, n);
                    EXPECT_EQ(preset_saveas(p, target.c_str()), 0);
                    fault_reset();
                    EXPECT_EQ(m.error(), k.message(target));
                    EXPECT_EQ(file_exists(target), existed);
                    if (existed) {
                        EXPECT_EQ(read_file(target), "old\r\n");
                    }
                    EXPECT_FALSE(file_exists(target + ".tmp"));
                }
                EXPECT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
                EXPECT_EQ(read_file(target), want);
            }
        }
    }
};

TEST_F(FaultFixture, SinglePresetKeepsOldOrNewBytes)
{
    Preset *p = read(crlf({"\"PresetName=solo\"", "\"Out1_Amplitude=2\"", "\"Preset_Notes=a\r\nb\r\n\""}));
    every_failure(p, crlf({START, "\"PresetName=solo\"", "\"Preset_Notes=a\r\nb\r\n\"", "\"Out1_Amplitude=2\"", END}));
}

TEST_F(FaultFixture, ChainKeepsOldOrNewBytes)
{
    std::string chain = crlf({START, "\"PresetName=a\"", "\"Repeat_Chain=2\"", END, START, "\"PresetName=b\"",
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
    write_file(source, crlf({START, "\"PresetName=a\"", "\"Out1_Amplitude=1\"", END, START, "\"PresetName=b\"", END}));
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
        long total = operations(k.kind, [&] { return doc_saveas(doc, probe.c_str(), err, sizeof err, nullptr, 0) == 1; });
        ASSERT_GT(total, 0) << k.name;
        for (long n = 1; n <= total; n++) {
            SCOPED_TRACE(std::string(k.name) + " #" + std::to_string(n));
            write_file(target, "old\r\n");
            fault_fail_at(k.kind, n);
            EXPECT_EQ(doc_saveas(doc, target.c_str(), err, sizeof err, nullptr, 0), 0);
            fault_reset();
            EXPECT_EQ(std::string(err), k.message(target));
            EXPECT_EQ(std::string(doc_lasterror(doc)), k.message(target));
            EXPECT_EQ(read_file(target), "old\r\n");
            EXPECT_FALSE(file_exists(target + ".tmp"));
            EXPECT_EQ(doc_childrencount(doc), 2);
            EXPECT_EQ(doc_amplitudeat(doc, 1), 2.5);
        }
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

} // namespace
