// Shared helpers for the preset tests: a manager per test and records as plain strings.
#ifndef DOC_PRESET_HELPERS_H
#define DOC_PRESET_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objman.h"
#include "preset.h"
#include "testutil.h"

// A preset manager freed with everything it owns at the end of the test.
struct Manager {
    ObjMan *objman = preset_mkobjman();
    ~Manager() { objman_free(objman); }
    std::string error() const { return out_string(objman_err(objman)); }
    void clear() { out_reset(objman_err(objman)); }
};

using Lines = std::vector<std::string>;
using Blocks = std::vector<Lines>;

inline Lines lines_of(const vector *list)
{
    Lines out;
    for (int i = 0; list && i < vector_length(list); i++)
        out.emplace_back(static_cast<const char *>(vector_elementat(list, i)));
    return out;
}

// The lines of a Value (its key's lines in order); none for a null Value.
inline Lines lines_of(const Value *value)
{
    Lines out;
    for (int i = 0; value && i < value_length(value); i++)
        out.emplace_back(value_line(value, i));
    return out;
}

// A single preset gives one block, a chain one block per child.
inline Blocks blocks_of(const Preset *ptr)
{
    if (!ptr->children)
        return {lines_of(ptr->copy)};
    Blocks out;
    for (int i = 0; i < vector_length(ptr->children); i++)
        out.push_back(lines_of(static_cast<Preset *>(vector_elementat(ptr->children, i))->copy));
    return out;
}

const std::string START = "\"[Preset]\"";
const std::string END = "\"[/Preset]\"";

// One block between markers.
inline std::string block_bytes(const Lines &lines)
{
    std::string out = START + "\r\n";
    for (const auto &l : lines)
        out += l + "\r\n";
    return out + END + "\r\n";
}

// File bytes for the blocks: one block as bare records, several as a chain.
inline std::string preset_bytes(const Blocks &blocks)
{
    std::string out;
    for (const Lines &b : blocks) {
        if (blocks.size() == 1)
            for (const auto &l : b)
                out += l + "\r\n";
        else
            out += block_bytes(b);
    }
    return out;
}

// Writes `bytes` as dir/name and reads it into the manager, expecting success.
inline Preset *read_preset(const TempDir &dir, Manager &m, const std::string &name,
                           const std::string &bytes, const char *base = nullptr)
{
    write_file(dir.file(name), bytes);
    Preset *p = preset_new_from_file_objman_base(dir.file(name).c_str(), nullptr, m.objman, base);
    EXPECT_NE(p, nullptr) << m.error();
    return p;
}

inline Preset *child_of(const Preset *ptr, int i)
{
    return static_cast<Preset *>(vector_elementat(ptr->children, i));
}

#endif
