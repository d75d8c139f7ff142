/* The merge interface from plain C: every operation's output bytes, the messages and their
 * accumulation in the caller's buffer, truncation, operations in sequence on one Merge, appending,
 * and the standard output left open. Answers non-zero on the first failed check. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "merge.h"

#include "check.h"

/* The folder that main makes with mkdtemp; every name is placed in it by path_of. */
static char folder[256];

/* Every file the test writes, so that the folder can be emptied at the end. */
static const char *const NAMES[] = {"a.txt",    "b.txt",     "base.txt",  "base2.txt", "s1.txt",
                                    "s2.txt",   "t.tpl",     "prefs.txt", "bad.txt",   "out.txt",
                                    "conv.txt", "chain.txt", "std.txt",   "kept.txt"};

/* Hands out the 256 slots in turn, so a returned path stays valid until 256 more calls have been
   made; the 257th call reuses the first slot. */
static const char *path_of(const char *name)
{
    /* Enough for every path the test makes, so none is overwritten while in use. */
    static char paths[256][512];
    static int next;
    char *path = paths[next++ % 256];
    snprintf(path, sizeof paths[0], "%s/%s", folder, name);
    return path;
}

/* Failures are counted through CHECK rather than returned, so a missing input shows up again later
   as a differing output. */
static void write_text(const char *name, const char *text)
{
    FILE *file = fopen(path_of(name), "wb");
    CHECK(file != NULL);
    if (file) {
        fputs(text, file);
        CHECK(fclose(file) == 0);
    }
}

/* Compares the whole file with `expected`, byte for byte. */
static void check_file(const char *name, const char *expected, int line)
{
    /* The buffer is static and holds at most 65535 bytes, so a longer file is compared only up to
       that length; line is the caller's, so the report points at the check. */
    static char text[65536];
    size_t len = 0;
    FILE *file = fopen(path_of(name), "rb");
    if (file) {
        len = fread(text, 1, sizeof text - 1, file);
        fclose(file);
    }
    text[len] = '\0';
    /* A file that cannot be opened always fails, even against an empty expected text. */
    if (!file || len != strlen(expected) || memcmp(text, expected, len) != 0) {
        fprintf(stderr, "%s:%d: %s differs\n--- expected\n%s\n--- written\n%s\n", __FILE__, line,
                name, expected, text);
        failures++;
    }
}
#define CHECK_FILE(name, expected) check_file(name, expected, __LINE__)

/* Both arguments must be non-null strings; the failure message prints them quoted. */
#define CHECK_STR(actual, expected)                                                                \
    do {                                                                                           \
        if (strcmp((actual), (expected)) != 0) {                                                   \
            fprintf(stderr, "%s:%d: \"%s\" is not \"%s\"\n", __FILE__, __LINE__, (actual),         \
                    (expected));                                                                   \
            failures++;                                                                            \
        }                                                                                          \
    } while (0)

/* Two programs with their frequency lists; 727=180 and 1550=60 give a length to one frequency,
   while 880 has none. */
static const char A[] =
    "\"PresetName=Alpha\"\r\n\"Loaded_Programs=A\"\r\n\"Loaded_Frequencies=727=180,880\"\r\n"
    "\"Loaded_Programs=B\"\r\n\"Loaded_Frequencies=1550=60\"\r\n\"Preset_Notes=alpha notes\"\r\n";
/* One program, C, with two frequencies, and Repeat_Each_Program=2, which doubles its list to
   100,200,100,200 in the frequency list output. */
static const char B[] =
    "\"PresetName=Beta\"\r\n\"Loaded_Programs=C\"\r\n\"Loaded_Frequencies=100,200\"\r\n"
    "\"Repeat_Each_Program=2\"\r\n";
static const char BASE[] = "\"PresetName=Base\"\r\n\"Out1_Amplitude=2.5\"\r\n";
static const char BASE2[] = "\"PresetName=Base2\"\r\n\"Out1_Amplitude=7\"\r\n";
/* A set file of Key:value lines: one program named Calm at 100 with a 0.1 duration and a comment. */
static const char S1[] =
    "Count:1\r\nSet:100\r\nName:Calm\r\nDwell:\r\nDuration:0.1\r\nComment:soft\r\n";
static const char S2[] =
    "Count:1\r\nSet:200\r\nName:Deep\r\nDwell:\r\nDuration:0.05\r\nComment:\r\n";

/* An operation that fails appends its message to the caller's buffer rather than replacing it, so
   the checks compare concatenations such as NEED_ONE NEED_ONE. */
#define NEED_ONE "Need 1 preset for full preset convert."
#define NEED_TWO "Need 2 presets for a 2 generator preset."

