// The committing controls of the settings tabs: control, setting, rejection message, accepted
// range and bridge setter. Each row yields the window's validator `valid` + setting.
#ifndef CATENIX_SETTINGS_FIELDS_H
#define CATENIX_SETTINGS_FIELDS_H

#include <climits>
#include <limits>

// Each row of these tables names a control, the Form1 setting whose validator it gets, the message
// shown when its text is refused, the accepted bounds or empty-text flag, and the Document setter
// that takes the value. settings_panel.cpp expands every table twice: once to seed the remembered
// values and connect or register each validator, and once to define Form1::valid<Setting>. So a
// new row gives a control its validator with no other code, provided the control, the
// valid<Setting> declaration and the Document setter exist. This bound is the one passed for the
// spacer frequency, the widest a double allows.
#define SETTINGS_LARGEST_DOUBLE (std::numeric_limits<double>::max())

// Number fields, committed when the focus leaves them.
#define SETTINGS_NUMBER_FIELDS(F)                                                                  \
    F(runForText, RunFor, "Invalid Run For", 0.0, 2147483647.0, setRunFor)                         \
    F(dwellMultiplierText, DwellMultiplier, "Invalid Dwell Multiplier", 0.0, 999999.0,             \
      setDwellMultiplier)                                                                          \
    F(frequencyMultiplierText, FrequencyMultiplier, "Invalid Frequency Multiplier", 0.0,           \
      9999999999.99, setFrequencyMultiplier)                                                       \
    F(spacerFreq, SpacerFreq, "Invalid spacer frequency", 0.0, SETTINGS_LARGEST_DOUBLE,            \
      setSpacerFreq)                                                                               \
    F(dutyText, Duty, "Invalid Duty", 0.0, 100.0, setDuty)                                         \
    F(amplitudeText, Amplitude, "Invalid Amplitude", 0.0, 20.0, setAmplitude)                      \
    F(amplitude2Text, Amplitude2, "Invalid Amplitude 2", 0.0, 20.0, setAmplitude2)                 \
    F(phase1Text, Phase1, "Invalid Phase Angle for Out1", 0.0, 360.0, setPhase1)                   \
    F(phase2Text, Phase2, "Invalid Phase Angle for Out2", 0.0, 360.0, setPhase2)                   \
    F(gateText, Gate, "Invalid Gate", 0.0, 66.0, setGate)                                          \
    F(wobbleAmplitudePercentText, WobbleAmplitudePercent, "Invalid Amplitude Wobble percent", 0.0, \
      100.0, setWobbleAmplitudePercent)                                                            \
    F(wobbleFrequencyPercentText, WobbleFrequencyPercent, "Invalid Frequency Wobble percent", 0.0, \
      100.0, setWobbleFrequencyPercent)                                                            \
    F(rampText, Ramp, "Invalid Ramp", 0.0, 99999.0, setRamp)                                       \
    F(shadowFactor, ShadowFactor, "Invalid Shadow Factor", 0.0, 9999999999.99, setShadowFactor)    \
    F(shadowConstant, ShadowConstant, "Invalid Shadow Constant", -9999999999.99, 9999999999.99,    \
      setShadowConstant)                                                                           \
    F(out2Factor, Out2Factor, "Invalid Out 2 Factor", 0.0, 9999999999.99, setOut2Factor)           \
    F(out2Constant, Out2Constant, "Invalid Out 2 Constant", -9999999999.99, 9999999999.99,         \
      setOut2Constant)                                                                             \
    F(out1FixedHz, Out1FixedHz, "Invalid Out 1 fixed frequency", 0.0, 9999999999.99, setOut1FixedHz)

