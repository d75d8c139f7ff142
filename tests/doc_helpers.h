// Shared helpers for the document tests: a document per test, chain files written from records, and
// the clipboard text of a state as its observable content.
#ifndef DOC_DOC_HELPERS_H
#define DOC_DOC_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc.h"
#include "testutil.h"

using Records = std::vector<std::string>; // "Key=Value" texts, quoted when written

// A file block of records between the markers.
inline std::string block_of(const Records &records)
{
    std::string out = "\"[Preset]\"\r\n";
    for (const auto &r : records)
        out += "\"" + r + "\"\r\n";
    return out + "\"[/Preset]\"\r\n";
}

inline std::string chain_of(const std::vector<Records> &children)
{
    std::string out;
    for (const auto &c : children)
        out += block_of(c);
    return out;
}

// The bare records of a single preset file.
inline std::string single_of(const Records &records)
{
    std::string out;
    for (const auto &r : records)
        out += "\"" + r + "\"\r\n";
    return out;
}

// A chain of `n` children named c0.. with amplitudes 1..n.
inline std::string numbered_chain(int n, const std::string &prefix = "c")
{
    std::vector<Records> children;
    for (int i = 0; i < n; i++)
        children.push_back({"PresetName=" + prefix + std::to_string(i),
                            "Out1_Amplitude=" + std::to_string(i + 1)});
    return chain_of(children);
}

struct DocFixture : ::testing::Test {
    TempDir dir;
    Doc *doc = doc_new(nullptr);
    char err[1024] = "";
    ~DocFixture() override { doc_free(doc); }

    std::string path(const std::string &name) const { return dir.file(name); }
    std::string put(const std::string &name, const std::string &bytes)
    {
        write_file(path(name), bytes);
        return path(name);
    }
    // Writes and opens a file, expecting success.
    void open(const std::string &name, const std::string &bytes, const std::vector<int> &sel = {})
    {
        ASSERT_EQ(doc_openfile(doc, put(name, bytes).c_str(), err, sizeof err, sel.data(),
                               (int)sel.size()),
                  1)
            << err;
    }
};

inline void collect_text(void *context, const char *text)
{
    *static_cast<std::string *>(context) = text;
}

// The clipboard text of the listed children of the current state.
inline std::string copy_of(Doc *doc, const std::vector<int> &list)
{
    std::string text = "<not called>";
    if (!doc_getcopydata(doc, list.data(), (int)list.size(), collect_text, &text))
        return "<failed>";
    return text;
}

// Every child of the current state, block by block: what saving the chain would write.
inline std::string content_of(Doc *doc)
{
    std::vector<int> all;
    for (int i = 0; i < doc_childrencount(doc); i++)
        all.push_back(i);
    return copy_of(doc, all.empty() ? std::vector<int>{0} : all);
}

inline std::vector<std::string> names_of(Doc *doc)
{
    std::vector<std::string> names;
    DocEnum *e = doc_enum_names(doc);
    while (const char *name = enum_next(e))
        names.push_back(name);
    enum_free(e);
    return names;
}

#endif
