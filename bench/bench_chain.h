// What every benchmark shares: the generated chain file, the clocks, figures measured side by side
// with their baseline, and the line each result leaves for bench/run.
//
// A figure and its baseline run in alternating rounds and each is the median of its rounds, so a
// busy machine slows both alike and their ratio holds.
#ifndef BENCH_CHAIN_H
#define BENCH_CHAIN_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "doc.h"

namespace bench {

constexpr int LIST_ENTRIES = 50;

// The order in which the library writes keys: four keys first, then by the first two runs of
// digits in the key, then by its bytes. Records of one key keep their order.
inline std::string in_written_order(const std::string &records)
{
    struct Rec {
        std::string key, text;
        int first, d1, d2;
    };
    std::vector<Rec> recs;
    for (size_t at = 0; at < records.size();) {
        size_t end = records.find("\"\r\n", at) + 3;
        Rec r;
        r.text = records.substr(at, end - at);
        r.key = r.text.substr(1, r.text.find('=') - 1);
        static const char *const firsts[] = {"Base_Preset", "PresetName", "Padlock",
                                             "AmplitudeModulation"};
        r.first = 5;
        for (int k = 0; k < 4; k++)
            if (r.key == firsts[k])
                r.first = k + 1;
        size_t p = 0;
        auto run = [&] {
            while (p < r.key.size() && !isdigit((unsigned char)r.key[p]))
                p++;
            int v = 0;
            for (; p < r.key.size() && isdigit((unsigned char)r.key[p]); p++)
                v = v * 10 + (r.key[p] - '0');
            return v;
        };
        r.d1 = run();
        r.d2 = run();
        recs.push_back(r);
        at = end;
    }
    std::stable_sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.d1 != b.d1)
            return a.d1 < b.d1;
        if (a.d2 != b.d2)
            return a.d2 < b.d2;
        return a.key < b.key;
    });
    std::string out;
    for (const Rec &r : recs)
        out += r.text;
    return out;
}

// One child of 60 keys: the settings an exported preset carries, notes over three lines, and two
// programs whose frequency lists hold 50 entries each (plain, with a dwell, and sweeps).
// The block is written as the library saves it (see in_written_order), as a chain that Catenix
// saved before would be.
inline std::string child_block(int i)
{
    std::string b;
    char value[64];
    auto rec = [&](const char *key, const char *text) {
        b += '"';
        b += key;
        b += '=';
        b += text;
        b += "\"\r\n";
    };
    auto recf = [&](const char *key, const char *fmt, long v) {
        snprintf(value, sizeof value, fmt, v);
        rec(key, value);
    };
    recf("PresetName", "Child preset %ld", i);
    b += "\"Preset_Notes=Session ";
    b += std::to_string(i);
    b += " of the evening series\r\nKeep the pads dry\r\nRepeat after a pause of ten minutes\"\r\n";
    recf("Program_Description", "Generated program %ld", i % 400);
    rec("Padlock", i % 3 ? "0" : "1");
    static const char *const decimals[] = {"Out1_Amplitude",
                                           "Out2_Amplitude",
                                           "Out1_Phase_Angle",
                                           "Out2_Phase_Angle",
                                           "Duty_Cycle",
                                           "Dwell_Multiplier",
                                           "Frequency_Multiplier",
                                           "Hz_Gate",
                                           "Amplitude_Ramp_Time",
                                           "Schedule_Run_For",
                                           "FreqToAdd",
                                           "Out1_Fixed_Frequency_Hz",
                                           "Out1_Shadow_Hz_Constant",
                                           "Out1_Shadow_Hz_Factor",
                                           "Out2_Hz_Constant",
                                           "Out2_Hz_Factor",
                                           "Settings_Amplitude_Wobble_Percentage",
                                           "Settings_Frequency_Wobble_Percentage"};
    for (size_t k = 0; k < sizeof decimals / sizeof *decimals; k++) {
        if (k == 5 || k == 6)
            rec(decimals[k], "1");
        else if (k == 9)
            rec(decimals[k], "0");
        else
            recf(decimals[k], "%ld.5", (i * 7 + (long)k * 3) % 20);
    }
    static const char *const integers[] = {"Out1_Offset",
                                           "Out2_Offset",
                                           "Out1_Max_Freq",
                                           "Out2_Max_Freq",
                                           "Out1_Min_Freq",
                                           "Out2_Min_Freq",
                                           "Reduce_Amplitude_Frequency",
                                           "Repeat_Each_Frequency",
                                           "Repeat_Each_Program",
                                           "Repeat_Sequence",
                                           "FreqToAddDwell",
                                           "Out1_Shadow_Generator",
                                           "Settings_Amplitude_Wobble_Steps",
                                           "Settings_Frequency_Wobble_Steps",
                                           "Swap_Waveform_Time"};
    for (size_t k = 0; k < sizeof integers / sizeof *integers; k++)
        recf(integers[k], "%ld", k >= 7 && k <= 9 ? 1 : (i * 13 + (long)k * 11) % 100);
    static const char *const flags[] = {"Amplitude_Modulation_Enabled",
                                        "Enable_Amplitude_RampUp",
                                        "Enable_Amplitude_Ramp_Down",
                                        "Enable_Gate_Out1",
                                        "Enable_Gate_Out2",
                                        "Enable_Reduce_Low_Frequency_Amplitude",
                                        "Enable_Remove_Duplicate_Frequencies",
                                        "Enable_Swap_Frequency_And_Amplitude",
                                        "Enable_Tissue_Factor",
                                        "Out1_Fixed_Frequency",
                                        "Out2_Follow_Out1_Frequency",
                                        "Out2_Subtract_DataBase_Frequency",
                                        "RunFrequencyBetweenPrograms",
                                        "Stop_When_Complete"};
    for (size_t k = 0; k < sizeof flags / sizeof *flags; k++) {
        bool on = (i + (int)k) % 2;
        // Two settings are written as words, the others as numbers.
        rec(flags[k], k == 9 || k == 10 ? (on ? "True" : "False") : (on ? "1" : "0"));
    }
    rec("Amplitude_Wobble_Type", "Disabled");
    rec("Frequency_Wobble_Type", i % 2 ? "Sine" : "Disabled");
    rec("Harmonic_Wobble", "None");
    rec("Frequency_Limit_Harmonic_Type", "8x");
    rec("Frequency_Sort_Option", "Do NOT sort frequencies");
    rec("Schedule_Run_From", "08:00");
    rec("Schedule_Run_To", "22:30");
    for (int p = 0; p < 2; p++)
        recf("Loaded_Programs", "Program %ld", (i + p * 7) % 400);
    for (int p = 0; p < 2; p++) {
        b += "\"Loaded_Frequencies=";
        for (int e = 0; e < LIST_ENTRIES; e++) {
            long f = 20 + (i * 13 + p * 17 + e * 7) % 9000;
            if (e % 5 == 0)
                snprintf(value, sizeof value, "%s%ld-%ld=240", e ? "," : "", f, f + 10);
            else if (e % 3 == 0)
                snprintf(value, sizeof value, ",%ld.5=120", f);
            else
                snprintf(value, sizeof value, ",%ld", f);
            b += value;
        }
        b += "\"\r\n";
    }
    return "\"[Preset]\"\r\n" + in_written_order(b) + "\"[/Preset]\"\r\n";
}

