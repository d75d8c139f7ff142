// Opening a file the library reads. Only a regular file is read, and it is opened without waiting:
// a FIFO or a device named by mistake (or on purpose) can neither hang the program nor feed it
// without end.
#ifndef DOC_READFILE_H
#define DOC_READFILE_H

#include <cstdio>

#include "out.h"

// `name` opened for reading as raw bytes. Null on failure, after appending `message` (a format that
// names the file with one "%s") to `err`, followed by the system's reason when `with_reason` is
// set; a directory or a file of another kind is always named as such.
FILE *readfile_open(const char *name, Out *err, const char *message, int with_reason);

#endif
