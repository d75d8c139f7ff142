// Typed settings: keys and defaults, readings of odd values, base presets, setting over selections,
// the derived name, decimal formatting, caches and the order in which written keys are saved.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "preset_helpers.h"
#include "preset_props.h"
#include "testutil.h"
#include "xmalloc.h"

namespace {

// Each test gets a temporary folder and a Manager whose error text the tests compare.
class Props : public ::testing::Test {
  protected:
    TempDir dir;
    Manager m;

    // Writes the raw bytes as a file in the folder and reads them back. base is the base folder,
    // and with null no Base_Preset is followed.
    Preset *load(const std::string &name, const std::string &bytes, const char *base = nullptr)
    {
        return read_preset(dir, m, name, bytes, base);
    }

    // Appends CR LF to each line, without block markers, so the result is one preset, not a chain.
    Preset *load(const std::string &name, const Lines &lines, const char *base = nullptr)
    {
        std::string bytes;
        for (const auto &l : lines)
            bytes += l + "\r\n";
        return load(name, bytes, base);
    }

    // A chain of three children, each holding only its name.
    Preset *chain3()
    {
        // Each block_bytes block becomes one child of the chain, in order.
        return load("chain.txt", block_bytes({"\"PresetName=a\""}) +
                                     block_bytes({"\"PresetName=b\""}) +
                                     block_bytes({"\"PresetName=c\""}));
    }
};

// The preset's own lines of one key, joined.
std::string own(Preset *p, const char *key)
{
    // The raw lines, with quotes and CR LF, of the key in the preset's own table; empty when only
    // a base preset holds the key.
    Value *v = preset_get(p, key, 0);
    std::string s;
    for (const auto &l : lines_of(v))
        s += l;
    return s;
}

// The exact line form a setter writes, for comparison with own().
std::string line(const std::string &key, const std::string &value)
{
    return "\"" + key + "=" + value + "\"\r\n";
}

using IntGet = int (*)(Preset *);
using IntSet = int (*)(Preset *, int, const int *, int);
using LdGet = long double (*)(Preset *);
using LdSet = int (*)(Preset *, long double, const int *, int);
using StrGet = char *(*)(Preset *);
using StrSet = int (*)(Preset *, const char *, const int *, int);

// One integer setting: its getter, setter, key and default. flag marks keys written as True/False
// rather than as digits.
struct IntProp {
    IntGet get;
    IntSet set; // null: no setter
    const char *key;
    int def;
    bool flag;
};
struct LdProp {
    LdGet get;
    LdSet set;
    const char *key;
    long double def;
};
struct StrProp {
    StrGet get;
    StrSet set;
    const char *key;
    const char *def;
};

// Keys and defaults for every integer getter; the two without setters are only read.
const IntProp int_props[] = {
    {preset_stopwhencomplete, preset_setstopwhencomplete, "Stop_When_Complete", 0, false},
    {preset_repeatsequence, preset_setrepeatsequence, "Repeat_Sequence", 1, false},
    {preset_repeatprogram, nullptr, "Repeat_Each_Program", 1, false},
    {preset_repeatfrequency, nullptr, "Repeat_Each_Frequency", 1, false},
    {preset_offset1, preset_setoffset1, "Out1_Offset", 0, false},
    {preset_offset2, preset_setoffset2, "Out2_Offset", 0, false},
    {preset_freqmax1, preset_setfreqmax1, "Out1_Max_Freq", 0, false},
    {preset_freqmax2, preset_setfreqmax2, "Out2_Max_Freq", 0, false},
    {preset_freqmin1, preset_setfreqmin1, "Out1_Min_Freq", 0, false},
    {preset_freqmin2, preset_setfreqmin2, "Out2_Min_Freq", 0, false},
    {preset_gate1, preset_setgate1, "Enable_Gate_Out1", 0, false},
    {preset_gate2, preset_setgate2, "Enable_Gate_Out2", 0, false},
    {preset_ramp1, preset_setramp1, "Enable_Amplitude_RampUp", 0, false},
    {preset_ramp2, preset_setramp2, "Enable_Amplitude_Ramp_Down", 0, false},
    {preset_reduce, preset_setreduce, "Enable_Reduce_Low_Frequency_Amplitude", 0, false},
    {preset_reducelimit, preset_setreducelimit, "Reduce_Amplitude_Frequency", 0, false},
    {preset_lock, preset_setlock, "Padlock", 0, false},
    {preset_modulate, preset_setmodulate, "Amplitude_Modulation_Enabled", 0, false},
    {preset_applydisintegrative, preset_setapplydisintegrative, "Enable_Tissue_Factor", 0, false},
    {preset_removeduplicate, preset_setremoveduplicate, "Enable_Remove_Duplicate_Frequencies", 0,
     false},
    {preset_swapfreqamp, preset_setswapfreqamp, "Enable_Swap_Frequency_And_Amplitude", 0, false},
    {preset_swapwaveformtime, preset_setswapwaveformtime, "Swap_Waveform_Time", 0, false},
    {preset_out2subtract, preset_setout2subtract, "Out2_Subtract_DataBase_Frequency", 0, false},
    {preset_shadowgen, preset_setshadowgen, "Out1_Shadow_Generator", 0, false},
    {preset_spacerdwell, preset_setspacerdwell, "FreqToAddDwell", 0, false},
    {preset_spacercheck, preset_setspacercheck, "RunFrequencyBetweenPrograms", 0, false},
    {preset_wobble_amp_steps, preset_set_wobble_amp_steps, "Settings_Amplitude_Wobble_Steps", 16,
     false},
    {preset_wobble_freq_steps, preset_set_wobble_freq_steps, "Settings_Frequency_Wobble_Steps", 16,
     false},
    {preset_out1fixed, preset_setout1fixed, "Out1_Fixed_Frequency", 0, true},
    {preset_out2follow, preset_setout2follow, "Out2_Follow_Out1_Frequency", 1, true},
};

const LdProp ld_props[] = {
    {preset_runfor, preset_setrunfor, "Schedule_Run_For", 0},
    {preset_amplitude, preset_setamplitude, "Out1_Amplitude", 5},
    {preset_amplitude2, preset_setamplitude2, "Out2_Amplitude", 5},
    {preset_duty, preset_setduty, "Duty_Cycle", 50},
    {preset_phase1, preset_setphase1, "Out1_Phase_Angle", 0},
    {preset_phase2, preset_setphase2, "Out2_Phase_Angle", 0},
    {preset_dwellmultiplier, preset_setdwellmultiplier, "Dwell_Multiplier", 1},
    {preset_frequencymultiplier, preset_setfrequencymultiplier, "Frequency_Multiplier", 1},
    {preset_gate, preset_setgate, "Hz_Gate", 0},
    {preset_ramp, preset_setramp, "Amplitude_Ramp_Time", 0},
    {preset_out1fixedhz, preset_setout1fixedhz, "Out1_Fixed_Frequency_Hz", 0},
    {preset_out2factor, preset_setout2factor, "Out2_Hz_Factor", 0},
    {preset_out2constant, preset_setout2constant, "Out2_Hz_Constant", 0},
    {preset_shadowfactor, preset_setshadowfactor, "Out1_Shadow_Hz_Factor", 0},
    {preset_shadowconstant, preset_setshadowconstant, "Out1_Shadow_Hz_Constant", 0},
    {preset_spacerfreq, preset_setspacerfreq, "FreqToAdd", 0},
    {preset_wobble_amp_percent, preset_set_wobble_amp_percent,
     "Settings_Amplitude_Wobble_Percentage", 0},
    {preset_wobble_freq_percent, preset_set_wobble_freq_percent,
     "Settings_Frequency_Wobble_Percentage", 0},
};

// A null default means the getter returns null while the key is absent.
const StrProp str_props[] = {
    {preset_comment, preset_setcomment, "Preset_Notes", nullptr},
    {preset_runfrom, preset_setrunfrom, "Schedule_Run_From", nullptr},
    {preset_runto, preset_setrunto, "Schedule_Run_To", nullptr},
    {preset_harmonictype, preset_setharmonictype, "Frequency_Limit_Harmonic_Type", "8x"},
    {preset_sortfrequencies, preset_setsortfrequencies, "Frequency_Sort_Option",
     "Do NOT sort frequencies"},
    {preset_wobble_amp, preset_set_wobble_amp, "Amplitude_Wobble_Type", "Disabled"},
    {preset_wobble_freq, preset_set_wobble_freq, "Frequency_Wobble_Type", "Disabled"},
    {preset_wobble_harm, preset_set_wobble_harm, "Harmonic_Wobble", "None"},
};

// Turns null into text, so a missing string and a present one compare as std::string values and
// never as pointers.
std::string str_or_null(const char *s) { return s ? s : "(null)"; }

TEST_F(Props, EveryPropertyHasItsDefaultAndWritesItsKey)
{
    Preset *p = load("p.txt", Lines{"\"Unrelated=1\""});
    // All defaults first: amplitude2's default is the amplitude, which is written below.
    for (const auto &c : int_props)
        EXPECT_EQ(c.get(p), c.def) << c.key;
    for (const auto &c : ld_props)
        EXPECT_EQ(c.get(p), c.def) << c.key;
    for (const auto &c : str_props)
        EXPECT_EQ(str_or_null(c.get(p)), str_or_null(c.def)) << c.key;

    for (const auto &c : int_props) {
        SCOPED_TRACE(c.key);
        // Repeat_Each_Program and Repeat_Each_Frequency have no setter and are skipped.
        if (!c.set)
            continue;
        // A null selection with count 0 on a single preset writes the preset itself.
        ASSERT_EQ(c.set(p, 7, nullptr, 0), 1);
        // Any nonzero value sets a flag to True, which reads back as 1; other integers are written
        // as digits.
        EXPECT_EQ(own(p, c.key), line(c.key, c.flag ? "True" : "7"));
        EXPECT_EQ(c.get(p), c.flag ? 1 : 7);
        if (c.flag) {
            ASSERT_EQ(c.set(p, 0, nullptr, 0), 1);
            EXPECT_EQ(own(p, c.key), line(c.key, "False"));
            EXPECT_EQ(c.get(p), 0);
        }
    }
    for (const auto &c : ld_props) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(c.set(p, 2.5L, nullptr, 0), 1);
        EXPECT_EQ(own(p, c.key), line(c.key, "2.5"));
        EXPECT_EQ(c.get(p), 2.5L);
    }
    for (const auto &c : str_props) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(c.set(p, "some text", nullptr, 0), 1);
        EXPECT_EQ(own(p, c.key), line(c.key, "some text"));
        EXPECT_STREQ(c.get(p), "some text");
    }
    // The setters mark the preset as edited.
    EXPECT_EQ(p->edited, 1);
}

