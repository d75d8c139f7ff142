#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "freq.h"
#include "objman.h"
#include "uniq.h"
#include "xmalloc.h"

namespace {

// Every release, in order, as "type:object".
std::vector<std::string> released;

struct Thing {
    char name[16];
};

Thing *thing(const char *name)
{
    Thing *t = static_cast<Thing *>(xcalloc(1, sizeof(Thing)));
    strcpy(t->name, name);
    return t;
}

void free_a(void *object)
{
    released.push_back(std::string("A:") + static_cast<Thing *>(object)->name);
    xfree(object);
}

void free_b(void *object)
{
    released.push_back(std::string("B:") + static_cast<Thing *>(object)->name);
    xfree(object);
}

class ObjManTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        released.clear();
        om = objman_new();
        ASSERT_NE(om, nullptr);
    }
    void TearDown() override
    {
        xmalloc_fail_at(0);
        objman_free(om);
    }
    ObjMan *om = nullptr;
};

TEST_F(ObjManTest, NewManagerIsEmptyWithItsParts)
{
    EXPECT_NE(objman_err(om), nullptr);
    EXPECT_STREQ(out_string(objman_err(om)), "");
    EXPECT_NE(objman_uniq(om), nullptr);
    EXPECT_EQ(maptable_length(om->map), 1); // "objman_String"
    EXPECT_EQ(objman_get(om, "objman_String"), nullptr);
    EXPECT_EQ(om->freqs->mt_copies_keys, 0);
    EXPECT_EQ(om->ptrs->mt_keys_are_pointers, 1);
    EXPECT_EQ(objman_get(nullptr, "objman_String"), nullptr);
}

TEST_F(ObjManTest, AddGetAndRefusals)
{
    ASSERT_EQ(objman_register(om, "A", free_a), 1);
    EXPECT_EQ(objman_register(om, "A", free_b), 0); // would orphan the objects already listed
    Thing *one = thing("one");
    EXPECT_EQ(objman_add(om, "A", one), 1);
    EXPECT_EQ(objman_get(om, "A"), one);
    Thing *two = thing("two");
    EXPECT_EQ(objman_add(om, "A", two), 1);
    EXPECT_EQ(objman_get(om, "A"), nullptr); // not exactly one
    EXPECT_EQ(objman_get(om, "unknown"), nullptr);

    Thing *stray = thing("stray");
    EXPECT_EQ(objman_add(om, "unknown", stray), 0);
    xfree(stray);
}

TEST_F(ObjManTest, SecondAddOfOneAddressIsRefusedOnStandardError)
{
    objman_register(om, "A", free_a);
    objman_register(om, "B", free_b);
    Thing *one = thing("one");
    objman_add(om, "A", one);
    testing::internal::CaptureStderr();
    int answer = objman_add(om, "B", one);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(err, "Object added twice\r\n");
    objman_free(om);
    om = nullptr;
    EXPECT_EQ(released, (std::vector<std::string>{"A:one"})); // released once
}

TEST_F(ObjManTest, FreeReleasesEachObjectOnceByTypeInRegistrationOrder)
{
    objman_register(om, "A", free_a);
    objman_register(om, "B", free_b);
    for (const char *n : {"a1", "a2", "a3"})
        objman_add(om, "A", thing(n));
    for (const char *n : {"b1", "b2"})
        objman_add(om, "B", thing(n));
    // Cached frequency entries are released with the manager too (the leak checker watches).
    for (const char *text : {"100", "200=60"}) {
        char *key = objman_add_string(om, text);
        maptable_put(om->freqs, key, xcalloc(1, sizeof(Freq)));
    }

    vector *types = maptable_keys(om->map, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < vector_length(types); i++) {
        std::string type = static_cast<const char *>(vector_elementat(types, i));
        if (type == "A")
            expected.insert(expected.end(), {"A:a1", "A:a2", "A:a3"});
        if (type == "B")
            expected.insert(expected.end(), {"B:b1", "B:b2"});
    }
    vector_free(types);
    objman_free(om);
    om = nullptr;
    EXPECT_EQ(released, expected);
}

TEST_F(ObjManTest, RemovedObjectIsNotReleased)
{
    objman_register(om, "A", free_a);
    Thing *kept = thing("kept");
    Thing *gone = thing("gone");
    objman_add(om, "A", kept);
    objman_add(om, "A", gone);
    EXPECT_EQ(objman_remove(om, "A", gone), 1);
    EXPECT_EQ(objman_remove(om, "A", gone), 1); // no longer listed: nothing to do
    EXPECT_EQ(objman_remove(om, "unknown", kept), 0);
    EXPECT_EQ(objman_get(om, "A"), kept);
    // The manager let go of it, so it may be handed over again.
    EXPECT_EQ(objman_add(om, "A", gone), 1);
    EXPECT_EQ(objman_remove(om, "A", gone), 1);
    objman_free(om);
    om = nullptr;
    EXPECT_EQ(released, (std::vector<std::string>{"A:kept"}));
    xfree(gone);
}

