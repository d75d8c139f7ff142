// The preset file reader: physical lines into records, records into blocks, blocks into line lists.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "preset.h"
#include "readfile.h"
#include "upgrade.h"

#ifdef DOC_TESTING
namespace {

long buffers_made;
int last_buflen;

} // namespace
long preset_read_buffers(void) { return buffers_made; }
int preset_read_buflen(void) { return last_buflen; }
#endif

namespace {

enum ReadResult { READ_RECORD, READ_END, READ_FAIL };

struct Reader {
    Preset_Read r;
    IO *io;
    ObjMan *objman;
    int lineno;    // 1 + the settings accepted so far
    int seenstart; // a block start has been read
    int seenline;  // a physical line has been read
    vector *spare; // an emptied block list, reused for the next block
};

int oom(Reader *rd)
{
    // The manager's buffer gets it from the interner already; a separate message buffer needs its
    // own.
    if (rd->r.err != objman_err(rd->objman))
        out_oom(rd->r.err);
    return 0;
}

char *intern(Reader *rd, const char *text, bool upgrade)
{
    char *s = upgrade ? upgrade_string(rd->objman, text) : objman_add_string(rd->objman, text);
    if (!s)
        oom(rd);
    return s;
}

vector *newlist(Reader *rd)
{
    vector *v = vector_pointer_init(0);
    if (!v)
        out_oom(rd->r.err);
    return v;
}

// The list for a new block: the emptied one of the block before when there is one, which has
// grown to the size blocks have already.
vector *blocklist(Reader *rd)
{
    vector *v = rd->spare;
    rd->spare = nullptr;
    return v ? v : newlist(rd);
}

// Closes the open block: a child's list never changes once read, so it gets a copy sized to its
// records, and the open list is emptied for the next block.
vector *seal(Reader *rd)
{
    vector *exact = vector_copy_exact(rd->r.list);
    if (!exact) {
        out_oom(rd->r.err);
        return nullptr;
    }
    vector_setlength(rd->r.list, 0);
    vector_free(rd->spare);
    rd->spare = rd->r.list;
    rd->r.list = nullptr;
    return exact;
}

// Appends the open block to the chain's lists, sealed.
int add_child(Reader *rd)
{
    vector *child = seal(rd);
    if (!child)
        return 0;
    if (vector_append_element(rd->r.children, child) < 0) {
        vector_free(child);
        return out_oom(rd->r.err);
    }
    return 1;
}

} // namespace

void preset_freelists(vector *lists)
{
    if (!lists)
        return;
    for (int i = 0; i < vector_length(lists); i++)
        vector_free(static_cast<vector *>(vector_elementat(lists, i)));
    vector_free(lists);
}

void preset_free_read(vector *list, int havechildren)
{
    if (havechildren)
        preset_freelists(list);
    else
        vector_free(list);
}

namespace {

bool blank(const char *s)
{
    for (; *s; s++)
        if (!isspace(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

int too_long(Reader *rd)
{
    out_errf(rd->r.err, 0, "line too long (length > %d) on line %d", PRESET_LINEBUF, rd->lineno);
    return READ_FAIL;
}

int invalid_text(Reader *rd, const char *what)
{
    out_errf(rd->r.err, 0, "Invalid preset file (%s): %s on line %d", what, rd->r.name, rd->lineno);
    return READ_FAIL;
}

// UTF-16 text shows a byte order mark, or a NUL byte beside every ASCII character.
bool utf16_start(const char *line, size_t len)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(line);
    return len >= 2 &&
           ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF) || !u[0] || !u[1]);
}

} // namespace

// The buffer starts small and doubles up to the record limit, so a read clears and touches only
// as much memory as its longest record needs.
enum { READ_START = 4096 };

