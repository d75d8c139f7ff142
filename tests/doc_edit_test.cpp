// Structural edits, import, the clipboard text in both directions and the name enumerator.
#include <algorithm>
#include <climits>
#include <functional>

#include "doc_helpers.h"
#include "doc_internal.h"

namespace {

// Uses the fixture's doc and err, its open and put that write and open a named file, and its path.
struct Edit : DocFixture {};

using Names = std::vector<std::string>;

// Numbered chains name child i as c followed by i and give it amplitude i + 1; each edit here is
// one undo step, so three undos return to the opened chain.
TEST_F(Edit, DeleteAndMoveAreOneStepEach)
{
    open("chain.txt", numbered_chain(5));
    const int del[] = {1, 3};
    ASSERT_EQ(doc_deletechildren(doc, del, 2), 1);
    EXPECT_EQ(names_of(doc), (Names{"c0", "c2", "c4"}));
    // Set by a successful edit; undo and redo restore the value recorded with each state.
    EXPECT_EQ(doc->edited, 1);
    const int up[] = {2};
    ASSERT_EQ(doc_move_up(doc, up, 1), 1);
    EXPECT_EQ(names_of(doc), (Names{"c0", "c4", "c2"}));
    const int down[] = {0};
    ASSERT_EQ(doc_move_down(doc, down, 1), 1);
    EXPECT_EQ(names_of(doc), (Names{"c4", "c0", "c2"}));
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(names_of(doc), (Names{"c0", "c1", "c2", "c3", "c4"}));
}

// doc->presets holds one state after an open; the refused delete still adds one, though the
// children are unchanged and the document reads as unedited.
TEST_F(Edit, FailedOrEmptyEditsStillLeaveAnUndoStep)
{
    open("chain.txt", numbered_chain(3));
    const int bad[] = {7};
    EXPECT_EQ(doc_deletechildren(doc, bad, 1), 0);
    EXPECT_EQ(doc->edited, 0);
    EXPECT_EQ(vector_length(doc->presets), 2);
    EXPECT_EQ(doc_childrencount(doc), 3);
    // A null document answers 0.
    EXPECT_EQ(doc_deletechildren(nullptr, bad, 1), 0);
    // On a single preset there is nothing to move.
    open("single.txt", single_of({"PresetName=s"}));
    const int first[] = {0};
    // Moving down the only preset answers 0, yet the state count still grows.
    EXPECT_EQ(doc_move_down(doc, first, 1), 0);
    EXPECT_EQ(vector_length(doc->presets), 4);
}

// The selection is taken as a sorted set and placed before the child at pos of the original order;
// -1 or the chain length means the end. For {4, 1} at 3 the rest are c0 c2 c3 c5, and c1 c4 go in
// before c3. When pos names a selected child, the set lands before the next child that is not
// selected.
TEST_F(Edit, MovingChildrenPutsThemInOrderBeforeThePosition)
{
    struct Case {
        std::vector<int> list;
        int pos;
        Names names;
    };
    const Case cases[] = {
        {{2, 4}, 0, {"c2", "c4", "c0", "c1", "c3", "c5"}},
        {{0, 1}, 3, {"c2", "c0", "c1", "c3", "c4", "c5"}},
        {{4, 1}, 3, {"c0", "c2", "c1", "c4", "c3", "c5"}}, // taken in index order
        {{0, 2}, 6, {"c1", "c3", "c4", "c5", "c0", "c2"}},
        {{0, 2}, -1, {"c1", "c3", "c4", "c5", "c0", "c2"}},
        {{1, 3, 4}, 4, {"c0", "c2", "c1", "c3", "c4", "c5"}}, // inside the block: the gap closes
        {{5, 5, 0}, 3, {"c1", "c2", "c0", "c5", "c3", "c4"}}, // repeats count once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos);
        // A fresh document for each case, so each move is checked against a single opened state.
        doc_free(doc);
        doc = doc_new(nullptr);
        open("chain.txt", numbered_chain(6));
        ASSERT_EQ(doc_movechildren(doc, c.list.data(), (int)c.list.size(), c.pos), 1)
            << doc_lasterror(doc);
        EXPECT_EQ(names_of(doc), c.names);
        EXPECT_EQ(vector_length(doc->presets), 2);
        EXPECT_EQ(doc->edited, 1);
        // The children are moved, not copied: each keeps its own settings.
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(doc_amplitudeat(doc, i), std::stoi(c.names[i].substr(1)) + 1);
    }
}

// After undo, the restored selection is the one from before the move; after redo it is the
// selection that was passed to undo, here {2, 3}.
TEST_F(Edit, UndoAndRedoOfAMoveRestoreTheSelectionOnEitherSide)
{
    open("chain.txt", numbered_chain(5));
    const int sel[] = {0, 1};
    ASSERT_EQ(doc_movechildren(doc, sel, 2, 4), 1);
    EXPECT_EQ(names_of(doc), (Names{"c2", "c3", "c0", "c1", "c4"}));
    const int moved[] = {2, 3};
    ASSERT_EQ(doc_undo(doc, moved, 2), 1);
    EXPECT_EQ(names_of(doc), (Names{"c0", "c1", "c2", "c3", "c4"}));
    int edited = -1, count = -1;
    const int *restored = doc_appstate(doc, &edited, &count, nullptr, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int>(restored, restored + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(edited, 0);
    ASSERT_EQ(doc_redo(doc), 1);
    EXPECT_EQ(names_of(doc), (Names{"c2", "c3", "c0", "c1", "c4"}));
    restored = doc_appstate(doc, &edited, &count, nullptr, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int>(restored, restored + 2), (std::vector<int>{2, 3}));
    EXPECT_EQ(edited, 1);
}

// Refused moves set an error, and moves that change nothing answer 1; neither adds a state. Each
// call clears the previous error, so the cases that change nothing read an empty message. Position
// -1 means the end and the chain length is allowed, but -2 and 5 are not.
TEST_F(Edit, MovesThatCannotBeMadeOrChangeNothingLeaveNoState)
{
    struct Case {
        std::vector<int> list;
        int pos;
        int answer;
        std::string error;
    };
    const Case cases[] = {
        {{1, 3}, -2, 0, "Invalid position: -2 in a chain of 4"},
        {{1, 3}, 5, 0, "Invalid position: 5 in a chain of 4"},
        {{1, 4}, 0, 0, "Invalid selection: no child 4 in a chain of 4"},
        {{-1, 2}, 0, 0, "Invalid selection: no child -1 in a chain of 4"},
        {{}, 0, 1, ""},
        {{1, 2}, 1, 1, ""}, // already there, or dropped on itself
        {{1, 2}, 2, 1, ""},
        {{1, 2}, 3, 1, ""},
        {{2, 3}, -1, 1, ""},
    };
    open("chain.txt", numbered_chain(4));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos);
        EXPECT_EQ(doc_movechildren(doc, c.list.data(), (int)c.list.size(), c.pos), c.answer);
        EXPECT_EQ(std::string(doc_lasterror(doc)), c.error);
        EXPECT_EQ(names_of(doc), (Names{"c0", "c1", "c2", "c3"}));
        EXPECT_EQ(vector_length(doc->presets), 1);
        EXPECT_EQ(doc->edited, 0);
    }
    const int first[] = {0};
    // A single preset has no children to move; an empty document nothing at all.
    open("single.txt", single_of({"PresetName=s"}));
    // A single preset refuses with its own message; an empty or null document answers 0.
    EXPECT_EQ(doc_movechildren(doc, first, 1, 0), 0);
    EXPECT_EQ(std::string(doc_lasterror(doc)), "A single preset has no children to move");
    Doc *empty = doc_new(nullptr);
    EXPECT_EQ(doc_movechildren(empty, first, 1, 0), 0);
    EXPECT_EQ(doc_movechildren(nullptr, first, 1, 0), 0);
    doc_free(empty);
}

// Runs are in seconds: a is 60 + 180 = 240, with no ×3 for its Repeat_Chain; b's Schedule_Run_For
// of 1.5 gives 5400; a Repeat_Sequence of 0 gives -1, as does an index past the chain or a null
// document.
TEST_F(Edit, RunTimeOfEachChildIsOnePassWithoutTheChainRepeat)
{
    open("chain.txt", chain_of({{"PresetName=a", "Repeat_Chain=3", "Loaded_Frequencies=100=60,200"},
                                {"PresetName=b", "Schedule_Run_For=1.5"},
                                {"PresetName=c", "Repeat_Sequence=0", "Loaded_Frequencies=100=60"},
                                {"PresetName=d", "Loaded_Frequencies=100"}}));
    EXPECT_EQ(doc_runtimeat(doc, 0), 240);
    EXPECT_EQ(doc_runtimeat(doc, 1), 5400);
    EXPECT_EQ(doc_runtimeat(doc, 2), -1);
    EXPECT_EQ(doc_runtimeat(doc, 3), 180);
    EXPECT_EQ(doc_runtimeat(doc, 4), -1);
    EXPECT_EQ(doc_runtimeat(nullptr, 0), -1);
    EXPECT_EQ(doc_repeatchain(doc), 3);
}

TEST_F(Edit, CopiedChildrenPasteIntoAnotherDocumentInSelectionOrder)
{
    open("source.txt", numbered_chain(3, "s"));
    const int sel[] = {2, 0};
    // Copied text follows the order given, s2 before s0, unlike edits, which sort their selection.
    std::string text = copy_of(doc, {2, 0});
    EXPECT_EQ(text, block_of({"PresetName=s2", "Out1_Amplitude=3"}) +
                        block_of({"PresetName=s0", "Out1_Amplitude=1"}));
    (void)sel;

    Doc *other = doc_new(nullptr);
    ASSERT_EQ(doc_openfile(other, put("target.txt", numbered_chain(2, "t")).c_str(), err,
                           sizeof err, nullptr, 0),
              1);
    // Position 1 puts both blocks before t1, and the answer is the number of children added.
    EXPECT_EQ(doc_paste(other, text.c_str(), 1, err, sizeof err, nullptr, 0), 2) << err;
    EXPECT_EQ(names_of(other), (Names{"t0", "s2", "s0", "t1"}));
    EXPECT_EQ(doc_amplitudeat(other, 1), 3);
    EXPECT_EQ(other->edited, 1);
    // And back again: the pasted children copy to the very same text.
    EXPECT_EQ(copy_of(other, {1, 2}), text);
    // One undo removes both pasted children; the paste is a single step.
    ASSERT_EQ(doc_undo(other, nullptr, 0), 1);
    EXPECT_EQ(names_of(other), (Names{"t0", "t1"}));
    doc_free(other);
}

TEST_F(Edit, PastingIntoAnEmptyDocumentMakesAnUntitledChain)
{
    struct Case {
        std::string text;
        Names names;
    };
    const Case cases[] = {
        {block_of({"PresetName=one", "Duty_Cycle=20"}), {"one"}},
        {numbered_chain(3), {"c0", "c1", "c2"}},
        // Without block markers the text is one preset, named after the paste when it has no name.
        {single_of({"Duty_Cycle=20"}), {"Paste data"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        doc_free(doc);
        doc = doc_new(nullptr);
        // Into an empty document a paste leaves an untitled chain that is edited, with nothing
        // before it to undo to. A numbered chain has duty 50, and the other texts set 20.
        EXPECT_EQ(doc_paste(doc, c.text.c_str(), -1, err, sizeof err, nullptr, 0),
                  (int)c.names.size())
            << err;
        EXPECT_EQ(names_of(doc), c.names);
        EXPECT_STREQ(doc_filename(doc), "");
        EXPECT_EQ(doc_canundo(doc), 0);
        EXPECT_EQ(doc->edited, 1);
        EXPECT_EQ(doc_dutyat(doc, 0), c.names.size() == 3 ? 50 : 20);
    }
}

// The first text lacks a line ending after its last marker and the second has a line with no =;
// each is refused without adding a state. rfind with 0 checks only the start of the message, since
// a line number follows it.
TEST_F(Edit, UnreadablePasteTextFailsWithoutAState)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"\"[Preset]\"\r\n\"Duty_Cycle=20\"\r\n\"[/Preset]\"",
         "line too long (length > 2097152) on line "},
        {"\"[Preset]\"\r\n\"Duty_Cycle\"\r\n\"[/Preset]\"\r\n",
         "Invalid (missing =) preset file Paste data on line "},
    };
    open("chain.txt", numbered_chain(2));
    for (const Case &c : cases) {
        EXPECT_EQ(doc_paste(doc, c.text.c_str(), 0, err, sizeof err, nullptr, 0), 0);
        // The line count is the reader's own.
        EXPECT_EQ(std::string(err).rfind(c.error, 0), 0u) << err;
        EXPECT_EQ(vector_length(doc->presets), 1);
        EXPECT_EQ(doc->edited, 0);
    }
}

