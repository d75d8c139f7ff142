// The template engine, the preset's template settings and the reading of template files.
#include "template.h"

#include <cstring>

#include "preset_merge.h"
#include "readfile.h"
#include "scope.h"
#include "value_text.h"
#include "xmalloc.h"

namespace {

// Bytes requested per read of a template file; each read asks for one less, and the pieces are
// appended to a growing buffer, so this does not limit the file's size.
constexpr size_t TEMPLATE_PIECE = 10240;

// Where expanded text goes: plain text, and the reference to a variable the map does not have.
struct Sink {
    // Receives each literal run and each variable value; answering 0 stops the expansion, which
    // then answers 0.
    int (*text)(void *context, const char *text, size_t len);
    // Receives the name of a reference whose variable is absent; answering 1 lets the expansion go
    // on.
    int (*missing)(void *context, char *name);
    void *context;
};

// Answers null when there is no map, when the name is absent, or when the map holds a null for it;
// expand treats every null as a missing variable.
const char *lookup(const Template *templ, const char *name)
{
    if (!templ->variables)
        return nullptr;
    void *value;
    return maptable_find(templ->variables, name, &value) ? static_cast<const char *>(value)
                                                         : nullptr;
}

// Literal text up to each reference goes to sink.text, then the value or sink.missing, and
// scanning resumes after the closing character. For "a$(x)b" with x = "1": the reference is at
// offset 1 with toklen 4, so "a", "1" and "b" are sent and it answers 1. A length of zero or less
// expands nothing and answers 1.
int expand(const Template *templ, const char *cur, int length, const Sink &sink)
{
    char name[TEMPLATE_NAMESIZE];
    const char *end = cur + (length > 0 ? length : 0);
    for (;;) {
        int toklen = 0;
        const char *ref =
            template_findtoken(templ, cur, static_cast<int>(end - cur), name, &toklen);
        const char *stop = ref ? ref : end;
        // Empty runs, as between adjacent references, are not sent to the sink.
        if (stop > cur && !sink.text(sink.context, cur, static_cast<size_t>(stop - cur)))
            return 0;
        if (!ref)
            return 1;
        const char *value = lookup(templ, name);
        if (value ? !sink.text(sink.context, value, strlen(value))
                  : !sink.missing(sink.context, name))
            return 0;
        // Skips the whole reference, so its name never appears as literal text.
        cur = ref + toklen;
    }
}

int out_text(void *context, const char *text, size_t len)
{
    return out_write(static_cast<Out *>(context), text, static_cast<int>(len)) >= 0;
}

// Missing variables vanish from the output and never fail the expansion.
int out_missing(void *, char *) { return 1; }

// The notes are one record: an expansion that outgrows it stops there instead of filling memory.
struct NotesSink {
    Out *out;
    // Set only when the size limit stopped the expansion, so the caller can tell that apart from a
    // failed write.
    bool toolong;
};

int notes_text(void *context, const char *text, size_t len)
{
    NotesSink *notes = static_cast<NotesSink *>(context);
    // Checked before writing, so the buffer never exceeds PRESET_RECORD_MAX; the text already
    // written counts toward the limit.
    if (static_cast<size_t>(notes->out->pos) + len > PRESET_RECORD_MAX) {
        notes->toolong = true;
        return 0;
    }
    return out_text(notes->out, text, len);
}

struct FileSink {
    FILE *file;
    template_proc proc;
    void *data;
};

int file_text(void *context, const char *text, size_t len)
{
    return fwrite(text, 1, len, static_cast<FileSink *>(context)->file) == len;
}

int file_missing(void *context, char *name)
{
    FileSink *sink = static_cast<FileSink *>(context);
    // Without a callback the reference expands to nothing; with one, its answer decides whether
    // expansion goes on.
    return !sink->proc || sink->proc(name, sink->file, sink->data);
}

// Appends the contents of the template file `name` to `text`.
int read_template(Preset *ptr, Out *text, const char *name)
{
    Held<FILE, fclose> file(readfile_open(name, ptr->err, "Unable to open template file %s", 0));
    if (!file)
        return 0;
    Held<char, xfree> piece(static_cast<char *>(xmalloc(TEMPLATE_PIECE)));
    if (!piece)
        return out_oom(ptr->err);
    size_t n;
    // Each pass appends exactly the bytes read; a result of 0 ends the loop both at end of file
    // and on a read error, which ferror then tells apart.
    while ((n = fread(piece.get(), 1, TEMPLATE_PIECE - 1, file.get())) > 0)
        if (out_write(text, piece.get(), static_cast<int>(n)) < 0)
            return out_oom(ptr->err);
    if (ferror(file.get()))
        return out_err(ptr->err, "Error reading template", 1);
    return 1;
}

// Puts the preset's current notes into the variable "Preset_Notes".
int put_current_notes(Preset *ptr, char *notes)
{
    // Starts empty, so a preset without its own Preset_Notes gives the variable an empty text.
    notes[0] = '\0';
    // Bounded by VALUE_TEXTBUF, so `notes` must hold that many bytes, as maketemplate allocates.
    if (Value *found = preset_own(ptr, "Preset_Notes"))
        value_appendstring(found, notes, notes + VALUE_TEXTBUF);
    // A map that does not copy its values gets the manager's copy, never the scratch buffer.
    const char *value =
        ptr->vars->mt_contains_strings ? notes : objman_add_string(ptr->objman, notes);
    if (!value)
        return 0;
    if (maptable_put(ptr->vars, "Preset_Notes", const_cast<char *>(value)) == MAPTABLE_FAILED)
        return out_oom(ptr->err);
    return 1;
}

} // namespace

