// What a save guarantees against the file system and other processes: it writes nothing but a new
// file of its own beside the target, concurrent saves leave one whole version, the target keeps its
// permissions and its links, and a preset the reader would refuse is not saved at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "doc.h"
#include "preset.h"
#include "preset_helpers.h"
#include "testutil.h"

namespace {

const std::vector<std::string> NONE;

struct SaveFixture : ::testing::Test {
    TempDir dir;
    Manager m;

    Preset *read(const std::string &name, const std::string &bytes)
    {
        write_file(dir.file(name), bytes);
        Preset *p = preset_new_from_file_objman(dir.file(name).c_str(), nullptr, m.objman);
        EXPECT_NE(p, nullptr) << m.error();
        return p;
    }
};

struct stat stat_of(const std::string &path)
{
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string link_text(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

// Whatever waits under the old temporary name "<target>.tmp" is neither written nor waited for.
TEST_F(SaveFixture, NamesBesideTheTargetAreNeverWrittenThrough)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    const std::string want = crlf({START, "\"PresetName=s\"", "\"A=1\"", END});
    std::string target = dir.file("target.txt");
    std::string victim = dir.file("victim.txt");
    write_file(victim, "victim bytes");
    symlink(victim.c_str(), (target + ".tmp").c_str());
    mkfifo((dir.file("other.txt") + ".tmp").c_str(), 0600);
    for (const std::string &t : {target, dir.file("other.txt")}) {
        SCOPED_TRACE(t);
        // In a child, so that a save that would wait on the FIFO fails instead of hanging.
        std::string got =
            run_in_child([&] { return preset_saveas(p, t.c_str()) ? "saved" : m.error(); }, 10);
        EXPECT_EQ(got, "saved");
        EXPECT_TRUE(S_ISREG(stat_of(t).st_mode));
        EXPECT_EQ(read_file(t), want);
    }
    EXPECT_EQ(read_file(victim), "victim bytes");
    EXPECT_EQ(link_text(target + ".tmp"), victim);
    EXPECT_TRUE(S_ISFIFO(stat_of(dir.file("other.txt") + ".tmp").st_mode));
}

// A chain large enough that its saves overlap: `children` blocks, each naming the version.
std::string version_text(int version, int children)
{
    std::string s;
    for (int i = 0; i < children; i++) {
        s += "\"[Preset]\"\r\n\"PresetName=v" + std::to_string(version) + " child " +
             std::to_string(i) + "\"\r\n";
        s += "\"Loaded_Frequencies=100,200=360,300-400=540 W2,L650,7.83\"\r\n";
        s += "\"Preset_Notes=version " + std::to_string(version) + "\"\r\n\"[/Preset]\"\r\n";
    }
    return s;
}

// Writers in separate processes save different versions to one target over and over while this
// process reads it: every read, and the end, is exactly one whole version.
TEST_F(SaveFixture, ConcurrentSavesAlwaysLeaveOneWholeVersion)
{
    constexpr int WRITERS = 4, SAVES = 25, CHILDREN = 400;
    std::string target = dir.file("target.txt");
    std::vector<std::string> versions;
    std::vector<Preset *> presets;
    for (int v = 0; v < WRITERS; v++) {
        presets.push_back(read("v" + std::to_string(v) + ".txt", version_text(v, CHILDREN)));
        versions.push_back(read_file(dir.file("v" + std::to_string(v) + ".txt")));
    }
    write_file(target, versions[0]);
    std::vector<pid_t> writers;
    for (int v = 0; v < WRITERS; v++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < SAVES; i++)
                if (!preset_saveas(presets[v], target.c_str()))
                    _exit(1);
            _exit(0);
        }
        writers.push_back(pid);
    }
    auto whole = [&](const std::string &bytes) {
        return std::find(versions.begin(), versions.end(), bytes) != versions.end();
    };
    int reads = 0, torn = 0;
    for (int running = WRITERS; running > 0;) {
        torn += !whole(read_file(target));
        reads++;
        int status;
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
            running--;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_TRUE(whole(read_file(target)));
    EXPECT_EQ(temporaries(dir.path()), NONE);
}

// The mode a target had is kept, and a new file gets the mode any new file gets.
TEST_F(SaveFixture, ModeIsKeptAndNewFilesFollowTheUmask)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    for (mode_t mode : {0600, 0640, 0604, 0660}) {
        std::string target = dir.file("mode" + std::to_string(mode) + ".txt");
        write_file(target, "old");
        chmod(target.c_str(), mode);
        ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
        EXPECT_EQ(stat_of(target).st_mode & 07777, mode) << std::oct << mode;
    }
    for (mode_t mask : {022, 077}) {
        std::string target = dir.file("new" + std::to_string(mask) + ".txt");
        mode_t old = umask(mask);
        int ok = preset_saveas(p, target.c_str());
        umask(old);
        ASSERT_EQ(ok, 1) << m.error();
        EXPECT_EQ(stat_of(target).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
}

// Owner and group are kept where the saving process may set them; a group it may not keep loses
// the old group's rights rather than handing them to the saver's group.
TEST_F(SaveFixture, OwnerAndGroupAreKeptWherePermitted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users";
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    chmod(dir.path().c_str(), 0777);
    std::string theirs = dir.file("theirs.txt");
    write_file(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
    chmod(theirs.c_str(), 0664);
    ASSERT_EQ(preset_saveas(p, theirs.c_str()), 1) << m.error();
    struct stat st = stat_of(theirs);
    EXPECT_EQ(st.st_uid, UNPRIVILEGED_ID);
    EXPECT_EQ(st.st_gid, UNPRIVILEGED_ID);
    EXPECT_EQ(st.st_mode & 07777, 0664u);

    std::string shared = dir.file("shared.txt");
    write_file(shared, "old");
    ASSERT_EQ(chown(shared.c_str(), UNPRIVILEGED_ID, 0), 0);
    chmod(shared.c_str(), 0660);
    EXPECT_EQ(
        run_unprivileged([&] { return preset_saveas(p, shared.c_str()) ? "saved" : m.error(); }),
        "saved");
    st = stat_of(shared);
    EXPECT_EQ(st.st_uid, UNPRIVILEGED_ID);
    EXPECT_EQ(st.st_gid, UNPRIVILEGED_ID);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(read_file(shared), "old");
}

struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>>
        links;           // link path, text; relative to the folder
    const char *saved;   // the path saved to
    const char *written; // the file that gets the content
};

const LinkCase LINK_CASES[] = {
    {"relative", {{"link.txt", "real.txt"}}, "link.txt", "real.txt"},
    {"absolute", {{"abs.txt", "@/real.txt"}}, "abs.txt", "real.txt"},
    // A relative link counts from its own folder.
    {"chain",
     {{"first.txt", "sub/second.txt"}, {"sub/second.txt", "../data/real.txt"}},
     "first.txt",
     "data/real.txt"},
    {"dangling", {{"new.txt", "created.txt"}}, "new.txt", "created.txt"},
};

// A target that is a symbolic link keeps the link (or the chain of links); the file it names gets
// the new content, and a dangling link gets the file it names.
TEST_F(SaveFixture, LinksAreKeptAndTheFileTheyNameIsReplaced)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    const std::string want = crlf({START, "\"PresetName=s\"", "\"A=1\"", END});
    std::filesystem::create_directories(dir.file("sub"));
    std::filesystem::create_directories(dir.file("data"));
    for (const LinkCase &c : LINK_CASES) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("real.txt"), "old");
        write_file(dir.file("data/real.txt"), "old");
        remove(dir.file("created.txt").c_str());
        for (const auto &[path, text] : c.links) {
            std::string to = text[0] == '@' ? dir.path() + text.substr(1) : text;
            remove(dir.file(path).c_str());
            ASSERT_EQ(symlink(to.c_str(), dir.file(path).c_str()), 0);
        }
        std::string saved = dir.file(c.saved);
        ASSERT_EQ(preset_saveas(p, saved.c_str()), 1) << m.error();
        EXPECT_EQ(read_file(dir.file(c.written)), want);
        for (const auto &[path, text] : c.links) {
            EXPECT_EQ(link_text(dir.file(path)),
                      text[0] == '@' ? dir.path() + text.substr(1) : text);
        }
        // The preset keeps the name it was saved under.
        EXPECT_EQ(std::string(p->filename), saved);
        for (const char *folder : {"", "sub", "data"}) {
            EXPECT_EQ(temporaries(dir.file(folder)), NONE);
        }
    }
}

