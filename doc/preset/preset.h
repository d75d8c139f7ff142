// The in-memory preset or chain, its key table, and the preset file format in both directions.
//
// Ownership and sharing of presets, line lists, key tables and Values
// -------------------------------------------------------------------
// Invariants:
//  - One object manager owns everything a document or a run makes: presets, Values, key tables,
//    line arrays and every string. Nothing is freed before the manager, so a pointer taken from a
//    preset stays valid as long as the manager, whatever later happens to the preset.
//  - A line (record text: quote, key, "=", value, quote, CR LF) is an interned string. It is never
//    written to; equal lines are one address.
//  - A line list (a `vector` of lines: `copy`, each entry of `childrenlist`) never changes once a
//    preset has been made from it. Exactly one party frees it: the preset with `freelist`, the
//    chain with `freechildren`, or the manager for lists handed to it; all others only read it.
//  - While `edited` is 0, `copy` (a chain's `childrenlist`) is the preset's exact image: its keys
//    are the lines of the list, grouped by key, and the writer may write the list as it stands.
//  - A key table (`prefixes`) is its preset's alone. It may be partial (lines of `copy` not yet
//    grouped: lookups fill it in, which changes no key) and it may lie over another preset
//    (`under`), whose keys show through where the table has no entry.
//  - A Value belongs to the preset it was made for (`value->preset`), but other presets' tables
//    may show it: tables lying over that preset, and history copies. So it is changed in place
//    only through its own preset, and only while that preset is not frozen.
//  - A preset is frozen once another preset shows its keys or its children: a table lies over
//    it, or a history copy of its chain holds the same children. A frozen preset never changes
//    again (its caches of names and run times excepted), which is what keeps undo states whole.
//
// Who may write what:
//  - Reading fills key tables (preset_own); it never changes a key.
//  - preset_add, preset_own_writable, preset_put_value, preset_drop_key and the setters change
//    only the preset's own table; a Value shown from underneath is copied before it gets a line,
//    and a setter replaces a key by a new Value rather than changing the old one.
//  - value_empty, value_appendlist and value_append change a Value in place: only its own,
//    unfrozen preset's Values (merges work on presets no history state holds).
//  - The document layer (preset_share.h) changes a child of a chain it shares only after putting
//    a copy of the child of its own in its place.
// Debug and sanitizer builds check the frozen rule with assertions (preset_assert_writable).
#ifndef DOC_PRESET_H
#define DOC_PRESET_H

#include <cassert>

#include <cstdint>
#include <cstdio>

#include "io.h"
#include "maptable.h"
#include "objman.h"
#include "out.h"
#include "uniq.h"
#include "vector.h"

// One preset or chain. Records are raw interned key lines (quote, key, "=", value, quote, CR LF).
struct KeyTable;

struct Preset {
    ObjMan *objman;       // owns this preset, its Values and strings
    char *filename;       // interned; children carry their chain's
    vector *copy;         // single preset: its key lines in order; null for a chain
    KeyTable *prefixes;   // interned key -> Value*, in the manager's arena; filled on demand
    vector *children;     // chain only: child presets in order; non-null exactly for a chain
    vector *childrenlist; // chain only: per child, the vector of its key lines
    int isJun5;           // the preset keeps its description under "Label17"; -1 until asked
    int freelist;         // owns `copy`
    int freechildren;     // owns the per-child vectors of `childrenlist`
    int freeobjman;       // owns `objman`
    int edited;           // changed since creation; while 0, copy/childrenlist is an exact image
    Uniq *unique;         // the manager's interner
    char *templatestr;    // template file for the notes, or null
    maptable *vars;       // template variables, handed on to children and copies
    Out *err;             // the manager's error buffer
    char *name;           // cached preset name
    char *comment;        // cached notes
    char *basedir;        // interned folder of base presets, ending in a separator; null: none
    char *runfrom;        // cached schedule start
    char *runto;          // cached schedule end
    int64_t dwell;        // cached one-pass time; 0 unknown, -1 no frequencies
    int64_t childruntime; // cached run time; 0 unknown, -1 unbounded (long chains overflow int)
    int repeatchain;      // chain repeat count; -1 until first read
    int sharedlist;       // outer `childrenlist` shown by other chains: SHARED_BORROWED or _LENT
    int imageorder;       // `copy` is in the writer's key order: 0 not yet known, 1 yes, -1 no
    int frozen;           // other presets show its keys or children: it must not change (see top)
};

