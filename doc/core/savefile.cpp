// The safe save: a temporary beside the target, made durable and renamed over it.
#include "savefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faultinject.h"
#include "xmalloc.h"

// The fuzz targets save thousands of times a second: they may skip the syncs, nothing else may.
#if defined(DOC_SAVE_NO_SYNC) && !defined(DOC_TESTING)
#error "DOC_SAVE_NO_SYNC is for fuzz builds only"
#endif
#ifdef DOC_SAVE_NO_SYNC
constexpr bool SYNC = false;
#else
constexpr bool SYNC = true;
#endif

struct SaveFile {
    Out *err;
    char *target;  // the file replaced: the name given with its links followed
    char *tmpname; // the temporary being written; null when none is open
    FILE *file;    // the temporary's stream, or the target's when written in place
    char *iobuf;   // the stream's buffer, or null for stdio's own
    bool inplace;  // written where it is: nothing is replaced
    bool existed;  // the target exists: its permissions below are kept
    mode_t mode;
    uid_t uid;
    gid_t gid;
    int committed; // a descriptor of the last committed content, for a restart; -1 when none
};

namespace {

constexpr int MAX_LINKS = 40;   // as the system's own limit on links followed
constexpr int TEMP_TRIES = 100; // names tried before giving up on a crowded folder
constexpr size_t SAVE_BUFFER = 1 << 18;

int fail(SaveFile *save, const char *format)
{
    return out_errf(save->err, 1, format, save->target);
}

// The folder part of `path` with its slash ("" for a bare name), as a length.
size_t folder_length(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? (size_t)(slash - path + 1) : 0;
}

// The file that `name` finally names: symbolic links at its end are followed as open would follow
// them (a relative link counts from the link's own folder), and a dangling link names the file it
// would create. Null with errno set.
char *resolve_links(const char *name)
{
    char *path = xstrdup(name);
    errno = ENOMEM; // when even the copy fails
    for (int hops = 0; path; hops++) {
        struct stat st;
        if (lstat(path, &st) != 0) {
            if (errno == ENOENT)
                return path;
            break;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        if (hops == MAX_LINKS) {
            errno = ELOOP;
            break;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(path, link, sizeof link);
        if (n < 0)
            break;
        if (n == (ssize_t)sizeof link) {
            errno = ENAMETOOLONG;
            break;
        }
        size_t keep = link[0] == '/' ? 0 : folder_length(path);
        char *next = static_cast<char *>(xmalloc(keep + (size_t)n + 1));
        if (!next) {
            errno = ENOMEM;
            break;
        }
        memcpy(next, path, keep);
        memcpy(next + keep, link, (size_t)n);
        next[keep + (size_t)n] = '\0';
        xfree(path);
        path = next;
    }
    int saved = errno;
    xfree(path);
    errno = saved;
    return nullptr;
}

// Random bits for temporary names, so that nobody can place a file under the next name in advance.
uint64_t random_bits()
{
    uint64_t bits;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == (ssize_t)sizeof bits)
        return bits;
    static uint64_t counter;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bits = ((uint64_t)now.tv_nsec << 20) ^ (uint64_t)now.tv_sec ^ ((uint64_t)getpid() << 40) ^
           ++counter;
    bits ^= bits >> 31;
    bits *= 0x9e3779b97f4a7c15ULL;
    return bits ^ (bits >> 29);
}

bool attach_stream(SaveFile *save, int fd, const char *mode)
{
    save->file = fdopen(fd, mode);
    if (!save->file) {
        close(fd);
        return out_oom(save->err);
    }
    // Fewer, larger writes; without the buffer stdio's own default serves.
    if (!save->iobuf)
        save->iobuf = static_cast<char *>(xmalloc(SAVE_BUFFER));
    if (save->iobuf)
        setvbuf(save->file, save->iobuf, _IOFBF, SAVE_BUFFER);
    return true;
}

// Creates a new temporary beside the target, "<target>.XXXXXX.tmp", never an existing file or link.
// A file that replaces an existing one stays private until it gets that file's permissions; a new
// one gets the permissions of any new file.
bool open_temporary(SaveFile *save)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static const char SUFFIX[] = ".XXXXXX.tmp";
    size_t folder = folder_length(save->target);
    // A long file name is cut for the temporary's, which must fit a folder entry; the tag keeps it
    // unique.
    size_t base = std::min(strlen(save->target + folder), (size_t)NAME_MAX - (sizeof SUFFIX - 1));
    char *name = static_cast<char *>(xmalloc(folder + base + sizeof SUFFIX));
    if (!name)
        return out_oom(save->err);
    memcpy(name, save->target, folder + base);
    char *tag = name + folder + base;
    int fd = -1;
    errno = EEXIST;
    for (int i = 0; fd < 0 && errno == EEXIST && i < TEMP_TRIES; i++) {
        memcpy(tag, SUFFIX, sizeof SUFFIX);
        uint64_t bits = random_bits();
        for (char *c = tag + 1; *c == 'X'; c++, bits /= sizeof LETTERS - 1)
            *c = LETTERS[bits % (sizeof LETTERS - 1)];
        if (fault_hit(FAULT_CREATE))
            break;
        fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  save->existed ? 0600 : 0666);
    }
    if (fd < 0) {
        xfree(name);
        return fail(save, "Unable to open %s");
    }
    save->tmpname = name;
    if (!attach_stream(save, fd, "wb")) {
        unlink(name);
        xfree(name);
        save->tmpname = nullptr;
        return false;
    }
    return true;
}