TEST_F(SaveFixture, LinkLoopIsReported)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    symlink("loop2", dir.file("loop1").c_str());
    symlink("loop1", dir.file("loop2").c_str());
    EXPECT_EQ(preset_saveas(p, dir.file("loop1").c_str()), 0);
    EXPECT_EQ(m.error(),
              "Unable to open " + dir.file("loop1") + ": Too many levels of symbolic links");
    EXPECT_EQ(link_text(dir.file("loop1")), "loop2");
}

// A save replaces the file: another hard link to the old file keeps the old content.
TEST_F(SaveFixture, OtherHardLinksKeepTheOldContent)
{
    Preset *p = read("s.txt", crlf({"\"A=1\""}));
    std::string target = dir.file("target.txt");
    write_file(target, "old");
    ASSERT_EQ(link(target.c_str(), dir.file("other.txt").c_str()), 0);
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
    EXPECT_NE(read_file(target), "old");
    EXPECT_EQ(read_file(dir.file("other.txt")), "old");
}

const std::string A = crlf({START, "\"PresetName=a\"", END});
const std::string EMPTY = crlf({START, END});
const std::string B = crlf({START, "\"PresetName=b\"", END});

struct UnreadableCase {
    const char *name;
    std::string chain;
    std::vector<int> deleted;
    bool repeat;         // the repeat count is set before saving
    const char *message; // "" when the save must succeed
};

