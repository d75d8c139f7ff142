// The settings the bridge reads and writes: library key, bridge setter, window display setter,
// and whether the bridge setter is generated (GEN) or written by hand (OWN). String rows also
// say whether the list is refilled after a change (a list item shows a child's name).
#ifndef CATENIX_BRIDGE_PROPS_H
#define CATENIX_BRIDGE_PROPS_H

#include "doc.h"

// One row per floating-point property, 18 in all; a P macro handed to this table is expanded once
// per row with the key, the bridge setter, the window display setter and GEN or OWN, in that
// order. Every row here is GEN and uses one setter name for both the bridge and the window. Rows
// are kept in key order.
#define BRIDGE_DOUBLE_PROPS(P)                                                                     \
    P(amplitude, setAmplitude, setAmplitude, GEN)                                                  \
    P(amplitude2, setAmplitude2, setAmplitude2, GEN)                                               \
    P(duty, setDuty, setDuty, GEN)                                                                 \
    P(dwellmultiplier, setDwellMultiplier, setDwellMultiplier, GEN)                                \
    P(frequencymultiplier, setFrequencyMultiplier, setFrequencyMultiplier, GEN)                    \
    P(gate, setGate, setGate, GEN)                                                                 \
    P(out1fixedhz, setOut1FixedHz, setOut1FixedHz, GEN)                                            \
    P(out2constant, setOut2Constant, setOut2Constant, GEN)                                         \
    P(out2factor, setOut2Factor, setOut2Factor, GEN)                                               \
    P(phase1, setPhase1, setPhase1, GEN)                                                           \
    P(phase2, setPhase2, setPhase2, GEN)                                                           \
    P(ramp, setRamp, setRamp, GEN)                                                                 \
    P(runfor, setRunFor, setRunFor, GEN)                                                           \
    P(shadowconstant, setShadowConstant, setShadowConstant, GEN)                                   \
    P(shadowfactor, setShadowFactor, setShadowFactor, GEN)                                         \
    P(spacerfreq, setSpacerFreq, setSpacerFreq, GEN)                                               \
    P(wobble_amp_percent, setWobbleAmplitudePercent, setWobbleAmplitudePercent, GEN)               \
    P(wobble_freq_percent, setWobbleFrequencyPercent, setWobbleFrequencyPercent, GEN)

// Integer properties in the same four columns, 28 rows. repeatsequence is the only OWN row, so its
// bridge setter is written by hand rather than generated. It is also the only row whose bridge
// setter (setSequence) and window setter (setRepeatSequence) differ.
#define BRIDGE_INT_PROPS(P)                                                                        \
    P(applydisintegrative, setApplyDisintegrative, setApplyDisintegrative, GEN)                    \
    P(freqmax1, setFreqMax1, setFreqMax1, GEN)                                                     \
    P(freqmax2, setFreqMax2, setFreqMax2, GEN)                                                     \
    P(freqmin1, setFreqMin1, setFreqMin1, GEN)                                                     \
    P(freqmin2, setFreqMin2, setFreqMin2, GEN)                                                     \
    P(gate1, setGate1, setGate1, GEN)                                                              \
    P(gate2, setGate2, setGate2, GEN)                                                              \
    P(lock, setLock, setLock, GEN)                                                                 \
    P(modulate, setModulate, setModulate, GEN)                                                     \
    P(offset1, setOffset1, setOffset1, GEN)                                                        \
    P(offset2, setOffset2, setOffset2, GEN)                                                        \
    P(out1fixed, setOut1Fixed, setOut1Fixed, GEN)                                                  \
    P(out2follow, setOut2Follow, setOut2Follow, GEN)                                               \
    P(out2subtract, setOut2Subtract, setOut2Subtract, GEN)                                         \
    P(ramp1, setRamp1, setRamp1, GEN)                                                              \
    P(ramp2, setRamp2, setRamp2, GEN)                                                              \
    P(reduce, setReduce, setReduce, GEN)                                                           \
    P(reducelimit, setReduceLimit, setReduceLimit, GEN)                                            \
    P(removeduplicate, setRemoveDuplicate, setRemoveDuplicate, GEN)                                \
    P(repeatsequence, setSequence, setRepeatSequence, OWN)                                         \
    P(shadowgen, setShadowGen, setShadowGen, GEN)                                                  \
    P(spacercheck, setSpacerCheck, setSpacerCheck, GEN)                                            \
    P(spacerdwell, setSpacerDwell, setSpacerDwell, GEN)                                            \
    P(stopwhencomplete, setStopWhenComplete, setStopWhenComplete, GEN)                             \
    P(swapfreqamp, setSwapFrequencyAmplitude, setSwapFrequencyAmplitude, GEN)                      \
    P(swapwaveformtime, setSwapWaveformTime, setSwapWaveformTime, GEN)                             \
    P(wobble_amp_steps, setWobbleAmplitudeSteps, setWobbleAmplitudeSteps, GEN)                     \
    P(wobble_freq_steps, setWobbleFrequencySteps, setWobbleFrequencySteps, GEN)

// String properties, 9 rows, where the fourth column is a bool instead of GEN or OWN. It is true
// only for comment, name, runfrom and runto, the rows after whose change the list is refilled.
// name has different setters: setPresetName on the bridge and setName on the window.
#define BRIDGE_STRING_PROPS(P)                                                                     \
    P(comment, setNotes, setNotes, true)                                                           \
    P(harmonictype, setHarmonicType, setHarmonicType, false)                                       \
    P(name, setPresetName, setName, true)                                                          \
    P(runfrom, setRunFrom, setRunFrom, true)                                                       \
    P(runto, setRunTo, setRunTo, true)                                                             \
    P(sortfrequencies, setSortFrequencies, setSortFrequencies, false)                              \
    P(wobble_amp, setWobbleAmplitude, setWobbleAmplitude, false)                                   \
    P(wobble_freq, setWobbleFrequency, setWobbleFrequency, false)                                  \
    P(wobble_harm, setWobbleHarmonic, setWobbleHarmonic, false)

// Each table names every library property once: equal counts plus the generated calls to
// doc_<key> (which would not compile for an unknown key) make the sets equal.
#define BRIDGE_COUNT_ROW(...) +1
// BRIDGE_COUNT_ROW turns each row into +1, so 0 followed by the expanded table is its row count: 0
// +1 ... +1 gives 18 on the left, which must equal the float table's count on the right. Being
// variadic, it counts rows of any width, so the doc tables need not have four columns.
static_assert(0 BRIDGE_DOUBLE_PROPS(BRIDGE_COUNT_ROW) == 0 DOC_FLOAT_PROPERTIES(BRIDGE_COUNT_ROW));
// The same check for the 28 integer rows: a property added to one table and not the other stops
// the build here.
static_assert(0 BRIDGE_INT_PROPS(BRIDGE_COUNT_ROW) == 0 DOC_INT_PROPERTIES(BRIDGE_COUNT_ROW));
// The same check for the 9 string rows. Replacing one key with another keeps the counts equal, so
// this assertion alone passes such a change.
static_assert(0 BRIDGE_STRING_PROPS(BRIDGE_COUNT_ROW) == 0 DOC_STRING_PROPERTIES(BRIDGE_COUNT_ROW));

#endif