// Closes and removes the temporary, if one is open.
void drop_temporary(SaveFile *save)
{
    if (!save->tmpname)
        return;
    fclose(save->file);
    save->file = nullptr;
    unlink(save->tmpname);
    xfree(save->tmpname);
    save->tmpname = nullptr;
}

// Gives the temporary the target's mode, and its owner and group where the process may. A group
// that cannot be kept gets none of the old group's rights.
bool keep_permissions(SaveFile *save, int fd)
{
    if (!save->existed)
        return true;
    if (fault_hit(FAULT_PERMS))
        return false;
    struct stat mine;
    if (fstat(fd, &mine) != 0)
        return false;
    mode_t mode = save->mode & 07777;
    auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if ((mine.st_uid != save->uid || mine.st_gid != save->gid) &&
        fchown(fd, save->uid, save->gid) != 0) {
        if (!refused())
            return false;
        if (mine.st_gid != save->gid && fchown(fd, (uid_t)-1, save->gid) != 0) {
            if (!refused())
                return false;
            mode &= ~(mode_t)070;
        }
    }
    return fchmod(fd, mode) == 0;
}

// Makes the rename itself durable. A folder that cannot be opened for reading cannot be synced and
// is left as it is, and so is a file system that does not sync folders.
bool sync_folder(SaveFile *save)
{
    if (!SYNC)
        return true;
    size_t len = folder_length(save->target);
    char *folder = len ? xstrndup(save->target, len) : xstrdup(".");
    if (!folder)
        return out_oom(save->err);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    xfree(folder);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || fail(save, "Unable to sync the folder of %s");
    bool ok = !fault_hit(FAULT_DIRSYNC) && (fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP);
    int saved = errno;
    close(fd);
    errno = saved;
    return ok || fail(save, "Unable to sync the folder of %s");
}

// Copies the committed content into the fresh temporary.
bool copy_committed(SaveFile *save)
{
    char *buf = static_cast<char *>(xmalloc(SAVE_BUFFER));
    if (!buf)
        return out_oom(save->err);
    bool ok = true;
    off_t at = 0;
    for (ssize_t n; ok && (n = pread(save->committed, buf, SAVE_BUFFER, at)) != 0; at += n) {
        if (n < 0)
            ok = fail(save, "Unable to read %s");
        else if (fwrite(buf, 1, (size_t)n, save->file) != (size_t)n)
            ok = out_err(save->err, "Write error", 1);
    }
    xfree(buf);
    return ok;
}

