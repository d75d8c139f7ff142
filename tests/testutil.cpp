/*
 * Gives the tests a private temporary folder, whole-file reads and writes with no line-end
 * translation, a scan for leftover ".tmp" names and CR LF record joining. It also runs a body in a
 * forked child under a time limit, optionally after dropping root to the unprivileged id, and
 * hands the body's text back through a pipe.
 */
#include "testutil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "doctest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner rights are restored first so remove_all can descend into a folder a test made
    // read-only; both calls report through ec instead of throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const { return path_ + "/" + name; }

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) { return std::filesystem::exists(path); }

std::string run_in_child(const std::function<std::string()> &body, unsigned seconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed";
    pid_t pid = fork();
    if (pid < 0)
        return "child failed";
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds);
        std::string msg = body();
        ssize_t w = write(fds[1], msg.data(), msg.size());
        _exit(w == (ssize_t)msg.size() ? 0 : 3);
    }
    // The parent closes its write end so that read sees end of file once the child exits; an alarm
    // kill or a short write makes the status fail.
    close(fds[1]);
    std::string msg;
    char buf[1024];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        msg.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? msg : "child failed";
}

std::string run_unprivileged(const std::function<std::string()> &body)
{
    return run_in_child([&] {
        // Groups and gid are dropped before setuid, since after it the process may no longer
        // change them.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 ||
                               setuid(UNPRIVILEGED_ID) != 0))
            _exit(2);
        return body();
    });
}

std::vector<std::string> temporaries(const std::string &folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(name);
    }
    return found;
}

std::string crlf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const auto &l : lines)
        out += l + "\r\n";
    return out;
}
