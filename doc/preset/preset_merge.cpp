// Merging presets into one: concatenated program lists and notes, or every key of every preset.
#include "preset_merge.h"

#include <algorithm>
#include <cstring>

#include "preset_chain.h"
#include "preset_props.h"
#include "preset_values.h"
#include "scope.h"
#include "value_text.h"

namespace {

Preset *preset_at(vector *presets, int i)
{
    return static_cast<Preset *>(vector_elementat(presets, i));
}

// The key's Value in the own table, or null.
Value *own_value(Preset *ptr, const char *key) { return preset_own(ptr, key); }

// The key's Value in the own table, entered there empty when the key is new.
Value *own_value_create(Preset *ptr, const char *key) { return preset_own_writable(ptr, key, 1); }

} // namespace

int preset_appendvalues(Preset *ptr, const char *prefix, vector *list)
{
    if (preset_ischain(ptr)) {
        for (int i = 0; i < preset_childrencount(ptr); i++)
            if (!preset_appendvalues(preset_childat(ptr, i), prefix, list))
                return 0;
        return 1;
    }
    Value *value = own_value(ptr, prefix);
    return value ? value_appendvalues(value, list) : 1;
}

namespace {

int collect_value(Value *value, void *context)
{
    return vector_append_element(static_cast<vector *>(context), value) < 0 ? 1 : 0;
}

} // namespace

vector *getvalues(Preset *ptr)
{
    vector *values = preset_newlist(ptr);
    if (values && preset_each_value(ptr, collect_value, values) != 0) {
        vector_free(values);
        out_oom(ptr->err);
        return nullptr;
    }
    return values;
}

vector *sortkeys(Preset *ptr)
{
    vector *values = getvalues(ptr);
    if (values) {
        Value **data = static_cast<Value **>(vector_getdata(values));
        std::sort(data, data + vector_length(values),
                  [](const Value *a, const Value *b) { return value_compare(a, b) < 0; });
    }
    return values;
}

int preset_replaceprefix(Preset *ptr, const char *prefix, const char *buf)
{
    Value *value = own_value_create(ptr, prefix);
    if (!value)
        return 0;
    char *line = objman_add_string(ptr->objman, buf);
    if (!line)
        return 0;
    if (!value_empty(value) || !value_append(value, line))
        return out_oom(ptr->err);
    ptr->edited = 1;
    return 1;
}

int preset_emptyprefix(Preset *ptr, const char *prefix)
{
    if (!preset_get(ptr, prefix, 1))
        return 1;
    // A key found in the base preset is emptied by an own line: the base preset is shared by every
    // preset of the manager and must not change.
    size_t size = strlen(prefix) + 6;
    Held<char, xfree> line(static_cast<char *>(xmalloc(size)));
    if (!line)
        return out_oom(ptr->err);
    snprintf(line.get(), size, "\"%s=\"\r\n", prefix);
    return preset_replaceprefix(ptr, prefix, line.get());
}

int preset_mergelabel(Preset *ptr, vector *presets, const char *prefix)
{
    Held<vector, vector_free> lines(preset_newlist(ptr));
    if (!lines)
        return 0;
    // Gathered in full before the target changes, so the target contributes its lines as they were.
    for (int i = 0; i < vector_length(presets); i++)
        if (!preset_appendvalues(preset_at(presets, i), prefix, lines.get()))
            return 0;
    Value *value = own_value(ptr, prefix);
    if (!value && vector_length(lines.get()) == 0)
        return 1; // nothing to merge: no empty key is made
    if (!value && !(value = own_value_create(ptr, prefix)))
        return 0;
    if (!value_empty(value) || !value_appendlist(value, lines.get()))
        return out_oom(ptr->err);
    ptr->edited = 1;
    return 1;
}

namespace {

// Appends the description and the notes of a single preset, or of every child of a chain.
char *append_notes(Preset *ptr, char *buf, char *endbuf)
{
    if (preset_ischain(ptr)) {
        for (int i = 0; i < preset_childrencount(ptr); i++)
            buf = append_notes(preset_childat(ptr, i), buf, endbuf);
        return buf;
    }
    const char *keys[] = {preset_isjun5(ptr) ? "Label17" : "Program_Description", "Preset_Notes"};
    for (const char *key : keys)
        if (Value *value = own_value(ptr, key))
            buf = value_appendstring_check(value, buf, endbuf, 1);
    return buf;
}

} // namespace

int preset_getnotes(Preset *ptr, vector *presets)
{
    static const char head[] = "\"Preset_Notes=";
    static const char tail[] = "\"\r\n";
    Held<char, xfree> line(static_cast<char *>(xmalloc(VALUE_TEXTBUF)));
    if (!line)
        return out_oom(ptr->err);
    strcpy(line.get(), head);
    // The texts stop short of the end so that the closing quote and line end always fit.
    char *endbuf = line.get() + VALUE_TEXTBUF - (sizeof tail - 1);
    char *p = line.get() + sizeof head - 1;
    for (int i = 0; i < vector_length(presets); i++)
        p = append_notes(preset_at(presets, i), p, endbuf);
    strcpy(p, tail);
    if (!preset_replaceprefix(ptr, "Preset_Notes", line.get()))
        return 0;
    ptr->comment = nullptr;
    return 1;
}

int preset_mergeall(Preset *ptr, vector *presets)
{
    for (int i = 1; i < vector_length(presets); i++) {
        // Gathered before adding, so a preset listed twice does not read its own additions.
        Held<vector, vector_free> lines(preset_newlist(ptr));
        if (!lines || !preset_appendallvalues(preset_at(presets, i), lines.get()))
            return 0;
        for (int j = 0; j < vector_length(lines.get()); j++)
            if (!preset_add(ptr, static_cast<const char *>(vector_elementat(lines.get(), j))))
                return 0;
    }
    ptr->edited = 1;
    return 1;
}

namespace {

int merge_lists_and_notes(Preset *ptr, vector *presets)
{
    for (const char *key : {"Loaded_Programs", "Loaded_Frequencies", "List5"})
        if (!preset_mergelabel(ptr, presets, key))
            return 0;
    if (!preset_getnotes(ptr, presets))
        return 0;
    // The descriptions now stand in the notes.
    if (!preset_emptyprefix(ptr, "Program_Description"))
        return 0;
    return !preset_isjun5(ptr) || preset_emptyprefix(ptr, "Label17");
}

} // namespace

int preset_merge(Preset *ptr, vector *presets, int everything)
{
    // A merged preset has no name line of its own.
    ptr->name = nullptr;
    if (!preset_remove(ptr, "PresetName"))
        return 0;
    int ok = everything ? preset_mergeall(ptr, presets) : merge_lists_and_notes(ptr, presets);
    // The frequencies may have changed: the run times are computed again on request.
    preset_forget_runtime(ptr);
    return ok;
}
