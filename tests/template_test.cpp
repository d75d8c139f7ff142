// Templates: expansion of references, delimiters, bounded searching, template files, and the notes
// a preset's template gives it when the preset is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "preset.h"
#include "preset_helpers.h"
#include "template.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

// A string map with the given variables, freed at the end of the test.
struct Vars {
    // The map holds the caller's char pointers as values, cast to non-const to fit maptable_put,
    // and is freed when the Vars object goes.
    maptable *map = maptable_string_create(0);
    Vars(std::initializer_list<std::pair<const char *, const char *>> vars)
    {
        for (const auto &[name, value] : vars)
            maptable_put(map, name, const_cast<char *>(value));
    }
    ~Vars() { maptable_free(map); }
    std::string get(const char *name) const
    {
        // An absent name answers "(none)", so tests can tell a variable never set from one holding
        // an empty string.
        void *value = maptable_get(map, name);
        return value ? static_cast<const char *>(value) : "(none)";
    }
};

// With its terminator, a name buffer of TEMPLATE_NAMESIZE bytes holds at most TEMPLATE_NAMESIZE -
// 1 characters. So a reference to LONG_NAME stays as plain text, while LONGEST_NAME is looked up
// and, being unset, expands to nothing.
const std::string LONG_NAME(TEMPLATE_NAMESIZE, 'a'); // one byte too long for a name
const std::string LONGEST_NAME(TEMPLATE_NAMESIZE - 1, 'a');

struct ExpandCase {
    std::string text;
    const char *delimiter; // null: the default "$(" and ')'
    std::string expanded;
};

// Per the expected text, unset names are dropped and an unclosed opener is kept as text. A name
// ends at the first closer even past another opener, and scanning resumes after an overlong name.
// For "{{}" and "<<>" the last character closes and the rest opens, while "{}", "{{}}" and ""
// leave "$(" and ")" in force.
const std::vector<ExpandCase> expand_cases = {
    {"Day $(start) to $(end)", nullptr, "Day 1 to 7"},
    {"$(start)$(end)", nullptr, "17"},
    {"", nullptr, ""},
    {"no references", nullptr, "no references"},
    {"a$(missing)b", nullptr, "ab"},
    {"[$(empty)]", nullptr, "[]"},
    {"a $(start", nullptr, "a $(start"},
    {"$(start $(end)", nullptr,
     ""}, // the name runs to the first ')': "start $(end" is not a variable
    {"end) $ ( $(start)", nullptr, "end) $ ( 1"},
    {"$(" + LONG_NAME + ")", nullptr, "$(" + LONG_NAME + ")"},
    {"$(" + LONGEST_NAME + ")", nullptr, ""},
    {"$(" + LONG_NAME + "$(start)", nullptr, "$(" + LONG_NAME + "1"},
    {"{{start} to $(end)", "{{}", "1 to $(end)"},
    {"<<start> <<end", "<<>", "1 <<end"},
    {"$(start)", "{}", "1"},
    {"$(start)", "{{}}", "1"},
    {"$(start)", "", "1"},
};

std::string expand_to_out(Template *templ, const std::string &text)
{
    // An exact copy without a terminator, so reading past the text is caught by the sanitizer.
    std::vector<char> bytes(text.begin(), text.end());
    Out *out = out_new();
    EXPECT_EQ(template_writestring(templ, bytes.data(), (int)bytes.size(), out, 0), 1);
    // out->pos is the number of bytes written, so the string takes exactly those; with the last
    // argument 0, no NUL is appended.
    std::string s(out_string(out), out->pos);
    out_free(out);
    return s;
}

std::string expand_to_file(Template *templ, const std::string &text, template_proc proc = nullptr,
                           void *data = nullptr, int expect = 1)
{
    std::vector<char> bytes(text.begin(), text.end());
    FILE *file = tmpfile();
    EXPECT_EQ(template_writeasyncdata(templ, bytes.data(), (int)bytes.size(), file, proc, data),
              expect);
    // After writing, ftell gives the byte count; the file is rewound before reading back, and the
    // size is cut to what fread actually got.
    std::string s(ftell(file), '\0');
    rewind(file);
    s.resize(fread(s.data(), 1, s.size(), file));
    fclose(file);
    return s;
}