TEST_F(Edit, PastingIntoASinglePresetMakesItAChain)
{
    open("single.txt", single_of({"PresetName=solo"}));
    // Pasting at 0 puts p before solo, and one undo returns to the single preset.
    EXPECT_EQ(doc_paste(doc, block_of({"PresetName=p"}).c_str(), 0, err, sizeof err, nullptr, 0), 1)
        << err;
    EXPECT_EQ(names_of(doc), (Names{"p", "solo"}));
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(names_of(doc), (Names{"solo"}));
}

// With before set, the files go in before child pos in file order; with before 0 at 1 they land in
// reverse file order, b0 then a0 a1. Any position outside the chain, even INT_MIN or INT_MAX,
// appends, and at the end both settings give file order.
TEST_F(Edit, ImportPlacesFilesByPositionAndBefore)
{
    struct Case {
        int pos;
        int before;
        Names names;
    };
    const Case cases[] = {
        {1, 1, {"c0", "a0", "a1", "b0", "c1", "c2"}},
        {1, 0, {"c0", "b0", "a0", "a1", "c1", "c2"}},
        {-1, 1, {"c0", "c1", "c2", "a0", "a1", "b0"}},
        {-1, 0, {"c0", "c1", "c2", "a0", "a1", "b0"}},
        {99, 1, {"c0", "c1", "c2", "a0", "a1", "b0"}},
        {INT_MAX, 1, {"c0", "c1", "c2", "a0", "a1", "b0"}},
        {INT_MIN, 1, {"c0", "c1", "c2", "a0", "a1", "b0"}},
        {0, 1, {"a0", "a1", "b0", "c0", "c1", "c2"}},
    };
    std::string a = put("a.txt", numbered_chain(2, "a"));
    std::string b = put("b.txt", block_of({"PresetName=b0"}));
    const char *files[] = {a.c_str(), b.c_str()};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " before " << c.before);
        doc_free(doc);
        doc = doc_new(nullptr);
        open("chain.txt", numbered_chain(3));
        int added = -1;
        EXPECT_EQ(
            doc_importfiles(doc, files, 2, c.pos, err, sizeof err, nullptr, 0, c.before, &added), 1)
            << err;
        // added counts children, not files: a0, a1 and b0 make 3.
        EXPECT_EQ(added, 3);
        EXPECT_EQ(names_of(doc), c.names);
        // The whole import is one state after the open.
        EXPECT_EQ(vector_length(doc->presets), 2);
    }
}

