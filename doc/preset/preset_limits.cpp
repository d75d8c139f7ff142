// What a record may hold so that it reads back as written: no more than the reader's limit, and no
// double quote inside its value. Composed records are checked through here before they are kept.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "preset.h"

namespace {

// The message `pattern` about <what>, formatted from `fmt` and `ap`; answers 0.
int refuse(Out *err, const char *pattern, const char *fmt, va_list ap)
{
    char what[1024];
    vsnprintf(what, sizeof what, fmt, ap);
    return out_errf(err, 0, pattern, what, PRESET_RECORD_MAX);
}

} // namespace

int preset_record_fits(Out *err, size_t len, const char *fmt, ...)
{
    if (len <= PRESET_RECORD_MAX)
        return 1;
    va_list ap;
    va_start(ap, fmt);
    int ok = refuse(err, "%s is longer than the record limit of %d bytes", fmt, ap);
    va_end(ap);
    return ok;
}

int preset_text_fits(Out *err, const char *text, const char *fmt, ...)
{
    // A value ends at its first double quote when read back, so one inside would corrupt the file.
    if (!text || !strchr(text, '"'))
        return 1;
    va_list ap;
    va_start(ap, fmt);
    int ok = refuse(err, "Invalid %s: a value cannot contain a double quote", fmt, ap);
    va_end(ap);
    return ok;
}