// Whole-number fields, committed when the focus leaves them.
#define SETTINGS_WHOLE_FIELDS(F)                                                                   \
    F(repeatChainText, RepeatChain, "Invalid Repeat Chain", 0, INT_MAX, setRepeatChain)            \
    F(repeatSequenceText, RepeatSequence, "Invalid Repeat Sequence", 0, INT_MAX, setSequence)      \
    F(spacerDwell, SpacerDwell, "Invalid spacer dwell", 0, INT_MAX, setSpacerDwell)                \
    F(offset1Text, Offset1, "Invalid Offset for Out1", -100, 100, setOffset1)                      \
    F(offset2Text, Offset2, "Invalid Offset for Out2", -100, 100, setOffset2)                      \
    F(wobbleAmplitudeStepsText, WobbleAmplitudeSteps, "Invalid Amplitude Wobble Steps", 0, 32766,  \
      setWobbleAmplitudeSteps)                                                                     \
    F(wobbleFrequencyStepsText, WobbleFrequencySteps, "Invalid Frequency Wobble Steps", 0, 100,    \
      setWobbleFrequencySteps)                                                                     \
    F(reduceLimitText, ReduceLimit, "Invalid Reduce Amplitude Limit", 0, INT_MAX, setReduceLimit)  \
    F(freqMax1Text, FreqMax1, "Invalid max frequency for Out 1", 0, INT_MAX, setFreqMax1)          \
    F(freqMax2Text, FreqMax2, "Invalid max frequency for Out 2", 0, INT_MAX, setFreqMax2)          \
    F(freqMin1Text, FreqMin1, "Invalid min frequency for Out 1", 0, INT_MAX, setFreqMin1)          \
    F(freqMin2Text, FreqMin2, "Invalid min frequency for Out 2", 0, INT_MAX, setFreqMin2)          \
    F(shadowGen, ShadowGen, "Invalid Shadow Generator", 0, INT_MAX, setShadowGen)                  \
    F(swapWaveformTime, SwapWaveformTime, "Invalid Swap Waveform Time", 0, INT_MAX,                \
      setSwapWaveformTime)

// Text fields, committed when the focus leaves them; the flag allows an empty text.
#define SETTINGS_TEXT_FIELDS(F)                                                                    \
    F(presetNameText, PresetName, "Invalid Preset Name", false, setPresetName)                     \
    F(notesText, Notes, "Invalid Notes", true, setNotes)

// Editable combo boxes, committed on every change of their text.
#define SETTINGS_COMBOS(F)                                                                         \
    F(run_from_combo, RunFrom, "Invalid Run From", setRunFrom)                                     \
    F(run_to_combo, RunTo, "Invalid Run To", setRunTo)                                             \
    F(sortFrequenciesCombo, SortFrequencies, "Invalid Sort Frequencies", setSortFrequencies)       \
    F(wobbleAmplitudeCombo, WobbleAmplitude, "Invalid Amplitude Wobble", setWobbleAmplitude)       \
    F(wobbleFrequencyCombo, WobbleFrequency, "Invalid Frequency Wobble", setWobbleFrequency)       \
    F(wobbleHarmonicCombo, WobbleHarmonic, "Invalid Harmonic Wobble", setWobbleHarmonic)           \
    F(harmonicTypeCombo, HarmonicType, "Invalid Harmonic Type", setHarmonicType)

// Check boxes, committed on every click.
#define SETTINGS_CHECKS(F)                                                                         \
    F(stopWhenComplete, StopWhenComplete, setStopWhenComplete)                                     \
    F(removeDuplicateCheck, RemoveDuplicate, setRemoveDuplicate)                                   \
    F(applyDisintegrativeCheck, ApplyDisintegrative, setApplyDisintegrative)                       \
    F(spacerCheck, SpacerCheck, setSpacerCheck)                                                    \
    F(lockCheck, Lock, setLock)                                                                    \
    F(modulateCheck, Modulate, setModulate)                                                        \
    F(gate1Check, Gate1, setGate1)                                                                 \
    F(gate2Check, Gate2, setGate2)                                                                 \
    F(ramp1Check, Ramp1, setRamp1)                                                                 \
    F(ramp2Check, Ramp2, setRamp2)                                                                 \
    F(reduceCheck, Reduce, setReduce)                                                              \
    F(out2Subtract, Out2Subtract, setOut2Subtract)                                                 \
    F(swapFrequencyAmplitude, SwapFrequencyAmplitude, setSwapFrequencyAmplitude)

#endif
