// The document under random operations: edits, deletes, moves, imports, pastes, undo, redo and
// saves. After every step an undo followed by a redo must give back the same saved bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "doc.h"
#include "fuzz_common.h"

namespace {

// The input is read front to back as operation codes and their arguments; at the end every read
// answers 0, so any input is a complete program.
struct Bytes {
    const uint8_t *p, *end;
    uint8_t next() { return p < end ? *p++ : 0; }
    std::string raw()
    {
        size_t n = next() % 48;
        std::string s;
        while (n-- && p < end)
            if (char c = (char)*p++)
                s += c;
        return s;
    }
    std::string text()
    {
        size_t n = next() % 48;
        std::string s;
        // The editor refuses texts with a double quote: a value cannot hold one in a preset file.
        while (n-- && p < end) {
            char c = (char)*p++;
            if (c && c != '"')
                s += c;
        }
        return s;
    }
};

struct Files {
    std::string dir, chain, single, bad, saved;
    Files()
    {
        // In memory where the system has such a folder: every save renames a file, which on a
        // busy disk waits for its journal far longer than the library takes.
        char shm[] = "/dev/shm/doc_fuzz_doc_XXXXXX";
        char tmp[] = "/tmp/doc_fuzz_doc_XXXXXX";
        const char *made = mkdtemp(shm);
        if (!made)
            made = mkdtemp(tmp);
        FUZZ_CHECK(made);
        dir = made;
        chain = dir + "/chain.txt";
        single = dir + "/single.txt";
        bad = dir + "/bad.txt";
        saved = dir + "/saved.txt";
        write(chain,
              "\"[Preset]\"\r\n\"PresetName=one\"\r\n\"Loaded_Frequencies=100,200=360\"\r\n"
              "\"Repeat_Chain=2\"\r\n\"[/Preset]\"\r\n\"[Preset]\"\r\n\"PresetName=two\"\r\n"
              "\"Out1_Amplitude=3\"\r\n\"[/Preset]\"\r\n\"[Preset]\"\r\n\"PresetName=three\"\r\n"
              "\"Preset_Notes=a\r\nb\r\n\"\r\n\"[/Preset]\"\r\n");
        write(single, "\"PresetName=solo\"\r\n\"Schedule_Run_For=1.5\"\r\n\"Loaded_Frequencies="
                      "L650=400\"\r\n");
        write(bad, "\"A=1\"\r\nno quote\r\n");
    }
    ~Files()
    {
        for (const std::string &file : {chain, single, bad, saved, dir + "/again.txt"})
            remove(file.c_str());
        rmdir(dir.c_str());
    }
    static void write(const std::string &path, const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "wb");
        FUZZ_CHECK(f && fwrite(text.data(), 1, text.size(), f) == text.size());
        fclose(f);
    }
    static std::string read(const std::string &path)
    {
        std::string s;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return s;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        fclose(f);
        return s;
    }
};

void collect(void *context, const char *text) { *(std::string *)context = text; }

// The children as the clipboard would carry them, which is what a save writes.
std::string snapshot(Doc *doc)
{
    int n = doc_childrencount(doc);
    std::vector<int> all;
    for (int i = 0; i < (n > 0 ? n : 1); i++)
        all.push_back(i);
    std::string text = "<empty>";
    doc_getcopydata(doc, all.data(), (int)all.size(), collect, &text);
    return std::to_string(n) + "/" + std::to_string(doc_repeatchain(doc)) + "\n" + text;
}

// A selection from a bit mask over the current children, ascending and distinct unless `shape`
// asks for it reversed, with its first index twice, or with an index past the end: the document
// takes any selection as the sorted set of its indices.
std::vector<int> selection(Doc *doc, uint8_t mask, uint8_t shape)
{
    std::vector<int> sel;
    int n = doc_childrencount(doc);
    for (int i = 0; i < n && i < 8; i++)
        if (mask & (1u << i))
            sel.push_back(i);
    if (shape & 1)
        std::reverse(sel.begin(), sel.end());
    if ((shape & 2) && !sel.empty())
        sel.push_back(sel.front());
    if (shape & 4)
        sel.push_back(n + (shape >> 4));
    return sel;
}