bool open_in_place(SaveFile *save, int flags)
{
    int fd = open(save->target, flags | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(save, "Unable to open %s");
    save->inplace = true;
    // Written without truncating, so a regular file swapped in since the check must not be taken.
    struct stat st;
    if (!(flags & O_APPEND) && (fstat(fd, &st) != 0 || S_ISREG(st.st_mode))) {
        close(fd);
        return out_errf(save->err, 0, "Unable to open %s: the file changed while it was opened",
                        save->target);
    }
    return attach_stream(save, fd, flags & O_APPEND ? "ab" : "wb");
}

// Decides how the target is written and opens the stream: in place, or through a temporary.
bool start(SaveFile *save, int flags)
{
    if (flags & SAVEFILE_APPEND)
        return open_in_place(save, O_APPEND | O_CREAT);
    // What the name leads to, as open would find it (a link under /proc may name a pipe).
    struct stat st;
    if (stat(save->target, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return fail(save, "Unable to save %s");
        }
        if (flags & SAVEFILE_INPLACE)
            return open_in_place(save, 0);
        return out_errf(save->err, 0, "Unable to save %s: not a regular file", save->target);
    }
    // A regular file, or none yet: the file replaced is the one at the end of the links.
    char *resolved = resolve_links(save->target);
    if (!resolved)
        return errno == ENOMEM ? out_oom(save->err) : fail(save, "Unable to open %s");
    xfree(save->target);
    save->target = resolved;
    if (stat(save->target, &st) != 0)
        return open_temporary(save);
    if (access(save->target, W_OK) != 0)
        return fail(save, "Unable to access %s");
    save->existed = true;
    save->mode = st.st_mode;
    save->uid = st.st_uid;
    save->gid = st.st_gid;
    return open_temporary(save);
}

} // namespace

SaveFile *savefile_open(const char *name, int flags, Out *err)
{
    // An empty name would put the temporary into the working folder.
    if (!*name) {
        errno = ENOENT;
        out_errf(err, 1, "Unable to open %s", name);
        return nullptr;
    }
    SaveFile *save = static_cast<SaveFile *>(xcalloc(1, sizeof(SaveFile)));
    if (!save || !(save->target = xstrdup(name))) {
        xfree(save);
        out_oom(err);
        return nullptr;
    }
    save->err = err;
    save->committed = -1;
    if (!start(save, flags)) {
        savefile_close(save);
        return nullptr;
    }
    return save;
}

FILE *savefile_stream(SaveFile *save) { return save->file; }

int savefile_commit(SaveFile *save)
{
    if (!save->file)
        return out_errf(save->err, 0, "Unable to save %s: nothing to commit", save->target);
    if (fault_hit(FAULT_FLUSH) || fflush(save->file) != 0 || ferror(save->file)) {
        out_err(save->err, "Write error", 1);
        drop_temporary(save);
        return 0;
    }
    if (save->inplace)
        return 1;
    bool ok = true;
    int fd = fileno(save->file);
    struct stat st;
    int keep = -1; // what a restart continues from once the temporary has become the target
    if (SYNC && (fault_hit(FAULT_FSYNC) || fsync(fd) != 0))
        ok = out_err(save->err, "Write error", 1);
    else if (!keep_permissions(save, fd) || fstat(fd, &st) != 0 ||
             (keep = fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0)
        ok = fail(save, "Unable to save %s");
    int closed = fclose(save->file);
    save->file = nullptr;
    if (ok && (closed != 0 || fault_hit(FAULT_CLOSE)))
        ok = fail(save, "Unable to close %s");
    if (ok && (fault_hit(FAULT_RENAME) || rename(save->tmpname, save->target) != 0))
        ok = fail(save, "Unable to save %s");
    if (!ok) {
        unlink(save->tmpname);
        if (keep >= 0)
            close(keep);
    } else {
        if (save->committed >= 0)
            close(save->committed);
        save->committed = keep;
        save->existed = true;
        save->mode = st.st_mode;
        save->uid = st.st_uid;
        save->gid = st.st_gid;
    }
    xfree(save->tmpname);
    save->tmpname = nullptr;
    return ok && sync_folder(save);
}

int savefile_restart(SaveFile *save)
{
    if (save->inplace) {
        clearerr(save->file);
        return 1;
    }
    drop_temporary(save);
    if (!open_temporary(save))
        return 0;
    if (save->committed >= 0 && !copy_committed(save)) {
        drop_temporary(save);
        return 0;
    }
    return 1;
}

void savefile_close(SaveFile *save)
{
    if (!save)
        return;
    if (save->tmpname)
        drop_temporary(save);
    else if (save->file)
        fclose(save->file);
    if (save->committed >= 0)
        close(save->committed);
    xfree(save->iobuf);
    xfree(save->target);
    xfree(save);
}
