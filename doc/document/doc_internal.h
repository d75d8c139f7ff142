// The document behind the exported interface: its records and the operations its modules share.
#ifndef DOC_DOC_INTERNAL_H
#define DOC_DOC_INTERNAL_H

#include "doc.h"
#include "maptable.h"
#include "objman.h"
#include "out.h"
#include "preset.h"
#include "vector.h"

struct Doc {
    vector *presets; // the history, oldest first: one complete preset per state
    ObjMan *objman;  // owns every preset of the history with its strings and values
    Out *out;        // the manager's error buffer
    int curindex;    // the current state; -1 while the history is empty
    int edited;      // changed since opened or last saved
    maptable *map;   // state preset -> its AppState, for the states that have been left
    char *basedir;   // interned directory for base presets, or null
};

// The selection and edited flag in force when a state was left; one block with its indices.
struct AppState {
    Preset *preset;
    int edited;
    int selcount;
    int *selected;
};

struct DocEnum {
    Doc *doc;
    int index; // next child to answer
    int ischain;
    char *name;     // a single preset's name, answered once
    Preset *preset; // the current preset when the enumeration started
};

// A caller's selection as the sorted set of its distinct indices; the caller's array itself when
// it is already one. `ok` is false when memory ran out; the selection is then empty.
class DocSelection {
  public:
    DocSelection(const int *list, int len);
    ~DocSelection();
    DocSelection(const DocSelection &) = delete;
    DocSelection &operator=(const DocSelection &) = delete;

    bool ok() const { return !failed_; }
    const int *list() const { return list_; }
    int len() const { return len_; }
    // Keeps only the indices of a chain of `count` children.
    void clip(int count);
    // 1 when every index names a child of `chain` (or `chain` is a single preset, which takes no
    // selection); else 0 after "Invalid selection: no child %d in a chain of %d" in `err`.
    int fits(Preset *chain, Out *err) const;

  private:
    const int *list_ = nullptr;
    int len_ = 0;
    int *own_ = nullptr;
    bool failed_ = false;
};

// History
Preset *doc_cur(Doc *doc);
Preset *doc_presetat(Doc *doc, int index);
// Pushes a copy of the current preset as the new current state, recording `list` for the state
// left.
Preset *doc_newcopy(Doc *doc, const int *list, int len);
int doc_append(Doc *doc, Preset *preset, const int *list, int len);
int doc_setstate(Doc *doc, const int *list, int len);
void doc_clean_undo(Doc *doc);
// An interned copy of the caller's file name; null with "Out of memory" in `err`.
const char *doc_replacename(Doc *doc, const char *filename, char *err, int errlen);
// Copies `text` into the caller's buffer, cut to errlen - 1 bytes.
void doc_seterr(char *err, int errlen, const char *text);

int doc_import_one(Doc *doc, const char *filename, int pos, char *err, int errlen, const int *list,
                   int len);

// Accessor shapes of the settings, as the preset module declares them.
typedef int (*doc_getint_fn)(Preset *ptr);
typedef long double (*doc_getld_fn)(Preset *ptr);
typedef char *(*doc_getstr_fn)(Preset *ptr);
typedef int (*doc_setint_fn)(Preset *ptr, int val, const int *list, int len);
typedef int (*doc_setld_fn)(Preset *ptr, long double val, const int *list, int len);
typedef int (*doc_setstr_fn)(Preset *ptr, const char *val, const int *list, int len);

// Child `i` of the current chain, the preset itself for a single preset, or null.
Preset *doc_childat(Doc *doc, int i);
// Child `i` of `chain` for the accessor `get`; null outside the chain or for an empty slot.
Preset *doc_childfor(Preset *chain, int i, doc_getstr_fn get);

// One generic routine per value kind for every family of settings.
int doc_getinfo(Doc *doc, doc_getint_fn get);
double doc_getinfo_ld(Doc *doc, doc_getld_fn get);
const char *doc_getinfo_str(Doc *doc, doc_getstr_fn get);
int doc_getinfo_at(Doc *doc, int i, doc_getint_fn get);
double doc_getinfo_ld_at(Doc *doc, int i, doc_getld_fn get);
const char *doc_getstr_at(Doc *doc, int i, doc_getstr_fn get);
int doc_getit(Preset *chain, int index, doc_getint_fn get);
double doc_getit_ld(Preset *chain, int index, doc_getld_fn get);
const char *doc_getit_str(Preset *chain, int index, doc_getstr_fn get);
int doc_loopchildren(Doc *doc, const int *list, int len, doc_getint_fn get);
double doc_loopchildren_ld(Doc *doc, const int *list, int len, doc_getld_fn get);
const char *doc_loopchildren_str(Doc *doc, const int *list, int len, doc_getstr_fn get);
int doc_setpropint(Doc *doc, int val, const int *list, int len, doc_setint_fn set);
int doc_setpropdouble(Doc *doc, double val, const int *list, int len, doc_setld_fn set);
int doc_setpropstr(Doc *doc, const char *val, const int *list, int len, doc_setstr_fn set);

#endif
