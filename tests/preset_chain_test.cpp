// Chains: import positions, deleting and moving selections, fast and full copies with their
// ownership of line lists, the repeat count through saving, and behaviour when memory runs out.
#include <gtest/gtest.h>

#include <functional>

#include "preset.h"
#include "preset_chain.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

// A chain file with one block per id, each block holding only "Id=<id>".
std::string chain_text(const std::vector<std::string> &ids)
{
    // For {"0","1"} the text is two blocks, each being the START marker, a quoted Id line and the
    // END marker, so even a single id yields a one-child chain rather than bare records.
    std::string text;
    for (const std::string &id : ids)
        text += crlf({START, "\"Id=" + id + "\"", END});
    return text;
}

// The last line of a key in the preset's own table, or "" when absent.
std::string line_of(Preset *p, const char *key)
{
    // Only the preset's own table is searched, so for a chain this sees the chain's keys, not
    // those of its children.
    Value *found = preset_own(p, key);
    if (!found)
        return "";
    // A key that occurs more than once yields its last line, which keeps its trailing CRLF, as the
    // expected strings throughout the tests show.
    return value_line(found, value_length(found) - 1);
}

// The ids of the children in chain order ("0,1,3"), checking that both vectors agree on every
// index.
std::string order(Preset *chain)
{
    // children holds the child presets and childrenlist their line lists at the same index; every
    // chain check goes through here, so a step that moves one vector without the other fails.
    EXPECT_EQ(vector_length(chain->children), vector_length(chain->childrenlist));
    std::string ids;
    for (int i = 0; i < vector_length(chain->children); i++) {
        Preset *child = child_of(chain, i);
        EXPECT_EQ(lines_of(child->copy),
                  lines_of(static_cast<vector *>(vector_elementat(chain->childrenlist, i))))
            << "child " << i;
        std::string line = line_of(child, "Id");
        // The Id line is quote, "Id=", value, quote, CRLF, so skipping 4 leading and 3 trailing
        // characters leaves the value: "\"Id=12\"\r\n" has 9 characters and gives substr(4, 2) =
        // "12".
        ids += (i ? "," : "") + line.substr(4, line.size() - 7);
    }
    return ids;
}

// Each test gets a fresh directory and manager; every preset read through the fixture is
// registered with m.objman and goes with it at the end, which is why the tests never free presets
// themselves.
class Chain : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;

    Preset *read(const std::string &name, const std::string &bytes)
    {
        return read_preset(dir, m, name, bytes);
    }

    Preset *five() { return read("five.txt", chain_text({"0", "1", "2", "3", "4"})); }

    // Reads `bytes` as the lists a clipboard paste would hand over.
    vector *lists_of(const std::string &bytes, int *havechildren)
    {
        // The bytes go through an in-memory Out wrapped as IO, the route a paste takes, so no file
        // is written; havechildren reports whether the text held blocks (1) or bare records (0).
        Out *text = out_new();
        out_writestr(text, bytes.c_str());
        IO *io = io_new_from_out(text);
        vector *list = preset_read_io(io, "Paste data", m.objman->err, havechildren, m.objman);
        // The IO is released before the Out it was made from, while the returned list goes to the
        // caller.
        io_free(io);
        out_free(text);
        return list;
    }
};

TEST_F(Chain, ImportPutsTheNewChildrenBeforePos)
{
    write_file(dir.file("n.txt"), crlf({"\"Id=n\""}));
    write_file(dir.file("abc.txt"), chain_text({"a", "b", "c"}));
    struct Case {
        std::string file;
        int pos;
        int added;
        std::string order;
    } cases[] = {
        {"n.txt", 0, 1, "n,0,1"},        {"n.txt", 1, 1, "0,n,1"},
        {"n.txt", 2, 1, "0,1,n"},        {"n.txt", -1, 1, "0,1,n"},
        {"n.txt", 7, 1, "0,1,n"},        {"abc.txt", 1, 3, "0,a,b,c,1"},
        {"abc.txt", -1, 3, "0,1,a,b,c"}, {"abc.txt", 0, 3, "a,b,c,0,1"},
    };
    // Each case reads a fresh two-child chain, so positions always count against children 0 and 1:
    // 0 and 1 insert before that child, while 2, 7 and -1 all land after the last.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " at " + std::to_string(c.pos));
        Preset *chain = read("two.txt", chain_text({"0", "1"}));
        // The return is the number of children added: 1 for the bare-record file and 3 for the
        // three-block file, whose blocks stay in file order at pos.
        EXPECT_EQ(preset_import(chain, dir.file(c.file).c_str(), c.pos, nullptr, 0), c.added)
            << m.error();
        EXPECT_EQ(order(chain), c.order);
        // After an import the chain frees all its line lists itself.
        EXPECT_EQ(chain->freechildren, 1);
        // Imported children belong to the chain they joined.
        for (int i = 0; i < preset_childrencount(chain); i++)
            EXPECT_STREQ(child_of(chain, i)->filename, chain->filename);
    }
}

