// The document's history: states, the selection and edited flag recorded with them, opening,
// saving, undo and redo, and that states sharing unchanged children never see each other's edits.
#include <cstdio>
#include <functional>

#include "doc_helpers.h"
#include "doc_internal.h"
#include "xmalloc.h"

namespace {

struct History : DocFixture {
    // Opens `bytes` afresh as chain.txt, runs `edits` with the n-th allocation failing, and checks
    // that undo still reaches the file's own state; answers what `edits` answered.
    template <typename Edits> int failAndUndo(long n, const std::string &bytes, Edits edits)
    {
        doc_free(doc);
        doc = doc_new(nullptr);
        open("chain.txt", bytes);
        std::string first = content_of(doc);
        xmalloc_fail_at(n);
        int r = edits();
        xmalloc_fail_at(0);
        while (doc_undo(doc, nullptr, 0))
            ;
        EXPECT_EQ(content_of(doc), first);
        return r;
    }
};

std::vector<int> appstate(Doc *doc, int *edited, int *undo, int *redo)
{
    int count = -1;
    const int *sel = doc_appstate(doc, edited, &count, undo, redo);
    return sel ? std::vector<int>(sel, sel + count) : std::vector<int>{-1};
}

std::string listing(Doc *doc)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    doc_print_appstate(doc, out);
    fclose(out);
    std::string result(text, size);
    free(text);
    return result;
}

TEST_F(History, EmptyDocumentAnswersItsEmptyResults)
{
    EXPECT_EQ(doc_save(doc, err, sizeof err, nullptr, 0), 0);
    EXPECT_STREQ(err, "No preset opened");
    EXPECT_EQ(doc_saveas(doc, path("x.txt").c_str(), err, sizeof err, nullptr, 0), 0);
    EXPECT_STREQ(err, "No preset opened");
    EXPECT_EQ(doc_filename(doc), nullptr);
    EXPECT_STREQ(doc_lasterror(doc), "");
    EXPECT_EQ(doc_canundo(doc), 0);
    EXPECT_EQ(doc_canredo(doc), 0);
    EXPECT_EQ(doc_undo(doc, nullptr, 0), 0);
    EXPECT_EQ(doc_redo(doc), 0);
    int edited = -1, undo = -1, redo = -1;
    EXPECT_EQ(appstate(doc, &edited, &undo, &redo), std::vector<int>{-1});
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(undo, 0);
    EXPECT_EQ(redo, 0);
    EXPECT_EQ(listing(doc), "");
    // The error buffer is truncated to the caller's size.
    char small[4];
    EXPECT_EQ(doc_save(doc, small, sizeof small, nullptr, 0), 0);
    EXPECT_STREQ(small, "No ");
}

TEST_F(History, UndoAndRedoHandBackTheRecordedSelectionAndFlag)
{
    open("chain.txt", numbered_chain(5));
    const int sel[] = {1, 3};
    ASSERT_EQ(doc_setamplitude(doc, 2.5, sel, 2), 1);
    EXPECT_EQ(doc_canundo(doc), 1);
    EXPECT_EQ(doc_canredo(doc), 0);
    int edited, undo, redo;
    // A state just made by an edit has no record yet: the document's own flag, no selection.
    EXPECT_EQ(appstate(doc, &edited, &undo, &redo), std::vector<int>{-1});
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(undo, 1);

    const int now[] = {4};
    ASSERT_EQ(doc_undo(doc, now, 1), 1);
    EXPECT_EQ(appstate(doc, &edited, &undo, &redo), (std::vector<int>{1, 3}));
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(undo, 0);
    EXPECT_EQ(redo, 1);
    EXPECT_DOUBLE_EQ(doc_amplitudeat(doc, 1), 2);

    ASSERT_EQ(doc_redo(doc), 1);
    EXPECT_EQ(appstate(doc, &edited, &undo, &redo), std::vector<int>{4});
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(undo, 1);
    EXPECT_EQ(redo, 0);
    EXPECT_DOUBLE_EQ(doc_amplitudeat(doc, 1), 2.5);

    // Undoing from the newest state records it again.
    ASSERT_EQ(doc_undo(doc, sel, 1), 1);
    ASSERT_EQ(doc_redo(doc), 1);
    EXPECT_EQ(appstate(doc, &edited, &undo, &redo), std::vector<int>{1});

    // Neither step changes the document's flag, and the ends refuse without changing anything.
    EXPECT_EQ(doc_redo(doc), 0);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(doc_undo(doc, nullptr, 0), 0);
    EXPECT_EQ(doc_canredo(doc), 1);
    EXPECT_EQ(doc->edited, 1);
}

