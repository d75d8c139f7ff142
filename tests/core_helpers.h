// Shared helpers for the container tests: string vectors built from and read back into std types.
#ifndef DOC_CORE_HELPERS_H
#define DOC_CORE_HELPERS_H

#include <initializer_list>
#include <string>
#include <vector>

#include "vector.h"

// Reads a pointer vector of strings back for comparison; a null element reads as "<null>".
inline std::vector<std::string> strings_of(const vector *vec)
{
    std::vector<std::string> out;
    for (int i = 0; i < vector_length(vec); i++) {
        const char *s = static_cast<const char *>(vector_elementat(vec, i));
        out.push_back(s ? s : "<null>");
    }
    return out;
}

inline vector *string_vector(std::initializer_list<const char *> items)
{
    vector *vec = vector_string_init(0);
    for (const char *s : items)
        vector_append_element(vec, s);
    return vec;
}

#endif
