/* The document interface from plain C: open, edit, undo, redo, save, import, paste and copy on
 * files in a private temporary folder. Answers non-zero on the first failed check. */
#define _POSIX_C_SOURCE 200809L

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "doc.h"

#include "check.h"

/* The private folder that main makes with mkdtemp; every path in the test is a file name joined to
   it by path_of. */
static char folder[256];

/* Joins name to the folder with a slash; snprintf cuts the result at size - 1 bytes instead of
   overrunning out. */
static void path_of(char *out, size_t size, const char *name)
{
    snprintf(out, size, "%s/%s", folder, name);
}

/* Answers 1 only when the file opened and closed without error, 0 otherwise; the text is written
   as given, with no line ending added. */
static int write_text(const char *name, const char *text)
{
    char path[512];
    path_of(path, sizeof path, name);
    FILE *file = fopen(path, "wb");
    if (!file)
        return 0;
    fputs(text, file);
    return fclose(file) == 0;
}

/* The whole file, or null; the caller frees it. */
static char *read_text(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    /* The buffer is zeroed, so anything shorter than 65535 bytes is already terminated; a longer
       file is read only up to that length. */
    char *text = calloc(1, 65536);
    if (text && fread(text, 1, 65535, file) == 65535)
        text[65535 - 1] = '\0';
    fclose(file);
    return text;
}

struct Copied {
    char text[4096];
    int calls;
};

/* Callback for doc_getcopydata, with context pointing at a Copied; the text is cut at 4095
   characters, and calls lets the test see that the callback ran exactly once. */
static void take_copy(void *context, const char *text)
{
    struct Copied *copied = context;
    snprintf(copied->text, sizeof copied->text, "%s", text);
    copied->calls++;
}

/* Two quoted blocks, each line ending in CRLF: children named one and two, with amplitudes 1 and
   2. */
static const char CHAIN[] =
    "\"[Preset]\"\r\n\"PresetName=one\"\r\n\"Out1_Amplitude=1\"\r\n\"[/Preset]\"\r\n"
    "\"[Preset]\"\r\n\"PresetName=two\"\r\n\"Out1_Amplitude=2\"\r\n\"[/Preset]\"\r\n";
/* No block markers, so the file reads as one preset named extra with a single frequency. */
static const char EXTRA[] =
    "\"PresetName=extra\"\r\n\"Duty_Cycle=25\"\r\n\"Loaded_Frequencies=100\"\r\n";

/* One Doc is taken through every step in turn, and each step relies on the children, selection and
   undo history that the step before it left. */