static void creation_failures(void)
{
    char err[256];
    const char *files[] = {path_of("a.txt"), path_of("missing.txt")};

    /* Filled first, so the check that follows shows merge_new overwrote it. */
    strcpy(err, "untouched");
    CHECK(merge_new(path_of("out.txt"), 0, files, 0, NULL, err, sizeof err, NULL) == NULL);
    CHECK_STR(err, "No preset files specified");

    char missing_out[512], expected[600];
    /* An output inside folders that do not exist; the expected message ends in the system's text
       for the open error. */
    snprintf(missing_out, sizeof missing_out, "%s/no/such/dir/out.txt", folder);
    snprintf(expected, sizeof expected, "Unable to open %s: No such file or directory",
             missing_out);
    CHECK(merge_new(missing_out, 1, files, 0, NULL, err, sizeof err, NULL) == NULL);
    CHECK_STR(err, expected);

    /* Every preset is loaded before the output is touched: a failing one leaves it as it was. */
    write_text("kept.txt", "old text\r\n");
    /* The second preset is missing, so merge_new fails before it touches kept.txt. */
    CHECK(merge_new(path_of("kept.txt"), 2, files, 0, NULL, err, sizeof err, NULL) == NULL);
    snprintf(expected, sizeof expected, "Unable to open preset file %s: No such file or directory",
             path_of("missing.txt"));
    CHECK_STR(err, expected);
    CHECK_FILE("kept.txt", "old text\r\n");

    /* A short buffer takes errlen - 1 bytes; an errlen of 0 takes nothing. */
    char small[8];
    /* An 8-byte buffer takes 7 bytes of the message plus the terminator: "No pres". */
    CHECK(merge_new(NULL, 0, files, 0, NULL, small, sizeof small, NULL) == NULL);
    CHECK_STR(small, "No pres");
    strcpy(small, "same");
    /* With errlen 0 the buffer is left exactly as it was. */
    CHECK(merge_new(NULL, 0, files, 0, NULL, small, 0, NULL) == NULL);
    CHECK_STR(small, "same");
}

/* One Merge, every output in turn, two failures between them. */
static void operations_in_sequence(void)
{
    char err[512] = "";
    const char *files[] = {path_of("a.txt"), path_of("b.txt")};
    /* Two presets, not appending, with no variables, and messages going to err. */
    Merge *merge = merge_new(path_of("out.txt"), 2, files, 0, NULL, err, sizeof err, NULL);
    CHECK(merge != NULL);
    if (!merge) {
        fprintf(stderr, "%s\n", err);
        return;
    }
    /* Every operation writes into the same output in turn, so the expected file at the end is
       their outputs joined in this order. */
    CHECK(merge_makecsv(merge) == 1);
    CHECK(merge_makefreqlist(merge) == 1);
    CHECK(merge_mergeprintfield(merge, "PresetName") == 1);
    /* Neither preset has a Wobble field, so this writes two empty lines, the CRLF CRLF in the
       expected text. */
    CHECK(merge_mergeprintfield(merge, "Wobble") == 1);
    /* Pairs A's three frequencies with B's doubled list of four, entry by entry; the missing
       fourth on A's side is written as 0, and no line ending follows. */
    CHECK(merge_twogen(merge) == 1);
    /* With two presets loaded, a full preset convert is refused with NEED_ONE, and the Merge stays
       usable for the operations after it. */
    CHECK(merge_convert_full_preset(merge, path_of("s1.txt"), NULL, 1) == 0);
    CHECK_STR(err, NEED_ONE);
    CHECK(merge_chain(merge, path_of("s1.txt"), 1, NULL) == 0);
    CHECK_STR(err, NEED_ONE NEED_ONE);
    /* Writes one block holding both presets' program, frequency and notes lines, grouped by field
       name; the notes value gains a CRLF inside its quotes, and no PresetName or
       Repeat_Each_Program line appears. */
    CHECK(merge_mergepresets(merge) == 1);
    merge_free(merge);
    /* Checked only after merge_free, which closes the named output. The csv rows drop A's =180 but
       keep B's =60, and every row ends in 180. */
    CHECK_FILE("out.txt", "\"A\",CUST,,\"\",\"727,880\",,,180\r\n"
                          "\"B\",CUST,,\"\",\"1550=60\",,,180\r\n"
                          "\"C\",CUST,,\"\",\"100,200\",,,180\r\n"
                          "727,880,1550=60\r\n"
                          "100,200,100,200\r\n"
                          "Alpha\r\nBeta\r\n"
                          "\r\n\r\n"
                          "727 C100,880 C200,1550=60 C100,0 C200"
                          "\"[Preset]\"\r\n"
                          "\"Loaded_Frequencies=727=180,880\"\r\n"
                          "\"Loaded_Frequencies=1550=60\"\r\n"
                          "\"Loaded_Frequencies=100,200\"\r\n"
                          "\"Loaded_Programs=A\"\r\n"
                          "\"Loaded_Programs=B\"\r\n"
                          "\"Loaded_Programs=C\"\r\n"
                          "\"Preset_Notes=alpha notes\r\n\"\r\n"
                          "\"[/Preset]\"\r\n");
}

