// Regular files only, opened without blocking.
#include "readfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor of a regular file, in blocking mode again; -1 with errno set, EISDIR for a
// directory and 0 for any other kind of file.
int open_regular(const char *name)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int flags = -1;
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            errno = EISDIR;
        else if (!S_ISREG(st.st_mode))
            errno = 0;
        // Reads of a regular file never wait anyway; the flag goes so that stdio sees a plain file.
        else if ((flags = fcntl(fd, F_GETFL)) >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            return fd;
    }
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
}

} // namespace

FILE *readfile_open(const char *name, Out *err, const char *message, int with_reason)
{
    int fd = open_regular(name);
    if (fd < 0) {
        int reason = errno;
        out_errf(err, reason && (with_reason || reason == EISDIR), message, name);
        if (!reason)
            out_writestr(err, ": not a regular file");
        return nullptr;
    }
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        out_oom(err);
    }
    return file;
}