TEST_F(Edit, ImportIntoAnEmptyDocumentOpensAnUntitledChain)
{
    std::string a = put("a.txt", single_of({"PresetName=a"}));
    std::string b = put("b.txt", numbered_chain(2, "b"));
    const char *files[] = {a.c_str(), b.c_str()};
    int added = -1;
    ASSERT_EQ(doc_importfiles(doc, files, 2, -1, err, sizeof err, nullptr, 0, 1, &added), 1) << err;
    EXPECT_EQ(added, 3);
    EXPECT_EQ(names_of(doc), (Names{"a", "b0", "b1"}));
    EXPECT_STREQ(doc_filename(doc), "");
    EXPECT_EQ(doc->edited, 1);
    // Saving an untitled chain has nowhere to go.
    EXPECT_EQ(doc_save(doc, err, sizeof err, nullptr, 0), 0);
    EXPECT_NE(std::string(err), "");
}

TEST_F(Edit, AFailedImportReportsTheFileAndKeepsWhatCameBefore)
{
    open("chain.txt", numbered_chain(2));
    std::string good = put("good.txt", single_of({"PresetName=g"}));
    std::string missing = path("missing.txt");
    const char *files[] = {good.c_str(), missing.c_str(), good.c_str()};
    int added = -1;
    // The import stops at the missing file: the first file's child stays at position 0, the third
    // file is never read, and added is 1.
    EXPECT_EQ(doc_importfiles(doc, files, 3, 0, err, sizeof err, nullptr, 0, 1, &added), 0);
    EXPECT_EQ(std::string(err),
              "Unable to open preset file " + missing + ": No such file or directory");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(names_of(doc), (Names{"g", "c0", "c1"}));
    EXPECT_EQ(doc_import(doc, missing.c_str(), 0, err, sizeof err, nullptr, 0, 0), 0);
    EXPECT_EQ(std::string(err),
              "Unable to open preset file " + missing + ": No such file or directory");
    EXPECT_EQ(vector_length(doc->presets), 3);
    // An import into an empty document that fails adds nothing.
    Doc *empty = doc_new(nullptr);
    // A failed import into an empty document leaves no step to undo and no children.
    EXPECT_EQ(doc_import(empty, missing.c_str(), 0, err, sizeof err, nullptr, 0, 0), 0);
    EXPECT_EQ(doc_canundo(empty), 0);
    EXPECT_EQ(doc_childrencount(empty), 0);
    doc_free(empty);
}