static void run(void)
{
    char err[1024] = "";
    char chain[512], extra[512], saved[512];
    path_of(chain, sizeof chain, "chain.txt");
    path_of(extra, sizeof extra, "extra.txt");
    path_of(saved, sizeof saved, "saved.txt");
    CHECK(write_text("chain.txt", CHAIN));
    CHECK(write_text("extra.txt", EXTRA));

    Doc *doc = doc_new(folder);
    CHECK(doc != NULL);
    if (!doc)
        return;
    /* Saving before anything is opened answers 0 and writes its reason into err. */
    CHECK(doc_save(doc, err, sizeof err, NULL, 0) == 0 && strcmp(err, "No preset opened") == 0);
    CHECK(doc_openfile(doc, chain, err, sizeof err, NULL, 0) == 1);
    CHECK(doc_childrencount(doc) == 2);

    /* Edit, undo, redo */
    const int both[] = {0, 1};
    /* Sets 2.5 on both children at once; reading over the same two then gives that common value. */
    CHECK(doc_setamplitude(doc, 2.5, both, 2) == 1);
    CHECK(doc_amplitudechildren(doc, both, 2) == 2.5);
    /* After the undo, the children hold 1 and 2 again, and a reading over values that differ gives
       NaN. */
    CHECK(doc_undo(doc, both, 2) == 1);
    CHECK(isnan(doc_amplitudechildren(doc, both, 2)));
    int edited = -1, count = -1, undo = -1, redo = -1;
    /* Returns the recorded selection and fills the counts through the pointers; straight after the
       undo there is nothing left to undo and one step to redo, and the document reads as unedited. */
    const int *sel = doc_appstate(doc, &edited, &count, &undo, &redo);
    CHECK(sel != NULL && count == 2 && sel[1] == 1 && edited == 0 && undo == 0 && redo == 1);
    CHECK(doc_redo(doc) == 1);
    CHECK(doc_amplitudeat(doc, 1) == 2.5);
    /* Both children start at 0; setting through a count of 1 changes only child 0, so the reading
       over both gives INT_MIN, the marker for differing values. */
    CHECK(doc_freqmax1children(doc, both, 2) == 0);
    CHECK(doc_setfreqmax1(doc, 9, both, 1) == 1 && doc_freqmax1children(doc, both, 2) == INT_MIN);
    DocSettings all;
    /* The struct size is passed along with it; the same markers appear there: 2.5 where the
       children agree, INT_MIN where they differ. */
    CHECK(doc_settingschildren(doc, both, 2, &all, sizeof all) == 1);
    CHECK(all.amplitude == 2.5 && all.freqmax1 == INT_MIN);

    /* Import and paste */
    CHECK(doc_import(doc, extra, 1, err, sizeof err, NULL, 0, 1) == 1);
    /* Import at position 1 with before set puts extra between one and two. */
    CHECK(strcmp(doc_nameat(doc, 1), "extra") == 0);
    const int second[] = {1};
    struct Copied copied = {"", 0};
    CHECK(doc_getcopydata(doc, second, 1, take_copy, &copied) == 1 && copied.calls == 1);
    CHECK(strstr(copied.text, "\"Duty_Cycle=25\"\r\n") != NULL);
    /* Position -1 appends the copied text, giving one, extra, two, extra. */
    CHECK(doc_paste(doc, copied.text, -1, err, sizeof err, second, 1) == 1);
    CHECK(doc_childrencount(doc) == 4);
    CHECK(strcmp(doc_nameat(doc, 3), "extra") == 0);

    /* Moving children by dragging: one step, refused without a change for a bad position */
    const int ends[] = {3, 0};
    /* The sorted set {0, 3} goes before the child at position 2, giving extra, one, extra, two. */
    CHECK(doc_movechildren(doc, ends, 2, 2) == 1);
    CHECK(strcmp(doc_nameat(doc, 0), "extra") == 0 && strcmp(doc_nameat(doc, 1), "one") == 0 &&
          strcmp(doc_nameat(doc, 2), "extra") == 0 && strcmp(doc_nameat(doc, 3), "two") == 0);
    /* Position 9 is past a chain of 4, so the move is refused, the order stays as it was, and the
       reason is kept for doc_lasterror. */
    CHECK(doc_movechildren(doc, ends, 2, 9) == 0);
    CHECK(strcmp(doc_lasterror(doc), "Invalid position: 9 in a chain of 4") == 0);
    const int moved[] = {0, 1};
    /* Undoing restores the order from before the move, and with it the selection {0, 3} that the
       move was made with. */
    CHECK(doc_undo(doc, moved, 2) == 1 && strcmp(doc_nameat(doc, 0), "one") == 0);
    sel = doc_appstate(doc, &edited, &count, &undo, &redo);
    CHECK(sel != NULL && count == 2 && sel[0] == 0 && sel[1] == 3 && redo == 1);
    /* Child 1 is extra, with one frequency and no length given, which runs 180 seconds; an index
       outside the chain answers -1. */
    CHECK(doc_runtimeat(doc, 1) == 180 && doc_runtimeat(doc, 9) == -1);

    /* Save, and the saved file reads back to the same children */
    CHECK(doc_saveas(doc, saved, err, sizeof err, NULL, 0) == 1);
    CHECK(strcmp(doc_filename(doc), saved) == 0);
    Doc *again = doc_new(NULL);
    CHECK(doc_openfile(again, saved, err, sizeof err, NULL, 0) == 1);
    DocEnum *names = doc_enum_names(again);
    const char *expected[] = {"one", "extra", "two", "extra"};
    for (int i = 0; i < 4; i++) {
        const char *name = enum_next(names);
        CHECK(name != NULL && strcmp(name, expected[i]) == 0);
    }
    CHECK(enum_next(names) == NULL);
    enum_free(names);
    /* The file is read, then saved again from the reopened copy and read again; equal bytes show
       that writing a read-back document changes nothing. */
    char *first = read_text(saved);
    CHECK(doc_save(again, err, sizeof err, NULL, 0) == 1);
    char *second_bytes = read_text(saved);
    CHECK(first && second_bytes && strcmp(first, second_bytes) == 0);
    free(first);
    free(second_bytes);
    doc_free(again);

    /* Failures answer 0 with a reason */
    char missing[512];
    path_of(missing, sizeof missing, "missing.txt");
    /* A file that does not exist makes the import answer 0, and the reason names the preset file. */
    CHECK(doc_import(doc, missing, 0, err, sizeof err, NULL, 0, 0) == 0);
    CHECK(strstr(err, "Unable to open preset file") != NULL);
    char runtime[1024];
    /* The string is written into the caller's buffer, and that same pointer is returned. */
    CHECK(doc_runtimestr(doc, runtime) == runtime);
    doc_free(doc);
}

/* The folder goes under TMPDIR, or /tmp when that is unset or empty; exit status 2 means no folder
   could be made. Only the three files that run writes are removed, and the result is 1 when any
   check failed. */
int main(void)
{
    const char *tmp = getenv("TMPDIR");
    snprintf(folder, sizeof folder, "%s/doc_c11_XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 2;
    }
    run();
    const char *names[] = {"chain.txt", "extra.txt", "saved.txt"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        char path[512];
        path_of(path, sizeof path, names[i]);
        remove(path);
    }
    rmdir(folder);
    return failures != 0;
}
