// Legacy key upgrade while reading: the table of legacy keys and their current names, the map built
// from it once per process, and the rewriting of a record whose key is a legacy one.
#include "upgrade.h"

#include <cstring>

#include "out.h"
#include "xmalloc.h"

// Generated from the list of legacy keys; later pairs win where a legacy key repeats.
// One pair a line, as generated.
// clang-format off
const char *const keynames[2 * KEYNAMES_PAIRS + 2] = {
    "AlwaysOverwriteChannels", "Always_Overwrite_Channels",
    "BFB, Threshold", "BFB_Threshold",
    "SetAmplitudeModulation", "Amplitude_Modulation_Enabled",
    "Check1(0)", "Prov_Database_Selected",
    "Check1(1)", "BP_Database_Selected",
    "Check1(2)", "Bio_Vega_Database_Selected",
    "Check1(3)", "CAFL_Database_Selected",
    "Check1(4)", "XTRA_Database_Selected",
    "Check1(5)", "CUST_Database_Selected",
    "Check1(6)", "VORN_Database_Selected",
    "Check1(7)", "QX_KHZ_Database_Selected",
    "Check1(8)", "DNA_Database_Selected",
    "Check1(9)", "ALT_Database_Selected",
    "Check1(10)", "MW_Database_Selected",
    "Check12(0)", "Enable_Swap_Frequency_And_Amplitude",
    "Check12(1)", "Notify_When_Zero_Hz",
    "Check12(2)", "Out2_Subtract_DataBase_Frequency",
    "Check12(3)", "BFB_Include_Octave",
    "Check12(4)", "BFB_Search_CUST_Database",
    "Check2", "Enable_F2_Modulation",
    "Check21(0)", "Avoid_Octave_Harmonics",
    "Check21(1)", "Avoid_Decade_Harmonics",
    "Check21(2)", "Show_Orvane_Advanced_Options",
    "Check21(3)", "Display_Port_Number",
    "Check21(4)", "High_CPU_Priority",
    "Check21(5)", "Bypass_Port_ID",
    "Check21(6)", "Enable_System_Sounds",
    "Check21(7)", "Write_Program_Log",
    "Check21(8)", "Show_Internet_Tab",
    "Check21(11)", "Auto_Close_Control_Panel",
    "Check21(12)", "Disable_Tooltips",
    "Check21(13)", "Show_Program_Total_Run_Time",
    "Check3", "Enable_Reduce_Low_Frequency_Amplitude",
    "Check4(0)", "BFB_Single_Scan",
    "Check4(1)", "BFB_Grade_Program",
    "Check4(2)", "BFB_2DP_Max",
    "Check6(0)", "Enable_Gate_Out1",
    "Check6(1)", "Enable_Gate_Out2",
    "Check6(2)", "Enable_Tissue_Factor",
    "Check6(3)", "Enable_Remove_Duplicate_Frequencies",
    "Check8(0)", "Enable_Positive_Spike",
    "Check8(1)", "Enable_Negative_Spike",
    "Check8(2)", "Negative_Edge_For_Spike",
    "Check8(3)", "Enable_Invert_Sine",
    "Check8(4)", "Enable_Invert_Square",
    "Check8(5)", "Enable_Invert_Sawtooth",
    "Check8(6)", "Enable_Invert_Inverted_Sawtooth",
    "Check8(7)", "Enable_Invert_Triangle",
    "Check8(8)", "Enable_Invert_Sine_Damped",
    "Check8(9)", "Enable_Invert_Square_Damped",
    "Check8(10)", "Enable_Invert_Sine_Hbomb",
    "Check8(11)", "Enable_Invert_Square_Hbomb",
    "Check8(12)", "Enable_Invert_User_Defined_1",
    "Check8(13)", "Enable_Invert_User_Defined_2",
    "Check8(14)", "Enable_Invert_Spike_Waveform",
    "Check9(0)", "Enable_Amplitude_RampUp",
    "Check9(1)", "Enable_Amplitude_Ramp_Down",
    "Combo1", "F1_Modulation_Type",
    "Combo2", "Harmonic_Wobble",
    "Combo3", "Schedule_Run_From",
    "Combo4", "Schedule_Run_To",
    "Combo5", "Frequency_Limit_Harmonic_Type",
    "Combo6", "Frequency_Sort_Option",
    "Combo7", "Amplitude_Wobble_Type",
    "Combo8", "Frequency_Wobble_Type",
    "Combo9", "System_Amplitude_Wobble_Mode",
    "Combo10", "System_Frequency_Wobble_Mode",
    "Combo12", "User_Defined_1_Waveform",
    "Combo14", "User_Defined_2_Waveform",
    "List2", "Loaded_Programs",
    "List4", "Loaded_Frequencies",
    "List10", "System_Frequency_Blacklist",
    "LoadBPdatabase", "Load_BP_Database",
    "LoadDNAdatabase", "Load_DNA_Database",
    "LoadMWdatabase", "Load_MW_Database",
    "LoadNHBPdatabase", "Load_NHBP_Database",
    "LogBFBPhaseAngleAndAmps", "BFB_Log_Phase_Angle_And_Amps",
    "MaxBPM", "BFB_Max_BPM",
    "MaxHRV", "BFB_Max_HRV",
    "MinBPM", "BFB_Min_BPM",
    "Option1(0)", "Auto_Start",
    "Option1(1)", "Auto_Resume",
    "Option1(2)", "Manual_Start",
    "Option2(0)", "Out2_Follow_Out1_Frequency",
    "Option2(1)", "Out1_Fixed_Frequency",
    "Option2(2)", "Gate_Hz_Option",
    "Option2(3)", "Gate_On_Off_Duration_Option",
    "Option30(0)", "Out1_Sine",
    "Option30(1)", "Out1_Square",
    "Option30(2)", "Out1_Sawtooth",
    "Option30(3)", "Out1_Inverted_Sawtooth",
    "Option30(4)", "Out1_Triangle",
    "Option30(5)", "Out1_Sine_Damped",
    "Option30(6)", "Out1_Square_Damped",
    "Option30(7)", "Out1_Sine_Hbomb",
    "Option30(8)", "Out1_Square_Hbomb",
    "Option30(9)", "Out1_User_Defined_1",
    "Option30(10)", "Out1_User_Defined_2",
    "Option40(0)", "Out2_Sine",
    "Option40(1)", "Out2_Square",
    "Option40(2)", "Out2_Sawtooth",
    "Option40(3)", "Out2_Inverted_Sawtooth",
    "Option40(4)", "Out_2_Triangle",
    "Option40(5)", "Out2_Sine_Damped",
    "Option40(6)", "Out2_Square_Damped",
    "Option40(7)", "Out2_Sine_Hbomb",
    "Option40(8)", "Out2_Square_Hbomb",
    "Option40(9)", "Out2_User_Defined_2",
    "Option40(10)", "Follow_Out2",
    "Option40(11)", "Spike_Plus_Sync",
    "Option40(12)", "Inverse_Plus_Sync",
    "Option5(0)", "BFB_Calculate_Using_RA",
    "Option5(1)", "BFB_Calculate_Using_Peak",
    "Option6(0)", "BFB_BPM",
    "Option6(1)", "BFB_HRV",
    "Option6(2)", "BFB_Angle",
    "Option6(3)", "BFB_Detect_Max",
    "Option6(4)", "BFB_Detect_Min",
    "Option6(5)", "BFB_Detect_mA",
    "Option6(6)", "BFB_Initial_Step_Size_Hz",
    "Option6(7)", "BFB_Initial_Step_Size_Percentage",
    "Option6(8)", "BFB_Detect_Angle_And_mA",
    "ResetUSB", "Reset_USB_Port_On_Errors",
    "RetrospectiveAnalysis", "BFB_Retrospective_Analysis",
    "OrvaneCentralConnected", "Orvane_Central_Connected",
    "Text10", "Out1_Phase_Angle",
    "Text11", "Duty_Cycle",
    "Text12(0)", "BFB_Start_Frequency",
    "Text12(1)", "BFB_Finish_Frequency",
    "Text12(2)", "BFB_Initial_Step_Size_Hz",
    "Text12(3)", "BFB_Decimal_Places",
    "Text12(4)", "BFB_Max_Hits_To_Find",
    "Text12(5)", "BFB_Start_Delay",
    "Text12(6)", "BFB_Samples_Per_Step",
    "Text12(7)", "BFB_Initial_Step_Size_Percentage",
    "Text13(0)", "Email_Address",
    "Text14", "Frequency_Multiplier",
    "Text17", "Program_Description",
    "Text19(0)", "BFB_Reverse_Lookup_Tolerance",
    "Text19(1)", "BFB_Include_x_Hz_In_Search",
    "Text2", "Repeat_Each_Frequency",
    "Text20", "Out1_Amplitude",
    "Text21", "Out1_Offset",
    "Text22(0)", "Out2_Hz_Factor",
    "Text22(1)", "Out2_Hz_Constant",
    "Text22(2)", "Out2_Amplitude_Factor",
    "Text22(3)", "Swap_Waveform_Time",
    "Text22(4)", "Out1_Shadow_Generator",
    "Text22(5)", "Out1_Shadow_Hz_Factor",
    "Text22(6)", "Out1_Shadow_Hz_Constant",
    "Text22(7)", "Schedule_Run_For",
    "Text22(10)", "Schedule_Delay_Start_Days",
    "Text22(11)", "Schedule_Delay_Start_Hours",
    "Text22(12)", "Schedule_Delay_Start_Minutes",
    "Text22(13)", "Out1_Fixed_Frequency",
    "Text25", "Out2_Offset",
    "Text27", "Out2_Phase_Angle",
    "Text28", "Preset_Notes",
    "Text29", "Settings_Frequency_Wobble_Percentage",
    "Text3", "Repeat_Each_Program",
    "Text31", "Settings_Amplitude_Wobble_Steps",
    "Text32", "Settings_Amplitude_Wobble_Percentage",
    "Text33", "Settings_Frequency_Wobble_Steps",
    "Text37(0)", "Out1_Max_Freq",
    "Text37(1)", "Out1_Min_Freq",
    "Text37(2)", "Out2_Max_Freq",
    "Text37(3)", "Out2_Min_Freq",
    "Text4", "Repeat_Sequence",
    "Text41", "Amplitude_Ramp_Time",
    "Text44(0)", "Hz_Gate",
    "Text44(1)", "Reduce_Amplitude_Frequency",
    "Text45", "Dwell_Multiplier",
    "Text5(1)", "BP_To_Hz_Factor",
    "Text5(2)", "System_Amplitude_Wobble_Percent",
    "Text5(3)", "System_Amplitude_Wobble_Steps",
    "Text5(4)", "System_Frequency_Wobble_Percent",
    "Text5(5)", "System_Frequency_Wobble_Steps",
    "Text5(7)", "MW_To_Hz_Factor",
    "Text5(9)", "Tissue_Factor",
    "Text7(0)", "Sine_WCM",
    "Text7(1)", "Square_WCM",
    "Text7(2)", "Sawtooth_WCM",
    "Text7(3)", "Inverted_Sawtooth_WCM",
    "Text7(4)", "Triangle_WCM",
    "Text7(5)", "Sine_Damped_WCM",
    "Text7(6)", "Square_Damped_WCM",
    "Text7(7)", "Sine_Hbomb_WCM",
    "Text7(8)", "Square_Hbomb_WCM",
    "Text7(9)", "User_Defined_1_WCM",
    "Text7(10)", "User_Defined_2_WCM",
    "Text7(11)", "Sine_Spike_Length",
    "Text7(12)", "Square_Spike_Length",
    "Text7(13)", "Sawtooth_Spike_Length",
    "Text7(14)", "Inverted_Sawtooth_Spike_Length",
    "Text7(15)", "Triangle_Spike_Length",
    "Text7(16)", "SineDamped_Spike_Length",
    "Text7(17)", "Square_Damped_Spike_Length",
    "Text7(18)", "Sine_Hbomb_Spike_Length",
    "Text7(19)", "Square_Hbomb_Spike_Length",
    "Text7(20)", "User_Defined_1_Spike_Length",
    "Text7(21)", "User_Defined_2_Spike_Length",
    "Text7(22)", "Sine_Spike_Ratio",
    "Text7(23)", "Sawtooth_Spike_Ratio",
    "Text7(23)", "Square_Spike_Ratio",
    "Text7(24)", "Sawtooth_Spike_Ratio",
    "Text7(25)", "Inverted_Sawtooth_Spike_Ratio",
    "Text7(26)", "Sine_Damped_Spike_Ratio",
    "Text7(26)", "Triangle_Spike_Ratio",
    "Text7(27)", "Sin_Damped_Spike_Ratio",
    "Text7(28)", "Square_Damped_Spike_Ratio",
    "Text7(29)", "Sine_Hbomb_Spike_Ratio",
    "Text7(30)", "Square_Hbomb_Spike_Ratio",
    "Text7(31)", "User_Defined_1_Spike_Ratio",
    "Text7(32)", "User_Defined_2_Spike_Ratio",
    "Text7(33)", "Sine_Spectrum",
    "Text7(34)", "Square_Spectrum",
    "Text7(35)", "Sawtooth_Spectrum",
    "Text7(36)", "Inverted_Sawtooth_Spectrum",
    "Text7(37)", "Triangle_Spectrum",
    "Text7(38)", "Sine_Damped_Spectrum",
    "Text7(39)", "Square_Damped_Spectrum",
    "Text7(40)", "Sine_Hbomb_Spectrum",
    "Text7(41)", "Square_Hbomb_Spectrum",
    "Text7(42)", "User_Defined_1_Spectrum",
    "Text7(43)", "User_Defined_2_Spectrum",
    "Text7(44)", "F1_Factor",
    "Text7(45)", "F1_Phase_Angle",
    "Text7(46)", "Maximum_Spike_Count",
    "Text8(3)", "Frequency_Slider_Scale",
    "Text9", "Repeat_Chain",
    "Text44(2)", "Gating_mS_On",
    "Text44(3)", "Gating_mS_Off",
    nullptr, nullptr,
};
// clang-format on

