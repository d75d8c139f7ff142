// Inputs and outputs at the size limits: lists, descriptions and preference lines longer than any
// fixed buffer are taken whole, and an output that could not be read back as one record is refused
// before anything is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "doc.h"
#include "full_helpers.h"
#include "merge.h"
#include "preset_outputs.h"

namespace {

// A list of `count` entries "10000=60,10001=60,...", longer than 102,399 bytes for 12,000 of them.
std::string long_list(int count)
{
    std::string list;
    for (int i = 0; i < count; i++)
        list += (i ? "," : "") + std::to_string(10000 + i) + "=60";
    return list;
}

// Runs merge operations on preset files of a private folder, writing into out.txt there.
class MergeRun : public ::testing::Test {
  protected:
    std::string put(const std::string &name, const std::string &bytes)
    {
        write_file(dir.file(name), bytes);
        return dir.file(name);
    }

    // Loads the files and runs `op`; answers its result, with the output and messages kept.
    template <typename Op>
    int run(std::initializer_list<std::string> files, Op op, maptable *vars = nullptr)
    {
        std::vector<const char *> names;
        for (const std::string &f : files)
            names.push_back(f.c_str());
        err[0] = '\0';
        // A refused operation leaves a named output as it was: start each run without one.
        std::remove(out().c_str());
        Merge *merge = merge_new(out().c_str(), (int)names.size(), names.data(), 0, vars, err,
                                 sizeof err, nullptr);
        if (!merge)
            return -1;
        int ok = op(merge);
        merge_free(merge);
        output = read_file(out());
        return ok;
    }

    std::string out() const { return dir.file("out.txt"); }

    // The message of a refused output; the output holds nothing of it.
    std::string refusal(const std::string &what) const
    {
        return what + " is longer than the record limit of 2097151 bytes";
    }

