// Key grouping: all lines of one key held by one Value, with the key's write precedence.
#include <climits>
#include <cstring>

#include "preset.h"
#include "xmalloc.h"

// Keys written first, in this order; every other key comes after them.
static const char *const order[] = {"Base_Preset", "PresetName", "Padlock", "AmplitudeModulation", nullptr};
static const int last_prefix_val = sizeof order / sizeof order[0];

// Four names only: comparing is cheaper than hashing the key.
static int precedence(const char *key)
{
    for (int i = 0; order[i]; i++)
        if (strcmp(order[i], key) == 0)
            return i + 1;
    return last_prefix_val;
}

// Reads the next run of decimal digits at or after *p; 0 when there is none. Saturates on overflow.
static int digit_run(const char **p)
{
    const char *s = *p;
    while (*s && (*s < '0' || *s > '9'))
        s++;
    int val = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        val = val > (INT_MAX - (*s - '0')) / 10 ? INT_MAX : val * 10 + (*s - '0');
    *p = s;
    return val;
}

Value *value_new(const char *prefix, Preset *preset)
{
    Value *value = (Value *)xcalloc(1, sizeof(Value));
    if (!value) {
        out_err(preset->err, "Out of memory", 0);
        return nullptr;
    }
    if (!objman_add(preset->objman, VALUE_TYPE, value)) {
        xfree(value);
        out_err(preset->err, "Out of memory", 0);
        return nullptr;
    }
    value->prefix = (char *)prefix;
    value->uniq = preset->unique;
    value->preset = preset;
    value->compareval = precedence(prefix);
    const char *p = prefix;
    value->val1 = digit_run(&p);
    value->val2 = digit_run(&p);
    // Registered already, so the manager frees the record even if its list cannot be made.
    if (!(value->list = vector_pointer_init(0))) {
        out_err(preset->err, "Out of memory", 0);
        return nullptr;
    }
    return value;
}

void value_free(Value *value)
{
    if (!value)
        return;
    if (value->list)
        vector_free(value->list);
    if (value->freqlist)
        vector_free(value->freqlist);
    xfree(value);
}

const char *value_prefix(const Value *value) { return value->prefix ? value->prefix : ""; }

int value_append(Value *value, const char *str)
{
    return vector_append_element(value->list, str) < 0 ? 0 : 1;
}

int value_length(const Value *value) { return vector_length(value->list); }

static int cmp_int(int a, int b) { return a < b ? -1 : a > b; }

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
    for (int i = 0; i < vector_length(value->list); i++)
        if (io_puts(io, (const char *)vector_elementat(value->list, i)) < 0)
            return out_err(value->preset->err, "Write error", 1);
    return 1;
}

// The key of a record: the text between its first character and the first "=" (empty without one).
int preset_add(Preset *ptr, const char *str)
{
    const char *eq = strchr(str, '=');
    size_t keylen = eq && eq > str ? (size_t)(eq - str - 1) : 0;
    char small[1024];
    char *key = small;
    if (keylen >= sizeof small && !(key = (char *)xmalloc(keylen + 1)))
        return out_err(ptr->err, "Out of memory", 0);
    memcpy(key, str + 1, keylen);
    key[keylen] = '\0';
    char *interned = objman_add_string(ptr->objman, key);
    if (key != small)
        xfree(key);
    if (!interned)
        return 0;

    uint32_t hash = maptable_hash(interned);
    Value *value = (Value *)maptable_get_hashed(ptr->prefixes, interned, hash);
    if (value == MAPTABLE_FAILED)
        return out_err(ptr->err, "Out of memory", 0);
    if (!value) {
        if (!(value = value_new(interned, ptr)))
            return 0;
        if (maptable_put_hashed(ptr->prefixes, interned, value, hash) == MAPTABLE_FAILED)
            return out_err(ptr->err, "Out of memory", 0);
    }
    if (!value_append(value, str))
        return out_err(ptr->err, "Out of memory", 0);
    return 1;
}
