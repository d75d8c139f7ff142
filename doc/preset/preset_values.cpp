// Whole-preset access to key values.
#include "preset_values.h"

namespace {

// Callback for preset_each_value that appends one key's lines to the vector passed as context;
// answers 1 when the vector cannot grow, otherwise 0.
int append_value_lines(Value *value, void *context)
{
    vector *list = static_cast<vector *>(context);
    for (int i = 0; i < value_length(value); i++)
        if (vector_append_element(list, value_line(value, i)) < 0)
            return 1;
    return 0;
}

} // namespace

int preset_appendallvalues(Preset *ptr, vector *list)
{
    // Any nonzero answer from the walk, such as a failed append, is reported as out of memory;
    // lines appended before it stay in `list`.
    if (preset_each_value(ptr, append_value_lines, list) != 0)
        return out_oom(ptr->err);
    return 1;
}