TEST(Template, ExpandsIntoBufferAndFile)
{
    Vars vars{{"start", "1"}, {"end", "7"}, {"empty", ""}};
    for (const ExpandCase &c : expand_cases) {
        // A fresh template for each case keeps one case's delimiter from reaching the next.
        Template *templ = template_create(vars.map);
        ASSERT_NE(templ, nullptr);
        if (c.delimiter)
            template_setdelimiter(templ, c.delimiter);
        // Cut to 40 characters because the long-name cases would swamp the failure message.
        std::string what = c.text.substr(0, 40) + " / " + (c.delimiter ? c.delimiter : "default");
        EXPECT_EQ(expand_to_out(templ, c.text), c.expanded) << what;
        EXPECT_EQ(expand_to_file(templ, c.text), c.expanded) << what;
        template_free(templ);
    }
}

TEST(Template, LengthBoundsTheTextAndNulIsAppendedOnRequest)
{
    Vars vars{{"start", "1"}};
    Template *templ = template_create(vars.map);
    const char text[] = "x$(start)y";
    Out *out = out_new();
    // Eight bytes cover "x$(start", so no closer is seen and the text passes unchanged; the final
    // 1 appends a NUL, making pos 8 + 1 = 9.
    EXPECT_EQ(template_writestring(templ, text, 8, out, 1), 1); // stops before the ')'
    ASSERT_EQ(out->pos, 9);
    EXPECT_EQ(std::string(out_string(out), 9), std::string("x$(start") + '\0');
    template_free(templ);
    out_free(out);
}

TEST(Template, WithoutMapEveryReferenceIsMissing)
{
    Template *templ = template_create(nullptr);
    EXPECT_EQ(expand_to_out(templ, "a$(x)b"), "ab");
    template_free(templ);
}

TEST(Template, BoundedSearch)
{
    struct {
        const char *hay;
        int length;
        const char *needle;
        int at; // -1: not found
    } cases[] = {
        {"abcabc", 6, "ca", 2}, {"aab", 3, "ab", 1}, {"abc", 2, "bc", -1}, {"abc", 0, "a", -1},
        {"abc", 3, "abcd", -1}, {"abc", 3, "", 0},   {"$$(", 3, "$(", 1},
    };
    // Only the first length bytes are searched: "abc" cut to 2 cannot hold "bc", an empty needle
    // matches at 0, and in "$$(" a false start at 0 still finds "$(" at 1.
    for (const auto &c : cases) {
        std::vector<char> bytes(c.hay, c.hay + c.length);
        const char *found = template_strnstr(bytes.data(), c.length, c.needle);
        EXPECT_EQ(found ? found - bytes.data() : -1, c.at)
            << c.hay << " " << c.length << " " << c.needle;
    }
}

TEST(Template, FindTokenReportsNameAndLength)
{
    Template *templ = template_create(nullptr);
    char name[TEMPLATE_NAMESIZE];
    int toklen = 0;
    const char text[] = "ab$(cd)ef";
    EXPECT_EQ(template_findtoken(templ, text, 9, name, &toklen), text + 2);
    EXPECT_STREQ(name, "cd");
    // toklen spans the whole reference "$(cd)", 5 bytes from '$' through ')'; cut to 6 bytes, the
    // text lacks the closer and nothing is found.
    EXPECT_EQ(toklen, 5);
    EXPECT_EQ(template_findtoken(templ, text, 6, name, &toklen), nullptr);
    template_free(templ);
}

int write_missing_name(char *token, FILE *out, void *data)
{
    ++*static_cast<int *>(data);
    return fprintf(out, "<%s>", token) > 0;
}

// Answering 0 stops the expansion: "a $(start) $(x) b" leaves "a 1 " in the file, and the call
// answers 0.
int refuse(char *, FILE *, void *) { return 0; }

TEST(Template, FileExpansionHandsMissingVariablesToProc)
{
    Vars vars{{"start", "1"}};
    Template *templ = template_create(vars.map);
    int calls = 0;
    EXPECT_EQ(expand_to_file(templ, "$(start) $(x) $(y)", write_missing_name, &calls), "1 <x> <y>");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(expand_to_file(templ, "a $(start) $(x) b", refuse, nullptr, 0), "a 1 ");

    // A stream that cannot be written fails the expansion.
    TempDir dir;
    write_file(dir.file("ro.txt"), "");
    // Opened for reading only, so writing through it cannot succeed.
    FILE *readonly = fopen(dir.file("ro.txt").c_str(), "rb");
    EXPECT_EQ(template_writeasyncdata(templ, "text", 4, readonly, nullptr, nullptr), 0);
    fclose(readonly);
    template_free(templ);
}

