/* presetmerge: runs one operation of the merge interface on preset files from the command line. */
#define _DEFAULT_SOURCE /* sbrk, madvise */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "merge.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

/* The operation a run performs; MODE_NONE stays only until a mode option is seen, and parse
   rejects a command line that leaves it there. */
enum Mode {
    MODE_NONE,
    MODE_MERGE,
    MODE_CSV,
    MODE_FREQLIST,
    MODE_FIELD,
    MODE_TWOGEN,
    MODE_CONVERT,
    MODE_CHAIN
};

/* Everything parse collects from the command line; main zeroes it and sets startday to 1 before
   parsing, so options that are not given stay null or 0. */
struct Options {
    enum Mode mode;
    const char *modearg; /* the field name or the description */
    const char *second;
    const char *prefs;
    const char *outname;
    const char *basedir;
    /* Nonzero after --append; handed to merge_new as its append flag. */
    int append;
    int startday;
    /* Created on the first --var or --template; the table keeps its own copies of names and
       values, and main frees it after the merge is freed. */
    maptable *vars;
    /* Every non-option argument in command-line order, with their number in count; main sizes it
       argc + 1 so filling it cannot run past its end. */
    const char **presets;
    int count;
};

static const char USAGE[] =
    "Usage: presetmerge [OPTION]... MODE PRESET...\n"
    "Runs one operation on the preset files given and writes its result.\n"
    "\n"
    "Modes (exactly one):\n"
    "  --merge            merge all presets into the first and write the merged preset\n"
    "  --csv              write one database line per program of each preset\n"
    "  --freqlist         write one frequency list line per preset (per child of a chain)\n"
    "  --field NAME       write the value of the field NAME of each preset, one line each\n"
    "  --twogen           write the two-generator frequency list of exactly two presets\n"
    "  --convert DESC     convert the full-preset description DESC into a preset, merge it\n"
    "                     into the one preset given and write the result\n"
    "  --chain DESC       write the child presets of a chain scheduled from the full-preset\n"
    "                     description DESC, each based on the one preset given\n"
    "\n"
    "Options:\n"
    "  --second DESC2     with --convert: a second description for the second generator\n"
    "  --day N            with --convert or --chain: the number of the first day (default 1)\n"
    "  --prefs FILE       with --chain: \"SetName=PresetFile\" lines choosing a base per set\n"
    "  -o FILE            write to FILE instead of the standard output; FILE is replaced\n"
    "                     whole, and only when the run succeeds\n"
    "  --append           add to the end of the output file instead of replacing it\n"
    "  --basedir DIR      look base presets up in the folder DIR\n"
    "  --var NAME=VALUE   set a template variable (repeatable); \"start\" is the first day\n"
    "                     number a conversion's notes show, and sets \"end\"\n"
    "  --template FILE    regenerate the notes of the written preset from the template FILE\n"
    "  --help             show this text\n"
    "\n"
    "On failure the reason is written to the standard error and the exit status is 1;\n"
    "a wrong command line gives status 2.\n";

/* Always answers 0, so a parser can report and fail in one return statement; arg, when given, is
   printed right after the message. */
static int usage_error(const char *what, const char *arg)
{
    fprintf(stderr, "presetmerge: %s%s\nTry 'presetmerge --help'.\n", what, arg ? arg : "");
    return 0;
}

static int put_var(struct Options *opts, const char *name, const char *value)
{
    /* A string table copies both keys and values, so callers may pass temporary strings; a
       repeated name replaces the earlier value. */
    if (!opts->vars && !(opts->vars = maptable_string_create(0)))
        return usage_error("out of memory", NULL);
    if (maptable_put(opts->vars, name, (void *)value) == MAPTABLE_FAILED)
        return usage_error("out of memory", NULL);
    return 1;
}

