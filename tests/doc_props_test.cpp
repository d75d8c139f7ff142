// Settings over the current preset, one child and a selection: shared values, the mixed markers,
// and writing into a selection as one undoable step.
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "doc_helpers.h"
#include "doc_internal.h"

namespace {

// Uses DocFixture's document and open() unchanged; the tests below read doc, doc->edited,
// doc->presets and doc->curindex directly.
struct Props : DocFixture {};

// The mixed marker is one exact bit pattern, so this compares the raw bits instead of calling
// std::isnan, which would accept any NaN; memcpy reads the bits without breaking aliasing rules.
bool is_marker(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return bits == 0x7FF8000000000000ULL;
}

// Child values per key: each row's children are written as a chain and read over a selection.
TEST_F(Props, SelectionsAnswerTheSharedValueOrTheMarker)
{
    // Children 0 and 1 agree on amplitude and name but not on Out1_Max_Freq; child 2 differs in
    // all three and holds -1 for Out1_Max_Freq.
    open("chain.txt", chain_of({{"PresetName=a", "Out1_Amplitude=5", "Out1_Max_Freq=10"},
                                {"PresetName=a", "Out1_Amplitude=5", "Out1_Max_Freq=20"},
                                {"PresetName=b", "Out1_Amplitude=6", "Out1_Max_Freq=-1"}}));
    // One selection and what each getter must answer for it: a NaN amplitude stands for the float
    // marker, INT_MIN is the integer marker and a null name the string marker.
    struct Case {
        std::vector<int> sel;
        double amplitude; // NaN for the marker
        int freqmax1;
        const char *name;
    };
    const double mixed = NAN;
    // Traces: {0,1} share 5 and "a" but 10 against 20 gives INT_MIN; {} and {3} name no existing
    // child and give markers everywhere, whereas {2,7} still holds child 2, so the missing 7 reads
    // as -1 and equals child 2's -1.
    const Case cases[] = {
        {{0, 1}, 5, INT_MIN, "a"},
        {{0, 2}, mixed, INT_MIN, nullptr},
        {{1}, 5, 20, "a"},
        {{}, mixed, INT_MIN, nullptr},
        {{3}, mixed, INT_MIN, nullptr},
        {{-1, 0}, mixed, INT_MIN, nullptr},
        // A missing child counts as -1, so it matches a real -1 and nothing else.
        {{2, 7}, mixed, -1, nullptr},
        {{0, 7}, mixed, INT_MIN, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sel));
        // An empty selection is passed as a null list with length 0, not as whatever data()
        // returns for an empty vector.
        const int *list = c.sel.empty() ? nullptr : c.sel.data();
        int len = (int)c.sel.size();
        // A NaN expectation can't be checked with EXPECT_EQ, since NaN never equals itself, so it
        // goes through is_marker instead.
        double amplitude = doc_amplitudechildren(doc, list, len);
        if (std::isnan(c.amplitude))
            EXPECT_TRUE(is_marker(amplitude)) << amplitude;
        else
            EXPECT_EQ(amplitude, c.amplitude);
        EXPECT_EQ(doc_freqmax1children(doc, list, len), c.freqmax1);
        const char *name = doc_namechildren(doc, list, len);
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
    }
    // Per-child getters answer -1 for a number and null for a text when the index is past either
    // end, as 3, -1 and 9 show for a three-child chain.
    EXPECT_EQ(doc_amplitudeat(doc, 2), 6);
    EXPECT_EQ(doc_amplitudeat(doc, 3), -1.0);
    EXPECT_EQ(doc_freqmax1at(doc, -1), -1);
    EXPECT_EQ(doc_nameat(doc, 9), nullptr);
    // The chain itself holds no settings of its own: every getter gives the default.
    EXPECT_EQ(doc_amplitude(doc), 5);
    EXPECT_STREQ(doc_harmonictype(doc), "8x");
}