class PresetTemplate : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;
    Vars vars{{"start", "1"}, {"end", "7"}};

    Preset *preset(const std::string &notes_line)
    {
        std::vector<std::string> lines = {"\"[Preset]\"", "\"Loaded_Programs=p\""};
        if (!notes_line.empty())
            lines.push_back(notes_line);
        lines.push_back("\"[/Preset]\"");
        std::string bytes;
        for (const std::string &line : lines)
            bytes += line + "\r\n";
        write_file(dir.file("p.txt"), bytes);
        Preset *p = preset_new_from_file_objman(dir.file("p.txt").c_str(), nullptr, m.objman);
        EXPECT_NE(p, nullptr) << m.error();
        return p;
    }

    // vars has no "template" entry, so preset_setvars keeps the path set just before it.
    Preset *with_template(const std::string &notes_line, const std::string &templ)
    {
        Preset *p = preset(notes_line);
        write_file(dir.file("t.txt"), templ);
        EXPECT_EQ(preset_settemplate(p, dir.file("t.txt").c_str()), 1);
        preset_setvars(p, vars.map);
        return p;
    }

    static Lines notes(Preset *p) { return lines_of(preset_own(p, "Preset_Notes")); }

    // The records as the writer writes them; answers "FAILED" when it fails.
    static std::string written(Preset *p)
    {
        Out *out = out_new();
        IO *io = io_new_from_out(out);
        // preset_print_io answers false on failure; on success the Out's text is read as a C
        // string.
        std::string s = preset_print_io(p, io) ? out_string(out) : "FAILED";
        io_free(io);
        out_free(out);
        return s;
    }
};

TEST_F(PresetTemplate, NotesFromTheWorkedExample)
{
    Preset *p = with_template("\"Preset_Notes=Hello\"", "Day $(start) to $(end): $(Preset_Notes)");
    EXPECT_EQ(maketemplate(p), 1) << m.error();
    EXPECT_EQ(notes(p), Lines{"\"Preset_Notes=Day 1 to 7: Hello\"\r\n"});
    // maketemplate leaves the notes from before expansion in the caller's map under Preset_Notes.
    EXPECT_EQ(vars.get("Preset_Notes"), "Hello");
    EXPECT_EQ(m.error(), "");
}

TEST_F(PresetTemplate, TemplateTextIsTakenByteForByte)
{
    // Longer than one read piece, with a reference across the piece boundary and 8-bit bytes.
    std::string head(10235, 'x');
    std::string tail = "\r\nline two \xe9\xff\n$(end)";
    Preset *p = with_template("", head + "$(start)" + tail);
    EXPECT_EQ(maketemplate(p), 1) << m.error();
    // The expected notes keep the CR LF, the bare LF and the bytes 0xE9 and 0xFF as given, with
    // both references expanded.
    EXPECT_EQ(notes(p), Lines{"\"Preset_Notes=" + head + "1\r\nline two \xe9\xff\n7\"\r\n"});
    EXPECT_EQ(vars.get("Preset_Notes"), ""); // no notes before
}

TEST_F(PresetTemplate, WrittenTwiceExpandsTwice)
{
    Preset *p = with_template("\"Preset_Notes=Hello\"", "Day $(start) to $(end): $(Preset_Notes)");
    std::string first = written(p);
    EXPECT_NE(first.find("\"Preset_Notes=Day 1 to 7: Hello\"\r\n"), std::string::npos)
        << first << m.error();
    // Each write expands the template again over the notes the previous write produced, so the
    // first result nests inside the second.
    std::string second = written(p);
    EXPECT_NE(second.find("\"Preset_Notes=Day 1 to 7: Day 1 to 7: Hello\"\r\n"), std::string::npos)
        << second;
    EXPECT_EQ(m.error(), "");
}