namespace {

size_t buffer_size(Reader *rd) { return static_cast<size_t>(vector_length(rd->r.buf->buf)); }

bool grow(Reader *rd, size_t need)
{
    size_t size = buffer_size(rd);
    if (need <= size)
        return true;
    while (size < need)
        size *= 2;
    if (size > PRESET_LINEBUF)
        size = PRESET_LINEBUF;
    if (!out_setbuflen(rd->r.buf, static_cast<int>(size)))
        return out_oom(rd->r.err) != 0;
#ifdef DOC_TESTING
    last_buflen = static_cast<int>(size);
#endif
    return true;
}

// Reads one physical line at `pos` of the record, growing the buffer as the line needs; answers its
// length (NUL bytes included), 0 at the end of the input, -1 when memory ran out. The line is cut
// where the record limit leaves no more room, as one read into a buffer of that limit would cut it.
long read_line(Reader *rd, size_t pos)
{
    size_t len = 0;
    for (;;) {
        size_t end = pos + len;
        if (buffer_size(rd) - end < 2 && !grow(rd, 2 * buffer_size(rd)))
            return -1;
        size_t room = buffer_size(rd) - end;
        char *at = out_string(rd->r.buf) + end;
        int n = io_getline(rd->io, at, static_cast<int>(room));
        len += static_cast<size_t>(n);
        // Done at a line feed, at the end of the input (a short read), or at the record limit.
        if (n == 0 || at[n - 1] == '\n' || static_cast<size_t>(n) < room - 1 ||
            pos + len + 1 >= PRESET_LINEBUF)
            return static_cast<long>(len);
    }
}

// A line without a line feed: the input ended without one, the line is longer than the buffer,
// or the file breaks its lines with CR alone.
int no_line_end(Reader *rd, const char *line, size_t len)
{
    if (len > 1 && memchr(line, '\r', len - 1))
        return invalid_text(rd, "line ends with CR only");
    return too_long(rd);
}

// Reads one record into the line buffer; `lastoff` gets the offset of its last physical line.
int read_record(Reader *rd, size_t *lastoff)
{
    size_t pos = 0;
    bool started = false;
    for (;;) {
        if (PRESET_LINEBUF - pos < 2)
            return too_long(rd);
        long got = read_line(rd, pos);
        if (got < 0)
            return READ_FAIL;
        if (got == 0)
            return READ_END;
        size_t len = static_cast<size_t>(got);
        char *line = out_string(rd->r.buf) + pos;
        bool first = !rd->seenline;
        rd->seenline = 1;
        if (first && utf16_start(line, len))
            return invalid_text(rd, "UTF-16 text, not 8-bit");
        if (memchr(line, '\0', len))
            return invalid_text(rd, "NUL byte");
        if (line[len - 1] != '\n')
            return no_line_end(rd, line, len);
        *lastoff = pos;
        if (!started) {
            if (line[0] != '"') {
                if (blank(line))
                    continue;
                out_errf(rd->r.err, 0, "Invalid preset file (missing start quote): %s on line %d",
                         rd->r.name, rd->lineno);
                return READ_FAIL;
            }
            if (blank(line + 1))
                continue;
            started = true;
        } else if (line[0] == '"') {
            // A quote at the start of a continuation line closes the record whatever follows it.
            if (PRESET_LINEBUF - pos < 4)
                return too_long(rd);
            if (!grow(rd, pos + 4))
                return READ_FAIL;
            memcpy(out_string(rd->r.buf) + pos, "\"\r\n", 4);
            return READ_RECORD;
        }
        if ((len >= 2 && line[len - 2] == '"') || (len >= 3 && line[len - 3] == '"'))
            return READ_RECORD;
        pos += len;
    }
}

int add_setting(Reader *rd, const char *text)
{
    if (rd->r.children && !rd->r.list) {
        out_errf(rd->r.err, 0, "Invalid (missing [Preset]) preset file %s on line %d", rd->r.name,
                 rd->lineno);
        return 0;
    }
    char *s = intern(rd, text, true);
    if (!s)
        return 0;
    if (!rd->r.list && !(rd->r.list = newlist(rd)))
        return 0;
    if (vector_append_element(rd->r.list, s) < 0)
        return out_oom(rd->r.err);
    rd->lineno++;
    return 1;
}

int block_start(Reader *rd)
{
    if (!rd->seenstart) {
        // Settings before the first block start only count when no block follows.
        vector_free(rd->r.list);
        rd->r.list = nullptr;
        rd->seenstart = 1;
    } else if (!rd->r.children) {
        if (vector_length(rd->r.list) == 0)
            return out_errf(rd->r.err, 0, "Empty child preset in file %s", rd->r.name);
        if (!(rd->r.children = newlist(rd)) || !add_child(rd))
            return 0;
    } else if (rd->r.list) {
        // A block left open when the next one starts is dropped.
        vector_setlength(rd->r.list, 0);
        return 1;
    }
    rd->r.list = blocklist(rd);
    return rd->r.list != nullptr;
}

int block_end(Reader *rd)
{
    // Before the file has become a chain, an end marker changes nothing.
    if (!rd->r.children || !rd->r.list)
        return 1;
    return add_child(rd);
}

} // namespace

void preset_default_name(const char *name, const char **start, int *len)
{
    if (!name || !*name) {
        *start = "Untitled";
        *len = 8;
        return;
    }
    const char *p = strrchr(name, '/');
    if (!p)
        p = strrchr(name, '\\');
    p = p ? p + 1 : name;
    const char *dot = strrchr(p, '.');
    *start = p;
    *len = dot ? static_cast<int>(dot - p) : static_cast<int>(strlen(p));
}