TEST_F(Chain, ImportIntoASinglePresetMakesItTheFirstChild)
{
    write_file(dir.file("n.txt"), crlf({"\"Id=n\""}));
    // A single preset that imports turns into a chain whose first child is the preset itself, so
    // pos 0 puts n before s while 1 and -1 both append.
    for (auto [pos, expected] : {std::pair{-1, "s,n"}, {0, "n,s"}, {1, "s,n"}}) {
        SCOPED_TRACE(pos);
        Preset *single = read("s.txt", crlf({"\"Id=s\"", "\"Repeat_Chain=4\""}));
        vector *former = single->copy;
        EXPECT_FALSE(preset_ischain(single));
        EXPECT_EQ(preset_import(single, dir.file("n.txt").c_str(), pos, nullptr, 0), 1)
            << m.error();
        EXPECT_TRUE(preset_ischain(single));
        // Its line list now sits in childrenlist, so copy is cleared and freelist drops to 0,
        // leaving the chain as the one that frees it.
        EXPECT_EQ(single->copy, nullptr);
        EXPECT_EQ(single->freelist, 0);
        EXPECT_EQ(order(single), expected);
        // The former line list moved into the chain, which frees it now.
        EXPECT_NE(vector_element_index(single->childrenlist, former), -1);
        // The chain still answers from the keys it had as a single preset.
        EXPECT_EQ(line_of(single, "Repeat_Chain"), "\"Repeat_Chain=4\"\r\n");
    }
}

TEST_F(Chain, ImportFailuresReportAndLeaveTheChain)
{
    Preset *chain = read("two.txt", chain_text({"0", "1"}));
    EXPECT_EQ(preset_import(chain, dir.file("missing.txt").c_str(), 0, nullptr, 0), 0);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the path text and allows anything after it.
    EXPECT_EQ(m.error().rfind("Unable to open preset file " + dir.file("missing.txt"), 0), 0u)
        << m.error();
    EXPECT_EQ(order(chain), "0,1");
}

TEST_F(Chain, ImportedListsAreTakenOver)
{
    Preset *chain = read("two.txt", chain_text({"0", "1"}));
    int havechildren = 0;
    // Two blocks give havechildren 1, which is passed on as the third argument so the lists are
    // taken as two children inserted at pos 1.
    vector *lists = lists_of(chain_text({"x", "y"}), &havechildren);
    ASSERT_EQ(havechildren, 1);
    EXPECT_EQ(preset_import_list(chain, lists, 1, 1, nullptr, 0), 2);
    vector *one = lists_of(crlf({"\"Id=z\""}), &havechildren);
    ASSERT_EQ(havechildren, 0);
    // One bare record gives havechildren 0 and is taken as one child; pos -1 appends it after
    // child 1.
    EXPECT_EQ(preset_import_list(chain, one, 0, -1, nullptr, 0), 1);
    EXPECT_EQ(order(chain), "0,x,y,1,z");
}

