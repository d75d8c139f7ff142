// The preset writer: blocks of records in key order, and the safe save.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "faultinject.h"
#include "preset.h"
#include "preset_chain.h"
#include "savefile.h"
#include "template.h"
#include "xmalloc.h"

const char *preset_lasterror(Preset *ptr) { return out_string(ptr->err); }

int preset_err(Preset *ptr, const char *err, int printerrno)
{
    return out_err(ptr->err, err, printerrno);
}

namespace {

int collect_value(Value *value, void *context)
{
    Value ***next = static_cast<Value ***>(context);
    *(*next)++ = value;
    return 0;
}

// A key as the writer orders it: precedence, the first two runs of digits, then the bytes.
struct KeyOrder {
    const char *text;
    size_t len;
    int precedence, val1, val2;
};

KeyOrder key_order(const char *line)
{
    const char *eq = strchr(line, '=');
    size_t len = eq && eq > line ? static_cast<size_t>(eq - line - 1) : 0;
    KeyOrder k{line + (len ? 1 : 0), len, 0, 0, 0};
    value_rank(k.text, len, &k.precedence, &k.val1, &k.val2);
    return k;
}

// Negative, 0 or positive as value_compare orders the two keys.
int compare_keys(const KeyOrder &a, const KeyOrder &b)
{
    if (a.precedence != b.precedence)
        return a.precedence < b.precedence ? -1 : 1;
    if (a.val1 != b.val1)
        return a.val1 < b.val1 ? -1 : 1;
    if (a.val2 != b.val2)
        return a.val2 < b.val2 ? -1 : 1;
    int c = memcmp(a.text, b.text, a.len < b.len ? a.len : b.len);
    return c ? c : (a.len > b.len) - (a.len < b.len);
}

// Whether the line list holds every key's lines together, keys in the writer's order: then it is
// what the writer would write, line for line. Files the library wrote always are.
bool in_key_order(const vector *lines)
{
    int n = vector_length(lines);
    KeyOrder prev{};
    for (int i = 0; i < n; i++) {
        KeyOrder k = key_order(static_cast<const char *>(vector_elementat(lines, i)));
        bool same = i > 0 && k.len == prev.len && memcmp(k.text, prev.text, k.len) == 0;
        if (i > 0 && !same && compare_keys(prev, k) >= 0)
            return false;
        prev = k;
    }
    return true;
}

// "List5" is kept in memory for merging but is never part of a written file.
bool never_written(const char *line) { return line[0] && strncasecmp(line + 1, "List5=", 6) == 0; }

// An unedited preset is its line list: when that is in key order it is written as it stands.
int print_image(Preset *ptr, IO *io)
{
    const vector *lines = ptr->copy;
    for (int i = 0; i < vector_length(lines); i++) {
        const char *line = static_cast<const char *>(vector_elementat(lines, i));
        if (!never_written(line) && io_puts(io, line) < 0)
            return out_err(ptr->err, "Write error", 1);
    }
    return 1;
}

bool image_writable(Preset *ptr)
{
    if (ptr->edited || !ptr->copy || ptr->children)
        return false;
    if (!ptr->imageorder)
        ptr->imageorder = in_key_order(ptr->copy) ? 1 : -1;
    return ptr->imageorder > 0;
}

} // namespace

int preset_print_io(Preset *ptr, IO *io)
{
    if (ptr->templatestr && ptr->vars && !maketemplate(ptr))
        return 0;
    if (image_writable(ptr))
        return print_image(ptr, io);
    int count = preset_keycount(ptr);
    if (count < 0)
        return 0;
    if (count == 0)
        return 1;
    Value **values = static_cast<Value **>(xmalloc(sizeof(Value *) * static_cast<size_t>(count)));
    if (!values)
        return out_oom(ptr->err);
    Value **next = values;
    preset_each_value(ptr, collect_value, &next);
    std::sort(values, values + count,
              [](const Value *a, const Value *b) { return value_compare(a, b) < 0; });
    int ok = 1;
    for (int i = 0; ok && i < count; i++)
        // "List5" is kept in memory for merging but is never part of a written file.
        if (strcasecmp(value_prefix(values[i]), "List5") != 0)
            ok = value_print(values[i], io);
    xfree(values);
    return ok;
}

namespace {

int print_marker(Preset *ptr, IO *io, const char *line)
{
    if (io_puts(io, line) < 0)
        return out_err(ptr->err, "Write error", 1);
    return 1;
}

} // namespace

int preset_writeone_io(Preset *ptr, IO *io)
{
    return print_marker(ptr, io, "\"[Preset]\"\r\n") && preset_print_io(ptr, io) &&
           print_marker(ptr, io, "\"[/Preset]\"\r\n");
}