TEST_F(PresetTemplate, FailuresKeepTheNotes)
{
    struct {
        const char *what;
        std::string path; // relative to the folder; "-" for none written
        std::string contents;
        bool vars;
        std::string error;
    } cases[] = {
        {"missing file", "absent.txt", "-", true,
         "Unable to open template file " + dir.file("absent.txt")},
        {"no variables", "t.txt", "$(start)", false, "No variables specifed for template"},
        {"empty file", "t.txt", "", true, "Template file " + dir.file("t.txt") + " is empty"},
        {"unreadable", "sub", "-", true,
         "Unable to open template file " + dir.file("sub") + ": Is a directory"},
        // The notes would end at the quote when read back.
        {"quote in the text", "t.txt", "say \"$(start)\"", true,
         "Template " + dir.file("t.txt") + " puts a double quote into the notes"},
    };
    // Opening this folder as a file fails with "Is a directory".
    std::filesystem::create_directory(dir.file("sub"));
    for (const auto &c : cases) {
        // Each case clears the manager's message and reads a fresh preset, so nothing carries over
        // between cases.
        m.clear();
        Preset *p = preset("\"Preset_Notes=Hello\"");
        if (c.contents != "-")
            write_file(dir.file(c.path), c.contents);
        preset_settemplate(p, dir.file(c.path).c_str());
        if (c.vars)
            preset_setvars(p, vars.map);
        EXPECT_EQ(maketemplate(p), 0) << c.what;
        EXPECT_EQ(m.error(), c.error) << c.what;
        EXPECT_EQ(notes(p), Lines{"\"Preset_Notes=Hello\"\r\n"}) << c.what;
        if (c.vars) {
            // With variables set, writing the preset fails as well.
            EXPECT_EQ(written(p), "FAILED") << c.what;
        }
    }
}

TEST_F(PresetTemplate, EmptyPathMeansNoTemplate)
{
    Preset *p = preset("\"Preset_Notes=Hello\"");
    Out *text = nullptr;
    // An empty or null path answers 1 without reading anything, leaving text null.
    EXPECT_EQ(gettemplate(p, &text, ""), 1);
    EXPECT_EQ(gettemplate(p, &text, nullptr), 1);
    EXPECT_EQ(text, nullptr);

    preset_settemplate(p, "");
    preset_setvars(p, vars.map);
    EXPECT_EQ(maketemplate(p), 1);
    EXPECT_NE(written(p).find("\"Preset_Notes=Hello\"\r\n"), std::string::npos);
    // No template ran, so Preset_Notes never entered the map.
    EXPECT_EQ(vars.get("Preset_Notes"), "(none)");
    EXPECT_EQ(m.error(), "");
}

TEST_F(PresetTemplate, VariablesNameTheTemplateAndPathsAreCopied)
{
    Preset *p = preset("");
    std::string path = dir.file("t.txt");
    Vars named{{"template", path.c_str()}};
    preset_setvars(p, named.map);
    EXPECT_EQ(p->vars, named.map);
    EXPECT_STREQ(p->templatestr, path.c_str());

    std::string other = dir.file("other.txt");
    EXPECT_EQ(preset_settemplate(p, other.c_str()), 1);
    // Changing the caller's string afterwards does not reach templatestr, which shows
    // preset_settemplate kept its own copy.
    other[0] = '#';
    EXPECT_EQ(std::string(p->templatestr), dir.file("other.txt"));
    preset_setvars(p, vars.map); // no "template": the path stays
    EXPECT_EQ(std::string(p->templatestr), dir.file("other.txt"));
}

TEST_F(PresetTemplate, GetTemplateAppendsToTheBuffer)
{
    Preset *p = preset("");
    write_file(dir.file("a.txt"), "one\r\n");
    write_file(dir.file("b.txt"), "two");
    Out *text = nullptr;
    // Each call appends the file's bytes to the same Out, which the first call allocates since
    // text starts null.
    EXPECT_EQ(gettemplate(p, &text, dir.file("a.txt").c_str()), 1);
    EXPECT_EQ(gettemplate(p, &text, dir.file("b.txt").c_str()), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(out_string(text)), "one\r\ntwo");
    out_free(text);
}

TEST_F(PresetTemplate, ExhaustionFailsWithAMessage)
{
    bool succeeded = false;
    int failures = 0;
    // The preset is read before injection starts, so only maketemplate meets the failure. Raising
    // n moves the failure later until a run succeeds; every earlier run must report "Out of
    // memory", and there must be at least four of them.
    for (long n = 1; !succeeded && n < 400; n++) {
        m.clear();
        Preset *p = with_template("\"Preset_Notes=Hello\"", "Day $(start): $(Preset_Notes)");
        xmalloc_fail_at(n);
        int ok = maketemplate(p);
        xmalloc_fail_at(0);
        if (ok) {
            succeeded = true;
            EXPECT_EQ(notes(p), Lines{"\"Preset_Notes=Day 1: Hello\"\r\n"});
        } else {
            ++failures;
            EXPECT_EQ(m.error(), "Out of memory") << n;
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failures, 4);
}

} // namespace