TEST_F(History, AnEditInsideTheHistoryCutsTheRedoTailAndItsRecords)
{
    open("chain.txt", numbered_chain(12));
    for (int i = 0; i < 4; i++) {
        const int sel[] = {i};
        ASSERT_EQ(doc_setduty(doc, 10 + i, sel, 1), 1);
    }
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    const int sel[] = {0, 2, 5, 9, 11};
    ASSERT_EQ(doc_setgate1(doc, 1, sel, 5), 1);
    EXPECT_EQ(vector_length(doc->presets), 4);
    EXPECT_EQ(doc->curindex, 3);
    EXPECT_EQ(doc_canredo(doc), 0);
    EXPECT_EQ(maptable_length(doc->map), 3);
    EXPECT_EQ(listing(doc), "  1: edited: 0, selcount:1, list:0\r\n"
                            "  2: edited: 1, selcount:1, list:1\r\n"
                            "  3: edited: 1, selcount:5, list:0, ..., 9, 11\r\n"
                            "  *4: edited: 0, selcount:0, list:NULL\r\n");
    const int three[] = {7, 8, 9};
    ASSERT_EQ(doc_undo(doc, three, 3), 1);
    EXPECT_EQ(listing(doc), "  1: edited: 0, selcount:1, list:0\r\n"
                            "  2: edited: 1, selcount:1, list:1\r\n"
                            "  *3: edited: 1, selcount:5, list:0, ..., 9, 11\r\n"
                            "  4: edited: 1, selcount:3, list:7, 8, 9\r\n");
    // A state inside the history keeps the record made when it was first left.
    const int other[] = {6};
    ASSERT_EQ(doc_undo(doc, other, 1), 1);
    ASSERT_EQ(doc_redo(doc), 1);
    EXPECT_EQ(appstate(doc, nullptr, nullptr, nullptr), (std::vector<int>{0, 2, 5, 9, 11}));
}