/* A conversion with template variables, then the two presets it leaves: the loaded one, now merged
 * with the converted one, and the converted one. */
static void conversion(void)
{
    char err[512] = "";
    const char *files[] = {path_of("base.txt")};
    /* String keys: template names the template file, and start is a variable that the template
       uses. */
    maptable *vars = maptable_string_create(0);
    CHECK(vars != NULL);
    CHECK(maptable_put(vars, "template", (void *)path_of("t.tpl")) != MAPTABLE_FAILED);
    CHECK(maptable_put(vars, "start", (void *)"5") != MAPTABLE_FAILED);
    Merge *merge = merge_new(path_of("conv.txt"), 1, files, 0, vars, err, sizeof err, NULL);
    CHECK(merge != NULL);
    if (!merge) {
        fprintf(stderr, "%s\n", err);
        maptable_free(vars);
        return;
    }
    /* With only one preset loaded, twogen is refused with NEED_TWO. */
    CHECK(merge_twogen(merge) == 0);
    CHECK_STR(err, NEED_TWO);
    /* Converting S1 with 3 succeeds and leaves the Merge with two presets, the loaded one merged
       with the converted one, which lets twogen succeed. */
    CHECK(merge_convert_full_preset(merge, path_of("s1.txt"), NULL, 3) == 1);
    /* The conversion writes end back into the caller's table; here it is 5. */
    CHECK_STR((const char *)maptable_get(vars, "end"), "5");
    CHECK(merge_twogen(merge) == 1);
    /* Chain wants one preset and now there are two, so err holds both failures in order. */
    CHECK(merge_chain(merge, path_of("s1.txt"), 1, NULL) == 0);
    CHECK_STR(err, NEED_TWO NEED_ONE);
    merge_free(merge);
    maptable_free(vars);
    /* The template turns the notes into "Day 5 to 5: …"; the 3 passed to the convert shows in the
       program name "3. (1) Calm". The twogen line follows the block. */
    CHECK_FILE("conv.txt",
               "\"[Preset]\"\r\n"
               "\"Loaded_Frequencies=100=180,100=180\"\r\n"
               "\"Loaded_Programs=3. (1) Calm\"\r\n"
               "\"Preset_Notes=Day 5 to 5: This preset has the following programs:\r\n\r\n"
               "Calm: soft\r\n\r\n"
               "Here is a table to find the beginning of each day in this preset:\r\n"
               "3: Calm (1/2)\r\n\r\n\"\r\n"
               "\"Out1_Amplitude=2.5\"\r\n"
               "\"[/Preset]\"\r\n"
               "100 C100,100 C100");
}

/* A chain appended after the caller's own text, with a preference per set. */
static void chain(void)
{
    char err[512] = "";
    char prefs[600];
    /* One line maps the set name Calm to base2.txt, whose settings replace the loaded preset's. */
    snprintf(prefs, sizeof prefs, "Calm=%s\r\n", path_of("base2.txt"));
    write_text("prefs.txt", prefs);
    /* A line with no = is refused with its line number and the file's path. */
    write_text("bad.txt", "Calm\r\n");
    write_text("chain.txt", "HEAD\r\n");
    const char *files[] = {path_of("base.txt")};
    /* Append is 1, so the HEAD line already in chain.txt is kept ahead of the output. */
    Merge *merge = merge_new(path_of("chain.txt"), 1, files, 1, NULL, err, sizeof err, NULL);
    CHECK(merge != NULL);
    if (!merge) {
        fprintf(stderr, "%s\n", err);
        return;
    }
    char expected[600];
    snprintf(expected, sizeof expected, "Invalid pref at line 1 in %s", path_of("bad.txt"));
    /* The refused preference file writes nothing; the expected text holds only the block from the
       later call. */
    CHECK(merge_chain(merge, path_of("s1.txt"), 4, path_of("bad.txt")) == 0);
    CHECK_STR(err, expected);
    /* With the preferences, the block takes Out1_Amplitude=7 from base2 instead of 2.5, and 4 is
       the number in "4. Calm"; Schedule_Run_For comes from S1's 0.1 duration. */
    CHECK(merge_chain(merge, path_of("s1.txt"), 4, path_of("prefs.txt")) == 1);
    merge_free(merge);
    CHECK_FILE("chain.txt", "HEAD\r\n"
                            "\"[Preset]\"\r\n"
                            "\"PresetName=4. Calm\"\r\n"
                            "\"Loaded_Frequencies=100=180\"\r\n"
                            "\"Loaded_Programs=4. Calm\"\r\n"
                            "\"Preset_Notes=This preset has the following programs:\r\n\r\n"
                            "Calm: soft\r\n\r\n"
                            "Here is a table to find the beginning of each day in this preset:\r\n"
                            "1: Calm\r\n\r\n\"\r\n"
                            "\"Repeat_Chain=0\"\r\n"
                            "\"Repeat_Sequence=0\"\r\n"
                            "\"Schedule_Run_For=0.1\"\r\n"
                            "\"Out1_Amplitude=7\"\r\n"
                            "\"[/Preset]\"\r\n");
}

