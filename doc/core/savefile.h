// Replacing a file safely. The new content goes into a temporary file of our own beside the target,
// created exclusively so that no link or stale file of that name is ever written through, and takes
// the target's place in one rename once it is whole, on disk and carries the target's permissions:
// readers and concurrent savers see one whole version or another, never a mix. A target that is a
// symbolic link keeps the link; the file it names is replaced.
#ifndef DOC_SAVEFILE_H
#define DOC_SAVEFILE_H

#include <cstdio>

#include "out.h"

enum SaveFileFlags {
    // A target that exists but is not a regular file (a terminal, a pipe, /dev/null) is written
    // where
    // it is, since it cannot be replaced; without this flag such a target is refused.
    SAVEFILE_INPLACE = 1,
    // Writes go to the end of the target where it is, created if missing; nothing is replaced.
    SAVEFILE_APPEND = 2,
};

struct SaveFile;

// Starts writing `name`. Null after a message in `err`, which also receives every later message.
SaveFile *savefile_open(const char *name, int flags, Out *err);
// The stream to write the content into; valid until the next commit, restart or close.
FILE *savefile_stream(SaveFile *save);
// Makes what was written since the open (or the last restart) the target's content. 1 or 0; after a
// failure the target is as it was, except that a failed sync of its folder (reported as such) comes
// after the new content took its place. A save written in place is only flushed.
int savefile_commit(SaveFile *save);
// Drops what was written since the last commit and starts again from the committed content, so that
// more can be added and committed. 1 or 0. What was written in place cannot be taken back.
int savefile_restart(SaveFile *save);
// Drops what was not committed, closes and frees.
void savefile_close(SaveFile *save);

#endif