TEST_F(Chain, MakeChain)
{
    Preset *single = read("s.txt", crlf({"\"Id=s\""}));
    // A single preset becomes a one-child chain of itself, and the name given, here empty, becomes
    // its filename.
    EXPECT_EQ(preset_makechain(single, ""), 1);
    EXPECT_STREQ(single->filename, "");
    EXPECT_EQ(order(single), "s");
    // Already a chain: only the name changes.
    EXPECT_EQ(preset_makechain(single, "other"), 1);
    EXPECT_STREQ(single->filename, "other");
    EXPECT_EQ(preset_childrencount(single), 1);

    // This preset is created without a line list, so there is nothing to make a child from:
    // makechain returns 0, writes the error and leaves it single.
    Preset *bare = preset_new_objman(nullptr, "bare", nullptr, 0, m.objman);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(preset_makechain(bare, nullptr), 0);
    EXPECT_EQ(m.error(), "Internal inconsistency");
    EXPECT_FALSE(preset_ischain(bare));
}

TEST_F(Chain, MakeChainCopiesALineListItDoesNotOwnAndKeepsEdits)
{
    // The test builds and keeps this list, so the preset must not take it into the chain.
    vector *mine = vector_pointer_init(0);
    vector_append_element(mine, objman_add_string(m.objman, "\"Id=s\"\r\n"));
    Preset *p = preset_new_objman(mine, "p", nullptr, 0, m.objman);
    ASSERT_NE(p, nullptr);
    const int first[] = {0};
    ASSERT_EQ(preset_set_generic_int(p, "Extra", 7, first, 1), 1);
    EXPECT_EQ(preset_makechain(p, nullptr), 1);
    // The chain holds a list of its own instead, and that list carries the Extra edit made before
    // makechain, not just the original Id line.
    EXPECT_EQ(vector_element_index(p->childrenlist, mine), -1);
    EXPECT_EQ(line_of(child_of(p, 0), "Extra"), "\"Extra=7\"\r\n");
    EXPECT_EQ(order(p), "s");
    // Still owned by the test after makechain, so the test frees it.
    vector_free(mine);
}