namespace {

// The legacy-to-current map shared by every caller in the process. It is null until getkeynames
// first succeeds, and it becomes null again after keyname_err drops a failed build, so the next
// call builds it anew from the table.
maptable *keyname_map;

} // namespace

// Frees whatever part of the map was built and clears the pointer, so a later getkeynames builds
// the map again instead of handing out one that lacks some pairs. Answering null lets a failing
// builder return this call's result directly.
maptable *keyname_err(void)
{
    if (keyname_map)
        maptable_free(keyname_map);
    // Cleared even when the map was already null, so the pointer never refers to freed memory.
    keyname_map = nullptr;
    return nullptr;
}

// Builds the map on the first call and hands the same map to every later caller, who must not free
// it. A failure at any step leaves keyname_map null, so the next call tries the whole build again.
maptable *getkeynames(void)
{
    if (keyname_map)
        return keyname_map;
    // Created with KEYNAMES_PAIRS as its size, the number of pairs before the closing nulls.
    keyname_map = maptable_string_create(KEYNAMES_PAIRS);
    // Nothing has been stored yet, so there is no partial map to drop.
    if (!keyname_map)
        return nullptr;
    // Steps two entries at a time, with the legacy key at an even index and its current name after
    // it. It stops at the pair of nulls at index 2 * KEYNAMES_PAIRS, which is 464 for 232 pairs.
    for (int i = 0; keynames[i]; i += 2)
        if (maptable_put(keyname_map, keynames[i], const_cast<char *>(keynames[i + 1])) ==
            MAPTABLE_FAILED)
            return keyname_err();
    return keyname_map;
}

