/* Prints one frequency list line per preset file given (one per child of a chain), looking base
 * presets up in the folder "Preset Collections".
 * Usage: freq_list PRESET.txt... */
#include <stdio.h>

#include "merge.h"

int main(int argc, char **argv)
{
    char err[1024] = "";
    Merge *merge = merge_new(NULL, argc - 1, (const char *const *)argv + 1, 0, NULL, err,
                             sizeof err, "Preset Collections/");
    int ok = merge && merge_makefreqlist(merge);
    if (!ok)
        fprintf(stderr, "%s\n", err);
    merge_free(merge);
    return !ok;
}