// All lines of one key of a preset, with the key's write precedence. The record and its line array
// live in the manager's arena.
struct Value {
    char *prefix;       // interned key
    const char **lines; // the key's lines in the order added: `&one`, or an arena array of `room`
    int count;
    int room;
    const char *one;
    int compareval;   // 1..4 for the keys written first, 5 for the rest
    int val1;         // first run of digits in the key, 0 if none
    int val2;         // second run of digits in the key, 0 if none
    int kept;         // `freqlist` has an owner: listed with the manager, which frees it
    vector *freqlist; // parsed frequency entries, built on first request
    Preset *preset;   // receives the Value's error messages
};

// Reader state for one read.
struct Preset_Read {
    vector *list;     // the open block's records
    vector *children; // finished blocks, once the file is a chain
    const char *name; // used in messages and for the default preset name
    Out *err;
    Out *buf; // the line buffer, grown up to PRESET_LINEBUF as records need
};

// Values of `sharedlist`: the outer vector belongs to another chain, or is this chain's and lent.
#define SHARED_BORROWED 1
#define SHARED_LENT 2

// Bytes in the reader's line buffer; one is kept for the terminating NUL.
#define PRESET_LINEBUF 2097152
// The longest record, all its physical lines together, that reads back: what the library writes
// into a record must fit.
#define PRESET_RECORD_MAX (PRESET_LINEBUF - 1)