Template *template_create(maptable *variables)
{
    Template *templ = static_cast<Template *>(xcalloc(1, sizeof(Template)));
    if (!templ)
        return nullptr;
    templ->variables = variables;
    // Copies three bytes: both prefix characters and the NUL that strlen in template_findtoken
    // relies on.
    memcpy(templ->prefix, "$(", sizeof templ->prefix);
    templ->suffix = ')';
    return templ;
}

void template_setdelimiter(Template *templ, const char *delimiter)
{
    // For "{{}" the prefix becomes "{{" and the suffix '}'.
    if (!delimiter || strlen(delimiter) != 3)
        return;
    templ->prefix[0] = delimiter[0];
    templ->prefix[1] = delimiter[1];
    templ->prefix[2] = '\0';
    templ->suffix = delimiter[2];
}

void template_free(Template *templ) { xfree(templ); }

// For hay "ab$(" with length 4 and needle "$(", memchr scans the first 3 bytes, finds '$' at
// offset 2, memcmp matches, and hay + 2 is answered.
const char *template_strnstr(const char *hay, int length, const char *needle)
{
    size_t n = strlen(needle);
    if (n == 0)
        return hay;
    for (const char *end = hay + (length > 0 ? length : 0); static_cast<size_t>(end - hay) >= n;
         hay++) {
        hay = static_cast<const char *>(
            memchr(hay, needle[0], static_cast<size_t>(end - hay) - n + 1));
        if (!hay)
            return nullptr;
        if (memcmp(hay, needle, n) == 0)
            return hay;
    }
    return nullptr;
}

const char *template_findtoken(const Template *templ, const char *cur, int length, char *name,
                               int *toklen)
{
    const char *end = cur + (length > 0 ? length : 0);
    size_t prefixlen = strlen(templ->prefix);
    while (cur < end) {
        const char *start = template_strnstr(cur, static_cast<int>(end - cur), templ->prefix);
        if (!start)
            return nullptr;
        const char *namestart = start + prefixlen;
        const void *close = memchr(namestart, templ->suffix, static_cast<size_t>(end - namestart));
        // Without a closing character further on, no later prefix can start a reference either.
        if (!close)
            return nullptr;
        size_t namelen = static_cast<size_t>(static_cast<const char *>(close) - namestart);
        // Names of at most TEMPLATE_NAMESIZE - 1 bytes are accepted. "$(ab)" gives namelen 2 and
        // toklen 2 + 2 + 1 = 5, and "$()" is a reference with an empty name.
        if (namelen < TEMPLATE_NAMESIZE) {
            memcpy(name, namestart, namelen);
            name[namelen] = '\0';
            *toklen = static_cast<int>(namelen + prefixlen + 1);
            return start;
        }
        // Resuming right after this prefix lets a later prefix before the same closing character
        // start a shorter reference.
        cur = namestart;
    }
    return nullptr;
}

int template_writestring(Template *templ, const char *cur, int length, Out *out,
                         int template_appendNull)
{
    Sink sink{out_text, out_missing, out};
    if (!expand(templ, cur, length, sink))
        return 0;
    // The NUL is added only after a full expansion.
    return !template_appendNull || out_write(out, "", 1) >= 0;
}