namespace {

// Runs `write` through an IO made from `file`; 0 with "Out of memory" when the IO cannot be made.
int with_file_io(Preset *ptr, FILE *file, int (*write)(Preset *, IO *))
{
    IO *io = io_new_from_stdio(file);
    if (!io)
        return out_oom(ptr->err);
    int ok = write(ptr, io);
    io_free(io);
    return ok;
}

} // namespace

int preset_print(Preset *ptr, FILE *file) { return with_file_io(ptr, file, preset_print_io); }

int preset_writeone(Preset *ptr, FILE *file)
{
    if (with_file_io(ptr, file, preset_writeone_io))
        return 1;
    fclose(file);
    return 0;
}

int preset_printlist(Preset *ptr, IO *io, const int *list, int len)
{
    for (int i = 0; i < len; i++) {
        Preset *block = nullptr;
        if (ptr->children) {
            if (list[i] >= 0 && list[i] < vector_length(ptr->children))
                block = static_cast<Preset *>(vector_elementat(ptr->children, list[i]));
        } else if (list[i] == 0) {
            block = ptr;
        }
        if (block && !preset_writeone_io(block, io))
            return 0;
    }
    return 1;
}

namespace {

// A chain is written one block per child; a single preset is one block.
int write_content(Preset *ptr, IO *io)
{
    if (!ptr->children)
        return preset_writeone_io(ptr, io);
    for (int i = 0; i < vector_length(ptr->children); i++)
        if (!preset_writeone_io(static_cast<Preset *>(vector_elementat(ptr->children, i)), io))
            return 0;
    return 1;
}

} // namespace

#ifdef DOC_TESTING
namespace {

// The save seam may fail any single write of the content; `context` is the file's own IO.
int faulty_vprintf(void *context, const char *fmt, va_list ap)
{
    IO *inner = static_cast<IO *>(context);
    if (fault_hit(FAULT_WRITE))
        return -1;
    return inner->vprintf(inner->context, fmt, ap);
}

int faulty_puts(void *context, const char *str)
{
    if (fault_hit(FAULT_WRITE))
        return -1;
    return io_puts(static_cast<IO *>(context), str);
}

} // namespace
#endif

namespace {

int write_saved_content(Preset *ptr, IO *io)
{
#ifdef DOC_TESTING
    IO faulty = {faulty_vprintf, io->gets, io, faulty_puts, nullptr};
    return write_content(ptr, &faulty);
#else
    return write_content(ptr, io);
#endif
}

// A block the reader takes back holds at least one record that is written.
bool has_records(Preset *ptr)
{
    // Stops at the first such key; a table that cannot be completed counts as holding none.
    return preset_each_value(
               ptr,
               [](Value *v, void *) {
                   return value_length(v) > 0 && strcasecmp(value_prefix(v), "List5") != 0 ? 1 : 0;
               },
               nullptr) > 0;
}

// The reader refuses a file without blocks and an empty first or last block (inner blocks may be
// empty), so such a preset is not saved: the old file stays.
int check_readable(Preset *ptr, const char *filename)
{
    if (!ptr->children)
        return has_records(ptr)
                   ? 1
                   : out_errf(ptr->err, 0, "Unable to save %s: the preset is empty", filename);
    int count = vector_length(ptr->children);
    if (count == 0)
        return out_errf(ptr->err, 0, "Unable to save %s: the chain has no presets", filename);
    if (!has_records(static_cast<Preset *>(vector_elementat(ptr->children, 0))))
        return out_errf(ptr->err, 0, "Unable to save %s: its first child preset is empty",
                        filename);
    if (!has_records(static_cast<Preset *>(vector_elementat(ptr->children, count - 1))))
        return out_errf(ptr->err, 0, "Unable to save %s: its last child preset is empty", filename);
    return 1;
}

} // namespace

int preset_saveas(Preset *ptr, const char *filename)
{
    out_reset(ptr->err);
    if (!filename)
        filename = "";
    if (!check_readable(ptr, filename))
        return 0;
    if (!preset_checkrepeatchain(ptr))
        return out_errf(ptr->err, 0, "Unable to save %s: Out of memory", filename);
    SaveFile *save = savefile_open(filename, 0, ptr->err);
    if (!save)
        return 0;
    int ok = with_file_io(ptr, savefile_stream(save), write_saved_content) && savefile_commit(save);
    savefile_close(save);
    if (!ok)
        return 0;
    char *name = objman_add_string(ptr->objman, filename);
    if (!name)
        return 0;
    ptr->filename = name;
    return 1;
}

int preset_save(Preset *ptr) { return preset_saveas(ptr, ptr->filename); }