// 1 when a record of `len` bytes fits the limit; else 0 after "<what> is longer than the record
// limit of 2097151 bytes", <what> formatted from `fmt`.
int preset_record_fits(Out *err, size_t len, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// 1 when `text` (may be null) can be a value, that is holds no double quote; else 0 after
// "Invalid <what>: a value cannot contain a double quote", the refusal of every text setter.
int preset_text_fits(Out *err, const char *text, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The type names under which a manager owns preset objects.
#define PRESET_TYPE "preset_Preset"
#define VALUE_TYPE "preset_Value"
#define PRESETMAP_TYPE "preset_Map"

// Reading
vector *preset_read_io(IO *io, const char *name, Out *err, int *havechildren, ObjMan *objman);
vector *openfile(const char *name, int *havechildren, ObjMan *objman);
// Frees a list of per-child line lists with every inner list (not the interned lines); null
// allowed.
void preset_freelists(vector *lists);
// Frees what a read answered: with `havechildren` a list of per-child lists, else one line list.
void preset_free_read(vector *list, int havechildren);
// The name a preset without a "PresetName" takes from its file name: the last path part (after the
// last "/", or the last backslash in a name without one) up to its last ".", as `len` bytes at
// `start`; "Untitled" for a null or empty name.
void preset_default_name(const char *filename, const char **start, int *len);

// Creating, owning and freeing
Preset *preset_new_objman_base(vector *list, const char *filename, maptable *vars, int havechildren,
                               ObjMan *objman, const char *base);
Preset *preset_new_objman(vector *list, const char *filename, maptable *vars, int havechildren,
                          ObjMan *objman);
Preset *preset_new_from_file_objman_base(const char *filename, maptable *vars, ObjMan *objman,
                                         const char *base);
Preset *preset_new_from_file_objman(const char *filename, maptable *vars, ObjMan *objman);
Preset *preset_new_from_file_plus(const char *filename, Preset *old);
Preset *preset_new_from_preset(vector *list, const char *filename, Preset *old);
Preset *preset_open_obj_base(const char *filename, char *errstr, int errlen, ObjMan *objman,
                             const char *dir);
Preset *preset_open_obj(const char *filename, char *errstr, int errlen, ObjMan *objman);
Preset *preset_open(const char *filename, char *err, int errlen);
Preset *preset_new_from_file(const char *filename, maptable *vars);
void preset_ownlist(Preset *ptr);
void preset_free(Preset *ptr);

// A manager set up for presets, and the registration of the preset types with one.
ObjMan *preset_mkobjman(void);
int preset_register(ObjMan *objman);

// The frozen rule, kept by debug builds: marking costs a walk over a chain's children, which
// release builds skip, and the checks are assertions.
#ifdef NDEBUG
inline void preset_freeze(Preset *) {}
inline void preset_freeze_children(Preset *) {}
#define preset_assert_writable(ptr) ((void)0)
#else
inline void preset_freeze(Preset *ptr) { ptr->frozen = 1; }
void preset_freeze_children(Preset *chain);
#define preset_assert_writable(ptr) assert(!(ptr)->frozen && "a frozen preset must not change")
#endif

// 1 when the preset's lines as made (its `copy`) hold a "Label17" key: it keeps its program
// description there; found on first use.
int preset_isjun5(Preset *ptr);

// Key grouping
int preset_add(Preset *ptr, const char *str);
// The key's Value in the preset's own table, or null; looks the key up in `copy` when the table
// has not taken every line yet.
Value *preset_own(Preset *ptr, const char *key);
// Enters every line the table has not taken yet; 0 with "Out of memory" when that fails. Every
// walk over the table does this first; a change need not (an entry of the table's own replaces
// its key's lines still waiting in `copy`).
int preset_keys_complete(Preset *ptr);
// The number of keys with lines; -1 when the table cannot be completed.
int preset_keycount(Preset *ptr);
// Enters `value` under its (interned) key, replacing what the key held; 1 or 0.
int preset_put_value(Preset *ptr, Value *value);
// Takes the key out of the table (the Value stays with the manager); 1 or 0.
int preset_drop_key(Preset *ptr, const char *key);
// Calls `fn` on every Value with lines, in table order (the order keys were entered), until it
// answers non-zero; 0, the answer of `fn`, or -1 when the table cannot be completed.
int preset_each_value(Preset *ptr, int (*fn)(Value *value, void *context), void *context);
// An empty table of the preset's own, looking up keys in `image` on demand (null: no lines).
KeyTable *keytable_new(Preset *ptr, const vector *image);
// A table for `ptr` that lies over `old`: `old`'s keys show through until `ptr` enters its own.
// `old` must not change afterwards (it is a history state's).
KeyTable *keytable_over(Preset *ptr, Preset *old);
// The key's Value, made the preset's own first when it is shared with the preset underneath;
// with `create`, an empty own Value for an absent key. Null when absent (without `create`) or
// when memory runs out.
Value *preset_own_writable(Preset *ptr, const char *key, int create);
Value *value_new(const char *prefix, Preset *preset);
void value_free(Value *value);
const char *value_prefix(const Value *value);
int value_append(Value *value, const char *str);
int value_length(const Value *value);
const char *value_line(const Value *value, int i);
// The value text of the last line: after its first "=" up to its last double quote. False when
// there is no Value, no line, no "=", or no quote after the "=" (an unterminated line counts as
// absent).
bool value_textspan(const Value *value, const char **start, size_t *len);
int value_compare(const Value *value, const Value *other);
// The precedence and the first two runs of digits of a key of `len` bytes, which order keys
// before their bytes do (value_compare).
void value_rank(const char *key, size_t len, int *compareval, int *val1, int *val2);
int value_print(Value *value, IO *io);

// Writing and saving
int preset_print_io(Preset *ptr, IO *io);
int preset_print(Preset *ptr, FILE *file);
// One block between markers; on failure it closes `file` itself.
int preset_writeone(Preset *ptr, FILE *file);
int preset_writeone_io(Preset *ptr, IO *io);
int preset_printlist(Preset *ptr, IO *io, const int *list, int len);
// Replaces `filename` safely (savefile.h); refuses a preset the reader could not take back. Every
// failure but a failed sync of the folder leaves the target untouched.
int preset_saveas(Preset *ptr, const char *filename);
int preset_save(Preset *ptr);
const char *preset_lasterror(Preset *ptr);
int preset_err(Preset *ptr, const char *err, int printerrno);

#ifdef DOC_TESTING
// Line buffers the reader has sized since start-up, and the size of the last one.
long preset_read_buffers(void);
int preset_read_buflen(void);
#endif

#endif
