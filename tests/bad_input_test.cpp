// Bad input wherever a user can give a file: binary bytes, huge lines, missing line ends, NUL
// bytes, non-UTF-8 text, a directory, a FIFO or a device, or a missing file, and unusable save
// targets. Each gives its message and keeps nothing of a refused file; 8-bit text is taken byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "doc.h"
#include "full.h"
#include "preset_helpers.h"
#include "preset_props.h"
#include "template.h"
#include "testutil.h"

namespace {

// Built with an explicit length below, so that every byte after the first embedded NUL survives;
// `sizeof` minus one drops only the literal's own terminator.
constexpr char ELF_START[] = "\x7f"
                             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\n\xff\xfe\n";
const std::string BINARY(ELF_START, sizeof ELF_START - 1);
// 3 * 1024 * 1024 = 3145728 bytes, longer than the 2097152 limit that the "line too long" messages
// name, so one record built from it overflows a line.
const std::string HUGE(3 * 1024 * 1024, 'a');

// 8-bit text written as UTF-16, the way some editors save it.
std::string utf16le(const std::string &text, bool bom)
{
    // Each byte is followed by a zero byte, so "A" becomes "A\0", and with `bom` the UTF-16
    // little-endian byte order mark goes first; the zero bytes are what the reader must recognise
    // as UTF-16 rather than as NUL bytes.
    std::string out = bom ? "\xff\xfe" : "";
    for (char c : text)
        out += std::string(1, c) + '\0';
    return out;
}
// Marker contents, not file bytes: `make` compares a case's bytes with these two and creates a
// directory or nothing instead of writing them.
const char *DIRECTORY = "<dir>";
const char *MISSING = "<missing>";

// Makes the file at `path`: the bytes, or a directory, or nothing.
void make(const std::string &path, const std::string &bytes)
{
    // `bytes` is a std::string, so this compares contents with the marker text, not pointers.
    if (bytes == DIRECTORY)
        std::filesystem::create_directory(path);
    else if (bytes != MISSING)
        write_file(path, bytes);
}

// A message naming the file; "%s" stands for the path.
std::string with_path(std::string message, const std::string &path)
{
    // Only the first "%s" is replaced; a message without one, such as "line too long", comes back
    // unchanged, and "" stays "", which is how accepted cases expect an empty error.
    size_t at = message.find("%s");
    return at == std::string::npos ? message : message.replace(at, 2, path);
}

// One input file and the message it must produce; `name` only labels failures.
struct Case {
    const char *name;
    std::string bytes;
    const char *message; // "" when the file is accepted
};

// Preset files, opened and imported into an open chain.
const Case PRESET_CASES[] = {
    {"binary", BINARY, "Invalid preset file (NUL byte): %s on line 1"},
    {"huge line", "\"A=" + HUGE + "\"\r\n", "line too long (length > 2097152) on line 1"},
    {"missing last line end", "\"A=1\"\r\n\"B=2\"", "line too long (length > 2097152) on line 2"},
    {"NUL byte", std::string("\"A=1\"\r\n\"B=\0\"\r\n\"C=3\"\r\n", 21),
     "Invalid preset file (NUL byte): %s on line 2"},
    {"NUL byte in a continued record", std::string("\"A=1\r\n\0\r\n\"\r\n", 12),
     "Invalid preset file (NUL byte): %s on line 1"},
    {"CR line ends", "\"A=1\"\r\"B=2\"\r",
     "Invalid preset file (line ends with CR only): %s on line 1"},
    {"CR line ends after LF ones", "\"A=1\"\r\n\"B=2\"\r\"C=3\"\r",
     "Invalid preset file (line ends with CR only): %s on line 2"},
    {"UTF-16 with a byte order mark", utf16le("\"A=1\"\r\n", true),
     "Invalid preset file (UTF-16 text, not 8-bit): %s on line 1"},
    {"UTF-16 without one", utf16le("\"A=1\"\r\n", false),
     "Invalid preset file (UTF-16 text, not 8-bit): %s on line 1"},
    {"a last line ending in CR alone", "\"A=1\"\r\n\"B=2\"\r",
     "line too long (length > 2097152) on line 2"},
    {"text, not records", "hello\r\n", "Invalid preset file (missing start quote): %s on line 1"},
    {"non-UTF-8", "\"PresetName=\xe9t\xe9\"\r\n\"Preset_Notes=\xff\xfe\x80\"\r\n", ""},
    {"directory", DIRECTORY, "Unable to open preset file %s: Is a directory"},
    {"missing", MISSING, "Unable to open preset file %s: No such file or directory"},
};

// Runs the one test below once per entry of PRESET_CASES.
class PresetFiles : public ::testing::TestWithParam<Case> {};

TEST_P(PresetFiles, OpenAndImportGiveTheMessageAndKeepNothing)
{
    const Case &c = GetParam();
    TempDir dir;
    std::string path = dir.file("input.txt");
    // A fresh TempDir per case, so one case's file or directory never meets another's.
    make(path, c.bytes);
    std::string want = with_path(c.message, path);
    char err[1024] = "";

    Doc *doc = doc_new(nullptr);
    int opened = doc_openfile(doc, path.c_str(), err, sizeof err, nullptr, 0);
    EXPECT_EQ(std::string(err), want);
    // A file is accepted exactly when its expected message is empty, so the return value and the
    // message are checked against each other.
    EXPECT_EQ(opened, want.empty());
    if (opened) {
        // 8-bit bytes go back out exactly as they came in.
        std::string saved = dir.file("saved.txt");
        ASSERT_EQ(doc_saveas(doc, saved.c_str(), err, sizeof err, nullptr, 0), 1) << err;
        // The first record of the input, up to and including its CRLF, must appear verbatim in the
        // saved file, which for the non-UTF-8 case proves its high bytes were not converted.
        EXPECT_NE(read_file(saved).find(c.bytes.substr(0, c.bytes.find("\r\n") + 2)),
                  std::string::npos);
    } else {
        // A refused open must leave the document with no children at all, not a partial read.
        EXPECT_EQ(doc_childrencount(doc), 0);
    }
    doc_free(doc);

    std::string chain = dir.file("chain.txt");
    // A well-formed chain of two children, so that import can be checked by the count: 2 on
    // refusal, 3 when the one preset is added.
    write_file(chain, crlf({"\"[Preset]\"", "\"A=1\"", "\"[/Preset]\"", "\"[Preset]\"", "\"B=2\"",
                            "\"[/Preset]\""}));
    doc = doc_new(nullptr);
    ASSERT_EQ(doc_openfile(doc, chain.c_str(), err, sizeof err, nullptr, 0), 1) << err;
    // The same file is imported at -1 into the open chain; `added` is used both as the expected
    // outcome and in the child count.
    int added = doc_import(doc, path.c_str(), -1, err, sizeof err, nullptr, 0, 1);
    EXPECT_EQ(added, want.empty() ? 1 : 0);
    EXPECT_EQ(doc_childrencount(doc), 2 + added);
    if (!want.empty()) {
        // The error text is only compared on refusal; an accepted import may leave `err` as it
        // was.
        EXPECT_EQ(std::string(err), want);
    }
    doc_free(doc);
}

INSTANTIATE_TEST_SUITE_P(Bad, PresetFiles, ::testing::ValuesIn(PRESET_CASES));

// Pasted text cannot hold NUL bytes; the rest reaches the same reader under the name "Paste data".
TEST(PastedText, BadTextIsRefusedWithTheReadersMessage)
{
    // Paste takes a C string, so no case here carries an embedded NUL; the reader names the source
    // "Paste data" where a file case has its path.
    const Case cases[] = {
        {"huge line", "\"A=" + HUGE + "\"\r\n", "line too long (length > 2097152) on line 1"},
        {"missing last line end", "\"A=1\"\r\n\"B=2\"",
         "line too long (length > 2097152) on line 2"},
        {"CR line ends", "\"A=1\"\r\"B=2\"\r",
         "Invalid preset file (line ends with CR only): Paste data on line 1"},
        {"text, not records",
         "\x7f"
         "ELF\x02\x01\r\n",
         "Invalid preset file (missing start quote): Paste data on line 1"},
    };
    for (const Case &c : cases) {
        Doc *doc = doc_new(nullptr);
        char err[1024] = "";
        // Each case gets its own document so that a refusal is checked against an empty one: the
        // count must stay 0.
        EXPECT_EQ(doc_paste(doc, c.bytes.c_str(), -1, err, sizeof err, nullptr, 0), 0) << c.name;
        EXPECT_EQ(std::string(err), c.message) << c.name;
        EXPECT_EQ(doc_childrencount(doc), 0) << c.name;
        doc_free(doc);
    }
}

std::string description_message(const std::string &path)
{
    // Returns "" when the description file loads, otherwise the manager's recorded error, so cases
    // can compare one string.
    Manager m;
    Full *f = full_new(path.c_str(), objman_uniq(m.objman), 0, m.objman);
    full_free(f);
    return f ? "" : m.error();
}

std::string prefs_message(const std::string &path)
{
    Manager m;
    // Same shape as `description_message`: only whether a table came back decides between "" and
    // the error.
    maptable *map = prefs_read(path.c_str(), objman_err(m.objman));
    maptable_free(map);
    return map ? "" : m.error();
}

const std::string DESCRIPTION =
    "Count:1\r\nSet:100,200\r\nName:A\r\nDwell:180\r\nDuration:1\r\nComment:c\r\n";

// Adds the reader to call, so one table drives both the description and the preferences readers.
struct ReaderCase {
    const char *name;
    std::string (*read)(const std::string &path);
    std::string bytes;
    const char *message;
};

// Unlike preset files, a description whose last line has no line end is accepted here, and a
// missing file's message carries no system error text.
const ReaderCase READER_CASES[] = {
    {"description: binary", description_message, BINARY,
     "Invalid input file %s: NUL byte on line 1"},
    {"description: NUL byte", description_message,
     DESCRIPTION + std::string("Preset Name:a\0b\r\n", 17),
     "Invalid input file %s: NUL byte on line 7"},
    {"description: huge line", description_message, "Count:1\r\n" + HUGE + "\r\n",
     "Invalid input file %s"},
    {"description: missing last line end", description_message,
     DESCRIPTION.substr(0, DESCRIPTION.size() - 2), ""},
    {"description: non-UTF-8", description_message, DESCRIPTION + "Preset Name:\xe9\xff\r\n", ""},
    {"description: directory", description_message, DIRECTORY,
     "Unable to read file %s: Is a directory"},
    {"description: missing", description_message, MISSING, "Unable to read file %s"},
    {"prefs: binary", prefs_message, BINARY, "Invalid pref at line 1 in %s: NUL byte"},
    {"prefs: NUL byte", prefs_message, std::string("A=a.txt\r\nB=b\0.txt\r\n", 20),
     "Invalid pref at line 2 in %s: NUL byte"},
    {"prefs: missing last line end", prefs_message, "A=a.txt\r\nB=b.txt", ""},
    {"prefs: non-UTF-8", prefs_message, "\xe9t\xe9=\xff.txt\r\n", ""},
    {"prefs: directory", prefs_message, DIRECTORY, "Unable to open prefs file %s: Is a directory"},
    {"prefs: missing", prefs_message, MISSING, "Unable to open prefs file %s"},
};

class ReaderFiles : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderFiles, GiveTheirMessage)
{
    const ReaderCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("input.txt");
    make(path, c.bytes);
    // The expected message gets the same temporary path substituted as the file was made at.
    EXPECT_EQ(c.read(path), with_path(c.message, path)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Bad, ReaderFiles, ::testing::ValuesIn(READER_CASES));

// Wraps opening a preset in the string form that `SpecialFiles` compares, "" meaning success.
std::string preset_message(const std::string &path)
{
    Doc *doc = doc_new(nullptr);
    char err[1024] = "";
    int ok = doc_openfile(doc, path.c_str(), err, sizeof err, nullptr, 0);
    doc_free(doc);
    return ok ? "" : err;
}

std::string template_message(const std::string &path)
{
    Manager m;
    vector *list = vector_pointer_init(0);
    vector_append_element(list, objman_add_string(m.objman, "\"PresetName=t\"\r\n"));
    Preset *p = preset_new_objman(list, "t.txt", nullptr, 0, m.objman);
    preset_ownlist(p);
    maptable *vars = maptable_string_create(4);
    // The map holds a pointer into `path`, which outlives it because `vars` is freed before
    // returning.
    maptable_put(vars, "template", (void *)path.c_str());
    preset_setvars(p, vars);
    // Success of the template step decides the result; on failure the manager holds the message
    // naming the template path.
    int ok = maketemplate(p);
    maptable_free(vars);
    return ok ? "" : m.error();
}

// A base preset that is not a regular file counts as missing, with the reader's message.
std::string base_message(const std::string &path)
{
    Manager m;
    std::filesystem::path file(path);
    // The trailing slash matters: the base folder is joined directly to the base name, so for
    // ".../input.txt" the base "input" is looked up as ".../input.txt", the file under test.
    std::string folder = file.parent_path().string() + "/";
    std::string preset = folder + "uses-base.txt";
    write_file(preset, crlf({"\"Base_Preset=" + file.stem().string() + "\""}));
    // A null preset is reported with its own prefix so that it cannot be mistaken for the expected
    // reader message.
    Preset *p = preset_new_from_file_objman_base(preset.c_str(), nullptr, m.objman, folder.c_str());
    if (!p)
        return "preset failed: " + m.error();
    return preset_amplitude(p) == 5 ? m.error() : "";
}

// Every reader on a FIFO that nobody writes to, in a child so that a reader that waits fails the
// test instead of hanging it; and a device.
TEST(SpecialFiles, AreRefusedAtOnce)
{
    // Every reader that opens a user file, each with its expected refusal of a FIFO.
    const struct {
        const char *name;
        std::string (*read)(const std::string &path);
        const char *message;
    } readers[] = {
        {"preset", preset_message, "Unable to open preset file %s: not a regular file"},
        {"base preset", base_message, "Unable to open preset file %s: not a regular file"},
        {"template", template_message, "Unable to open template file %s: not a regular file"},
        {"description", description_message, "Unable to read file %s: not a regular file"},
        {"preferences", prefs_message, "Unable to open prefs file %s: not a regular file"},
    };
    for (const auto &c : readers) {
        TempDir dir;
        // A new directory per reader, since each creates its FIFO at the same name.
        std::string fifo = dir.file("input.txt");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The read runs in a child process, so a reader that blocks opening a FIFO with no writer
        // fails this case instead of stopping the whole test run.
        EXPECT_EQ(run_in_child([&] { return c.read(fifo); }, 10), with_path(c.message, fifo))
            << c.name;
    }
    // A character device is checked only through the preset reader, in process: it must be refused
    // before any read.
    EXPECT_EQ(preset_message("/dev/zero"),
              "Unable to open preset file /dev/zero: not a regular file");
}

// A template that cannot be read fails the save and leaves the target alone.
TEST(TemplateFiles, UnreadableTemplateFailsTheSave)
{
    const Case cases[] = {
        {"directory", DIRECTORY, "Unable to open template file %s: Is a directory"},
        {"missing", MISSING, "Unable to open template file %s"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Manager m;
        std::string tmpl = dir.file("notes.tmpl");
        make(tmpl, c.bytes);
        vector *list = vector_pointer_init(0);
        vector_append_element(list, objman_add_string(m.objman, "\"PresetName=t\"\r\n"));
        Preset *p = preset_new_objman(list, "t.txt", nullptr, 0, m.objman);
        ASSERT_NE(p, nullptr);
        preset_ownlist(p);
        maptable *vars = maptable_string_create(4);
        maptable_put(vars, "template", (void *)tmpl.c_str());
        preset_setvars(p, vars);
        std::string target = dir.file("out.txt");
        // Known old contents, so a failed save can be shown to have left the target untouched.
        write_file(target, "old\r\n");
        EXPECT_EQ(preset_saveas(p, target.c_str()), 0) << c.name;
        EXPECT_EQ(m.error(), with_path(c.message, tmpl)) << c.name;
        EXPECT_EQ(read_file(target), "old\r\n") << c.name;
        // The failed save must also leave no temporary file behind in the directory.
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{}) << c.name;
        maptable_free(vars);
    }
}

// Save targets the user may pick: a directory, a read-only file, a folder that is not there.
TEST(SaveTargets, UnusableTargetIsReportedAndLeftAlone)
{
    TempDir dir;
    std::string source = dir.file("chain.txt");
    write_file(source, crlf({"\"[Preset]\"", "\"A=1\"", "\"[/Preset]\"", "\"[Preset]\"", "\"B=2\"",
                             "\"[/Preset]\""}));
    std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    write_file(folder + "/keep", "precious");
    // The folder and, below, the test directory are opened to everyone so that the unprivileged
    // child can still write `other` files there; only the three targets are unusable.
    chmod(folder.c_str(), 0777);
    std::string readonly = dir.file("ro.txt");
    write_file(readonly, "old bytes");
    // Mode 0444 makes the target unwritable for the unprivileged user that runs each save.
    chmod(readonly.c_str(), 0444);
    chmod(dir.path().c_str(), 0777);
    struct Target {
        std::string path;
        std::string message;
    } targets[] = {
        {folder, "Unable to save " + folder + ": Is a directory"},
        {readonly, "Unable to access " + readonly + ": Permission denied"},
        {dir.file("none/x.txt"),
         "Unable to open " + dir.file("none/x.txt") + ": No such file or directory"},
    };
    for (const Target &t : targets) {
        // Root may write any file, so every save runs as an unprivileged user in a child.
        std::string msg = run_unprivileged([&] {
            Doc *doc = doc_new(nullptr);
            char err[1024] = "";
            if (!doc_openfile(doc, source.c_str(), err, sizeof err, nullptr, 0))
                return std::string("open failed: ") + err;
            int ok = doc_saveas(doc, t.path.c_str(), err, sizeof err, nullptr, 0);
            // Still usable: a later save elsewhere works.
            std::string other = dir.file("other" + std::to_string(getpid()) + ".txt");
            // No error buffer is given here, so `err` still holds the first save's message when it
            // is returned.
            int later = doc_saveas(doc, other.c_str(), nullptr, 0, nullptr, 0);
            doc_free(doc);
            // Encodes both results and the message as "<first><later>:<error>".
            return std::to_string(ok) + std::to_string(later) + ":" + err;
        });
        // "01" means the save to the target failed and the later save elsewhere succeeded.
        EXPECT_EQ(msg, "01:" + t.message) << t.path;
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    }
    // After all three attempts the directory's existing file and the read-only file keep their
    // bytes.
    EXPECT_EQ(read_file(folder + "/keep"), "precious");
    EXPECT_EQ(read_file(readonly), "old bytes");
}

} // namespace