inline std::string chain_text(int children)
{
    std::string text;
    for (int i = 0; i < children; i++)
        text += child_block(i);
    return text;
}

// A chain file of `children` in a folder of its own, removed with the object.
struct TempChain {
    std::string dir, path;
    size_t bytes = 0;

    explicit TempChain(int children)
    {
        char name[] = "/tmp/catenix_bench_XXXXXX";
        if (!mkdtemp(name))
            abort();
        dir = name;
        path = dir + "/chain.txt";
        std::string text = chain_text(children);
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempChain()
    {
        // Saves leave their file, and perhaps a temporary one, beside the chain.
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    TempChain(const TempChain &) = delete;
    TempChain &operator=(const TempChain &) = delete;
};

inline double clock_ns(clockid_t id)
{
    timespec ts;
    clock_gettime(id, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// CPU time of this thread: what the work itself costs, whatever else the machine runs.
inline double cpu_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }
// Elapsed time, for work that waits on the disk.
inline double wall_ns() { return clock_ns(CLOCK_MONOTONIC); }

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Samples of one figure and its baseline, one of each per round.
struct Pair {
    std::vector<double> figure, baseline;
    double figure_ns() const { return median(figure); }
    double baseline_ns() const { return median(baseline); }
    // The ratio round by round, then its median: a drift of the machine's speed slows both
    // halves of a round alike.
    double ratio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < figure.size() && i < baseline.size(); i++)
            if (baseline[i] > 0)
                ratios.push_back(figure[i] / baseline[i]);
        return ratios.empty() ? 0 : median(ratios);
    }
};

// Times `fn` once with the chosen clock.
template <class F> double timed(bool wall, F &&fn)
{
    double start = wall ? wall_ns() : cpu_ns();
    fn();
    return (wall ? wall_ns() : cpu_ns()) - start;
}

// One round: the baseline and the figure, in alternating order so neither always runs second.
template <class B, class F> void round(Pair &pair, bool wall, B &&baseline, F &&figure)
{
    if (pair.figure.size() % 2) {
        pair.figure.push_back(timed(wall, figure));
        pair.baseline.push_back(timed(wall, baseline));
    } else {
        pair.baseline.push_back(timed(wall, baseline));
        pair.figure.push_back(timed(wall, figure));
    }
}

// Leaves "row children figure_ns baseline_ns ratio" in the file named by BENCH_RESULTS, for
// bench/run.
inline void record(const char *row, int children, const Pair &pair)
{
    const char *file = getenv("BENCH_RESULTS");
    if (!file || !*file)
        return;
    if (FILE *out = fopen(file, "a")) {
        fprintf(out, "%s %d %.0f %.0f %.6f\n", row, children, pair.figure_ns(), pair.baseline_ns(),
                pair.ratio());
        fclose(out);
    }
}

// Takes "--smoke" out of the arguments: one short round on a tiny chain, to show the program works.
// The file read into a new document, or null after saying why on the standard error.
inline Doc *open_doc(const std::string &path)
{
    char err[1024];
    Doc *doc = doc_new(nullptr);
    if (!doc || !doc_openfile(doc, path.c_str(), err, sizeof err, nullptr, 0)) {
        fprintf(stderr, "cannot open %s: %s\n", path.c_str(), doc ? err : "Out of memory");
        doc_free(doc);
        return nullptr;
    }
    return doc;
}

inline bool take_smoke(int &argc, char **argv)
{
    bool smoke = false;
    int out = 1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return smoke;
}

} // namespace bench

#endif
