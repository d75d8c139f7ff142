/* Opens a chain preset, sets the amplitude of its first two children as one undoable step, prints
 * the chain's run time and saves it under a new name.
 * Usage: chain_edit CHAIN.txt OUT.txt [BASEDIR/]  (base presets are read as BASEDIR/<name>.txt) */
#include <stdio.h>

#include "doc.h"

int main(int argc, char **argv)
{
    char err[1024] = "", runtime[1024];
    if (argc < 3)
        return fprintf(stderr, "usage: %s CHAIN OUT [BASEDIR]\n", argv[0]), 2;
    Doc *doc = doc_new(argc > 3 ? argv[3] : NULL);
    const int first_two[] = {0, 1};
    int ok = doc && doc_openfile(doc, argv[1], err, sizeof err, NULL, 0);
    if (ok && !doc_setamplitude(doc, 2.5, first_two, 2))
        ok = 0, snprintf(err, sizeof err, "%s", doc_lasterror(doc));
    if (ok)
        printf("%d children, amplitude %g, run time %s\n", doc_childrencount(doc),
               doc_amplitudechildren(doc, first_two, 2), doc_runtimestr(doc, runtime));
    ok = ok && doc_saveas(doc, argv[2], err, sizeof err, NULL, 0);
    if (!ok)
        fprintf(stderr, "%s\n", doc ? err : "Out of memory");
    doc_free(doc);
    return !ok;
}