// Every setting read at once, a child at a time, answers what each setting's own function answers
// over the same selection, whatever the order and repeats of the list.
TEST_F(Props, AllSettingsAtOnceAnswerWhatEachSettingAnswers)
{
    // Child 3 repeats child 0, child 2 has no PresetName and only child 1 has Duty_Cycle, so the
    // selections mix equal, absent and differing values.
    open("chain.txt",
         chain_of({{"PresetName=a", "Out1_Amplitude=5", "Out1_Max_Freq=10", "Preset_Notes=n"},
                   {"PresetName=a", "Out1_Amplitude=5", "Out1_Max_Freq=20", "Duty_Cycle=x"},
                   {"Out1_Amplitude=6", "Out1_Max_Freq=-1", "Preset_Notes=n"},
                   {"PresetName=a", "Out1_Amplitude=5", "Out1_Max_Freq=10", "Preset_Notes=n"}}));
    // Repeats and any order ({3,0,0}, {2,1,0,3}) must give the same answers as plain lists; {4},
    // {-1,0}, {2,7} and {0,7} add indexes outside 0..3.
    const std::vector<std::vector<int>> selections = {
        {0, 3}, {0, 1, 3}, {3, 0, 0}, {0, 2}, {1}, {}, {4}, {-1, 0}, {2, 7}, {0, 7}, {2, 1, 0, 3}};
    for (const std::vector<int> &sel : selections) {
        SCOPED_TRACE(testing::PrintToString(sel));
        const int *list = sel.empty() ? nullptr : sel.data();
        const int len = (int)sel.size();
        DocSettings all;
        const std::set<int> sorted(sel.begin(), sel.end());
        // Expected return value: 1 only when the smallest listed index names an existing child, so
        // {2,7} gives 1 but {-1,0}, {4} and {} give 0.
        const bool listed = !sorted.empty() && *sorted.begin() >= 0 && *sorted.begin() < 4;
        // The last argument is how many bytes of the struct the call may fill; here all of it.
        EXPECT_EQ(doc_settingschildren(doc, list, len, &all, sizeof all), listed ? 1 : 0);
// Float fields are matched against the per-setting getter, and a NaN from the getter means the
// field must hold the marker bits.
#define CHECK_FLOAT(X)                                                                             \
    {                                                                                              \
        const double each = doc_##X##children(doc, list, len);                                     \
        if (std::isnan(each))                                                                      \
            EXPECT_TRUE(is_marker(all.X)) << #X;                                                   \
        else                                                                                       \
            EXPECT_EQ(all.X, each) << #X;                                                          \
    }
#define CHECK_INT(X) EXPECT_EQ(all.X, doc_##X##children(doc, list, len)) << #X;
// A null from the getter means the field must be null; otherwise the texts must be equal, though
// not necessarily the same pointer.
#define CHECK_STRING(X)                                                                            \
    {                                                                                              \
        const char *each = doc_##X##children(doc, list, len);                                      \
        if (each)                                                                                  \
            EXPECT_STREQ(all.X, each) << #X;                                                       \
        else                                                                                       \
            EXPECT_EQ(all.X, nullptr) << #X;                                                       \
    }
        // Each property list macro expands the check once per setting it names, so a setting added
        // to a list is covered without editing this test.
        DOC_FLOAT_PROPERTIES(CHECK_FLOAT)
        DOC_INT_PROPERTIES(CHECK_INT)
        DOC_STRING_PROPERTIES(CHECK_STRING)
#undef CHECK_FLOAT
#undef CHECK_INT
#undef CHECK_STRING
    }
    // Fields past the size the caller gives are left as they were.
    DocSettings part;
    // 0x5A fills every byte so that any field the call leaves alone is recognisable afterwards.
    memset(&part, 0x5A, sizeof part);
    const int sel[] = {0, 3};
    // Passing the offset of amplitude2 as the size lets the call write amplitude, which lies
    // before it, but nothing from amplitude2 on.
    ASSERT_EQ(doc_settingschildren(doc, sel, 2, &part, offsetof(DocSettings, amplitude2)), 1);
    EXPECT_EQ(part.amplitude, 5);
    unsigned char untouched[sizeof part.amplitude2];
    memset(untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(memcmp(&part.amplitude2, untouched, sizeof untouched), 0);
    const int none[] = {9};
    // A selection of index 9 names no child: the call returns 0 but still fills every field with
    // its marker.
    EXPECT_EQ(doc_settingschildren(doc, none, 1, &part, sizeof part), 0);
    EXPECT_EQ(part.freqmax1, INT_MIN);
    EXPECT_EQ(part.name, nullptr);
}

TEST_F(Props, ASinglePresetAnswersForItselfButNotForSelections)
{
    // A file read with single_of holds one preset rather than a chain of children.
    open("single.txt", single_of({"PresetName=solo", "Duty_Cycle=25", "Enable_Gate_Out1=1"}));
    // Even index 0 is not a child here, so every selection getter answers its marker and the
    // all-settings call returns 0.
    const int sel[] = {0};
    EXPECT_TRUE(is_marker(doc_dutychildren(doc, sel, 1)));
    EXPECT_EQ(doc_gate1children(doc, sel, 1), INT_MIN);
    EXPECT_EQ(doc_namechildren(doc, sel, 1), nullptr);
    DocSettings all;
    EXPECT_EQ(doc_settingschildren(doc, sel, 1, &all, sizeof all), 0);
    EXPECT_TRUE(is_marker(all.duty));
    EXPECT_EQ(all.gate1, INT_MIN);
    EXPECT_EQ(all.name, nullptr);
    // The plain and per-index getters answer the preset's own values, with the index ignored
    // whether it is 5, -3 or 1.
    EXPECT_EQ(doc_duty(doc), 25);
    EXPECT_EQ(doc_dutyat(doc, 5), 25);
    EXPECT_EQ(doc_gate1at(doc, -3), 1);
    EXPECT_STREQ(doc_nameat(doc, 1), "solo");
    // Its setter writes into the preset itself, whatever the selection.
    ASSERT_EQ(doc_setduty(doc, 33, nullptr, 0), 1);
    EXPECT_EQ(doc_duty(doc), 33);
}

// No file is opened, so the fixture's document holds nothing.
TEST_F(Props, EmptyDocumentAnswersMarkers)
{
    const int sel[] = {0};
    EXPECT_TRUE(is_marker(doc_amplitude(doc)));
    // Per-index getters on the empty document still use -1 and null, while the plain getters give
    // the markers.
    EXPECT_EQ(doc_amplitudeat(doc, 0), -1.0);
    EXPECT_EQ(doc_lock(doc), INT_MIN);
    EXPECT_EQ(doc_lockat(doc, 0), -1);
    EXPECT_EQ(doc_comment(doc), nullptr);
    EXPECT_EQ(doc_time(doc), nullptr);
    EXPECT_EQ(doc_timechildren(doc, sel, 1), nullptr);
    // With nothing loaded the run time is -1, its text form is null and the repeat count reads 0.
    EXPECT_EQ(doc_runtime(doc), -1);
    char str[1024];
    EXPECT_EQ(doc_runtimestr(doc, str), nullptr);
    EXPECT_EQ(doc_repeatchain(doc), 0);
    // Setters refuse here and, unlike the failing setter in a later test, leave no undo step
    // behind.
    EXPECT_EQ(doc_setamplitude(doc, 1, sel, 1), 0);
    EXPECT_EQ(doc_setrepeatchain(doc, 2, sel, 1), 0);
    EXPECT_EQ(doc_canundo(doc), 0);
}

TEST_F(Props, OneSetterCallIsOneUndoStep)
{
    // The expectations below read child i's amplitude as i + 1 before any write.
    open("chain.txt", numbered_chain(4));
    const int sel[] = {0, 2, 3};
    // One call writes 2.5 into three children while child 1 keeps its 2.
    ASSERT_EQ(doc_setamplitude(doc, 2.5, sel, 3), 1);
    EXPECT_EQ(doc_amplitudechildren(doc, sel, 3), 2.5);
    EXPECT_EQ(doc_amplitudeat(doc, 1), 2);
    // A successful write marks the document edited.
    EXPECT_EQ(doc->edited, 1);
    // A single undo brings back all three old values, 1, 3 and 4, at once.
    ASSERT_EQ(doc_undo(doc, sel, 3), 1);
    EXPECT_EQ(doc_canredo(doc), 1);
    EXPECT_EQ(doc_amplitudeat(doc, 0), 1);
    EXPECT_EQ(doc_amplitudeat(doc, 2), 3);
    EXPECT_EQ(doc_amplitudeat(doc, 3), 4);
    // The caller's buffer of a text setting may change afterwards.
    char text[] = "note";
    // Only child 0 is selected here, since the length is 1.
    ASSERT_EQ(doc_setcomment(doc, text, sel, 1), 1);
    // Overwriting the buffer after the call must not reach the stored comment, which still reads
    // back as "note".
    strcpy(text, "gone");
    EXPECT_STREQ(doc_commentat(doc, 0), "note");
}

TEST_F(Props, AFailingSetterStillLeavesAnUndoStep)
{
    open("chain.txt", numbered_chain(2));
    const int sel[] = {0, 5};
    // Child 5 does not exist in a two-child chain, so the write fails as a whole and returns 0.
    EXPECT_EQ(doc_setoffset1(doc, 3, sel, 2), 0);
    // The document stays unedited and no child is added for index 5, yet an undo step has already
    // been pushed.
    EXPECT_EQ(doc->edited, 0);
    EXPECT_EQ(doc_canundo(doc), 1);
    EXPECT_EQ(vector_length(doc->presets), 2);
}

// Every generated family reads and writes its own key: setting one property of child 0 changes that
// property and no other, and the written value reads back.
TEST_F(Props, EveryFamilyIsWiredToItsOwnSetting)
{
    // Child 0 starts with name p and Out2_Amplitude 4; child 1 only has the name q, which must
    // survive every write.
    open("chain.txt", chain_of({{"PresetName=p", "Out2_Amplitude=4"}, {"PresetName=q"}}));
    // Snapshot of every property of child 0 as text: numbers through std::to_string, and a null
    // text as "(null)" so that it compares as a string.
    auto snapshot = [this] {
        std::map<std::string, std::string> values;
#define READ_FLOAT(X) values[#X] = std::to_string(doc_##X##at(doc, 0));
#define READ_INT(X) values[#X] = std::to_string(doc_##X##at(doc, 0));
#define READ_STRING(X) values[#X] = doc_##X##at(doc, 0) ? doc_##X##at(doc, 0) : "(null)";
        DOC_FLOAT_PROPERTIES(READ_FLOAT)
        DOC_INT_PROPERTIES(READ_INT)
        DOC_STRING_PROPERTIES(READ_STRING)
        return values;
    };
    const int first[] = {0};
    // These two integer settings are flipped between 0 and 1 instead of being raised by 3.
    const std::set<std::string> flags = {"out1fixed", "out2follow"};
    // Checks one write: the setter succeeded, every other key of child 0 kept its snapshot text,
    // and the written key reads back as expected.
    auto check = [&](const std::string &name, int ok,
                     const std::map<std::string, std::string> &before,
                     const std::string &expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ok, 1);
        // One call, one new state.
        EXPECT_EQ(doc->curindex, vector_length(doc->presets) - 1);
        auto after = snapshot();
        for (const auto &[key, value] : before)
            if (key != name) {
                EXPECT_EQ(after[key], value) << key << " changed";
            }
        EXPECT_EQ(after[name], expected);
        // The other child is never touched.
        EXPECT_STREQ(doc_nameat(doc, 1), "q");
    };
// Adds 1.5 to the current value and compares in std::to_string form, the same text the snapshot
// produces.
#define WRITE_FLOAT(X)                                                                             \
    {                                                                                              \
        auto before = snapshot();                                                                  \
        double v = doc_##X##at(doc, 0) + 1.5;                                                      \
        check(#X, doc_set##X(doc, v, first, 1), before, std::to_string(v));                        \
    }
// Integers are raised by 3, except the two flags, which get 1 minus their current value.
#define WRITE_INT(X)                                                                               \
    {                                                                                              \
        auto before = snapshot();                                                                  \
        int v = flags.count(#X) ? 1 - doc_##X##at(doc, 0) : doc_##X##at(doc, 0) + 3;               \
        check(#X, doc_set##X(doc, v, first, 1), before, std::to_string(v));                        \
    }
// Each text setting gets its own text, "v_" followed by the setting's name, so a write landing on
// another key would show up.
#define WRITE_STRING(X)                                                                            \
    {                                                                                              \
        auto before = snapshot();                                                                  \
        check(#X, doc_set##X(doc, "v_" #X, first, 1), before, "v_" #X);                            \
    }
    // Expanding every list writes each setting in turn, each against a fresh snapshot taken after
    // the previous writes.
    DOC_FLOAT_PROPERTIES(WRITE_FLOAT)
    DOC_INT_PROPERTIES(WRITE_INT)
    DOC_STRING_PROPERTIES(WRITE_STRING)
}

TEST_F(Props, TimesRunTimeAndRepeatCount)
{
    // Children 0 and 1 run for 1 and 2 hours; child 2 has no Schedule_Run_For and one entry, 1=30,
    // whose dwell of 30 seconds is its time.
    open("chain.txt", chain_of({{"PresetName=a", "Schedule_Run_For=1"},
                                {"PresetName=b", "Schedule_Run_For=2"},
                                {"PresetName=c", "Loaded_Frequencies=1=30"}}));
    // 3600 + 7200 + 30 = 10830 seconds, printed below as 03:00:30.
    EXPECT_EQ(doc_runtime(doc), 3 * 3600 + 30);
    char str[1024];
    EXPECT_STREQ(doc_runtimestr(doc, str), "03:00:30");
    EXPECT_STREQ(doc_time(doc), "03:00:30");
    EXPECT_STREQ(doc_timeat(doc, 1), "02:00:00");
    // Index 3 is past the end, so its time text is null.
    EXPECT_EQ(doc_timeat(doc, 3), nullptr);
    const int sel[] = {0, 2};
    // Children 0 and 2 alone: 3600 + 30 seconds, 01:00:30.
    EXPECT_STREQ(doc_timechildren(doc, sel, 2), "01:00:30");
    EXPECT_EQ(doc_repeatchain(doc), 1);

    // The count is read back without a selection as the chain's, and the run time doubles to 21660
    // seconds, 06:01:00.
    ASSERT_EQ(doc_setrepeatchain(doc, 2, sel, 2), 1);
    EXPECT_EQ(doc->edited, 1);
    EXPECT_EQ(doc_repeatchain(doc), 2);
    EXPECT_STREQ(doc_runtimestr(doc, str), "06:01:00");
    // A count of 0 prints as "forever", two spaces and one pass of the chain.
    ASSERT_EQ(doc_setrepeatchain(doc, 0, nullptr, 0), 1);
    EXPECT_STREQ(doc_runtimestr(doc, str), "forever  03:00:30");
    // Two undos take back both repeat writes, leaving the count at 1.
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    ASSERT_EQ(doc_undo(doc, nullptr, 0), 1);
    EXPECT_EQ(doc_repeatchain(doc), 1);
    // A setting that enters the run time is seen by the next reading.
    const int second[] = {1};
    // Child 1's 2 hours become 0.5, so the total is 3600 + 1800 + 30.
    ASSERT_EQ(doc_setrunfor(doc, 0.5, second, 1), 1);
    EXPECT_EQ(doc_runtime(doc), 3600 + 1800 + 30);
}

} // namespace