const UnreadableCase UNREADABLE_CASES[] = {
    {"emptied", A + B, {0, 1}, false, "the chain has no presets"},
    {"emptied after a repeat count", A + B, {0, 1}, true, "the chain has no presets"},
    {"empty child first", A + EMPTY + B, {0}, false, "its first child preset is empty"},
    {"empty child last", A + EMPTY + B, {2}, false, "its last child preset is empty"},
    {"empty child inside", A + EMPTY + B, {}, true, ""},
};

// The reader refuses a chain without children and an empty first or last child: such a document is
// not saved, and the old file stays. An empty child between others reads back and is saved.
TEST(UnreadableSave, IsRefusedAndTheOldFileKept)
{
    for (const UnreadableCase &c : UNREADABLE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string file = dir.file("chain.txt");
        write_file(file, c.chain);
        Doc *doc = doc_new(nullptr);
        char err[1024] = "";
        ASSERT_EQ(doc_openfile(doc, file.c_str(), err, sizeof err, nullptr, 0), 1) << err;
        if (c.repeat) {
            ASSERT_EQ(doc_setrepeatchain(doc, 3, nullptr, 0), 1);
        }
        if (!c.deleted.empty()) {
            ASSERT_EQ(doc_deletechildren(doc, c.deleted.data(), (int)c.deleted.size()), 1);
        }
        int saved = doc_save(doc, err, sizeof err, nullptr, 0);
        if (*c.message) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(std::string(err), "Unable to save " + file + ": " + c.message);
            EXPECT_EQ(read_file(file), c.chain);
        } else {
            EXPECT_EQ(saved, 1) << err;
            Doc *back = doc_new(nullptr);
            EXPECT_EQ(doc_openfile(back, file.c_str(), err, sizeof err, nullptr, 0), 1) << err;
            EXPECT_EQ(doc_childrencount(back), 3);
            doc_free(back);
        }
        doc_free(doc);
    }
}

} // namespace