static int set_var(struct Options *opts, const char *arg)
{
    /* Splits at the first '=', so "a=b=c" gives name "a" and value "b=c"; an empty value ("a=") is
       kept, and an empty name is refused. */
    const char *eq = strchr(arg, '=');
    if (!eq || eq == arg)
        return usage_error("--var needs NAME=VALUE: ", arg);
    size_t len = (size_t)(eq - arg);
    char *name = malloc(len + 1);
    if (!name)
        return usage_error("out of memory", NULL);
    memcpy(name, arg, len);
    name[len] = '\0';
    /* The name is a temporary copy; freeing it afterwards relies on the table keeping its own copy
       of the key. */
    int ok = put_var(opts, name, eq + 1);
    free(name);
    return ok;
}

static int set_mode(struct Options *opts, enum Mode mode, const char *arg)
{
    /* A second mode is refused even when it repeats the first, as in --csv --csv. */
    if (opts->mode != MODE_NONE)
        return usage_error("only one mode may be given", NULL);
    opts->mode = mode;
    opts->modearg = arg;
    return 1;
}

static int parse_day(const char *text, int *day)
{
    char *end;
    errno = 0;
    long val = strtol(text, &end, 10);
    /* Refuses an empty string, trailing characters ("12x" stops at 'x'), a value strtol reports
       out of range, and a long that does not fit in int. */
    if (!*text || *end || errno || val < INT_MIN || val > INT_MAX)
        return usage_error("--day needs a whole number: ", text);
    *day = (int)val;
    return 1;
}

/* What parse does with an option once find_option has matched it. */
enum Action {
    ACT_HELP,
    ACT_MODE,
    ACT_APPEND,
    ACT_SECOND,
    ACT_PREFS,
    ACT_DAY,
    ACT_OUTPUT,
    ACT_BASEDIR,
    ACT_VAR,
    ACT_TEMPLATE
};

/* Every option once: its name, whether the next argument is its value, and what it does. */
static const struct Option {
    const char *name;
    /* Nonzero when take must consume the following argument as this option's value. */
    int takes_value;
    enum Action action;
    enum Mode mode; /* for ACT_MODE */
} OPTIONS[] = {
    {"--help", 0, ACT_HELP, MODE_NONE},     {"--merge", 0, ACT_MODE, MODE_MERGE},
    {"--csv", 0, ACT_MODE, MODE_CSV},       {"--freqlist", 0, ACT_MODE, MODE_FREQLIST},
    {"--twogen", 0, ACT_MODE, MODE_TWOGEN}, {"--append", 0, ACT_APPEND, MODE_NONE},
    {"--field", 1, ACT_MODE, MODE_FIELD},   {"--convert", 1, ACT_MODE, MODE_CONVERT},
    {"--chain", 1, ACT_MODE, MODE_CHAIN},   {"--second", 1, ACT_SECOND, MODE_NONE},
    {"--prefs", 1, ACT_PREFS, MODE_NONE},   {"--day", 1, ACT_DAY, MODE_NONE},
    {"-o", 1, ACT_OUTPUT, MODE_NONE},       {"--basedir", 1, ACT_BASEDIR, MODE_NONE},
    {"--var", 1, ACT_VAR, MODE_NONE},       {"--template", 1, ACT_TEMPLATE, MODE_NONE},
};

/* Exact string match only, so "--day=3" or an abbreviation is reported as unknown. */
static const struct Option *find_option(const char *name)
{
    for (size_t i = 0; i < sizeof OPTIONS / sizeof OPTIONS[0]; i++)
        if (!strcmp(name, OPTIONS[i].name))
            return &OPTIONS[i];
    return NULL;
}

/* The value of an option that takes one, or null after a message. */
static const char *take(int argc, char **argv, int *i)
{
    if (*i + 1 >= argc) {
        usage_error("missing value after ", argv[*i]);
        return NULL;
    }
    /* Advances the caller's index past the value, so the loop does not see it again; a value may
       itself begin with '-'. */
    return argv[++*i];
}