void save_twice(Doc *doc, const Files &files)
{
    char err[1024];
    if (!doc_saveas(doc, files.saved.c_str(), err, sizeof err, nullptr, 0))
        return;
    std::string first = Files::read(files.saved);
    // Whatever a save reports as saved opens again and saves to the same bytes.
    Doc *other = doc_new(nullptr);
    FUZZ_CHECK(doc_openfile(other, files.saved.c_str(), err, sizeof err, nullptr, 0), err);
    std::string again = files.dir + "/again.txt";
    FUZZ_CHECK(doc_saveas(other, again.c_str(), err, sizeof err, nullptr, 0), err);
    // One child left reads back as a single preset, which may gain its default name.
    if (doc_childrencount(doc) != 1)
        FUZZ_CHECK(Files::read(again) == first, first + "\n----\n" + Files::read(again));
    doc_free(other);
    if (doc_canundo(doc)) {
        FUZZ_CHECK(doc_undo(doc, nullptr, 0));
        FUZZ_CHECK(doc_redo(doc));
        FUZZ_CHECK(doc_saveas(doc, files.saved.c_str(), err, sizeof err, nullptr, 0), err);
        FUZZ_CHECK(Files::read(files.saved) == first);
    }
}

// Runs one operation; answers true when it was a change of the children that answered failure.
bool step(Doc *doc, Bytes &in, const Files &files)
{
    char err[1024] = "";
    uint8_t op = in.next();
    uint8_t mask = in.next();
    std::vector<int> sel = selection(doc, mask, in.next());
    const int *list = sel.empty() ? nullptr : sel.data();
    int len = (int)sel.size();
    int pos = (int)(int8_t)in.next() % 6;
    int changed = 1;
    switch (op % 16) {
    case 0:
        changed = doc_setamplitude(doc, in.next() / 10.0, list, len);
        break;
    case 1:
        changed = doc_setname(doc, in.text().c_str(), list, len);
        break;
    case 2:
        changed = doc_setcomment(doc, in.text().c_str(), list, len);
        break;
    case 3:
        changed = doc_setgate1(doc, in.next() & 1, list, len);
        break;
    case 4:
        changed = doc_deletechildren(doc, list, len);
        break;
    case 5:
        changed = doc_move_up(doc, list, len);
        break;
    // A negative `pos` drags the selection before one of the first children or to the end.
    case 6:
        changed =
            pos < 0 ? doc_movechildren(doc, list, len, -pos - 2) : doc_move_down(doc, list, len);
        break;
    case 7: {
        const char *names[] = {files.chain.c_str(), files.single.c_str(), files.bad.c_str(),
                               "/nonexistent/x.txt", files.dir.c_str()};
        const char *chosen[2] = {names[in.next() % 5], names[in.next() % 5]};
        int added = 0;
        doc_importfiles(doc, chosen, 1 + (in.next() & 1), pos, err, sizeof err, list, len,
                        in.next() & 1, &added);
        break;
    }
    case 8: {
        std::string text;
        doc_getcopydata(doc, list, len, collect, &text);
        int before = doc_childrencount(doc);
        int n = doc_paste(doc, text.c_str(), pos, err, sizeof err, list, len);
        if (!text.empty() && n > 1)
            FUZZ_CHECK(doc_childrencount(doc) == before + n);
        break;
    }
    case 9:
        doc_paste(doc, in.raw().c_str(), pos, err, sizeof err, list, len);
        break;
    case 10:
        doc_undo(doc, list, len);
        break;
    case 11:
        doc_redo(doc);
        break;
    case 12:
        save_twice(doc, files);
        break;
    case 13:
        doc_setrepeatchain(doc, in.next() % 5, list, len);
        break;
    case 14: {
        char buf[1024];
        doc_runtimestr(doc, buf);
        doc_timechildren(doc, list, len);
        doc_runtimeat(doc, pos);
        doc_amplitudechildren(doc, list, len);
        doc_namechildren(doc, list, len);
        DocEnum *e = doc_enum_names(doc);
        while (e && enum_next(e)) {
        }
        enum_free(e);
        break;
    }
    default:
        doc_openfile(doc, files.chain.c_str(), err, sizeof err, list, len);
        break;
    }
    return !changed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Files files;
    Bytes in{data, data + size};
    Doc *doc = doc_new(nullptr);
    char err[1024];
    if (in.next() & 1)
        FUZZ_CHECK(doc_openfile(doc, files.chain.c_str(), err, sizeof err, nullptr, 0), err);
    std::string current = snapshot(doc);
    for (int steps = 0; in.p < in.end && steps < 64; steps++) {
        bool refused = step(doc, in, files);
        std::string now = snapshot(doc);
        // A change refused or failed leaves the children as they were: never a part of it.
        if (refused)
            FUZZ_CHECK(now == current, current + "\n----\n" + now);
        current = now;
        if (!doc_canundo(doc))
            continue;
        FUZZ_CHECK(doc_undo(doc, nullptr, 0));
        FUZZ_CHECK(doc_canredo(doc));
        FUZZ_CHECK(doc_redo(doc));
        FUZZ_CHECK(snapshot(doc) == now, now + "\n----\n" + snapshot(doc));
    }
    doc_free(doc);
    return 0;
}