/* A preset write that fails leaves nothing in a named output, which stays open for the operations
 * after it. */
static void failed_write(void)
{
    char err[512] = "";
    const char *files[] = {path_of("a.txt")};
    maptable *vars = maptable_string_create(0);
    CHECK(vars != NULL);
    /* A template path that does not exist, so writing presets fails when the template is opened. */
    CHECK(maptable_put(vars, "template", (void *)path_of("none.tpl")) != MAPTABLE_FAILED);
    Merge *merge = merge_new(path_of("out.txt"), 1, files, 0, vars, err, sizeof err, NULL);
    CHECK(merge != NULL);
    if (merge) {
        char expected[600];
        snprintf(expected, sizeof expected, "Unable to open template file %s", path_of("none.tpl"));
        /* The failed write leaves nothing in out.txt, and the makefreqlist after it still writes
           into the same open output. */
        CHECK(merge_mergepresets(merge) == 0);
        CHECK_STR(err, expected);
        CHECK(merge_makefreqlist(merge) == 1);
        merge_free(merge);
    }
    maptable_free(vars);
    /* Only the frequency list line is there, so merge_new emptied the earlier contents of out.txt. */
    CHECK_FILE("out.txt", "727,880,1550=60\r\n");
}

/* Without an output name the standard output is used, and still open after merge_free. */
static void standard_output(void)
{
    char err[256] = "";
    const char *files[] = {path_of("a.txt")};
    /* Flushed before the descriptor is copied, so text already buffered goes to the real output
       and not into std.txt. */
    fflush(stdout);
    /* A copy of the original descriptor, used at the end to put the standard output back. */
    int saved = dup(fileno(stdout));
    CHECK(freopen(path_of("std.txt"), "wb", stdout) != NULL);
    /* No output name, so the Merge writes to stdout, which now goes to std.txt. */
    Merge *merge = merge_new(NULL, 1, files, 0, NULL, err, sizeof err, NULL);
    CHECK(merge != NULL);
    if (merge) {
        CHECK(merge_mergeprintfield(merge, "PresetName") == 1);
        merge_free(merge);
    }
    /* Writing after merge_free succeeds, which shows the standard output was left open. */
    CHECK(fputs("after\r\n", stdout) >= 0);
    CHECK(fflush(stdout) == 0);
    CHECK_FILE("std.txt", "Alpha\r\nafter\r\n");
    if (saved >= 0) {
        /* dup2 points stdout's descriptor back at the original output; the copy is then closed. */
        dup2(saved, fileno(stdout));
        close(saved);
    }
}

/* The groups share out.txt and the input files, and each group relies on merge_new opening a
   non-appended output anew. The exit status is 2 when no folder can be made, and 1 when any check
   failed. */
int main(void)
{
    const char *tmp = getenv("TMPDIR");
    snprintf(folder, sizeof folder, "%s/merge_c11_XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 2;
    }
    write_text("a.txt", A);
    write_text("b.txt", B);
    write_text("base.txt", BASE);
    write_text("base2.txt", BASE2);
    write_text("s1.txt", S1);
    write_text("s2.txt", S2);
    /* Holds $(start), $(end) and $(Preset_Notes), which the conversion fills in from the table and
       the preset. */
    write_text("t.tpl", "Day $(start) to $(end): $(Preset_Notes)");

    creation_failures();
    operations_in_sequence();
    conversion();
    chain();
    failed_write();
    standard_output();

    /* Removes every name in NAMES; a name that was never written simply fails to be removed. */
    for (size_t i = 0; i < sizeof NAMES / sizeof NAMES[0]; i++)
        remove(path_of(NAMES[i]));
    rmdir(folder);
    return failures != 0;
}
