// Inputs and outputs at the size limits: lists, descriptions and preference lines longer than any
// fixed buffer are taken whole, and an output that could not be read back as one record is refused
// before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "doc.h"
#include "full_helpers.h"
#include "merge.h"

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
    template <typename Op> int run(std::initializer_list<std::string> files, Op op, maptable *vars = nullptr)
    {
        std::vector<const char *> names;
        for (const std::string &f : files)
            names.push_back(f.c_str());
        err[0] = '\0';
        Merge *merge = merge_new(out().c_str(), (int)names.size(), names.data(), 0, vars, err, sizeof err, nullptr);
        if (!merge)
            return -1;
        int ok = op(merge);
        merge_free(merge);
        output = read_file(out());
        return ok;
    }

    std::string out() const { return dir.file("out.txt"); }

    TempDir dir;
    char err[4096] = "";
    std::string output;
};

TEST_F(MergeRun, LongFrequencyListsAreWrittenWhole)
{
    std::string list = long_list(12000);
    ASSERT_GT(list.size(), 102399u);
    std::string preset = put("p.txt", crlf({"\"Loaded_Programs=A\"", "\"Loaded_Frequencies=" + list + "\""}));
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