namespace {

constexpr char PRESETNAME_PREFIX[] = "\"PresetName=";
constexpr int PRESETNAME_PREFIX_LEN = sizeof PRESETNAME_PREFIX - 1;

int add_default_name(Reader *rd)
{
    vector *list = rd->r.list;
    for (int i = 0; i < vector_length(list); i++)
        if (strncmp(static_cast<const char *>(vector_elementat(list, i)), PRESETNAME_PREFIX,
                    PRESETNAME_PREFIX_LEN) == 0)
            return 1;
    const char *start;
    int len;
    preset_default_name(rd->r.name, &start, &len);
    // Shorten the name rather than the record: a cut-off closing quote would swallow the next
    // record.
    char line[1024];
    // What the NUL, the prefix and the closing quote with CR LF leave for the name.
    int room = static_cast<int>(sizeof line) - 1 - PRESETNAME_PREFIX_LEN - 3;
    snprintf(line, sizeof line, "%s%.*s\"\r\n", PRESETNAME_PREFIX, len < room ? len : room, start);
    char *s = intern(rd, line, false);
    if (!s)
        return 0;
    if (vector_insert_elementat(list, s, 0) < 0)
        return out_oom(rd->r.err);
    return 1;
}

// The result of a complete read, or null with the reason in the error buffer.
vector *finish(Reader *rd, int *havechildren)
{
    vector *result;
    if (rd->r.list && vector_length(rd->r.list) == 0) {
        out_errf(rd->r.err, 0, "Empty child preset in file %s", rd->r.name);
        return nullptr;
    }
    if (rd->r.children) {
        // The block still open at the end of input was never closed: it is dropped.
        vector_free(rd->r.list);
        rd->r.list = nullptr;
        result = rd->r.children;
        rd->r.children = nullptr;
        if (havechildren)
            *havechildren = 1;
        return result;
    }
    if (!rd->r.list) {
        out_errf(rd->r.err, 0, "Internal inconsistency in  file %s", rd->r.name);
        return nullptr;
    }
    if (!add_default_name(rd))
        return nullptr;
    result = rd->r.list;
    rd->r.list = nullptr;
    return result;
}

} // namespace

vector *preset_read_io(IO *io, const char *name, Out *err, int *havechildren, ObjMan *objman)
{
    if (havechildren)
        *havechildren = 0;
    Reader rd = {};
    rd.r.name = name ? name : "";
    rd.r.err = err;
    rd.io = io;
    rd.objman = objman;
    rd.lineno = 1;

    vector *result = nullptr;
    rd.r.buf = out_new();
    if (!rd.r.buf || !out_setbuflen(rd.r.buf, READ_START)) {
        out_oom(err);
        goto done;
    }
#ifdef DOC_TESTING
    buffers_made++;
    last_buflen = READ_START;
#endif
    for (;;) {
        size_t lastoff = 0;
        int rc = read_record(&rd, &lastoff);
        if (rc == READ_FAIL)
            goto done;
        if (rc == READ_END)
            break;
        const char *text = out_string(rd.r.buf);
        const char *last = text + lastoff;
        int ok;
        if (strchr(text, '='))
            ok = add_setting(&rd, text);
        else if (strncasecmp(last + 1, "[Preset]", 8) == 0)
            ok = block_start(&rd);
        else if (strncasecmp(last + 1, "[/Preset]", 9) == 0)
            ok = block_end(&rd);
        else
            ok = out_errf(err, 0, "Invalid (missing =) preset file %s on line %d", rd.r.name,
                          rd.lineno);
        if (!ok)
            goto done;
    }
    result = finish(&rd, havechildren);
done:
    vector_free(rd.spare);
    vector_free(rd.r.list);
    preset_freelists(rd.r.children);
    if (rd.r.buf)
        out_free(rd.r.buf);
    return result;
}

vector *openfile(const char *name, int *havechildren, ObjMan *objman)
{
    Out *err = objman_err(objman);
    if (havechildren)
        *havechildren = 0;
    FILE *file = readfile_open(name, err, "Unable to open preset file %s", 1);
    if (!file)
        return nullptr;
    vector *result = nullptr;
    IO *io = io_new_from_stdio(file);
    if (!io)
        out_oom(err);
    else
        result = preset_read_io(io, name, err, havechildren, objman);
    // A read error looks like the end of the file to the reader; never pass a cut-short preset on.
    if (result && ferror(file)) {
        out_errf(err, 1, "Unable to open preset file %s", name);
        preset_free_read(result, havechildren && *havechildren);
        result = nullptr;
    }
    io_free(io);
    fclose(file);
    return result;
}
