// Shared helpers for the preset tests: a manager per test and records as plain strings.
#ifndef DOC_PRESET_HELPERS_H
#define DOC_PRESET_HELPERS_H

#include <string>
#include <vector>

#include "objman.h"
#include "preset.h"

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

inline Preset *child_of(const Preset *ptr, int i) { return static_cast<Preset *>(vector_elementat(ptr->children, i)); }

#endif