// One reading case: the file's lines, the getter, and the value expected. NaN stands for "no
// number" because NaN never compares equal.
struct NumberCase {
    const char *what;
    Lines lines;
    LdGet get;
    long double want; // NaN: not a number
};

TEST_F(Props, ValuesReadByTheirForm)
{
    const NumberCase cases[] = {
        {"a word is not a number, not the default",
         {"\"Out1_Amplitude=loud\""},
         preset_amplitude,
         NAN},
        {"amplitude2 defaults to that reading",
         {"\"Out1_Amplitude=loud\""},
         preset_amplitude2,
         NAN},
        {"a word starting like infinity",
         {"\"Out1_Amplitude=information\""},
         preset_amplitude,
         NAN},
        {"amplitude2 defaults to amplitude", {"\"Out1_Amplitude=12\""}, preset_amplitude2, 12},
        {"amplitude2 of its own",
         {"\"Out1_Amplitude=12\"", "\"Out2_Amplitude=3\""},
         preset_amplitude2,
         3},
        {"exponent notation", {"\"Hz_Gate= 1.5e2\""}, preset_gate, 150},
        {"hexadecimal is read as its leading 0", {"\"Duty_Cycle=0x20\""}, preset_duty, 0},
        {"the last line of a key wins",
         {"\"Duty_Cycle=40\"", "\"Duty_Cycle=60\""},
         preset_duty,
         60},
        {"empty integer text is 0, not the default",
         {"\"Repeat_Sequence=\""},
         [](Preset *p) -> long double { return preset_repeatsequence(p); },
         0},
        {"blanks before and text after a number",
         {"\"Out1_Max_Freq=  42Hz\""},
         [](Preset *p) -> long double { return preset_freqmax1(p); },
         42},
        {"integers keep their low 32 bits",
         {"\"Out1_Offset=4294967297\""},
         [](Preset *p) -> long double { return preset_offset1(p); },
         1},
        {"a flag is true only as True",
         {"\"Out2_Follow_Out1_Frequency=true\""},
         [](Preset *p) -> long double { return preset_out2follow(p); },
         0},
        {"a flag set to True",
         {"\"Out1_Fixed_Frequency=True\""},
         [](Preset *p) -> long double { return preset_out1fixed(p); },
         1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A distinct file per case keeps every case reading its own lines.
        Preset *p = load("n" + std::to_string(n++) + ".txt", c.lines);
        // NaN needs isnan, since NaN != NaN would fail EXPECT_EQ.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(c.get(p))) << (double)c.get(p);
        else
            EXPECT_EQ(c.get(p), c.want);
    }
}

TEST_F(Props, TextsReadUpToTheLastQuote)
{
    // The notes value runs over two lines and holds inner quotes; it ends at the line's last
    // quote, not at the first.
    Preset *p = load(
        "t.txt",
        "\"Preset_Notes=first\r\nsecond \"x\" end\r\n\"\r\n\"Frequency_Limit_Harmonic_Type=\"\r\n"
        "\"Harmonic_Wobble=odd\"\r\n");
    EXPECT_STREQ(preset_comment(p), "first\r\nsecond \"x\" end\r\n");
    EXPECT_STREQ(preset_harmonictype(p), ""); // present and empty: not the default
    // A line whose value has no closing quote counts as absent.
    ASSERT_EQ(preset_add(p, "\"Harmonic_Wobble=even\r\n"), 1);
    EXPECT_STREQ(preset_wobble_harm(p), "None");
    Value *v = preset_get(p, "Harmonic_Wobble", 0);
    char buf[8] = "?";
    EXPECT_EQ(value_getstr(v, buf, sizeof buf), nullptr);
    // INTMAX_MIN is the integer reading of a line that has no value.
    EXPECT_EQ(value_getint(v), INTMAX_MIN);

    // A line without "=" has the empty key and no reading at all.
    ASSERT_EQ(preset_add(p, "\"Odd\"\r\n"), 1);
    // The line without "=" is filed under the empty key.
    Value *odd = preset_get(p, "", 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(value_getint(odd), INTMAX_MIN);
    EXPECT_TRUE(std::isnan(value_getld(odd)));
    EXPECT_EQ(value_getstr(odd, buf, sizeof buf), nullptr);

    Value *notes = preset_get(p, "Preset_Notes", 0);
    // A buffer of 6 holds five characters and the terminator, so the longer notes come back as
    // "first".
    EXPECT_STREQ(value_getstr(notes, buf, 6), "first");
}

TEST_F(Props, LongTextIsCutBeforeItsClosingQuote)
{
    Preset *p = load("p.txt", Lines{"\"A=1\""});
    // Longer than both limits pinned below.
    std::string big(300000, 'n');
    ASSERT_EQ(preset_setcomment(p, big.c_str(), nullptr, 0), 1);
    std::string written = own(p, "Preset_Notes");
    // The written line is cut and still ends with its closing quote, CR and LF. The text read back
    // is cut to a different, shorter length.
    EXPECT_EQ(written.size(), 262143u);
    EXPECT_EQ(written.substr(written.size() - 3), "\"\r\n");
    EXPECT_EQ(std::string(preset_comment(p)), std::string(102399, 'n'));
}

// Each case is a value set on Hz_Gate and the text written for it.
TEST_F(Props, DecimalsAreRoundedToTenPlacesAndTenDigits)
{
    struct Case {
        long double value;
        const char *text;
    } cases[] = {
        {1.0L / 3, "0.3333333333"},
        {2.0L / 3, "0.6666666667"},
        {2.5L, "2.5"},
        {5, "5"},
        {-1.25L, "-1.25"},
        {4e-11L, "0"},
        {123456.123456789L, "123456.1235"},
    };
    Preset *p = load("p.txt", Lines{"\"A=1\""});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(preset_setgate(p, c.value, nullptr, 0), 1);
        EXPECT_EQ(own(p, "Hz_Gate"), line("Hz_Gate", c.text));
        // The getter reads the written, rounded text, not the value that was passed in.
        EXPECT_EQ(preset_gate(p), std::stold(c.text));
    }
}

TEST_F(Props, BasePresetFillsAbsentKeysOneLevelDeep)
{
    std::string base = dir.path() + "/";
    // load writes the file into the folder, which is what lets Base_Preset=Base find it.
    load("Base.txt", Lines{"\"Out1_Amplitude=7\"", "\"Duty_Cycle=30\"", "\"Base_Preset=Deeper\""});
    load("Deeper.txt", Lines{"\"Hz_Gate=9\""});
    Preset *p =
        load("p.txt", Lines{"\"PresetName=mine\"", "\"Base_Preset=Base\"", "\"Duty_Cycle=45\""},
             base.c_str());
    Preset *q = load("q.txt", Lines{"\"Base_Preset=Base\""}, base.c_str());

    // Keys that p lacks come from Base, and amplitude2 follows the amplitude read through the
    // base. p's own Duty_Cycle line wins over Base's.
    EXPECT_EQ(preset_amplitude(p), 7);
    EXPECT_EQ(preset_amplitude2(p), 7);
    EXPECT_EQ(preset_duty(p), 45);
    EXPECT_EQ(preset_gate(p), 0); // the base's own base is not followed
    EXPECT_STREQ(preset_name(p), "mine");
    EXPECT_STREQ(preset_name(q), "q"); // the name is never taken from the base
    // The amplitude is only in the base, so the own-table lookup finds nothing.
    EXPECT_EQ(preset_get(p, "Out1_Amplitude", 0), nullptr);
    // One base preset per name and manager, shared by every preset that names it.
    EXPECT_EQ(preset_get(p, "Out1_Amplitude", 1), preset_get(q, "Out1_Amplitude", 1));

    // Setting writes the preset's own key and leaves the base alone.
    ASSERT_EQ(preset_setamplitude(q, 3, nullptr, 0), 1);
    EXPECT_EQ(preset_amplitude(q), 3);
    EXPECT_EQ(preset_amplitude(p), 7);

    // Without a base directory there is no base preset.
    Preset *plain = load("r.txt", Lines{"\"Base_Preset=Base\""});
    EXPECT_EQ(preset_amplitude(plain), 5);
}

// A base file missing at first lookup stays missing for that Manager, even after it is written.
TEST_F(Props, MissingBasePresetIsTriedOncePerManager)
{
    std::string base = dir.path() + "/";
    Preset *p = load("p.txt", Lines{"\"Base_Preset=Later\""}, base.c_str());
    EXPECT_EQ(preset_amplitude(p), 5);
    // The failed lookup leaves a message but does not make the preset fail.
    EXPECT_NE(m.error().find("Unable to open preset file"), std::string::npos) << m.error();

    load("Later.txt", Lines{"\"Out1_Amplitude=8\""});
    Preset *q = load("q.txt", Lines{"\"Base_Preset=Later\""}, base.c_str());
    // q names the same base later and still gets the default 5, as does p.
    EXPECT_EQ(preset_amplitude(q), 5);
    EXPECT_EQ(preset_amplitude(p), 5);

    Manager other;
    // A new Manager has no memory of the failure, so it reads the file that now exists and gets 8.
    Preset *r = preset_new_from_file_objman_base(dir.file("q.txt").c_str(), nullptr, other.objman,
                                                 base.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(preset_amplitude(r), 8);
}

TEST_F(Props, BackslashesInBaseNames)
{
    namespace fs = std::filesystem;
    // Each case gives a base folder, a base file under it, and the Base_Preset text that must
    // reach it.
    struct Case {
        const char *what;
        std::string basedir; // under the temporary folder
        std::string file;    // base file, relative to the base directory
        const char *name;    // the Base_Preset text
    } cases[] = {
        {"turned into slashes", "fwd/", "sub/Inner.txt", "sub\\Inner"},
        {"kept when the directory has one", "odd\\dir/", "x\\y.txt", "x\\y"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string basedir = dir.path() + "/" + c.basedir;
        // On POSIX a backslash is an ordinary character, so only slashes create folders here.
        fs::create_directories(fs::path(basedir + c.file).parent_path());
        write_file(basedir + c.file, crlf({"\"Out1_Amplitude=6\""}));
        std::string name = "b" + std::to_string(n++) + ".txt";
        Preset *p =
            load(name, Lines{std::string("\"Base_Preset=") + c.name + "\""}, basedir.c_str());
        EXPECT_EQ(preset_amplitude(p), 6) << m.error();
    }
}

// A base preset is read from below its folder only: a name that climbs out counts as missing, with
// a message, and the defaults apply.
TEST_F(Props, BasePresetsStayBelowTheirFolder)
{
    // Each case gives a Base_Preset text and whether the base's amplitude of 9 must arrive.
    struct Case {
        const char *what;
        std::string name; // the Base_Preset text
        bool read;        // the base preset's amplitude arrives
    } cases[] = {
        {"below the folder", "sub/inner", true},
        {"up and out", "../secret/s", false},
        {"up and out, Windows separators", "..\\secret\\s", false},
        {"down, then further up", "sub/../../secret/s", false},
        // Links in the folder were put there by its owner, not by a preset: they are followed.
        {"a link in the folder", "linked", true},
    };
    std::string bases = dir.file("bases");
    std::filesystem::create_directories(bases + "/sub");
    std::filesystem::create_directories(dir.file("secret"));
    // The same amplitude inside and outside the folder, so only the path check decides which cases
    // read 9.
    write_file(bases + "/sub/inner.txt", crlf({"\"Out1_Amplitude=9\""}));
    write_file(dir.file("secret/s.txt"), crlf({"\"Out1_Amplitude=9\""}));
    // The link lies in the base folder but points outside it.
    ASSERT_EQ(symlink("../secret/s.txt", (bases + "/linked.txt").c_str()), 0);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Manager per case, since a base lookup is remembered per Manager and would carry
        // one case's result into the next.
        Manager fresh;
        std::string name = "p" + std::to_string(n++) + ".txt";
        write_file(dir.file(name), crlf({"\"Base_Preset=" + c.name + "\""}));
        Preset *p = preset_new_from_file_objman_base(dir.file(name).c_str(), nullptr, fresh.objman,
                                                     (bases + "/").c_str());
        ASSERT_NE(p, nullptr) << fresh.error();
        EXPECT_EQ(preset_amplitude(p), c.read ? 9 : 5);
        EXPECT_EQ(fresh.error(),
                  c.read ? "" : "Base preset " + c.name + " is outside the base folder");
    }
}

TEST_F(Props, SettingOverASelection)
{
    // Each case gives selected child indices, the setter's result, and each child's Out1_Offset
    // afterwards (0: not written).
    struct Case {
        const char *what;
        std::vector<int> list;
        int result;
        std::vector<int> offsets; // per child afterwards
    } cases[] = {
        {"valid indices", {1, 2}, 1, {0, 5, 5}},
        {"an index out of range stops, earlier children stay written", {0, 5, 1}, 0, {5, 0, 0}},
        {"a negative index", {2, -1, 0}, 0, {0, 0, 5}},
        {"an empty selection changes no child", {}, 1, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Preset *chain = chain3();
        ASSERT_EQ(vector_length(chain->children), 3);
        EXPECT_EQ(preset_setoffset1(chain, 5, c.list.data(), (int)c.list.size()), c.result);
        // The chain is marked edited even when the setter fails or the selection is empty.
        EXPECT_EQ(chain->edited, 1);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(preset_offset1(child_of(chain, i)), c.offsets[i]) << "child " << i;
            // A child is marked edited only when it was written.
            EXPECT_EQ(child_of(chain, i)->edited, c.offsets[i] ? 1 : 0) << "child " << i;
        }
    }

    // A single preset takes the value itself, whatever the selection.
    const std::vector<int> lists[] = {{}, {7}, {0, 3}};
    for (const auto &list : lists) {
        // For a single preset, the selection is ignored, even indices past 0.
        Preset *single = load("single.txt", Lines{"\"A=1\""});
        EXPECT_EQ(preset_setlock(single, 1, list.data(), (int)list.size()), 1);
        EXPECT_EQ(preset_lock(single), 1);
        EXPECT_EQ(single->edited, 1);
    }
}

TEST_F(Props, NameDerivedFromTheFileName)
{
    namespace fs = std::filesystem;
    // Opened by a relative name, so the backslashes are the only separators.
    write_file(dir.file("C:\\Presets\\My.Preset.txt"),
               block_bytes({"\"A=1\""}) + block_bytes({"\"B=2\""}));
    fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    Preset *chain = preset_new_from_file_objman("C:\\Presets\\My.Preset.txt", nullptr, m.objman);
    // The working folder is restored before the assertion, so a failed read never leaves it
    // changed.
    fs::current_path(cwd);
    ASSERT_NE(chain, nullptr) << m.error();
    Preset *child = child_of(chain, 1);
    EXPECT_EQ(child->edited, 0);
    EXPECT_STREQ(preset_name(child), "My.Preset");
    // Asking a nameless child writes the derived name as its own line and marks only that child
    // edited, not the chain.
    EXPECT_EQ(own(child, "PresetName"), line("PresetName", "My.Preset"));
    EXPECT_EQ(child->edited, 1);
    EXPECT_EQ(chain->edited, 0);

    // Asking a chain itself must not rename its first child.
    EXPECT_STREQ(preset_name(chain), "My.Preset");
    EXPECT_EQ(own(child_of(chain, 0), "PresetName"), "");
    EXPECT_EQ(chain->edited, 0);
    EXPECT_EQ(child_of(chain, 0)->edited, 0);

    // A new name replaces the cached one.
    int first[] = {0};
    ASSERT_EQ(preset_setname(child, "Renamed", first, 1), 1);
    EXPECT_STREQ(preset_name(child), "Renamed");

    // An empty or null file name gives the name Untitled.
    const char *unnamed[] = {"", nullptr};
    for (const char *filename : unnamed) {
        vector *lines = vector_pointer_init(0);
        vector *outer = vector_pointer_init(0);
        // vector_append_element returns the new index, which is negative on failure.
        ASSERT_GE(vector_append_element(lines, objman_add_string(m.objman, "\"A=1\"\r\n")), 0);
        ASSERT_GE(vector_append_element(outer, lines), 0);
        Preset *c = preset_new_objman(outer, filename, nullptr, 1, m.objman);
        ASSERT_NE(c, nullptr);
        preset_ownlist(c);
        EXPECT_STREQ(preset_name(child_of(c, 0)), "Untitled");
    }
}

TEST_F(Props, CachedTextsFollowTheirSetters)
{
    // The getters cache their texts; the checks below show that the setters replace those caches.
    Preset *p = load("p.txt", Lines{"\"Preset_Notes=old\"", "\"Schedule_Run_From=Midnight\""});
    EXPECT_STREQ(preset_comment(p), "old");
    EXPECT_STREQ(preset_runfrom(p), "Midnight");
    ASSERT_EQ(preset_setcomment(p, "new", nullptr, 0), 1);
    ASSERT_EQ(preset_setrunfrom(p, "Midday", nullptr, 0), 1);
    EXPECT_STREQ(preset_comment(p), "new");
    EXPECT_STREQ(preset_runfrom(p), "Midday");
    // Schedule_Run_To was never set and has no default, so it stays null.
    EXPECT_EQ(preset_runto(p), nullptr);
}

TEST_F(Props, RunTimeSettersForgetTheCachedTimes)
{
    // Each case is a setter applied to child 1 only, and whether it resets the cached run times.
    struct Case {
        const char *what;
        int (*set)(Preset *, const int *, int);
        bool forgets;
    } cases[] = {
        {"run for", [](Preset *p, const int *l, int n) { return preset_setrunfor(p, 2, l, n); },
         true},
        {"repeat sequence",
         [](Preset *p, const int *l, int n) { return preset_setrepeatsequence(p, 2, l, n); }, true},
        {"spacer check",
         [](Preset *p, const int *l, int n) { return preset_setspacercheck(p, 1, l, n); }, true},
        {"spacer dwell",
         [](Preset *p, const int *l, int n) { return preset_setspacerdwell(p, 9, l, n); }, true},
        {"dwell multiplier",
         [](Preset *p, const int *l, int n) { return preset_setdwellmultiplier(p, 2, l, n); },
         true},
        {"duty", [](Preset *p, const int *l, int n) { return preset_setduty(p, 20, l, n); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Preset *chain = chain3();
        // Non-zero cached values, so a reset to 0 is visible.
        chain->childruntime = 100;
        for (int i = 0; i < 3; i++)
            child_of(chain, i)->dwell = 33;
        int list[] = {1};
        ASSERT_EQ(c.set(chain, list, 1), 1);
        EXPECT_EQ(chain->childruntime, c.forgets ? 0 : 100);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(child_of(chain, i)->dwell, c.forgets ? 0 : 33);
    }
}

TEST_F(Props, WrittenKeysSaveInPrecedenceOrderAndRoundTrip)
{
    // Keys are set in an order different from the one in which they are saved.
    Preset *p = load("p.txt", Lines{"\"PresetName=keys\""});
    ASSERT_EQ(preset_setamplitude2(p, 4, nullptr, 0), 1);
    ASSERT_EQ(preset_setmodulate(p, 1, nullptr, 0), 1);
    ASSERT_EQ(preset_setoffset1(p, -3, nullptr, 0), 1);
    ASSERT_EQ(preset_setlock(p, 1, nullptr, 0), 1);
    ASSERT_EQ(preset_setcomment(p, "two\r\nlines", nullptr, 0), 1);
    std::string target = dir.file("saved.txt");
    ASSERT_EQ(preset_saveas(p, target.c_str()), 1) << m.error();
    std::string saved = read_file(target);
    // The saved order is Padlock, Amplitude_Modulation_Enabled, Preset_Notes, Out1_Offset,
    // Out2_Amplitude, after PresetName. It does not follow the order of the calls.
    EXPECT_EQ(saved, crlf({START, "\"PresetName=keys\"", "\"Padlock=1\"",
                           "\"Amplitude_Modulation_Enabled=1\"", "\"Preset_Notes=two\r\nlines\"",
                           "\"Out1_Offset=-3\"", "\"Out2_Amplitude=4\"", END}));

    Preset *back = preset_new_from_file_objman(target.c_str(), nullptr, m.objman);
    ASSERT_NE(back, nullptr) << m.error();
    EXPECT_STREQ(preset_comment(back), "two\r\nlines");
    EXPECT_EQ(preset_offset1(back), -3);
    // Saving the preset read back gives identical bytes, so reading and writing agree.
    ASSERT_EQ(preset_save(back), 1);
    EXPECT_EQ(read_file(target), saved);
}

TEST_F(Props, SettersFailCleanlyWhenMemoryRunsOut)
{
    int result = 0;
    // Raises the index of the allocation made to fail until the setter gets through without
    // reaching it. Each failure must leave an Out of memory message.
    for (long n = 1; n < 200 && !result; n++) {
        Preset *chain = chain3();
        m.clear();
        int list[] = {0, 2};
        xmalloc_fail_at(n);
        // The selection 0 and 2 makes the setter write two children.
        result = preset_setcomment(chain, "notes", list, 2);
        xmalloc_fail_at(0);
        if (!result) {
            EXPECT_NE(m.error().find("Out of memory"), std::string::npos)
                << "failing allocation " << n;
        }
    }
    EXPECT_EQ(result, 1);
}

TEST_F(Props, NameKeepsItsRecordWhenMemoryRunsOutWhileReadingIt)
{
    // The child holds its own name line, b, so it needs no derived name whichever allocation
    // fails.
    for (long n = 1; n < 20; n++) {
        Preset *chain = chain3();
        Preset *child = child_of(chain, 1);
        xmalloc_fail_at(n);
        char *name = preset_name(child);
        xmalloc_fail_at(0);
        // A failed read may give null; any name that does come back must be "b".
        if (name) {
            EXPECT_STREQ(name, "b") << "failing allocation " << n;
        }
        // Whatever failed, the child still holds its own name and nothing derived replaced it.
        EXPECT_STREQ(preset_name(child), "b") << "failing allocation " << n;
        EXPECT_EQ(child->edited, 0) << "failing allocation " << n;
    }
}

TEST_F(Props, TextWithADoubleQuoteIsRefusedBecauseItWouldNotReadBack)
{
    Preset *chain = chain3();
    int list[] = {0, 1};
    // Rejected before any child is written: child 0, first in the selection, still has no notes.
    EXPECT_EQ(preset_setcomment(chain, "say \"hi\"", list, 2), 0);
    EXPECT_EQ(m.error(), "Invalid Preset_Notes: a value cannot contain a double quote");
    EXPECT_EQ(preset_comment(child_of(chain, 0)), nullptr);
    const std::string target = dir.file("saved.txt");
    // The chain that was left untouched still saves and reads back as three children.
    ASSERT_EQ(preset_saveas(chain, target.c_str()), 1) << m.error();
    Preset *back = preset_new_from_file_objman(target.c_str(), nullptr, m.objman);
    ASSERT_NE(back, nullptr) << m.error();
    EXPECT_EQ(vector_length(back->children), 3);
}

} // namespace
