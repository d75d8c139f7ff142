// Whole-preset access to key values.
#include "preset_values.h"

static int append_value_lines(const char *key, void *value, void *context)
{
    (void)key;
    const vector *lines = ((Value *)value)->list;
    vector *list = (vector *)context;
    for (int i = 0; i < vector_length(lines); i++)
        if (vector_append_element(list, vector_elementat(lines, i)) < 0)
            return 1;
    return 0;
}

int preset_appendallvalues(Preset *ptr, vector *list)
{
    if (maptable_enumerate(ptr->prefixes, append_value_lines, list) < 0)
        return out_err(ptr->err, "Out of memory", 0);
    return 1;
}
