/*
 * Exercises the vector container through its public calls: creation with slack, growth by
 * doubling, insertion, removal, copying, sorting, callbacks and allocation failure. A vector holds
 * either pointers, which a procs table may manage as string vectors do, or fixed-size records
 * stored inline, and several tests run the same calls in both modes. Tests use xmalloc_fail_at to
 * make a chosen allocation fail and then check what the failing call did to the vector. Helpers
 * from core_helpers.h build string vectors and read their contents back as std::string lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vector.h"
#include "xmalloc.h"

#include "core_helpers.h"

namespace {

class VectorTest : public ::testing::Test {
  protected:
    // A failure point of zero turns injected failure off, so a test that ends with a failure still
    // pending cannot break the next test's allocations.
    void TearDown() override { xmalloc_fail_at(0); }
};

TEST_F(VectorTest, CreationGivesZeroedElementsAndSlack)
{
    vector *p = vector_pointer_init(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vector_length(p), 3);
    // A pointer vector of three elements reserves 13 slots and starts with every element null.
    EXPECT_EQ(p->allocated, 13);
    EXPECT_EQ(p->contains_pointers, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(vector_elementat(p, i), nullptr);
    vector_free(p);

    struct Case {
        int length, slots;
    };
    // The expected counts fit length plus ten plus length/5: 5 gives 5+10+1 = 16, and 100 gives
    // 100+10+20 = 130.
    for (Case c : {Case{0, 10}, Case{1, 11}, Case{5, 16}, Case{10, 22}, Case{100, 130}}) {
        vector *v = vector_init(3, c.length);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->allocated, c.slots) << "length " << c.length;
        EXPECT_EQ(v->contains_pointers, 0);
        // Record mode zero-fills the requested elements, length times element size bytes.
        for (int i = 0; i < c.length * 3; i++)
            EXPECT_EQ(v->data[i], 0);
        vector_free(v);
    }
    // A negative length gives null rather than an empty vector.
    EXPECT_EQ(vector_init(4, -1), nullptr);
}

TEST_F(VectorTest, AppendDoublesWhenFull)
{
    vector *v = vector_pointer_init(0);
    ASSERT_EQ(v->allocated, 10);
    int items[25];
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(vector_append_element(v, &items[i]), i + 1);
    EXPECT_EQ(v->allocated, 10);
    // The eleventh append finds all ten slots used and doubles capacity to 20; the return value is
    // the new length.
    EXPECT_EQ(vector_append_element(v, &items[10]), 11);
    EXPECT_EQ(v->allocated, 20);
    for (int i = 11; i < 21; i++)
        vector_append_element(v, &items[i]);
    // The 21st element overflows 20 slots and doubles capacity again to 40, and earlier elements
    // survive both moves.
    EXPECT_EQ(v->allocated, 40);
    for (int i = 0; i < 21; i++)
        EXPECT_EQ(vector_elementat(v, i), &items[i]);
    vector_free(v);
}

TEST_F(VectorTest, InsertOnlyBeforeAnExistingElement)
{
    vector *v = vector_pointer_init(0);
    int a, b, c;
    EXPECT_EQ(vector_insert_elementat(v, &a, 0), -1); // empty: index 0 is the end
    vector_append_element(v, &a);
    vector_append_element(v, &b);
    // Index 2 equals the length and is refused like a negative index, so appending is the only way
    // to add at the end; a refused insert leaves the length at 2.
    EXPECT_EQ(vector_insert_elementat(v, &c, 2), -1);
    EXPECT_EQ(vector_insert_elementat(v, &c, -1), -1);
    EXPECT_EQ(vector_length(v), 2);
    // Inserting at 1 shifts b up one slot and returns the new length.
    EXPECT_EQ(vector_insert_elementat(v, &c, 1), 3);
    EXPECT_EQ(vector_elementat(v, 0), &a);
    EXPECT_EQ(vector_elementat(v, 1), &c);
    EXPECT_EQ(vector_elementat(v, 2), &b);
    EXPECT_EQ(vector_insert_elementat(v, &b, 0), 4);
    EXPECT_EQ(vector_elementat(v, 0), &b);
    vector_free(v);
}

TEST_F(VectorTest, InsertGrowsAFullVector)
{
    vector *v = vector_pointer_init(0);
    int items[10], x;
    for (int &item : items)
        vector_append_element(v, &item);
    ASSERT_EQ(v->allocated, 10);
    // Insertion into a full vector doubles it first, then moves the last element up to make room
    // at index 9.
    EXPECT_EQ(vector_insert_elementat(v, &x, 9), 11);
    EXPECT_EQ(v->allocated, 20);
    EXPECT_EQ(vector_elementat(v, 8), &items[8]);
    EXPECT_EQ(vector_elementat(v, 9), &x);
    EXPECT_EQ(vector_elementat(v, 10), &items[9]);
    vector_free(v);
}

TEST_F(VectorTest, StringVectorOwnsCopies)
{
    // String vectors store their own copy of each text, so reusing buf after an add must not
    // change what is stored.
    vector *v = vector_string_init(0);
    char buf[8];
    strcpy(buf, "one");
    vector_append_element(v, buf);
    strcpy(buf, "two");
    vector_append_element(v, buf);
    strcpy(buf, "zero");
    vector_insert_elementat(v, buf, 0);
    strcpy(buf, "xxx");
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"zero", "one", "two"}));
    EXPECT_NE(vector_elementat(v, 1), static_cast<void *>(buf));

    vector_set_elementat(v, "uno", 1); // the old copy is freed (the leak checker watches)
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"zero", "uno", "two"}));

    EXPECT_EQ(vector_element_index(v, "two"), 2); // equal text, not the same address
    vector_remove_element(v, "zero");
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"uno", "two"}));
    vector_remove_elementat(v, 5);
    vector_remove_elementat(v, -1);
    EXPECT_EQ(vector_length(v), 2);

    vector *copy = vector_copy(v);
    ASSERT_NE(copy, nullptr);
    // The copy of a two-element vector gets the same slack as a new one, 2 plus 10, and shares the
    // procs table, so it duplicates each string rather than its pointer.
    EXPECT_EQ(copy->allocated, 12);
    EXPECT_EQ(copy->procs, &string_procs);
    EXPECT_NE(vector_elementat(copy, 0), vector_elementat(v, 0));
    // An exact copy has room for its elements only, and grows like any other when appended to.
    vector *exact = vector_copy_exact(v);
    ASSERT_NE(exact, nullptr);
    // An exact copy sizes its block to the length.
    EXPECT_EQ(exact->allocated, 2);
    EXPECT_NE(vector_elementat(exact, 1), vector_elementat(v, 1));
    EXPECT_EQ(vector_append_element(exact, "three"), 3);
    EXPECT_EQ(strings_of(exact), (std::vector<std::string>{"uno", "two", "three"}));
    vector_free(exact);
    vector_setlength(v, 0);
    exact = vector_copy_exact(v);
    ASSERT_NE(exact, nullptr);
    // An empty source still gets one slot in an exact copy, not zero.
    EXPECT_EQ(exact->allocated, 1);
    EXPECT_EQ(vector_length(exact), 0);
    vector_free(exact);
    EXPECT_EQ(vector_copy_exact(nullptr), nullptr);
    vector_free(v);
    // The copy keeps its own strings after the source and its texts are freed.
    EXPECT_EQ(strings_of(copy), (std::vector<std::string>{"uno", "two"}));

    // Growing fills the new slots with null elements, which strings_of shows as <null>; shrinking
    // releases the elements past the new length.
    EXPECT_EQ(vector_setlength(copy, 4), 4);
    EXPECT_EQ(strings_of(copy), (std::vector<std::string>{"uno", "two", "<null>", "<null>"}));
    EXPECT_EQ(vector_setlength(copy, 1), 1);
    EXPECT_EQ(strings_of(copy), (std::vector<std::string>{"uno"}));
    vector_free(copy);
}

// Records every callback, to check what leaves the vector and in which order.
struct Log {
    std::vector<std::string> events;
};

// Callbacks receive the address of the slot in the block, not the element, so the stored pointer
// is read by dereferencing it once; context is the pointer given to vector_special_init.
void log_append(vector *, void *slot, void *context)
{
    static_cast<Log *>(context)->events.push_back(std::string("append ") +
                                                  *static_cast<const char **>(slot));
}

// A null element is logged as <null> instead of being turned into a string.
void log_free(vector *, void *slot, void *context)
{
    const char *s = *static_cast<const char **>(slot);
    static_cast<Log *>(context)->events.push_back(std::string("free ") + (s ? s : "<null>"));
}

// Used as the init callback: logs the requested length and builds a plain pointer vector.
vector *log_init(int length, void *context)
{
    static_cast<Log *>(context)->events.push_back("init " + std::to_string(length));
    return vector_pointer_init(length);
}

TEST_F(VectorTest, CallbacksSeeEveryElementEnteringAndLeaving)
{
    // The callbacks are listed as init, append and free, with no equals callback.
    static const vector_procs procs = {log_init, log_append, log_free, nullptr};
    Log log;
    vector *v = vector_special_init(&procs, 0, &log);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->context, &log);
    for (const char *s : {"a", "b", "c", "d"})
        vector_append_element(v, s);
    vector_set_elementat(v, "B", 1);
    vector_remove_elementat(v, 0);
    vector_setlength(v, 1);
    vector_free(v);
    // Replacing an element frees the old one before appending the new one. Starting from a to d:
    // the set frees b, removing index 0 frees a, shrinking to 1 frees c then d, and vector_free
    // releases B.
    EXPECT_EQ(log.events, (std::vector<std::string>{"init 0", "append a", "append b", "append c",
                                                    "append d", "free b", "append B", "free a",
                                                    "free c", "free d", "free B"}));
}

struct Rec {
    int a;
    int b;
};

TEST_F(VectorTest, RecordModeStoresAndFindsRecords)
{
    // Each element is sizeof(Rec) bytes copied into the block, and vector_elementat returns an
    // address inside that block.
    vector *v = vector_init(sizeof(Rec), 0);
    for (int i = 0; i < 5; i++) {
        Rec r{i, i * 10};
        vector_append_element(v, &r);
    }
    Rec *third = static_cast<Rec *>(vector_elementat(v, 3));
    EXPECT_EQ(third->a, 3);
    EXPECT_EQ(third->b, 30);
    // Record 3 lies exactly three record sizes past the start of the block that vector_getdata
    // returns.
    EXPECT_EQ(static_cast<char *>(vector_getdata(v)) + 3 * sizeof(Rec),
              reinterpret_cast<char *>(third));

    // Each record is compared at its own position in the block.
    Rec want{4, 40};
    // Without an equals callback, {4,40} matches record 4, while {4,41} differs only in b and
    // finds nothing.
    EXPECT_EQ(vector_element_index(v, &want), 4);
    Rec missing{4, 41};
    EXPECT_EQ(vector_element_index(v, &missing), -1);
    // Removal by value finds the match the same way and drops it, leaving four records.
    vector_remove_element(v, &want);
    EXPECT_EQ(vector_length(v), 4);

    Rec ins{9, 90};
    vector_insert_elementat(v, &ins, 0);
    EXPECT_EQ(static_cast<Rec *>(vector_elementat(v, 0))->b, 90);
    // After the insert at 0, the former first record {0,0} sits at index 1.
    EXPECT_EQ(static_cast<Rec *>(vector_elementat(v, 1))->b, 0);
    vector_free(v);
}

int equal_a(vector *, const void *e1, const void *e2, void *)
{
    // Returns nonzero when field a matches, ignoring b, so records that differ only in b count as
    // equal.
    return static_cast<const Rec *>(e1)->a == static_cast<const Rec *>(e2)->a;
}

TEST_F(VectorTest, EqualsCallbackDecidesInBothModes)
{
    static const vector_procs by_a = {nullptr, nullptr, nullptr, equal_a};
    vector *v = vector_init(sizeof(Rec), 0);
    // Attaching the table after creation is enough for vector_element_index to use equal_a.
    v->procs = &by_a;
    Rec r1{1, 1}, r2{2, 2};
    vector_append_element(v, &r1);
    vector_append_element(v, &r2);
    Rec probe{2, 999};
    // Probe {2,999} matches record {2,2} on a alone.
    EXPECT_EQ(vector_element_index(v, &probe), 1);
    vector_free(v);

    vector *p = vector_special_init(&by_a, 0, nullptr);
    // In pointer mode equal_a is handed the stored pointers, each pointing at an outside Rec,
    // rather than record addresses inside the block.
    vector_set_contains_pointers(p, 1);
    vector_append_element(p, &r1);
    vector_append_element(p, &r2);
    EXPECT_EQ(vector_element_index(p, &r2), 1);    // same pointer
    EXPECT_EQ(vector_element_index(p, &probe), 1); // e1 is the probe, e2 the stored pointer
    vector_free(p);
}

TEST_F(VectorTest, SortStrings)
{
    struct Case {
        int ascending, ignoreCase;
        std::vector<std::string> want;
    };
    // Case-sensitive order is byte order, so uppercase comes before lowercase; the
    // case-insensitive cases use a three-letter list because b and B compare equal and their
    // relative order is not fixed.
    const Case cases[] = {
        {1, 0, {"B", "C", "a", "b"}},
        {0, 0, {"b", "a", "C", "B"}},
        {1, 1, {"a", "B", "C"}}, // equal strings "b"/"B" checked separately
        {0, 1, {"C", "B", "a"}},
    };
    for (const Case &c : cases) {
        vector *v = c.want.size() == 4 ? string_vector({"b", "C", "a", "B"})
                                       : string_vector({"C", "a", "B"});
        vector_sortstrings(v, c.ascending, c.ignoreCase);
        EXPECT_EQ(strings_of(v), c.want) << c.ascending << c.ignoreCase;
        vector_free(v);
    }
    // Only the two ends are checked, since b and B may land in either order.
    vector *v = string_vector({"b", "\xE9", "B", "a"});
    vector_sortstrings(v, 1, 1);
    std::vector<std::string> got = strings_of(v);
    EXPECT_EQ(got[0], "a");
    EXPECT_EQ(got[3], "\xE9"); // bytes above 127 sort after ASCII
    vector_free(v);
}

TEST_F(VectorTest, VectorWithoutBlockRefusesEverything)
{
    // A zeroed vector has no data block; every call must refuse or do nothing, and none may
    // allocate one.
    vector v{};
    v.elementSize = sizeof(void *);
    v.contains_pointers = 1;
    int x;
    EXPECT_EQ(vector_length(&v), -1);
    EXPECT_EQ(vector_append_element(&v, &x), -1);
    EXPECT_EQ(vector_insert_elementat(&v, &x, 0), -1);
    EXPECT_EQ(vector_element_index(&v, &x), -1);
    EXPECT_EQ(vector_setlength(&v, 3), -1);
    vector_remove_elementat(&v, 0);
    vector_set_elementat(&v, &x, 0);
    EXPECT_EQ(v.data, nullptr);
}

TEST_F(VectorTest, ExhaustionLeavesTheVectorAsItWas)
{
    vector *v = string_vector({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    ASSERT_EQ(v->allocated, 10);
    // The block address is kept to show that failed growth does not replace it.
    char *data = v->data;

    xmalloc_fail_at(1); // the doubling
    EXPECT_EQ(vector_append_element(v, "k"), -1);
    xmalloc_fail_at(1);
    EXPECT_EQ(vector_insert_elementat(v, "k", 0), -1);
    xmalloc_fail_at(1);
    EXPECT_EQ(vector_setlength(v, 50), -1);
    // All three growth attempts failed, so block and capacity are unchanged.
    EXPECT_EQ(v->data, data);
    EXPECT_EQ(v->allocated, 10);

    // Shrinking to 8 leaves two free slots, so the next adds need no growth and the only
    // allocation left to fail is the string copy.
    vector_setlength(v, 8);
    xmalloc_fail_at(1); // the string copy: no element with a lost text appears
    EXPECT_EQ(vector_append_element(v, "k"), -1);
    xmalloc_fail_at(1);
    EXPECT_EQ(vector_insert_elementat(v, "k", 3), -1);
    // Neither failed add left an element behind or shifted the others.
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    vector_free(v);
}

TEST_F(VectorTest, EveryFailingAllocationOfCreateAndCopyAnswersNull)
{
    vector *source = string_vector({"x", "y", "z"});
    // Fails the nth allocation for increasing n until all three calls succeed; each call must
    // answer null rather than a half-built vector, and vector_free is handed those nulls.
    for (int n = 1;; n++) {
        xmalloc_reset_count();
        xmalloc_fail_at(n);
        vector *made = vector_string_init(4);
        vector *copy = vector_copy(source);
        vector *exact = vector_copy_exact(source);
        xmalloc_fail_at(0);
        bool failed = !made || !copy || !exact;
        vector_free(made);
        vector_free(copy);
        vector_free(exact);
        if (!failed) {
            // The three calls make 2 + 5 + 5 = 12 allocations, so each failure point up to 12
            // makes one of them fail and the loop only succeeds once n passes 11.
            EXPECT_GT(n, 11); // 2 for the vector, 2 and 3 string copies for each copy
            break;
        }
    }
    vector_free(source);
}

} // namespace
