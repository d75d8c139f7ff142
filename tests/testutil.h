// Shared helpers for the library's tests: a private temporary folder and whole-file reads and
// writes.
#ifndef DOC_TESTUTIL_H
#define DOC_TESTUTIL_H

#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system temporary directory, removed with everything in it on
// destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

  private:
    std::string path_;
};

// Writes the bytes exactly as given (no line-end translation).
void write_file(const std::string &path, const std::string &bytes);
// The whole file as bytes; an empty string when it cannot be read.
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// Runs `body` in a forked child and answers the text it returned; "child failed" when the child did
// not finish, or was still running after `seconds` (so a call that would block fails the test).
std::string run_in_child(const std::function<std::string()> &body, unsigned seconds = 60);
// The same as an unprivileged user (root may write any file, so permission failures need one).
std::string run_unprivileged(const std::function<std::string()> &body);
// The uid and gid run_unprivileged takes.
constexpr unsigned UNPRIVILEGED_ID = 65534;

// Names in `folder` ending in ".tmp": temporaries a save left behind.
std::vector<std::string> temporaries(const std::string &folder);

// Joins records into CR LF lines: crlf({"\"A=1\"", "\"B=2\""}) == "\"A=1\"\r\n\"B=2\"\r\n".
std::string crlf(std::initializer_list<std::string> lines);

#endif