TEST_F(Chain, DeleteAndMoveSelections)
{
    enum Op { DEL, UP, DOWN };
    // Deletion walks the selection from its end and stops at the first index out of range,
    // returning 0: {1,7} stops on 7 before removing anything, while {4,1} removes 1 and then finds
    // 4 past the shortened end. Moves skip out-of-range indices and leave a selected child in
    // place at the edge or behind a selected neighbour: up {0,1,3} keeps 0 and 1 and only swaps 3
    // with 2, and down {3,4} changes nothing.
    struct Case {
        Op op;
        std::vector<int> sel;
        int result;
        std::string order;
    } cases[] = {
        {DEL, {1, 3}, 1, "0,2,4"},
        {DEL, {1, 7}, 0, "0,1,2,3,4"},
        // Walked backwards: 1 goes, then 4 is past the new end and stops the walk.
        {DEL, {4, 1}, 0, "0,2,3,4"},
        {DEL, {-1}, 0, "0,1,2,3,4"},
        {DEL, {0, 1, 2, 3, 4}, 1, ""},
        {DEL, {}, 1, "0,1,2,3,4"},
        {UP, {0, 1, 3}, 1, "0,1,3,2,4"},
        {UP, {1, 2}, 1, "1,2,0,3,4"},
        {UP, {4}, 1, "0,1,2,4,3"},
        {UP, {2, 9}, 1, "0,2,1,3,4"},
        {DOWN, {3, 4}, 1, "0,1,2,3,4"},
        {DOWN, {2}, 1, "0,1,3,2,4"},
        {DOWN, {0, 1}, 1, "2,0,1,3,4"},
        {DOWN, {-1, 9}, 1, "0,1,2,3,4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "op " << c.op << " of " << ::testing::PrintToString(c.sel));
        Preset *chain = five();
        // All three operations share the signature (chain, selected indices, count), so one
        // pointer runs any case.
        int (*op)(Preset *, const int *, int) = c.op == DEL  ? preset_deletechildren
                                                : c.op == UP ? preset_move_up
                                                             : preset_move_down;
        // An empty delete selection still returns 1 and marks the chain edited, while a delete
        // that stops before removing anything leaves edited at 0.
        EXPECT_EQ(op(chain, c.sel.data(), (int)c.sel.size()), c.result);
        EXPECT_EQ(order(chain), c.order);
        // Deleting is a change of the chain; moving does not change what a copy must carry.
        EXPECT_EQ(chain->edited, c.op == DEL && (c.result == 1 || c.order != "0,1,2,3,4"));
    }
}

TEST_F(Chain, StructuralEditsNeedAChainWithChildren)
{
    // A single preset has no children vector, so every structural edit returns 0 and the child
    // queries give 0 and null.
    Preset *single = read("s.txt", crlf({"\"Id=s\""}));
    const int zero[] = {0};
    EXPECT_EQ(preset_deletechildren(single, zero, 1), 0);
    EXPECT_EQ(preset_move_up(single, zero, 1), 0);
    EXPECT_EQ(preset_move_down(single, zero, 1), 0);
    EXPECT_EQ(preset_childrencount(single), 0);
    EXPECT_EQ(preset_children(single), nullptr);

    Preset *chain = read("one.txt", chain_text({"0", "1"}));
    const int both[] = {0, 1};
    // Deleting every child leaves an empty chain, not a single preset, and moves there return 0
    // because no child is left to move.
    ASSERT_EQ(preset_deletechildren(chain, both, 2), 1);
    EXPECT_TRUE(preset_ischain(chain));
    EXPECT_EQ(preset_move_up(chain, zero, 1), 0);
    EXPECT_EQ(preset_move_down(chain, zero, 1), 0);
}

TEST_F(Chain, FastCopySharesTheLineListsOfAnUneditedChain)
{
    Preset *old = five();
    old->repeatchain = 6;
    // The original was never edited, so this is the fast path: a new childrenlist vector whose
    // entries are the original's line lists, with freechildren 0 so the copy never frees them, but
    // new child presets.
    Preset *copy = preset_copy(old);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->freechildren, 0);
    EXPECT_EQ(copy->edited, 0);
    EXPECT_EQ(copy->repeatchain, 6);
    ASSERT_EQ(preset_childrencount(copy), 5);
    EXPECT_NE(copy->childrenlist, old->childrenlist);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(vector_elementat(copy->childrenlist, i), vector_elementat(old->childrenlist, i));
        EXPECT_NE(child_of(copy, i), child_of(old, i));
    }

    // Edits of the copy leave the original alone.
    const int sel[] = {1};
    // Child 1's Id is changed and the child is then deleted in the copy; the original still
    // reports ids 0 to 4 with matching lines.
    ASSERT_EQ(preset_set_generic_int(copy, "Id", 9, sel, 1), 1);
    ASSERT_EQ(preset_deletechildren(copy, sel, 1), 1);
    EXPECT_EQ(order(copy), "0,2,3,4");
    EXPECT_EQ(order(old), "0,1,2,3,4");

    // Adding to shared lists would hand the copy lists it must not free: it takes lists of its own.
    Preset *other = preset_fastcopy(old);
    ASSERT_NE(other, nullptr);
    write_file(dir.file("n.txt"), crlf({"\"Id=n\""}));
    EXPECT_EQ(preset_import(other, dir.file("n.txt").c_str(), 0, nullptr, 0), 1);
    EXPECT_EQ(other->freechildren, 1);
    EXPECT_EQ(order(other), "n,0,1,2,3,4");
    EXPECT_EQ(order(old), "0,1,2,3,4");
}

TEST_F(Chain, FullCopyOfAnEditedChainRegeneratesEditedChildren)
{
    Preset *old = five();
    const int sel[] = {1, 3};
    // Gain=2 is set on children 1 and 3 through the chain, which marks it edited and so sends
    // preset_copy down the full path.
    ASSERT_EQ(preset_set_generic_int(old, "Gain", 2, sel, 2), 1);
    ASSERT_EQ(old->edited, 1);
    Preset *copy = preset_copy(old);
    ASSERT_NE(copy, nullptr);
    // The full copy owns new lists for every child, edited or not, and starts out unedited itself.
    EXPECT_EQ(copy->freechildren, 1);
    EXPECT_EQ(copy->edited, 0);
    EXPECT_EQ(order(copy), "0,1,2,3,4");
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_NE(vector_elementat(copy->childrenlist, i), vector_elementat(old->childrenlist, i));
        EXPECT_EQ(line_of(child_of(copy, i), "Gain"), i == 1 || i == 3 ? "\"Gain=2\"\r\n" : "");
    }
    // The copy is complete: a fast copy of it carries the edits too.
    Preset *again = preset_fastcopy(copy);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(line_of(child_of(again, 3), "Gain"), "\"Gain=2\"\r\n");
    // The saved file puts each edited child's Gain line ahead of its Id line and leaves the other
    // three blocks as they were read.
    ASSERT_EQ(preset_saveas(again, dir.file("saved.txt").c_str()), 1) << m.error();
    EXPECT_EQ(read_file(dir.file("saved.txt")),
              chain_text({"0"}) + crlf({START, "\"Gain=2\"", "\"Id=1\"", END}) + chain_text({"2"}) +
                  crlf({START, "\"Gain=2\"", "\"Id=3\"", END}) + chain_text({"4"}));
}