    TempDir dir;
    char err[4096] = "";
    std::string output;
};

TEST_F(MergeRun, LongFrequencyListsAreWrittenWhole)
{
    std::string list = long_list(12000);
    ASSERT_GT(list.size(), 102399u);
    std::string preset =
        put("p.txt", crlf({"\"Loaded_Programs=A\"", "\"Loaded_Frequencies=" + list + "\""}));
    // Compared by size first: a cut list is too long to show.
    EXPECT_EQ(run({preset}, merge_makefreqlist), 1) << err;
    EXPECT_EQ(output.size(), list.size() + 2);
    EXPECT_TRUE(output == list + "\r\n");
    EXPECT_EQ(run({preset}, merge_makecsv), 1) << err;
    std::string csv = "\"A\",CUST,,\"\",\"" + list + "\",,,180\r\n";
    EXPECT_EQ(output.size(), csv.size());
    EXPECT_TRUE(output == csv);

    // The document's run time counts every entry.
    Doc *doc = doc_new(nullptr);
    ASSERT_EQ(doc_openfile(doc, preset.c_str(), err, sizeof err, nullptr, 0), 1) << err;
    EXPECT_EQ(doc_runtime(doc), 12000 * 60);
    doc_free(doc);
}

// Programs of `length` digits each: their frequency list line is (length + 1) * count * repeat - 1
// bytes long.
std::string programs(int count, size_t length, const std::string &repeat)
{
    std::string text = "\"Repeat_Each_Program=" + repeat + "\"\r\n";
    for (int i = 0; i < count; i++)
        text +=
            "\"Loaded_Programs=P\"\r\n\"Loaded_Frequencies=" + std::string(length, '1') + "\"\r\n";
    return text;
}

TEST_F(MergeRun, FrequencyListLongerThanARecordIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char *what;
        int count;
        size_t length;
        const char *repeat;
        bool fits;
    } cases[] = {
        {"two programs that just fit", 2, 1048575, "1", true},
        {"one byte more", 2, 1048576, "1", false},
        {"repeated to just fit", 1, 1048575, "2", true},
        {"repeated one byte over", 1, 1048576, "2", false},
        {"a 130-byte preset repeated without end", 1, 3, "2147483647", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string small = put("small.txt", programs(1, 3, "1"));
        std::string big = put("big.txt", programs(c.count, c.length, c.repeat));
        size_t line = (c.length + 1) * c.count * std::stoul(c.repeat) - 1;
        EXPECT_EQ(run({small, big}, merge_makefreqlist), c.fits ? 1 : 0);
        if (c.fits) {
            EXPECT_EQ(output.size(), 5 + line + 2);
        } else {
            EXPECT_EQ(std::string(err), refusal("Frequency list of " + big));
            EXPECT_FALSE(file_exists(out())); // not even the small preset's line
        }
    }

    // A chain is refused whole: its first child's line is not written either.
    std::string chain = put("chain.txt", "\"[Preset]\"\r\n" + programs(1, 3, "1") +
                                             "\"[/Preset]\"\r\n\"[Preset]\"\r\n" +
                                             programs(1, 3, "2147483647") + "\"[/Preset]\"\r\n");
    EXPECT_EQ(run({chain}, merge_makefreqlist), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(std::string(err), refusal("Frequency list of " + chain));
}

TEST_F(MergeRun, TwoGeneratorListLongerThanARecordIsRefused)
{
    std::string small = put("small.txt", programs(1, 3, "1"));
    const struct {
        const char *what;
        std::string bytes;
        std::string refused; // the source in the message
    } cases[] = {
        {"a program repeated without end", programs(1, 3, "2147483647"), "big"},
        // A sweep of 2,000,000,000 seconds would be cut into 11 million steps.
        {"a sweep without end",
         "\"Loaded_Programs=P\"\r\n\"Loaded_Frequencies=100-200=2000000000\"\r\n", "pair"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string big = put("big.txt", c.bytes);
        EXPECT_EQ(run({small, big}, merge_twogen), 0);
        std::string source = c.refused == "big" ? big : small + " and " + big;
        EXPECT_EQ(std::string(err), refusal("Frequency list of " + source));
        EXPECT_EQ(output, "");
    }
}

TEST_F(MergeRun, TemplateNotesLongerThanARecordAreRefused)
{
    std::string notes(100000, 'n');
    std::string preset = put("p.txt", crlf({"\"PresetName=p\"", "\"Preset_Notes=" + notes + "\""}));
    maptable *vars = maptable_string_create(0);
    std::string templ = dir.file("t.txt");
    maptable_put(vars, "template", (void *)templ.c_str());
    const struct {
        int copies;
        bool fits;
    } cases[] = {{20, true}, {21, false}, {100000, false}};
    for (const auto &c : cases) {
        std::string text;
        for (int i = 0; i < c.copies; i++)
            text += "$(Preset_Notes)";
        write_file(templ, text);
        SCOPED_TRACE(c.copies);
        EXPECT_EQ(run({preset}, merge_mergepresets, vars), c.fits ? 1 : 0);
        if (c.fits) {
            EXPECT_GT(output.size(), 20u * notes.size());
        } else {
            EXPECT_EQ(std::string(err), refusal("Notes from template " + templ));
        }
    }
    maptable_free(vars);
}

// What a conversion writes into records reads back, or the conversion is refused.
TEST_F(MergeRun, ConversionTextsWithADoubleQuoteAreRefused)
{
    std::string base = put("base.txt", crlf({"\"Out1_Amplitude=2\""}));
    const struct {
        std::string name, comment, refused;
    } cases[] = {
        {"Morning", "a \"quoted\" word", "Comment of set 1"},
        {"Mor\"ning", "plain", "Name of set 1"},
    };
    for (const auto &c : cases) {
        std::string desc =
            put("d.txt", description({set_lines("100", c.name, "1", "", c.comment)}));
        std::string want =
            "Invalid " + c.refused + " in " + desc + ": a value cannot contain a double quote";
        EXPECT_EQ(run({base}, [&](Merge *m) { return merge_chain(m, desc.c_str(), 1, nullptr); }),
                  0);
        EXPECT_EQ(std::string(err), want);
        EXPECT_EQ(output, "");
        EXPECT_EQ(
            run({base},
                [&](Merge *m) { return merge_convert_full_preset(m, desc.c_str(), nullptr, 1); }),
            0);
        EXPECT_EQ(std::string(err), want);
    }
}

// Day numbers stay ints: a start day whose last day would not be one is refused, as is a negative
// one.
TEST_F(MergeRun, StartDaysOutsideTheNumbersAreRefused)
{
    std::string base = put("base.txt", crlf({"\"Out1_Amplitude=2\""}));
    std::string desc = put("d.txt", description({set_lines("100", "A", "30")})); // two days
    const struct {
        int day;
        bool fits;
    } cases[] = {{0, true}, {2147483646, true}, {2147483647, false}, {-1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        std::string want = "Invalid start day " + std::to_string(c.day) + " for the 2 days of " +
                           desc + ": days are numbered from 0 to 2147483647";
        EXPECT_EQ(
            run({base}, [&](Merge *m) { return merge_chain(m, desc.c_str(), c.day, nullptr); }),
            c.fits);
        if (c.fits) {
            EXPECT_NE(output.find("\"PresetName=" + std::to_string(c.day + 1) + ". A\""),
                      std::string::npos);
        } else {
            EXPECT_EQ(std::string(err), want);
            EXPECT_EQ(output, "");
        }
        EXPECT_EQ(run({base},
                      [&](Merge *m) {
                          return merge_convert_full_preset(m, desc.c_str(), nullptr, c.day);
                      }),
                  c.fits);
        if (!c.fits) {
            EXPECT_EQ(std::string(err), want);
        }
    }
}

class LongLines : public FullTest {};

TEST_F(LongLines, DescriptionAndPreferenceLinesAreTakenWhole)
{
    std::string comment(200000, 'c');
    Full *fullp = load(description({set_lines(long_list(12000), "A", "1", "", comment)}));
    ASSERT_NE(fullp, nullptr) << m.error();
    EXPECT_EQ(vector_length(set_of(fullp, 0)->freqlist), 12000);
    EXPECT_EQ(strlen(set_of(fullp, 0)->comment), comment.size());

    std::string file(3000, 'f');
    write_file(path("prefs.txt"), "Evening=" + file + "\r\nMorning=m.txt\r\n");
    maptable *prefs = prefs_read(path("prefs.txt").c_str(), objman_err(m.objman));
    ASSERT_NE(prefs, nullptr) << m.error();
    EXPECT_TRUE(static_cast<const char *>(maptable_get(prefs, "Evening")) == file);
    EXPECT_STREQ(static_cast<const char *>(maptable_get(prefs, "Morning")), "m.txt");
    maptable_free(prefs);
}

} // namespace