/* 1 to run, 0 for a usage error, -1 after --help. */
static int parse(int argc, char **argv, struct Options *opts)
{
    /* Cleared by "--": every later argument is then a preset, even one beginning with '-'. */
    int options = 1;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        /* A lone "-" and any argument not beginning with '-' are presets. */
        if (!options || a[0] != '-' || !a[1]) {
            opts->presets[opts->count++] = a;
            continue;
        }
        if (!strcmp(a, "--")) {
            options = 0;
            continue;
        }
        const struct Option *opt = find_option(a);
        if (!opt)
            return usage_error("unknown option ", a);
        const char *v = NULL;
        /* take has already printed the message when it returns null. */
        if (opt->takes_value && !(v = take(argc, argv, &i)))
            return 0;
        int ok = 1;
        switch (opt->action) {
        case ACT_HELP:
            /* Returns at once, so options after --help are not checked; a usage error found before
               it still wins. */
            return -1;
        case ACT_MODE:
            ok = set_mode(opts, opt->mode, v);
            break;
        case ACT_APPEND:
            opts->append = 1;
            break;
        case ACT_SECOND:
            opts->second = v;
            break;
        case ACT_PREFS:
            opts->prefs = v;
            break;
        case ACT_DAY:
            ok = parse_day(v, &opts->startday);
            break;
        case ACT_OUTPUT:
            opts->outname = v;
            break;
        case ACT_BASEDIR:
            opts->basedir = v;
            break;
        case ACT_VAR:
            ok = set_var(opts, v);
            break;
        case ACT_TEMPLATE:
            ok = put_var(opts, "template", v);
            break;
        }
        if (!ok)
            return 0;
    }
    /* Checks that need the whole command line, made after the loop so options may come in any
       order; --day, --var and --template are accepted with any mode. */
    if (opts->mode == MODE_NONE)
        return usage_error(
            "choose a mode: --merge, --csv, --freqlist, --field, --twogen, --convert or --chain",
            NULL);
    if (opts->second && opts->mode != MODE_CONVERT)
        return usage_error("--second belongs to --convert", NULL);
    if (opts->prefs && opts->mode != MODE_CHAIN)
        return usage_error("--prefs belongs to --chain", NULL);
    return 1;
}

/* The library joins the folder and the preset name directly, so the folder must end in a slash. */
static char *folder_path(const char *dir)
{
    size_t len = strlen(dir);
    /* Two bytes beyond the length: one for an added slash and one for the terminator. */
    char *path = malloc(len + 2);
    if (path) {
        memcpy(path, dir, len + 1);
        /* "presets" becomes "presets/", "presets/" is kept as it is, and an empty folder stays
           empty. */
        if (len && dir[len - 1] != '/')
            strcpy(path + len, "/");
    }
    return path;
}

static int run(const struct Options *opts, Merge *merge)
{
    /* Each case answers the library call's result, which main treats as failure when it is 0. */
    switch (opts->mode) {
    case MODE_MERGE:
        return merge_mergepresets(merge);
    case MODE_CSV:
        return merge_makecsv(merge);
    case MODE_FREQLIST:
        return merge_makefreqlist(merge);
    case MODE_FIELD:
        return merge_mergeprintfield(merge, opts->modearg);
    case MODE_TWOGEN:
        return merge_twogen(merge);
    case MODE_CONVERT:
        return merge_convert_full_preset(merge, opts->modearg, opts->second, opts->startday);
    case MODE_CHAIN:
        return merge_chain(merge, opts->modearg, opts->startday, opts->prefs);
    /* Unreachable after a successful parse; falls through to 0. */
    case MODE_NONE:
        break;
    }
    return 0;
}

/* A run holds everything it reads until it exits, about as much memory as the files take. On big
 * inputs, faulting that in 4 KiB at a time costs a fifth of the run, so the heap is grown once
 * ahead and asked for large pages where the system grants them (transparent huge pages). Small
 * runs keep the ordinary heap: a large page would only add to their memory. */