TEST_F(Chain, CopiesOfSinglePresets)
{
    Preset *old = read("s.txt", crlf({"\"Id=s\""}));
    // An unedited single gets a line list of its own with equal lines, which the copy frees
    // (freelist 1).
    Preset *fast = preset_copy(old);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->freelist, 1);
    EXPECT_NE(fast->copy, old->copy);
    EXPECT_EQ(lines_of(fast->copy), lines_of(old->copy));

    ASSERT_EQ(preset_set_generic_int(old, "Gain", 3, nullptr, 0), 1);
    // After the Gain edit old is edited, and this copy carries the Gain line, while fast, made
    // before the edit, stays without it.
    Preset *full = preset_copy(old);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(line_of(full, "Gain"), "\"Gain=3\"\r\n");
    EXPECT_EQ(line_of(full, "Id"), "\"Id=s\"\r\n");
    EXPECT_EQ(vector_length(full->copy), 3);
    EXPECT_EQ(line_of(fast, "Gain"), "");
}

TEST_F(Chain, FullCopyFailsOnAChildWithoutLines)
{
    Preset *old = five();
    // Forcing edited sends the copy down the full path, which needs each child's lines; child 2
    // has them taken away for the call.
    old->edited = 1;
    Preset *child = child_of(old, 2);
    vector *lines = child->copy;
    child->copy = nullptr;
    ::testing::internal::CaptureStderr();
    // The failure is reported on stderr rather than in the manager's error text, and the whole
    // copy comes back null.
    EXPECT_EQ(preset_copy(old), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Preset is missing it's strings\r\n");
    // The lines are put back so the child holds its list again when the manager is freed.
    child->copy = lines;
}

TEST_F(Chain, RepeatCountComesFromTheFirstChild)
{
    // Only the first child's Repeat_Chain counts: 9 on the second child is ignored, a first child
    // without the key gives the default 1, an explicit 0 stays 0, and a single preset reads its
    // own key.
    struct Case {
        std::string text;
        int expected;
    } cases[] = {
        {chain_text({"0", "1"}), 1},
        {crlf({START, "\"Id=0\"", "\"Repeat_Chain=4\"", END, START, "\"Id=1\"",
               "\"Repeat_Chain=9\"", END}),
         4},
        {crlf({START, "\"Id=0\"", END, START, "\"Id=1\"", "\"Repeat_Chain=9\"", END}), 1},
        {crlf({START, "\"Id=0\"", "\"Repeat_Chain=0\"", END, START, "\"Id=1\"", END}), 0},
        {crlf({"\"Repeat_Chain=2\""}), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Preset *p = read("r.txt", c.text);
        // repeatchain stays -1 until the count is first asked for, and then caches the answer.
        EXPECT_EQ(p->repeatchain, -1);
        EXPECT_EQ(preset_repeatchain(p), c.expected);
        EXPECT_EQ(p->repeatchain, c.expected);
    }
}

TEST_F(Chain, EmptyChainReadsItsOwnKeysThenDefaults)
{
    const int zero[] = {0};
    Preset *made = read("s.txt", crlf({"\"Id=s\"", "\"Repeat_Chain=5\""}));
    ASSERT_EQ(preset_makechain(made, nullptr), 1);
    ASSERT_EQ(preset_deletechildren(made, zero, 1), 1);
    // With its only child gone, the made chain still answers from the Repeat_Chain=5 it had as a
    // single preset.
    EXPECT_EQ(preset_repeatchain(made), 5);

    Preset *read_chain = read("c.txt", chain_text({"0", "1"}));
    const int both[] = {0, 1};
    ASSERT_EQ(preset_deletechildren(read_chain, both, 2), 1);
    // A chain read from blocks has no key of its own, so once emptied it falls back to 1.
    EXPECT_EQ(preset_repeatchain(read_chain), 1);
}

TEST_F(Chain, SetRepeatCountIsWrittenIntoTheFirstChildOnSave)
{
    Preset *chain = read("c.txt", chain_text({"0", "1", "2"}));
    chain->childruntime = 50;
    child_of(chain, 1)->dwell = 20;
    // Setting the count clears the chain's childruntime and each child's dwell, here 50 and 20,
    // and marks the chain edited.
    EXPECT_EQ(preset_setrepeatchain(chain, 3), 1);
    EXPECT_EQ(chain->childruntime, 0);
    EXPECT_EQ(child_of(chain, 1)->dwell, 0);
    EXPECT_EQ(chain->edited, 1);
    // Held by the chain only until the save.
    EXPECT_EQ(line_of(child_of(chain, 0), "Repeat_Chain"), "");
    EXPECT_EQ(preset_repeatchain(chain), 3);

    std::string target = dir.file("out.txt");
    ASSERT_EQ(preset_saveas(chain, target.c_str()), 1) << m.error();
    std::string saved = read_file(target);
    // On save the count goes into the first block only, after its Id line.
    EXPECT_EQ(saved, crlf({START, "\"Id=0\"", "\"Repeat_Chain=3\"", END}) + chain_text({"1", "2"}));

    Preset *back = preset_new_from_file_objman(target.c_str(), nullptr, m.objman);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(preset_repeatchain(back), 3);
    // Saving the re-read chain and then the original once more leaves the bytes unchanged, so the
    // key is neither lost nor written twice.
    ASSERT_EQ(preset_save(back), 1);
    ASSERT_EQ(preset_save(chain), 1);
    EXPECT_EQ(read_file(target), saved);
}

TEST_F(Chain, SaveWritesOnlyAChangedRepeatCount)
{
    // Save writes Repeat_Chain only when a set count differs from what the first child's keys
    // give: 1 matches the default, while 0 replaces the stored 4; the single preset with a count
    // is written as one block that also gains a PresetName line holding in.
    struct Case {
        std::string text;
        int set; // -1: never set
        std::string saved;
    } cases[] = {
        // Never read or set: the file keeps what it had.
        {chain_text({"0", "1"}), -1, chain_text({"0", "1"})},
        // Set to what the keys already give: nothing to write.
        {chain_text({"0", "1"}), 1, chain_text({"0", "1"})},
        {crlf({START, "\"Id=0\"", "\"Repeat_Chain=4\"", END}) + chain_text({"1"}), 0,
         crlf({START, "\"Id=0\"", "\"Repeat_Chain=0\"", END}) + chain_text({"1"})},
        {crlf({"\"Id=s\""}), 2,
         crlf({START, "\"PresetName=in\"", "\"Id=s\"", "\"Repeat_Chain=2\"", END})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Preset *p = read("in.txt", c.text);
        if (c.set >= 0)
            preset_setrepeatchain(p, c.set);
        ASSERT_EQ(preset_saveas(p, dir.file("out.txt").c_str()), 1) << m.error();
        EXPECT_EQ(read_file(dir.file("out.txt")), c.saved);
    }
}

TEST_F(Chain, CopiesCarryASetRepeatCountToTheSave)
{
    Preset *chain = read("c.txt", chain_text({"0", "1"}));
    preset_setrepeatchain(chain, 7);
    // The set count lives on the chain, not yet in any lines, and the copy carries it so that its
    // save writes Repeat_Chain=7.
    Preset *copy = preset_copy(chain);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(preset_saveas(copy, dir.file("out.txt").c_str()), 1) << m.error();
    EXPECT_EQ(read_file(dir.file("out.txt")),
              crlf({START, "\"Id=0\"", "\"Repeat_Chain=7\"", END}) + chain_text({"1"}));
}

TEST_F(Chain, ChainWithoutChildrenIsNotSavedEvenWithASetRepeatCount)
{
    Preset *chain = read("c.txt", chain_text({"0", "1"}));
    const int both[] = {0, 1};
    ASSERT_EQ(preset_deletechildren(chain, both, 2), 1);
    preset_setrepeatchain(chain, 3);
    std::string target = dir.file("out.txt");
    // With all children deleted the save returns 0 before any file is created, whatever count was
    // set.
    EXPECT_EQ(preset_saveas(chain, target.c_str()), 0);
    EXPECT_EQ(m.error(), "Unable to save " + target + ": the chain has no presets");
    EXPECT_FALSE(file_exists(target));
}

// Every allocation of each operation fails once in turn: the operation reports it, the two child
// vectors stay in step, and the sanitizer run sees no leak and no double free.
TEST_F(Chain, RunningOutOfMemoryLeavesChainsConsistent)
{
    write_file(dir.file("abc.txt"), chain_text({"a", "b", "c"}));
    write_file(dir.file("n.txt"), crlf({"\"Id=n\""}));
    const int sel[] = {1};
    struct Case {
        const char *name;
        std::function<int(Preset *)> run;
        // Cases without a prepare step run on the chain as read; full copy first edits child 1 so
        // that its copy takes the full path.
        std::function<int(Preset *)> prepare = [](Preset *) { return 1; };
    } cases[] = {
        {"import chain",
         [&](Preset *p) { return preset_import(p, dir.file("abc.txt").c_str(), 1, nullptr, 0); }},
        {"import single",
         [&](Preset *p) { return preset_import(p, dir.file("n.txt").c_str(), 0, nullptr, 0); }},
        {"import into fast copy",
         [&](Preset *p) {
             // The fast copy shares p's lists, so the import has to give it lists of its own, and
             // those allocations come under failure too.
             Preset *copy = preset_fastcopy(p);
             return copy ? preset_import(copy, dir.file("n.txt").c_str(), 0, nullptr, 0) : 0;
         }},
        {"full copy",
         [&](Preset *p) {
             Preset *copy = preset_copy(p);
             return copy ? preset_childrencount(copy) : 0;
         },
         [&](Preset *p) { return preset_set_generic_int(p, "Gain", 1, sel, 1); }},
        {"makechain", [&](Preset *p) { return preset_makechain(child_of(p, 0), "x"); }},
        {"delete",
         [&](Preset *p) {
             const int both[] = {0, 1};
             return preset_deletechildren(p, both, 2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A first run without failures counts how many allocations the operation makes; each
        // number from 1 to that total is then failed once.
        long total = 0;
        {
            // The probe lives in its own scope so its manager and everything read into it go away
            // before the failing runs start.
            Manager probe;
            write_file(dir.file("two.txt"), chain_text({"0", "1"}));
            Preset *p =
                preset_new_from_file_objman(dir.file("two.txt").c_str(), nullptr, probe.objman);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(c.prepare(p), 1);
            xmalloc_reset_count();
            ASSERT_GT(c.run(p), 0) << probe.error();
            total = xmalloc_count();
        }
        for (long n = 1; n <= total; n++) {
            Manager each;
            Preset *p =
                preset_new_from_file_objman(dir.file("two.txt").c_str(), nullptr, each.objman);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(c.prepare(p), 1);
            // Only the n-th allocation during run fails; setting 0 afterwards lets the checks and
            // the next iteration's setup allocate normally.
            xmalloc_fail_at(n);
            int ok = c.run(p);
            xmalloc_fail_at(0);
            // A run can still return nonzero here; only a run that fails is required to have
            // reported Out of memory.
            if (!ok) {
                EXPECT_NE(each.error().find("Out of memory"), std::string::npos)
                    << n << ": " << each.error();
            }
            // Whether the run succeeded or not, the chain's two vectors must hold the same number
            // of entries.
            EXPECT_EQ(vector_length(p->children), vector_length(p->childrenlist)) << n;
        }
    }
}

} // namespace