int template_writeasyncdata(Template *templ, const char *cur, int length, FILE *out,
                            template_proc proc, void *data)
{
    FileSink file{out, proc, data};
    Sink sink{file_text, file_missing, &file};
    return expand(templ, cur, length, sink);
}

int preset_settemplate(Preset *ptr, const char *templatestr)
{
    if (!templatestr) {
        ptr->templatestr = nullptr;
        return 1;
    }
    // The caller's text may not outlive the preset; the manager's copy does.
    char *copy = objman_add_string(ptr->objman, templatestr);
    if (!copy)
        return 0;
    ptr->templatestr = copy;
    return 1;
}

void preset_setvars(Preset *ptr, maptable *vars)
{
    ptr->vars = vars;
    if (!vars)
        return;
    void *path;
    if (maptable_find(vars, "template", &path) && path)
        preset_settemplate(ptr, static_cast<const char *>(path));
}

int gettemplate(Preset *ptr, Out **outptr, const char *name)
{
    if (!name || !*name)
        return 1;
    if (!*outptr && !(*outptr = out_new()))
        return out_oom(ptr->err);
    return read_template(ptr, *outptr, name);
}

// The template file is read, "Preset_Notes" is set to the current notes, and the text is expanded
// into one quoted record. That record is checked for size, NUL bytes and quotes, and then it
// replaces the notes record.
int maketemplate(Preset *ptr)
{
    // A path that is set but empty names no template: the notes stay as they are.
    if (!ptr->templatestr || !*ptr->templatestr)
        return 1;
    if (!ptr->vars)
        return out_err(ptr->err, "No variables specifed for template", 0);
    Held<char, xfree> current(static_cast<char *>(xmalloc(VALUE_TEXTBUF)));
    Held<Out, out_free> text(out_new());
    if (!text)
        return out_oom(ptr->err);
    if (!read_template(ptr, text.get(), ptr->templatestr))
        return 0;
    // Failing without a reason would leave the caller with an empty message.
    if (text.get()->pos == 0)
        return out_errf(ptr->err, 0, "Template file %s is empty", ptr->templatestr);
    if (!current)
        return out_oom(ptr->err);
    Held<Template, template_free> templ(template_create(ptr->vars));
    if (!templ)
        return out_oom(ptr->err);
    Held<Out, out_free> line(out_new());
    if (!line)
        return out_oom(ptr->err);
    // Must come before the expansion so "$(Preset_Notes)" gives the notes as they were.
    if (!put_current_notes(ptr, current.get()))
        return 0;
    NotesSink sink{line.get(), false};
    bool built = out_writestr(line.get(), "\"Preset_Notes=") >= 0 &&
                 expand(templ.get(), out_string(text.get()), text.get()->pos,
                        Sink{notes_text, out_missing, &sink}) &&
                 out_writestr(line.get(), "\"\r\n") >= 0;
    // Runs before the `built` check because a stopped expansion also leaves `built` false.
    // SIZE_MAX makes the size check report the overflow instead of out of memory.
    if (!preset_record_fits(ptr->err,
                            sink.toolong ? SIZE_MAX : static_cast<size_t>(line.get()->pos),
                            "Notes from template %s", ptr->templatestr))
        return 0;
    if (!built)
        return out_oom(ptr->err);
    // Texts end at a NUL byte: the notes would be cut there.
    if (memchr(out_string(line.get()), '\0', static_cast<size_t>(line.get()->pos)))
        return out_errf(ptr->err, 0, "Template %s puts a NUL byte into the notes",
                        ptr->templatestr);
    // The notes value ends at its first double quote when read back: one inside would corrupt the
    // file.
    const char *notes = out_string(line.get()) + strlen("\"Preset_Notes=");
    // The only quote allowed is the closing one at pos - 3, just before CR LF. For
    // "\"Preset_Notes=abc\"\r\n" pos is 20 and that quote is at offset 17; any quote inside the
    // expansion is found earlier.
    if (strchr(notes, '"') != out_string(line.get()) + line.get()->pos - 3)
        return out_errf(ptr->err, 0, "Template %s puts a double quote into the notes",
                        ptr->templatestr);
    if (!preset_replaceprefix(ptr, "Preset_Notes", out_string(line.get())))
        return 0;
    ptr->comment = nullptr;
    return 1;
}
