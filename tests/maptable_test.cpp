/*
 * Exercises the maptable hash table through its calls and by reading its fields (mt_allocated,
 * mt_count, mt_table) directly. It covers hashing, slot sizing, growth, removal inside collision
 * runs, the string, plain, free-values, callback and pointer-key modes, enumeration, and failed
 * allocations. Failures are injected with xmalloc_fail_at, and passing 0 turns injection off
 * again. Several tests pick their keys with maptable_hash itself, so the collisions they need hold
 * whatever values it gives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "maptable.h"
#include "xmalloc.h"

namespace {

class MaptableTest : public ::testing::Test {
  protected:
    // Turning injection off here means a test that stops early on a failed ASSERT still leaves
    // allocation working for the tests after it.
    void TearDown() override { xmalloc_fail_at(0); }
};

// Collects the keys in maptable_keys order; with 0 the vector holds the table's own key pointers,
// so each is copied into a std::string before vector_free.
std::vector<std::string> keys_of(maptable *t)
{
    vector *keys = maptable_keys(t, 0);
    std::vector<std::string> out;
    for (int i = 0; i < vector_length(keys); i++)
        out.push_back(static_cast<const char *>(vector_elementat(keys, i)));
    vector_free(keys);
    return out;
}

TEST_F(MaptableTest, HashOfTextKeys)
{
    struct Case {
        const char *key;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0x1000024},
        {"abc", 0x300E268},
        {"PresetName", 0xAEEE357},
        {"\x81", 0x100003F}, // bytes count as signed: -127, not 129
    };
    for (const Case &c : cases)
        EXPECT_EQ(maptable_hash(c.key), c.hash) << c.key;
    // Only the low seven bits of the length reach the top byte.
    std::string long_key(130, 'k');
    // 130 characters leave 130 mod 128 = 2 in the low seven bits, so the top byte must be 2.
    EXPECT_EQ(maptable_hash(long_key.c_str()) >> 24, 2u);
}

TEST_F(MaptableTest, SlotCountIsTwoToTheKMinusOne)
{
    struct Case {
        int size, slots;
    };
    // Each expected count is the smallest 2^k−1 that is at least twice the size, never below 7,
    // while size 0 takes 15: 4 doubles to 8, past 7, so 15; 100 doubles to 200, so 255.
    for (Case c : {Case{0, 15}, Case{1, 7}, Case{3, 7}, Case{4, 15}, Case{5, 15}, Case{8, 31},
                   Case{100, 255}}) {
        maptable *t = maptable_create(c.size);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mt_allocated, c.slots) << "size " << c.size;
        EXPECT_EQ(t->mt_count, 0);
        maptable_free(t);
    }
}

TEST_F(MaptableTest, GrowsBeforeThreeQuartersEvenWhenReplacing)
{
    // Size 0 gives 15 slots, which hold ten keys without growing.
    maptable *t = maptable_create(0);
    static int value;
    char key[16];
    for (int i = 0; i < 10; i++) {
        snprintf(key, sizeof key, "key%d", i);
        maptable_put(t, key, &value);
    }
    EXPECT_EQ(t->mt_allocated, 15);
    EXPECT_EQ(maptable_length(t), 10);
    // Replacing an existing key: the test comes before the lookup.
    EXPECT_EQ(maptable_put(t, "key3", &value), &value);
    // So the eleventh put into 15 slots grows the table to 31, though the count stays at 10.
    EXPECT_EQ(t->mt_allocated, 31);
    EXPECT_EQ(maptable_length(t), 10);
    for (int i = 10; i < 22; i++) {
        snprintf(key, sizeof key, "key%d", i);
        maptable_put(t, key, &value);
    }
    // With 31 slots, 22 entries still fit.
    EXPECT_EQ(t->mt_allocated, 31);
    maptable_put(t, "key22", &value); // the 23rd entry
    EXPECT_EQ(t->mt_allocated, 63);
    // Every key must still be found after two rehashes.
    for (int i = 0; i < 23; i++) {
        snprintf(key, sizeof key, "key%d", i);
        EXPECT_EQ(maptable_get(t, key), &value) << key;
    }
    maptable_free(t);
}

// Keys whose home slot in a table of `slots` slots is `home`.
std::vector<std::string> colliding_keys(int slots, int home, int count)
{
    std::vector<std::string> keys;
    // Tries k0, k1, k2 and so on, keeping each whose hash modulo slots equals home, until count
    // are found; the loop has no other stop.
    for (int i = 0; static_cast<int>(keys.size()) < count; i++) {
        std::string k = "k" + std::to_string(i);
        if (maptable_hash(k.c_str()) % slots == static_cast<uint32_t>(home))
            keys.push_back(k);
    }
    return keys;
}

TEST_F(MaptableTest, RemovalKeepsTheRestOfACollisionRunReachable)
{
    // A run that wraps from the last slot to the first, with a neighbour displaced into it.
    std::vector<std::string> run = colliding_keys(15, 13, 4);
    std::vector<std::string> next = colliding_keys(15, 14, 1);
    std::vector<std::string> first = colliding_keys(15, 0, 1);
    // Each pass builds a fresh table and removes a different member of the four-key run.
    for (size_t victim = 0; victim < run.size(); victim++) {
        maptable *t = maptable_create(0);
        // next[0] and first[0] go in after the run has already taken their home slots, so they sit
        // displaced inside it; removing any run member must leave them and the rest of the run
        // reachable.
        std::vector<std::string> all = {run[0], run[1], next[0], run[2], first[0], run[3]};
        for (const std::string &k : all)
            maptable_put(t, k.c_str(), const_cast<char *>(k.c_str()));
        // Six keys must not trigger growth, or the slot layout the test builds would change.
        ASSERT_EQ(t->mt_allocated, 15);
        const std::string *gone = nullptr;
        // gone points into all, not run, because the stored value is the c_str of the string in
        // all.
        for (const std::string &k : all)
            if (k == run[victim])
                gone = &k;
        EXPECT_EQ(maptable_remove(t, run[victim].c_str()), gone->c_str());
        EXPECT_EQ(maptable_length(t), 5);
        EXPECT_EQ(maptable_get(t, run[victim].c_str()), nullptr);
        for (const std::string &k : all) {
            if (&k == gone)
                continue;
            EXPECT_EQ(maptable_get(t, k.c_str()), k.c_str()) << "victim " << victim << " key " << k;
        }
        // A second removal of the same key finds nothing and answers null.
        EXPECT_EQ(maptable_remove(t, run[victim].c_str()), nullptr);
        maptable_free(t);
    }
}

// Puts and removes at random against a reference map, in text and in pointer mode.
TEST_F(MaptableTest, BehavesLikeAMapUnderRandomEdits)
{
    // Static keys keep one address per key for the whole test, which pointer mode needs since only
    // addresses count there.
    static char pool[64][8];
    for (int i = 0; i < 64; i++)
        snprintf(pool[i], sizeof pool[i], "p%d", i);
    for (int pointers = 0; pointers < 2; pointers++) {
        // A fixed seed per mode keeps the sequence repeatable.
        std::mt19937 rng(1234 + pointers);
        maptable *t = maptable_create(1);
        if (pointers)
            maptable_set_keys_are_pointers(t);
        std::map<int, int *> model;
        static int values[64];
        for (int step = 0; step < 4000; step++) {
            int k = rng() % 64;
            // Two steps in three are puts, one in three a removal.
            if (rng() % 3) {
                void *old = maptable_put(t, pool[k], &values[rng() % 64]);
                EXPECT_EQ(old, model.count(k) ? model[k] : nullptr);
                // The model takes the stored value back from the table, so later answers are
                // compared against what the table really holds.
                model[k] = static_cast<int *>(maptable_get(t, pool[k]));
            } else {
                EXPECT_EQ(maptable_remove(t, pool[k]), model.count(k) ? model[k] : nullptr);
                model.erase(k);
            }
            ASSERT_EQ(maptable_length(t), static_cast<int>(model.size()));
            // Checked after every step: the table never reaches three quarters full.
            ASSERT_LT(maptable_length(t) * 4, t->mt_allocated * 3);
        }
        for (int k = 0; k < 64; k++)
            EXPECT_EQ(maptable_get(t, pool[k]), model.count(k) ? model[k] : nullptr);
        maptable_free(t);
    }
}

TEST_F(MaptableTest, StringTableKeepsPrivateCopies)
{
    maptable *t = maptable_string_create(0);
    char *value = strdup("first");
    char key[] = "name";
    EXPECT_EQ(maptable_put(t, key, value), nullptr);
    // Freeing the caller's value is harmless because the table holds its own copy.
    free(value);
    strcpy(key, "xxxx"); // the key was copied too
    EXPECT_STREQ(static_cast<char *>(maptable_get(t, "name")), "first");
    EXPECT_EQ(maptable_get(t, "xxxx"), nullptr);
    EXPECT_EQ(maptable_put(t, "name", const_cast<char *>("second")), nullptr); // old copy released
    EXPECT_STREQ(static_cast<char *>(maptable_get(t, "name")), "second");
    maptable_put(t, "other", const_cast<char *>("kept until the table goes"));
    // Removal releases the table's copy too and answers null; the copy for "other" is released by
    // maptable_free.
    EXPECT_EQ(maptable_remove(t, "name"), nullptr);
    EXPECT_EQ(maptable_length(t), 1);
    maptable_free(t);
}

TEST_F(MaptableTest, PlainTableHandsValuesBack)
{
    maptable *t = maptable_create(0);
    int a, b;
    EXPECT_EQ(maptable_put(t, "k", &a), nullptr);
    EXPECT_EQ(maptable_put(t, "k", &b), &a);
    EXPECT_EQ(maptable_put(t, "k", &b), &b); // same value again: nothing released
    EXPECT_EQ(maptable_length(t), 1);
    // Remove hands back the current value rather than releasing it.
    EXPECT_EQ(maptable_remove(t, "k"), &b);
    EXPECT_EQ(maptable_get(t, "missing"), nullptr);
    maptable_free(t);
}

TEST_F(MaptableTest, FreeValuesTableSurvivesPuttingTheSameValueTwice)
{
    maptable *t = maptable_create(0);
    maptable_free_values(t);
    void *v = xmalloc(4);
    maptable_put(t, "k", v);
    // A free-values table answers null on replacement; with the same value again nothing is
    // released, so v stays valid.
    EXPECT_EQ(maptable_put(t, "k", v), nullptr);
    EXPECT_EQ(maptable_get(t, "k"), v); // still alive: the sanitizer build would catch a free
    maptable_free(t);
}

struct Released {
    std::vector<void *> values;
    maptable *table = nullptr;
};

// Release callback: checks that it receives the table it belongs to and records each released
// value in order.
void record_release(maptable *table, void *value, void *context)
{
    Released *r = static_cast<Released *>(context);
    EXPECT_EQ(table, r->table);
    r->values.push_back(value);
}

TEST_F(MaptableTest, ReleaseProcTakesPrecedenceOverFreeValues)
{
    static const maptable_procs procs = {record_release};
    Released released;
    // Size 3 gives 7 slots, and clean keeps that count.
    maptable *t = maptable_special_create(3, &procs, &released);
    // The table pointer is only known after creation, so it is stored before any release can run.
    released.table = t;
    maptable_free_values(t); // the callback still decides
    int a, b, c, d;
    maptable_put(t, "a", &a);
    // Replacing a releases &a through the callback and answers null.
    EXPECT_EQ(maptable_put(t, "a", &b), nullptr);
    maptable_put(t, "c", &c);
    EXPECT_EQ(maptable_remove(t, "c"), nullptr);
    maptable_put(t, "d", &d);
    // Clean releases b and d, empties the table and keeps its slots.
    maptable_clean(t);
    EXPECT_EQ(maptable_length(t), 0);
    EXPECT_EQ(t->mt_allocated, 7);
    EXPECT_EQ(maptable_get(t, "d"), nullptr);
    // Four releases: a, c, then b and d in slot order, which the test leaves unchecked.
    ASSERT_EQ(released.values.size(), 4u);
    EXPECT_EQ(released.values[0], &a);
    EXPECT_EQ(released.values[1], &c);
    maptable_put(t, "e", &a);
    // Freeing the table releases e's value, the fifth release.
    maptable_free(t);
    EXPECT_EQ(released.values.size(), 5u);
}

TEST_F(MaptableTest, UncopiedKeysTakeTheLatestPointer)
{
    maptable *t = maptable_create(0);
    maptable_copy_keys(t, 0);
    static const char first[] = "key";
    static char second[] = "key";
    int v;
    maptable_put(t, first, &v);
    // Same text, so this replaces the entry, and the stored key becomes second's address.
    maptable_put(t, second, &v);
    vector *keys = maptable_keys(t, 0);
    ASSERT_EQ(vector_length(keys), 1);
    EXPECT_EQ(vector_elementat(keys, 0), second);
    vector_free(keys);
    maptable_free(t);
}

TEST_F(MaptableTest, PointerKeysAreAddresses)
{
    maptable *t = maptable_create(0);
    // Keys are compared by address, so equal texts at different addresses are different keys.
    maptable_set_keys_are_pointers(t);
    char one[] = "same", two[] = "same";
    int a, b;
    maptable_put(t, one, &a);
    maptable_put(t, two, &b);
    EXPECT_EQ(maptable_length(t), 2);
    EXPECT_EQ(maptable_get(t, one), &a);
    EXPECT_EQ(maptable_get(t, two), &b);
    // The literal lives at yet another address, so it is not found.
    EXPECT_EQ(maptable_get(t, "same"), nullptr);
    // In pointer mode no hash is stored: every slot's me_hash stays 0.
    for (int i = 0; i < t->mt_allocated; i++)
        EXPECT_EQ(t->mt_table[i].me_hash, 0u);
    maptable_free(t);
}

// Records keys and answers nonzero on the second one, which stops the walk.
int stop_at_second(const char *key, void *, void *context)
{
    auto *seen = static_cast<std::vector<std::string> *>(context);
    seen->push_back(key);
    return seen->size() == 2;
}

int collect(const char *key, void *, void *context)
{
    static_cast<std::vector<std::string> *>(context)->push_back(key);
    return 0;
}

TEST_F(MaptableTest, EnumerationAndKeysWalkTheSlots)
{
    maptable *t = maptable_create(0);
    int v;
    for (const char *k : {"alpha", "beta", "gamma", "delta"})
        maptable_put(t, k, &v);
    std::vector<std::string> walked;
    // A completed walk answers 0 and visits keys in the order maptable_keys lists them.
    EXPECT_EQ(maptable_enumerate(t, collect, &walked), 0);
    EXPECT_EQ(walked, keys_of(t));
    EXPECT_EQ(walked.size(), 4u);
    std::vector<std::string> stopped;
    // A callback that stops the walk makes enumerate answer -1 after exactly two calls.
    EXPECT_EQ(maptable_enumerate(t, stop_at_second, &stopped), -1);
    EXPECT_EQ(stopped.size(), 2u);

    // With 1 the keys are copied, so they outlive the table freed on the next line.
    vector *copies = maptable_keys(t, 1);
    maptable_free(t);
    ASSERT_EQ(vector_length(copies), 4);
    std::vector<std::string> kept;
    for (int i = 0; i < 4; i++)
        kept.push_back(static_cast<const char *>(vector_elementat(copies, i)));
    EXPECT_EQ(kept, walked);
    vector_free(copies);
}

TEST_F(MaptableTest, TableWithoutSlotsAnswersFailure)
{
    // A value-initialised maptable has no slots; each operation on it answers MAPTABLE_FAILED or
    // -1.
    maptable t{};
    int v;
    EXPECT_EQ(maptable_put(&t, "k", &v), MAPTABLE_FAILED);
    EXPECT_EQ(maptable_get(&t, "k"), MAPTABLE_FAILED);
    EXPECT_EQ(maptable_remove(&t, "k"), MAPTABLE_FAILED);
    EXPECT_EQ(maptable_enumerate(&t, collect, nullptr), -1);
    // found is preset to a non-null address so the test proves find clears it on a miss.
    void *found = &v;
    EXPECT_EQ(maptable_find(&t, "k", &found), 0);
    EXPECT_EQ(found, nullptr);
    found = &v;
    EXPECT_EQ(maptable_find(nullptr, "k", &found), 0);
    EXPECT_EQ(found, nullptr);
}

// Find tells a key holding null from an absent one, which get cannot; keys are copied by default.
TEST_F(MaptableTest, FindTellsPresenceApartFromTheValue)
{
    maptable *t = maptable_create(0);
    char key[] = "held";
    int v;
    maptable_put(t, key, &v);
    maptable_put(t, "null", nullptr);
    key[0] = 'X'; // the table's copy of "held" is unaffected
    void *found = nullptr;
    EXPECT_EQ(maptable_find(t, "held", &found), 1);
    EXPECT_EQ(found, &v);
    found = &v;
    // Preset to &v to prove find writes the stored null.
    EXPECT_EQ(maptable_find(t, "null", &found), 1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(maptable_get(t, "null"), nullptr);
    found = &v;
    EXPECT_EQ(maptable_find(t, "Xeld", &found), 0);
    EXPECT_EQ(found, nullptr);
    // A null key is a miss, and a null out pointer is accepted on a hit.
    EXPECT_EQ(maptable_find(t, nullptr, &found), 0);
    EXPECT_EQ(maptable_find(t, "held", nullptr), 1);
    maptable_free(t);
}

TEST_F(MaptableTest, ExhaustedPutLeavesTheTableAsItWas)
{
    maptable *t = maptable_string_create(0);
    maptable_put(t, "kept", const_cast<char *>("v"));
    xmalloc_fail_at(1); // the value copy
    // Each failed put answers MAPTABLE_FAILED and must leave the table as before.
    EXPECT_EQ(maptable_put(t, "new", const_cast<char *>("v")), MAPTABLE_FAILED);
    xmalloc_fail_at(2); // the key copy
    EXPECT_EQ(maptable_put(t, "new", const_cast<char *>("v")), MAPTABLE_FAILED);
    xmalloc_fail_at(1); // replacing needs no key copy, only the value's
    EXPECT_EQ(maptable_put(t, "kept", const_cast<char *>("w")), MAPTABLE_FAILED);
    EXPECT_EQ(maptable_length(t), 1);
    EXPECT_EQ(maptable_get(t, "new"), nullptr);
    EXPECT_STREQ(static_cast<char *>(maptable_get(t, "kept")), "v");

    char key[16];
    for (int i = 1; i < 10; i++) {
        snprintf(key, sizeof key, "k%d", i);
        // Key and value share one buffer, but the string table copies both, so each entry keeps
        // its own text while the buffer is overwritten.
        maptable_put(t, key, key);
    }
    // Ten entries in 15 slots: the next new key needs the table to grow.
    ASSERT_EQ(maptable_length(t), 10);
    xmalloc_fail_at(1); // the growth
    EXPECT_EQ(maptable_put(t, "eleventh", const_cast<char *>("v")), MAPTABLE_FAILED);
    // A failed growth keeps the old slot array and its entries.
    EXPECT_EQ(t->mt_allocated, 15);
    EXPECT_EQ(maptable_length(t), 10);
    EXPECT_STREQ(static_cast<char *>(maptable_get(t, "k9")), "k9");
    maptable_free(t);
}

TEST_F(MaptableTest, ExhaustedRemoveKeepsTheKey)
{
    std::vector<std::string> run = colliding_keys(15, 4, 3);
    maptable *t = maptable_create(0);
    for (const std::string &k : run)
        maptable_put(t, k.c_str(), const_cast<char *>(k.c_str()));
    xmalloc_fail_at(1);
    // Removing the first key of a three-key run needs a temporary allocation; when it fails the
    // key stays and every run member is still found.
    EXPECT_EQ(maptable_remove(t, run[0].c_str()), MAPTABLE_FAILED);
    for (const std::string &k : run)
        EXPECT_EQ(maptable_get(t, k.c_str()), k.c_str());
    EXPECT_EQ(maptable_length(t), 3);
    // The last of a run needs no temporary list.
    xmalloc_fail_at(1);
    EXPECT_EQ(maptable_remove(t, run[2].c_str()), run[2].c_str());
    maptable_free(t);
}

TEST_F(MaptableTest, ExhaustedCreationAnswersNull)
{
    // String table creation answers null whether its first or its second allocation is refused.
    for (int n = 1; n <= 2; n++) {
        xmalloc_fail_at(n);
        EXPECT_EQ(maptable_string_create(0), nullptr) << n;
    }
    xmalloc_fail_at(1);
    maptable *t = maptable_create(0);
    // Injection is turned off first so the next creation succeeds.
    xmalloc_fail_at(0);
    EXPECT_EQ(t, nullptr);
    int v;
    t = maptable_create(0);
    maptable_put(t, "a", &v);
    xmalloc_fail_at(1);
    EXPECT_EQ(maptable_keys(t, 0), nullptr);
    xmalloc_fail_at(3); // the key's copy in a string vector
    EXPECT_EQ(maptable_keys(t, 1), nullptr);
    maptable_free(t);
}

} // namespace
