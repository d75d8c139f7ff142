// Shared helpers for the description tests: description files in a temporary folder, and entry
// lists and schedules as plain strings.
#ifndef DOC_FULL_HELPERS_H
#define DOC_FULL_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "full.h"
#include "preset_helpers.h"
#include "testutil.h"
#include "xmalloc.h"

using Texts = std::vector<std::string>;

// Every entry printed with its dwell, as the controller would read it.
inline Texts entry_texts(const vector *list, long double dwellmult = 0)
{
    Texts out;
    for (int i = 0; list && i < vector_length(list); i++) {
        char buf[FREQ_BUFSIZE];
        freq_append_mult(static_cast<const Freq *>(vector_elementat(list, i)), buf,
                         buf + sizeof buf, 1, dwellmult);
        out.emplace_back(buf);
    }
    return out;
}

inline Set *set_of(const Full *fullp, int i)
{
    return static_cast<Set *>(vector_elementat(fullp->sets, i));
}

inline Day *day_of(const Full *fullp, int d)
{
    return static_cast<Day *>(vector_elementat(fullp->daysets.days, d));
}

inline DaySet *piece_of(const Day *day, int p)
{
    return static_cast<DaySet *>(vector_elementat(day->daysets, p));
}

// The schedule as "name hours" per piece, one vector per day.
inline std::vector<Texts> schedule_of(const Full *fullp)
{
    std::vector<Texts> days;
    for (int d = 0; d < vector_length(fullp->daysets.days); d++) {
        Texts pieces;
        const Day *day = day_of(fullp, d);
        for (int p = 0; p < vector_length(day->daysets); p++) {
            char buf[128];
            snprintf(buf, sizeof buf, "%s %Lg", piece_of(day, p)->set->name,
                     piece_of(day, p)->duration);
            pieces.emplace_back(buf);
        }
        days.push_back(pieces);
    }
    return days;
}

// One set's lines in the usual layout.
inline std::vector<std::string> set_lines(const std::string &entries, const std::string &name,
                                          const std::string &duration,
                                          const std::string &dwell = "",
                                          const std::string &comment = "")
{
    return {"Set:" + entries, "Name:" + name, "Dwell:" + dwell, "Duration:" + duration,
            "Comment:" + comment};
}

// A description of `sets` (each from set_lines) with "Count" and, unless empty, "Pause".
inline std::string description(const std::vector<std::vector<std::string>> &sets,
                               const std::string &pause = "")
{
    std::string text = "Count:" + std::to_string(sets.size()) + "\r\n";
    if (!pause.empty())
        text += "Pause:" + pause + "\r\n";
    for (const auto &set : sets)
        for (const std::string &line : set)
            text += line + "\r\n";
    return text;
}

// Descriptions written into a private folder and read with one preset manager.
class FullTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        xmalloc_fail_at(0);
        for (Full *fullp : fulls)
            full_free(fullp);
    }

    // The file's path, owned by the manager so that it outlives the descriptions that name it.
    const char *write(const std::string &name, const std::string &text)
    {
        write_file(dir.file(name), text);
        return objman_add_string(m.objman, dir.file(name).c_str());
    }

    Full *load(const std::string &text, int convert = 0, const std::string &name = "desc.txt")
    {
        Full *fullp = full_new(write(name, text), objman_uniq(m.objman), convert, m.objman);
        if (fullp)
            fulls.push_back(fullp);
        return fullp;
    }

    std::string path(const std::string &name) const { return dir.file(name); }

    TempDir dir;
    Manager m;
    std::vector<Full *> fulls;
};

#endif