TEST_F(History, OpeningAddsAStateAfterTheCurrentOne)
{
    open("a.txt", numbered_chain(2, "a"));
    open("b.txt", numbered_chain(3, "b"));
    EXPECT_EQ(doc_childrencount(doc), 3);
    EXPECT_EQ(doc->edited, 0);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(names_of(doc), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(doc_filename(doc), path("a.txt"));
}

TEST_F(History, TwoFailedOpensReportOnlyTheSecond)
{
    EXPECT_EQ(doc_openfile(doc, path("one.txt").c_str(), err, sizeof err, nullptr, 0), 0);
    EXPECT_EQ(doc_openfile(doc, path("two.txt").c_str(), err, sizeof err, nullptr, 0), 0);
    EXPECT_EQ(std::string(err),
              "Unable to open preset file " + path("two.txt") + ": No such file or directory");
    EXPECT_EQ(doc_canundo(doc), 0);
    EXPECT_EQ(doc_filename(doc), nullptr);
}

TEST_F(History, TheCallersFileNameBufferMayChangeAfterOpening)
{
    std::string name = put("keep.txt", numbered_chain(2));
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    ASSERT_EQ(doc_openfile(doc, buffer.data(), err, sizeof err, nullptr, 0), 1);
    buffer[buffer.size() - 2] = 'X';
    EXPECT_EQ(doc_filename(doc), name);
}

TEST_F(History, SavingAddsAStateAndWritesTheSameBytes)
{
    std::string bytes = numbered_chain(3);
    open("chain.txt", bytes);
    const int sel[] = {1};
    ASSERT_EQ(doc_setcomment(doc, "note", sel, 1), 1);
    ASSERT_EQ(doc_saveas(doc, path("copy.txt").c_str(), err, sizeof err, sel, 1), 1) << err;
    EXPECT_EQ(doc->edited, 0);
    EXPECT_EQ(doc_filename(doc), path("copy.txt"));
    std::string saved = read_file(path("copy.txt"));
    EXPECT_EQ(saved, content_of(doc));
    // What the library wrote reads back and saves again to the same bytes.
    Doc *again = doc_new(nullptr);
    ASSERT_EQ(doc_openfile(again, path("copy.txt").c_str(), err, sizeof err, nullptr, 0), 1);
    ASSERT_EQ(doc_save(again, err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(path("copy.txt")), saved);
    doc_free(again);

    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(doc_filename(doc), path("chain.txt"));
    EXPECT_EQ(read_file(path("chain.txt")), bytes);
    ASSERT_EQ(doc_save(doc, err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(path("chain.txt")), saved);
}

TEST_F(History, AFailedSaveKeepsItsStateAndTheFlag)
{
    open("chain.txt", numbered_chain(2));
    const int sel[] = {0};
    ASSERT_EQ(doc_setamplitude(doc, 3, sel, 1), 1);
    std::string target = path("missing/out.txt");
    EXPECT_EQ(doc_saveas(doc, target.c_str(), err, sizeof err, sel, 1), 0);
    EXPECT_EQ(std::string(err), "Unable to open " + target + ": No such file or directory");
    EXPECT_STREQ(doc_lasterror(doc), err);
    EXPECT_EQ(doc->edited, 1);
    EXPECT_EQ(vector_length(doc->presets), 3);
    EXPECT_EQ(doc_filename(doc), path("chain.txt"));
}

// Each state, seen through the interface, stays what it was when it was made, whatever later states
// change in the children they share.
struct Step {
    const char *what;
    std::function<void(History &)> run;
};

void set_amplitude(History &t)
{
    const int sel[] = {1, 2};
    ASSERT_EQ(doc_setamplitude(t.doc, 7.25, sel, 2), 1);
}
void set_name(History &t)
{
    const int sel[] = {0, 2};
    ASSERT_EQ(doc_setname(t.doc, "renamed", sel, 2), 1);
}
void delete_one(History &t)
{
    const int sel[] = {1};
    ASSERT_EQ(doc_deletechildren(t.doc, sel, 1), 1);
}
void move_down(History &t)
{
    const int sel[] = {0};
    ASSERT_EQ(doc_move_down(t.doc, sel, 1), 1);
}
void import_file(History &t)
{
    std::string file = t.put("extra.txt", numbered_chain(2, "x"));
    ASSERT_EQ(doc_import(t.doc, file.c_str(), 1, t.err, sizeof t.err, nullptr, 0, 1), 2) << t.err;
}
void paste_child(History &t)
{
    std::string text = block_of({"PresetName=pasted", "Out1_Amplitude=9"});
    ASSERT_EQ(doc_paste(t.doc, text.c_str(), 0, t.err, sizeof t.err, nullptr, 0), 1) << t.err;
}
void save_with_count(History &t)
{
    ASSERT_EQ(doc_setrepeatchain(t.doc, 4, nullptr, 0), 1);
    ASSERT_EQ(doc_saveas(t.doc, t.path("saved.txt").c_str(), t.err, sizeof t.err, nullptr, 0), 1)
        << t.err;
}
void read_derived_names(History &t)
{
    const int sel[] = {0};
    ASSERT_EQ(doc_setduty(t.doc, 20, sel, 1), 1);
    // Children without a name record take their file's name and write it into themselves.
    ASSERT_EQ(names_of(t.doc)[1], "chain");
}

TEST_F(History, StatesNeverSeeLaterEdits)
{
    const std::vector<std::vector<Step>> sequences = {
        {{"amplitude", set_amplitude}, {"name", set_name}, {"amplitude", set_amplitude}},
        {{"amplitude", set_amplitude}, {"delete", delete_one}, {"name", set_name}},
        {{"move", move_down}, {"amplitude", set_amplitude}, {"import", import_file}},
        {{"import", import_file}, {"name", set_name}, {"delete", delete_one}},
        {{"paste", paste_child}, {"amplitude", set_amplitude}, {"move", move_down}},
        {{"save", save_with_count}, {"amplitude", set_amplitude}, {"save", save_with_count}},
        {{"names", read_derived_names}, {"name", set_name}, {"save", save_with_count}},
    };
    for (const auto &sequence : sequences) {
        std::string trace;
        for (const auto &step : sequence)
            trace += std::string(step.what) + " ";
        SCOPED_TRACE(trace);
        doc_free(doc);
        doc = doc_new(nullptr);
        // Child 1 has no name record, so reading its name writes one.
        open("chain.txt", chain_of({{"PresetName=first", "Out1_Amplitude=1"},
                                    {"Out1_Amplitude=2", "Preset_Notes=two"},
                                    {"PresetName=third", "Duty_Cycle=30"},
                                    {"PresetName=fourth"}}));
        std::vector<std::string> seen = {content_of(doc)};
        for (const auto &step : sequence) {
            step.run(*this);
            seen.push_back(content_of(doc));
        }
        for (size_t i = seen.size() - 1; i-- > 0;) {
            ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
            // A save step is two states: its count edit and the save itself.
            while (doc->curindex > 0 && content_of(doc) != seen[i] && doc_undo(doc, nullptr, 0))
                ;
            EXPECT_EQ(content_of(doc), seen[i]) << "state " << i;
        }
        EXPECT_EQ(content_of(doc), seen[0]);
        while (doc_redo(doc))
            ;
        EXPECT_EQ(content_of(doc), seen.back());
    }
}

// A name a child derives from the file name marks only the child: reading it, as the editor's list
// does, never changes what a save of the unedited chain writes.
TEST_F(History, ReadingDerivedNamesNeverChangesWhatASaveWrites)
{
    const std::string bytes = chain_of(
        {{"PresetName=first", "Out1_Amplitude=1"}, {"Out1_Amplitude=2"}, {"Duty_Cycle=30"}});
    open("chain.txt", bytes);
    EXPECT_EQ(names_of(doc), (std::vector<std::string>{"first", "chain", "chain"}));
    EXPECT_STREQ(doc_nameat(doc, 2), "chain");
    const int both[] = {1, 2};
    EXPECT_STREQ(doc_namechildren(doc, both, 2), "chain");
    ASSERT_EQ(doc_saveas(doc, path("saved.txt").c_str(), err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(path("saved.txt")), bytes);
    // Read again in the saved state, the names still stay out of the file.
    EXPECT_EQ(names_of(doc), (std::vector<std::string>{"first", "chain", "chain"}));
    ASSERT_EQ(doc_save(doc, err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(path("saved.txt")), bytes);
}

TEST_F(History, SavedBytesOfEachStateStayApart)
{
    open("chain.txt",
         chain_of({{"PresetName=a", "Out1_Amplitude=1"}, {"PresetName=b"}, {"PresetName=c"}}));
    const int first[] = {0};
    ASSERT_EQ(doc_setrepeatchain(doc, 3, nullptr, 0), 1);
    ASSERT_EQ(doc_saveas(doc, path("s1.txt").c_str(), err, sizeof err, nullptr, 0), 1) << err;
    ASSERT_EQ(doc_setamplitude(doc, 6, first, 1), 1);
    ASSERT_EQ(doc_saveas(doc, path("s2.txt").c_str(), err, sizeof err, nullptr, 0), 1) << err;
    std::string s1 = read_file(path("s1.txt")), s2 = read_file(path("s2.txt"));
    EXPECT_NE(s1.find("\"Repeat_Chain=3\"\r\n"), std::string::npos);
    EXPECT_NE(s2.find("\"Out1_Amplitude=6\"\r\n"), std::string::npos);
    EXPECT_EQ(s1.find("\"Out1_Amplitude=6\"\r\n"), std::string::npos);
    // Back in the opened state, neither the count nor the amplitude is there.
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    ASSERT_EQ(doc_saveas(doc, path("s0.txt").c_str(), err, sizeof err, nullptr, 0), 1) << err;
    std::string s0 = read_file(path("s0.txt"));
    EXPECT_EQ(s0.find("Repeat_Chain"), std::string::npos);
    EXPECT_NE(s0.find("\"Out1_Amplitude=1\"\r\n"), std::string::npos);
    // That save cut the later states; saving the same content again gives the same bytes.
    ASSERT_EQ(doc_saveas(doc, path("s0b.txt").c_str(), err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(read_file(path("s0b.txt")), s0);
}

TEST_F(History, RunningOutOfMemoryAnywhereLeavesEarlierStatesIntact)
{
    std::string extra = put("extra.txt", numbered_chain(2, "x"));
    std::string paste = block_of({"PresetName=p"});
    std::string bytes =
        chain_of({{"PresetName=a", "Out1_Amplitude=1"}, {"Duty_Cycle=20"}, {"PresetName=c"}});
    auto edits = [&] {
        const int sel[] = {0, 1};
        doc_setamplitude(doc, 4, sel, 2);
        doc_paste(doc, paste.c_str(), 1, err, sizeof err, sel, 1);
        doc_import(doc, extra.c_str(), 0, err, sizeof err, nullptr, 0, 1);
        // Names read in a later state; the first one may take its derived names itself.
        if (doc->curindex > 0)
            names_of(doc);
        doc_setrepeatchain(doc, 2, nullptr, 0);
        doc_saveas(doc, path("out.txt").c_str(), err, sizeof err, nullptr, 0);
        const int del[] = {0};
        doc_deletechildren(doc, del, 1);
    };
    open("chain.txt", bytes);
    xmalloc_reset_count();
    edits();
    long allocations = xmalloc_count();
    for (long n = 1; n <= allocations; n++) {
        SCOPED_TRACE(n);
        failAndUndo(n, bytes, [&] {
            edits();
            return 0;
        });
    }
}

// An import that cannot make its own state imports nothing: undo must always reach the first.
TEST_F(History, AnImportThatRunsOutOfMemoryNeverChangesTheStateBeforeIt)
{
    std::string extra = put("extra.txt", numbered_chain(2, "x"));
    std::string bytes = chain_of({{"PresetName=a"}, {"PresetName=b"}});
    for (long n = 1;; n++) {
        SCOPED_TRACE(n);
        auto import = [&] {
            return doc_import(doc, extra.c_str(), 0, err, sizeof err, nullptr, 0, 1);
        };
        if (failAndUndo(n, bytes, import))
            break;
    }
}

} // namespace