TEST_F(ObjManTest, InterningGivesEqualTextsOneAddress)
{
    char buf1[] = "Out1_Amplitude";
    char buf2[] = "Out1_Amplitude";
    char *first = objman_add_string(om, buf1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, buf1);
    EXPECT_EQ(objman_add_string(om, buf2), first);
    strcpy(buf1, "changed");
    EXPECT_STREQ(first, "Out1_Amplitude");
    char *other = objman_add_string(om, "Out2_Amplitude");
    EXPECT_NE(other, first);
    // Stored copies stay where they are while many more strings arrive.
    char text[32];
    for (int i = 0; i < 1000; i++) {
        snprintf(text, sizeof text, "s%d", i);
        objman_add_string(om, text);
    }
    EXPECT_EQ(objman_add_string(om, "Out1_Amplitude"), first);
    EXPECT_STREQ(first, "Out1_Amplitude");
    EXPECT_STREQ(objman_add_string(om, ""), "");
}

TEST_F(ObjManTest, ExhaustedInterningReportsOutOfMemory)
{
    objman_add_string(om, "warm"); // the string store now exists
    // Longer than any block of the store holds, so its copy needs an allocation of its own.
    std::string fresh(1 << 20, 'n');
    xmalloc_fail_at(1);
    EXPECT_EQ(objman_add_string(om, fresh.c_str()), nullptr);
    EXPECT_STREQ(out_string(objman_err(om)), "Out of memory");
    EXPECT_EQ(objman_add_string(om, fresh.c_str()), fresh);
}

TEST_F(ObjManTest, ArenaHandsOutZeroedAlignedMemoryUntilTheManagerGoes)
{
    std::vector<unsigned char *> blocks;
    // Small and large requests, one larger than any block, and an empty one.
    for (size_t size : {1, 7, 24, 100, 4096, 70000, 3 << 20, 0, 16}) {
        unsigned char *p = static_cast<unsigned char *>(objman_alloc(om, size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(max_align_t), 0u) << size;
        for (size_t i = 0; i < size; i++)
            ASSERT_EQ(p[i], 0) << size << " at " << i;
        memset(p, 0xAB, size);
        blocks.push_back(p);
    }
    // Nothing handed out overlaps: each block still holds its own pattern (the sanitizer checks
    // the bounds).
    for (unsigned char *p : blocks)
        EXPECT_TRUE(p == blocks[7] || *p == 0xAB);
    xmalloc_fail_at(1);
    EXPECT_EQ(objman_alloc(om, 8 << 20), nullptr); // a new block was needed and could not be had
}

// When only the lookup entry cannot be made, the copy is still answered.
TEST_F(ObjManTest, InterningSurvivesAFailedLookupEntry)
{
    Uniq *probe = uniq_new();
    Uniq *uniq = uniq_new();
    char text[16];
    for (int i = 0; i < 10; i++) {
        snprintf(text, sizeof text, "s%d", i);
        uniq_string(probe, text);
        uniq_string(uniq, text);
    }
    // The 11th string makes the lookup map grow: its allocation is the last one.
    xmalloc_reset_count();
    uniq_string(probe, "eleventh");
    long last = xmalloc_count();
    xmalloc_fail_at(last);
    char *copy = uniq_string(uniq, "eleventh");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "eleventh");
    char *again = uniq_string(uniq, "eleventh");
    EXPECT_STREQ(again, "eleventh");
    EXPECT_EQ(uniq_string(uniq, "s3"), uniq_string(uniq, "s3"));
    uniq_free(probe);
    uniq_free(uniq);
}

TEST_F(ObjManTest, ExhaustionInRegisterAndAddChangesNothing)
{
    for (int n = 1; n <= 3; n++) {
        xmalloc_fail_at(n);
        EXPECT_EQ(objman_register(om, "A", free_a), 0) << n;
    }
    xmalloc_fail_at(0);
    ASSERT_EQ(objman_register(om, "A", free_a), 1);

    Thing *one = thing("one");
    // The list append cannot fail while there is room, so fill the list up to its ten slots first.
    std::vector<Thing *> fill;
    for (int i = 0; i < 10; i++) {
        fill.push_back(thing("f"));
        objman_add(om, "A", fill.back());
    }
    xmalloc_fail_at(1); // the list's doubling
    EXPECT_EQ(objman_add(om, "A", one), 0);
    // Adding to the pointer set grows it at the eleventh entry: that failure undoes the append.
    xmalloc_fail_at(2);
    EXPECT_EQ(objman_add(om, "A", one), 0);
    xmalloc_fail_at(0);
    EXPECT_EQ(objman_add(om, "A", one), 1); // neither failure left it registered
    objman_free(om);
    om = nullptr;
    EXPECT_EQ(released.size(), 11u);
}

TEST_F(ObjManTest, EveryFailingAllocationOfNewAnswersNull)
{
    for (int n = 1;; n++) {
        xmalloc_fail_at(n);
        ObjMan *made = objman_new();
        xmalloc_fail_at(0);
        if (made) {
            objman_free(made);
            EXPECT_GT(n, 10);
            break;
        }
    }
}

} // namespace
