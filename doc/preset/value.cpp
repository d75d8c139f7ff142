// Key grouping: all lines of one key held by one Value, with the key's write precedence.
#include <climits>
#include <cstring>

#include "preset.h"
#include "xmalloc.h"

namespace {

// Keys written first, in this order; every other key comes after them.
const char *const order[] = {"Base_Preset", "PresetName", "Padlock", "AmplitudeModulation",
                             nullptr};
const int last_prefix_val = sizeof order / sizeof order[0];

// Four names only: comparing is cheaper than hashing the key.
int precedence(const char *key, size_t len)
{
    // Every key of the list starts with one of these letters.
    if (!len || (*key != 'B' && *key != 'P' && *key != 'A'))
        return last_prefix_val;
    for (int i = 0; order[i]; i++)
        if (strncmp(order[i], key, len) == 0 && order[i][len] == '\0')
            return i + 1;
    return last_prefix_val;
}

// Reads the next run of decimal digits at or after *p, before `end`; 0 when there is none.
// Saturates on overflow.
int digit_run(const char **p, const char *end)
{
    const char *s = *p;
    while (s < end && (*s < '0' || *s > '9'))
        s++;
    int val = 0;
    for (; s < end && *s >= '0' && *s <= '9'; s++)
        val = val > (INT_MAX - (*s - '0')) / 10 ? INT_MAX : val * 10 + (*s - '0');
    *p = s;
    return val;
}

} // namespace

void value_rank(const char *key, size_t len, int *compareval, int *val1, int *val2)
{
    *compareval = precedence(key, len);
    const char *p = key;
    *val1 = digit_run(&p, key + len);
    *val2 = digit_run(&p, key + len);
}

Value *value_new(const char *prefix, Preset *preset)
{
    Value *value = static_cast<Value *>(objman_alloc(preset->objman, sizeof(Value)));
    if (!value) {
        out_oom(preset->err);
        return nullptr;
    }
    value->prefix = const_cast<char *>(prefix);
    value->preset = preset;
    value_rank(prefix, strlen(prefix), &value->compareval, &value->val1, &value->val2);
    return value;
}

// The record is the arena's; only the parsed entries are the Value's own.
void value_free(Value *value)
{
    if (value && value->freqlist)
        vector_free(value->freqlist);
}

const char *value_prefix(const Value *value) { return value->prefix ? value->prefix : ""; }

int value_append(Value *value, const char *str)
{
    if (value->count == 0) {
        value->one = str;
        value->lines = &value->one;
        value->room = 1;
    } else if (value->count == value->room) {
        // Most keys have one line; the few that gather many double their array in the arena.
        int room = value->room < 4 ? 4 : value->room * 2;
        const char **lines =
            room > (1 << 28)
                ? nullptr
                : static_cast<const char **>(objman_alloc(
                      value->preset->objman, sizeof(char *) * static_cast<size_t>(room)));
        if (!lines)
            return 0;
        memcpy(lines, value->lines, sizeof(char *) * static_cast<size_t>(value->count));
        value->lines = lines;
        value->room = room;
    }
    value->lines[value->count++] = str;
    return 1;
}

int value_length(const Value *value) { return value->count; }

const char *value_line(const Value *value, int i)
{
    return i >= 0 && i < value->count ? value->lines[i] : nullptr;
}

namespace {

int cmp_int(int a, int b) { return a < b ? -1 : a > b; }

} // namespace

int value_compare(const Value *value, const Value *other)
{
    if (int c = cmp_int(value->compareval, other->compareval))
        return c;
    if (int c = cmp_int(value->val1, other->val1))
        return c;
    if (int c = cmp_int(value->val2, other->val2))
        return c;
    return strcmp(value_prefix(value), value_prefix(other));
}

int value_print(Value *value, IO *io)
{
    for (int i = 0; i < value->count; i++)
        if (io_puts(io, value->lines[i]) < 0)
            return out_err(value->preset->err, "Write error", 1);
    return 1;
}

// The key of a record: the text between its first character and the first "=" (empty without one).
int preset_add(Preset *ptr, const char *str)
{
    const char *eq = strchr(str, '=');
    size_t keylen = eq && eq > str ? static_cast<size_t>(eq - str - 1) : 0;
    char small[1024];
    char *key = small;
    if (keylen >= sizeof small && !(key = static_cast<char *>(xmalloc(keylen + 1))))
        return out_oom(ptr->err);
    memcpy(key, str + 1, keylen);
    key[keylen] = '\0';
    Value *value = preset_own_writable(ptr, key, 1);
    if (key != small)
        xfree(key);
    if (!value)
        return 0;
    if (!value_append(value, str))
        return out_oom(ptr->err);
    return 1;
}