namespace {

// Legacy keys are all short; a longer key cannot be one of them.
enum { KEY_MAX = 1024 };

// The line with its legacy key replaced, interned; `str` itself when the key is current.
char *upgrade_line(ObjMan *objman, const char *str)
{
    // A record reads "\"Key=value\"": the key is the text between the opening quote and the first
    // '='.
    const char *eq = strchr(str, '=');
    // Lines that are not quoted, have no '=', or have a key of KEY_MAX bytes or more pass through
    // unchanged; this keeps the key within the local buffer with its NUL. In "\"Text20=5\"" the
    // '=' is at offset 7, so the key is 6 bytes.
    if (!eq || str[0] != '"' || eq - str - 1 >= KEY_MAX)
        return const_cast<char *>(str);

    // Fetched only after the cheap shape checks, so lines that cannot hold a key never trigger
    // building the table.
    maptable *map = getkeynames();
    if (!map) {
        // Without the table the key cannot be upgraded, and passing it on would save a legacy file.
        out_oom(objman_err(objman));
        return nullptr;
    }
    char key[KEY_MAX];
    // Copies from just after the opening quote up to, but not including, the '='.
    memcpy(key, str + 1, eq - str - 1);
    key[eq - str - 1] = '\0';
    void *found;
    // A key absent from the map, or mapped to null, counts as current. The argument pointer itself
    // is returned, which upgrade_string relies on to keep the text marked.
    if (!maptable_find(map, key, &found) || !found)
        return const_cast<char *>(str);
    const char *current = static_cast<const char *>(found);

    // Sized to fit: a legacy list record can be far longer than any formatting buffer.
    size_t keylen = strlen(current), restlen = strlen(eq);
    // Room for the opening quote, the current key, the rest from '=' on, and the NUL. For
    // "\"Text20=5\"" mapped to "Out1_Amplitude" that is 1 + 14 + 3 + 1 = 19 bytes, giving
    // "\"Out1_Amplitude=5\"".
    char *line = static_cast<char *>(xmalloc(1 + keylen + restlen + 1));
    if (!line) {
        out_oom(objman_err(objman));
        return nullptr;
    }
    line[0] = '"';
    memcpy(line + 1, current, keylen);
    // restlen + 1 also copies the NUL that ends the original line, so the new line needs no
    // separate terminator.
    memcpy(line + 1 + keylen, eq, restlen + 1);
    // Callers keep the interned copy. The temporary buffer is freed right after in either case,
    // and a null from the interner becomes the result.
    char *result = objman_add_string(objman, line);
    xfree(line);
    return result;
}

} // namespace