TEST_F(Edit, CopyDataSkipsIndicesOutsideTheChain)
{
    open("chain.txt", numbered_chain(2));
    // Index 5 is past the chain and skipped, so only c1 is copied; a selection with no index in
    // range gives empty text.
    EXPECT_EQ(copy_of(doc, {1, 5}), block_of({"PresetName=c1", "Out1_Amplitude=2"}));
    EXPECT_EQ(copy_of(doc, {-1, 5}), "");
    EXPECT_EQ(copy_of(doc, {}), "");
    // Copying is no edit and leaves the error buffer to errors.
    EXPECT_EQ(vector_length(doc->presets), 1);
    EXPECT_STREQ(doc_lasterror(doc), "");
    Doc *empty = doc_new(nullptr);
    // An empty document has nothing to copy, and the helper then reads <failed>.
    EXPECT_EQ(copy_of(empty, {0}), "<failed>");
    doc_free(empty);
}

// A selection out of order or with repeats means the sorted set of its indices to every operation
// that acts on children; an index outside the chain refuses the whole change with a message.
TEST_F(Edit, SelectionsAreTakenAsSortedSetsAndNeverChangePartly)
{
    using Op = std::function<int(Doc *, const int *, int)>;
    // Setters take an extra value, so they are wrapped to fit the same Op signature as delete and
    // move.
    const Op del = doc_deletechildren, up = doc_move_up, down = doc_move_down;
    const Op amplitude = [](Doc *d, const int *l, int n) { return doc_setamplitude(d, 9, l, n); };
    const Op name = [](Doc *d, const int *l, int n) { return doc_setname(d, "x", l, n); };
    const struct {
        const char *what;
        Op op;
        std::vector<int> sel;
        int result;
        Names names; // afterwards
        std::vector<double> amplitudes;
        std::string error; // "" when none
    } cases[] = {
        // Each case on as few lines as fit, which the formatter would spread over seven.
        // clang-format off
        {"delete out of order", del, {2, 0}, 1, {"c1", "c3", "c4"}, {2, 4, 5}, ""},
        {"delete a repeated child once", del, {1, 1}, 1,
         {"c0", "c2", "c3", "c4"}, {1, 3, 4, 5}, ""},
        {"delete with a child past the end", del, {0, 7}, 0,
         {"c0", "c1", "c2", "c3", "c4"}, {1, 2, 3, 4, 5},
         "Invalid selection: no child 7 in a chain of 5"},
        {"delete with a negative index", del, {3, -2}, 0,
         {"c0", "c1", "c2", "c3", "c4"}, {1, 2, 3, 4, 5},
         "Invalid selection: no child -2 in a chain of 5"},
        {"move up out of order", up, {3, 1}, 1,
         {"c1", "c0", "c3", "c2", "c4"}, {2, 1, 4, 3, 5}, ""},
        {"move down a repeated child once", down, {1, 1}, 1,
         {"c0", "c2", "c1", "c3", "c4"}, {1, 3, 2, 4, 5}, ""},
        {"move down beside an index past the end", down, {3, 9}, 1,
         {"c0", "c1", "c2", "c4", "c3"}, {1, 2, 3, 5, 4}, ""},
        {"set out of order", amplitude, {4, 0, 4}, 1,
         {"c0", "c1", "c2", "c3", "c4"}, {9, 2, 3, 4, 9}, ""},
        {"set with a child past the end", amplitude, {0, 5}, 0,
         {"c0", "c1", "c2", "c3", "c4"}, {1, 2, 3, 4, 5},
         "Invalid selection: no child 5 in a chain of 5"},
        {"set a text with a negative index", name, {-1, 2}, 0,
         {"c0", "c1", "c2", "c3", "c4"}, {1, 2, 3, 4, 5},
         "Invalid selection: no child -1 in a chain of 5"},
        // clang-format on
    };
    // Each case starts from a fresh five-child chain, amplitudes 1 to 5.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc_free(doc);
        doc = doc_new(nullptr);
        open("chain.txt", numbered_chain(5));
        // Delete and set refuse the whole selection when an index is outside the chain, while move
        // down with {3, 9} still moves c3 and answers 1.
        EXPECT_EQ(c.op(doc, c.sel.data(), (int)c.sel.size()), c.result);
        EXPECT_EQ(names_of(doc), c.names);
        std::vector<double> amplitudes;
        for (int i = 0; i < doc_childrencount(doc); i++)
            amplitudes.push_back(doc_amplitudeat(doc, i));
        EXPECT_EQ(amplitudes, c.amplitudes);
        // edited follows the answer: 1 after a change, 0 after a refusal.
        EXPECT_EQ(doc->edited, c.result);
        EXPECT_EQ(std::string(doc_lasterror(doc)), c.error);
        // The state left records the selection as the set it meant.
        ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
        int count = 0;
        const int *recorded = doc_appstate(doc, nullptr, &count, nullptr, nullptr);
        std::vector<int> set(c.sel);
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        EXPECT_EQ(std::vector<int>(recorded, recorded + count), set);
    }

    // Reading over a selection counts each child once.
    open("times.txt", chain_of({{"PresetName=a", "Schedule_Run_For=1"},
                                {"PresetName=b", "Schedule_Run_For=2"}}));
    const int twice[] = {1, 0, 1};
    // Child 1 counts once: 1 hour plus 2 hours gives 03:00:00, not 05:00:00.
    EXPECT_STREQ(doc_timechildren(doc, twice, 3), "03:00:00");
}

TEST_F(Edit, EnumeratorNamesASinglePresetOnce)
{
    open("single.txt", single_of({"Duty_Cycle=20"}));
    DocEnum *e = doc_enum_names(doc);
    // With no PresetName, the single preset takes its file's name; past the end, enum_next keeps
    // returning null.
    EXPECT_STREQ(enum_next(e), "single");
    EXPECT_EQ(enum_next(e), nullptr);
    EXPECT_EQ(enum_next(e), nullptr);
    enum_free(e);
    Doc *empty = doc_new(nullptr);
    EXPECT_EQ(names_of(empty), Names{});
    doc_free(empty);
}

} // namespace