static void heap_for_inputs(const struct Options *opts)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    /* 2 MiB, the large-page size the advised region is aligned to. */
    const uintptr_t large = (uintptr_t)2 << 20;
    unsigned long long bytes = 0;
    for (int i = 0; i < opts->count; i++) {
        struct stat st;
        if (stat(opts->presets[i], &st) == 0 && S_ISREG(st.st_mode))
            bytes += (unsigned long long)st.st_size;
    }
    /* Files that cannot be stat'ed, or are not regular files, are left out of the sum; below 8 MiB
       in all nothing changes. */
    if (bytes < 8u << 20)
        return;
    /* The cap keeps the (int) casts of bytes handed to mallopt in range. */
    if (bytes > 512u << 20)
        bytes = 512u << 20;
    /* The heap grows by the inputs' size at once and keeps blocks up to 2 MiB (the library's
     * arenas among them); bigger ones, which grow by copying (line lists of huge presets),
     * keep to their own mappings, where no freed copy stays resident. */
    if (!mallopt(M_MMAP_THRESHOLD, 2 << 20) || !mallopt(M_TRIM_THRESHOLD, (int)bytes) ||
        !mallopt(M_TOP_PAD, (int)bytes))
        return;
    /* One 1 MiB allocation, below the 2 MiB mapping threshold, grows the heap by it plus the top
       pad; the trim threshold keeps that growth after the free, and the two sbrk readings bracket
       it. */
    char *before = sbrk(0);
    void *volatile first = malloc(1 << 20); /* volatile: the pair must not be optimised away */
    free(first);
    char *after = sbrk(0);
    if (before == (char *)-1 || after == (char *)-1)
        return;
    /* from rounds up and to rounds down to 2 MiB: with before at 0x1234000 and after at 0x3634000,
       madvise covers 0x1400000 to 0x3600000, 34 MiB. */
    uintptr_t from = ((uintptr_t)before + large - 1) & ~(large - 1);
    uintptr_t to = (uintptr_t)after & ~(large - 1);
    if (to > from)
        madvise((void *)from, to - from, MADV_HUGEPAGE); /* a refusal leaves ordinary pages */
#else
    (void)opts;
#endif
}

int main(int argc, char **argv)
{
    struct Options opts = {0};
    opts.startday = 1;
    /* One slot per argument bounds count, since every preset is an argument after the program
       name. */
    opts.presets = calloc((size_t)argc + 1, sizeof *opts.presets);
    if (!opts.presets) {
        fputs("presetmerge: out of memory\n", stderr);
        return 1;
    }
    int parsed = parse(argc, argv, &opts);
    /* Stays 2 when parse reports a usage error. */
    int status = 2;
    if (parsed < 0) {
        fputs(USAGE, stdout);
        status = 0;
    } else if (parsed > 0) {
        /* Static, keeping 64 KiB off the stack; it starts zeroed, so a failure that leaves no
           message is shown as out of memory. */
        static char err[65536];
        /* Called before merge_new, so the heap is prepared before any preset is read. */
        heap_for_inputs(&opts);
        char *basedir = opts.basedir ? folder_path(opts.basedir) : NULL;
        Merge *merge = merge_new(opts.outname, opts.count, opts.presets, opts.append, opts.vars,
                                 err, (int)sizeof err, basedir);
        free(basedir);
        /* A null merge counts as failure without running the mode. */
        int ok = merge && run(&opts, merge);
        if (!ok)
            fprintf(stderr, "presetmerge: %s\n", err[0] ? err : "out of memory");
        merge_free(merge);
        status = ok ? 0 : 1;
    }
    /* maptable_free accepts null, as when no --var or --template was given. */
    maptable_free(opts.vars);
    free(opts.presets);
    return status;
}