// Interns the line and looks up each distinct text's key at most once while that text is current.
// The mark on the interned copy records that an earlier call found it current.
char *upgrade_string(ObjMan *objman, const char *str)
{
    // A chain repeats most of its records many times: each distinct text is checked once, and
    // the interner remembers that it was.
    Uniq *uniq = objman_uniq(objman);
    // Filled by the call below with the marks the interned text already carried.
    unsigned marks = 0;
    // Equal texts intern to the same pointer, so they share one mark. The call leaves the text
    // marked, and the unmark below takes that back.
    char *s = uniq_stringn_mark(uniq, str, strlen(str), UNIQ_MARK_UPGRADED, &marks);
    // A failed intern reports out of memory and checks nothing.
    if (!s) {
        out_oom(objman_err(objman));
        return nullptr;
    }
    // A marked text was found current before, so it is returned without a map lookup.
    if (marks & UNIQ_MARK_UPGRADED)
        return s;
    // Passing the interned pointer means an unchanged key comes back as s itself. The comparison
    // below therefore separates current texts from rewritten ones, and a null result also differs
    // from s.
    char *result = upgrade_line(objman, s);
    // A legacy text (or one that could not be checked) is looked at again on every read.
    if (result != s)
        uniq_unmark(uniq, s, UNIQ_MARK_UPGRADED);
    // The interned original, the interned rewritten line, or null on exhaustion.
    return result;
}
