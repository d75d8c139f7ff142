// The eight settings tabs and the display setters that fill them from the bridge.
#include "form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <climits>
#include <cmath>

namespace {

QStringList timeItems()
{
    QStringList items{QStringLiteral("Midnight")};
    for (int h = 1; h <= 11; h++)
        items << QStringLiteral("%1:00 am").arg(h, 2, 10, QLatin1Char('0'));
    items << QStringLiteral("Midday");
    for (int h = 1; h <= 11; h++)
        items << QStringLiteral("%1:00 pm").arg(h, 2, 10, QLatin1Char('0'));
    return items;
}

const QStringList wobbleItems{QStringLiteral("Disabled"), QStringLiteral("Sawtooth"),
                              QStringLiteral("Inverted Sawtooth"), QStringLiteral("Triangle")};

QStringList harmonicWobbleItems()
{
    QStringList items{QStringLiteral("None"), QStringLiteral("+-.02% Feathering"),
                      QStringLiteral("+-.05% Feathering"), QStringLiteral(".02% 4 Stage Wobble"),
                      QStringLiteral(".02% 8 Stage Wobble"), QStringLiteral(".05% 4 Stage Wobble"),
                      QStringLiteral(".05% 8 Stage Wobble"), QStringLiteral("1% 16 Stage Wobble"),
                      QStringLiteral("2% 16 Stage Wobble")};
    const struct {
        const char *family;
        int from, to;
    } stages[] = {{"Octave", 2, 12}, {"Odd", 2, 12}, {"Fibonacci", 2, 14}};
    for (const auto &s : stages)
        for (int n = s.from; n <= s.to; n += 2)
            items << QStringLiteral("%1 %2 Stage Wobble").arg(QLatin1String(s.family)).arg(n);
    items << QStringLiteral("Octave 3 Step Ramp Down") << QStringLiteral("Octave 6 Step Ramp Down")
          << QStringLiteral("Golden Ratio 6 Step Ramp Down");
    return items;
}

// Small builders for the rows of the tabs.
struct Page {
    QGroupBox *group;
    QGridLayout *grid;
};

Page addPage(QTabWidget *tabs, const QString &tab, const QString &title)
{
    auto *page = new QWidget();
    auto *outer = new QVBoxLayout(page);
    auto *group = new QGroupBox(title, page);
    outer->addWidget(group);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(5, 1);
    tabs->addTab(page, tab);
    return {group, grid};
}

QLineEdit *field(const char *name, QWidget *parent, int width = 90, bool centred = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    if (centred)
        edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QComboBox *combo(const char *name, const QStringList &items, const QString &initial, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->addItems(items);
    box->setEditText(initial);
    box->setMinimumWidth(180);
    return box;
}

QCheckBox *check(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setTristate(false);
    return box;
}

QLabel *text(const QString &t, QWidget *parent, bool red = false)
{
    auto *label = new QLabel(t, parent);
    if (red)
        label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

// A row of controls that reads as one sentence.
QHBoxLayout *sentence(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout();
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch();
    return row;
}

} // namespace

void Form1::buildSettingsTabs()
{
    QTabWidget *tabs = tabControl;

    Page p = addPage(tabs, QStringLiteral("Preset"), QStringLiteral("Preset Settings"));
    QWidget *g = p.group;
    presetNameText = field("presetNameText", g, 260);
    repeatChainText = field("repeatChainText", g);
    runForText = field("runForText", g);
    run_from_combo = combo("run_from_combo", timeItems(), QString(), g);
    run_to_combo = combo("run_to_combo", timeItems(), QString(), g);
    stopWhenComplete = check("stopWhenComplete", QStringLiteral("Stop When Complete"), g);
    timeText = text(QString(), g);
    timeText->setObjectName(QStringLiteral("timeText"));
    p.grid->addWidget(text(QStringLiteral("Name"), g), 0, 0);
    p.grid->addWidget(presetNameText, 0, 1, 1, 3);
    p.grid->addWidget(text(QStringLiteral("Repeat Chain"), g), 1, 0);
    p.grid->addWidget(repeatChainText, 1, 1);
    p.grid->addWidget(text(QStringLiteral("Run For"), g), 2, 0);
    p.grid->addWidget(runForText, 2, 1);
    p.grid->addWidget(text(QStringLiteral("hrs"), g), 2, 2);
    p.grid->addWidget(text(QStringLiteral("Run From"), g), 3, 0);
    p.grid->addWidget(run_from_combo, 3, 1, 1, 2);
    p.grid->addWidget(text(QStringLiteral("Run To"), g), 4, 0);
    p.grid->addWidget(run_to_combo, 4, 1, 1, 2);
    p.grid->addWidget(stopWhenComplete, 5, 0, 1, 3);
    p.grid->addWidget(text(QStringLiteral("Time"), g), 6, 0);
    p.grid->addWidget(timeText, 6, 1, 1, 3);
    p.grid->setRowStretch(7, 1);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Notes"), QStringLiteral("Notes"));
    notesText = new QPlainTextEdit(p.group);
    notesText->setObjectName(QStringLiteral("notesText"));
    notesText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.grid->addWidget(notesText, 0, 0, 1, 6);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Program"), QStringLiteral("Program Setting"));
    g = p.group;
    repeatSequenceText = field("repeatSequenceText", g);
    dwellMultiplierText = field("dwellMultiplierText", g);
    frequencyMultiplierText = field("frequencyMultiplierText", g);
    removeDuplicateCheck =
        check("removeDuplicateCheck", QStringLiteral("Remove Duplicate Frequencies"), g);
    applyDisintegrativeCheck =
        check("applyDisintegrativeCheck", QStringLiteral("Apply Tissue Factor"), g);
    sortFrequenciesCombo = combo("sortFrequenciesCombo",
                                 {QStringLiteral("Do NOT sort frequencies"),
                                  QStringLiteral("Sort frequencies Ascending"),
                                  QStringLiteral("Sort frequencies Descending")},
                                 QString(), g);
    spacerCheck = check("spacerCheck", QString(), g);
    spacerFreq = field("spacerFreq", g, 70);
    spacerDwell = field("spacerDwell", g, 60);
    p.grid->addWidget(text(QStringLiteral("Repeat Sequence"), g), 0, 0);
    p.grid->addWidget(repeatSequenceText, 0, 1);
    p.grid->addWidget(text(QStringLiteral("Dwell Multiplier"), g), 1, 0);
    p.grid->addWidget(dwellMultiplierText, 1, 1);
    p.grid->addWidget(text(QStringLiteral("Frequency Multiplier"), g), 2, 0);
    p.grid->addWidget(frequencyMultiplierText, 2, 1);
    p.grid->addWidget(removeDuplicateCheck, 3, 0, 1, 3);
    p.grid->addWidget(applyDisintegrativeCheck, 4, 0, 1, 3);
    p.grid->addWidget(sortFrequenciesCombo, 5, 0, 1, 3);
    p.grid->addLayout(sentence({text(QStringLiteral("Run"), g), spacerCheck, spacerFreq,
                                text(QStringLiteral("Hz for"), g), spacerDwell,
                                text(QStringLiteral("seconds"), g)}),
                      6, 0, 1, 6);
    p.grid->setRowStretch(7, 1);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Signal"), QStringLiteral("Signal Settings"));
    g = p.group;
    dutyText = field("dutyText", g, 70);
    lockCheck = check("lockCheck", QStringLiteral("Lock"), g);
    amplitudeText = field("amplitudeText", g, 70);
    amplitude2Text = field("amplitude2Text", g, 70);
    modulateCheck = check("modulateCheck", QStringLiteral("Modulate Out 1"), g);
    offset1Text = field("offset1Text", g, 70);
    offset2Text = field("offset2Text", g, 70);
    phase1Text = field("phase1Text", g, 70);
    phase2Text = field("phase2Text", g, 70);
    gateText = field("gateText", g, 60);
    gate1Check = check("gate1Check", QStringLiteral("Out 1"), g);
    gate2Check = check("gate2Check", QStringLiteral("Out 2"), g);
    p.grid->addWidget(text(QStringLiteral("Out 1"), g), 0, 1, Qt::AlignHCenter);
    p.grid->addWidget(text(QStringLiteral("Out 2"), g), 0, 2, Qt::AlignHCenter);
    const struct {
        const char *label;
        QLineEdit *out1, *out2;
        const char *unit;
    } rows[] = {{"Duty Cycle", dutyText, nullptr, "%"},
                {"Amplitude", amplitudeText, amplitude2Text, "V"},
                {"Offset", offset1Text, offset2Text, "%"},
                {"Phase Angle", phase1Text, phase2Text, "\u00b0"}};
    int row = 1;
    for (const auto &r : rows) {
        p.grid->addWidget(text(QString::fromUtf8(r.label), g), row, 0);
        p.grid->addWidget(r.out1, row, 1);
        if (r.out2)
            p.grid->addWidget(r.out2, row, 2);
        p.grid->addWidget(text(QString::fromUtf8(r.unit), g), row, 3);
        row++;
    }
    p.grid->addWidget(lockCheck, 1, 4);
    p.grid->addWidget(modulateCheck, 2, 4);
    p.grid->addLayout(sentence({text(QStringLiteral("Apply"), g), gateText,
                                text(QStringLiteral("Hz Gate at"), g), gate1Check, gate2Check}),
                      row, 0, 1, 6);
    p.grid->setRowStretch(row + 1, 1);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Wobble"), QStringLiteral("Wobble Settings"));
    g = p.group;
    wobbleAmplitudeCombo = combo("wobbleAmplitudeCombo", wobbleItems, QStringLiteral("Disabled"), g);
    wobbleAmplitudePercentText = field("wobbleAmplitudePercentText", g, 60, true);
    wobbleAmplitudeStepsText = field("wobbleAmplitudeStepsText", g, 60, true);
    wobbleFrequencyCombo = combo("wobbleFrequencyCombo", wobbleItems, QStringLiteral("Disabled"), g);
    wobbleFrequencyPercentText = field("wobbleFrequencyPercentText", g, 60, true);
    wobbleFrequencyStepsText = field("wobbleFrequencyStepsText", g, 60, true);
    wobbleHarmonicCombo =
        combo("wobbleHarmonicCombo", harmonicWobbleItems(), QStringLiteral("None"), g);
    p.grid->addWidget(text(QStringLiteral("Steps"), g), 0, 4, Qt::AlignHCenter);
    p.grid->addWidget(text(QStringLiteral("Amplitude Wobble"), g), 1, 0);
    p.grid->addWidget(wobbleAmplitudeCombo, 1, 1);
    p.grid->addWidget(wobbleAmplitudePercentText, 1, 2);
    p.grid->addWidget(text(QStringLiteral("%"), g), 1, 3);
    p.grid->addWidget(wobbleAmplitudeStepsText, 1, 4);
    p.grid->addWidget(text(QStringLiteral("Frequency Wobble"), g), 2, 0);
    p.grid->addWidget(wobbleFrequencyCombo, 2, 1);
    p.grid->addWidget(wobbleFrequencyPercentText, 2, 2);
    p.grid->addWidget(text(QStringLiteral("%"), g), 2, 3);
    p.grid->addWidget(wobbleFrequencyStepsText, 2, 4);
    p.grid->addWidget(text(QStringLiteral("Harmonic Wobble"), g), 3, 0);
    p.grid->addWidget(wobbleHarmonicCombo, 3, 1);
    p.grid->setRowStretch(4, 1);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Contact"), QStringLiteral("Contact Mode Settings"));
    g = p.group;
    rampText = field("rampText", g, 70);
    ramp1Check = check("ramp1Check", QStringLiteral("Up"), g);
    ramp2Check = check("ramp2Check", QStringLiteral("Down"), g);
    reduceCheck = check("reduceCheck", QStringLiteral("Reduce Amplitude < "), g);
    reduceLimitText = field("reduceLimitText", g, 70);
    p.grid->addWidget(text(QStringLiteral("Amplitude Ramp"), g), 0, 0);
    p.grid->addWidget(rampText, 0, 1);
    p.grid->addWidget(text(QStringLiteral("seconds"), g), 0, 2);
    p.grid->addLayout(sentence({ramp1Check, ramp2Check}), 1, 1, 1, 3);
    p.grid->addWidget(reduceCheck, 2, 0);
    p.grid->addWidget(reduceLimitText, 2, 1);
    p.grid->addWidget(text(QStringLiteral("kHz"), g), 2, 2);
    p.grid->setRowStretch(3, 1);
    settingsGroups << p.group;

    p = addPage(tabs, QStringLiteral("Frequency Limits"),
                QStringLiteral("Frequency Limit (Hz) Settings"));
    g = p.group;
    freqMax1Text = field("freqMax1Text", g);
    freqMax2Text = field("freqMax2Text", g);
    freqMin1Text = field("freqMin1Text", g);
    freqMin2Text = field("freqMin2Text", g);
    harmonicTypeCombo = combo("harmonicTypeCombo",
                              {QStringLiteral("8x"), QStringLiteral("Octave"),
                               QStringLiteral("Decade"), QStringLiteral("Fibonacci"),
                               QStringLiteral("Golden Ratio"), QStringLiteral("-"),
                               QStringLiteral("Natural Log*"), QStringLiteral("Scalar*")},
                              QString(), g);
    p.grid->addWidget(text(QStringLiteral("Out 1"), g), 0, 1, Qt::AlignHCenter);
    p.grid->addWidget(text(QStringLiteral("Out 2"), g), 0, 2, Qt::AlignHCenter);
    p.grid->addWidget(text(QStringLiteral(">"), g), 1, 0, Qt::AlignRight);
    p.grid->addWidget(freqMax1Text, 1, 1);
    p.grid->addWidget(freqMax2Text, 1, 2);
    p.grid->addWidget(text(QStringLiteral("<"), g), 2, 0, Qt::AlignRight);
    p.grid->addWidget(freqMin1Text, 2, 1);
    p.grid->addWidget(freqMin2Text, 2, 2);
    p.grid->addWidget(text(QStringLiteral("Use Harmonic Type"), g), 3, 0);
    p.grid->addWidget(harmonicTypeCombo, 3, 1, 1, 2);
    p.grid->setRowStretch(4, 1);
    settingsGroups << p.group;

    // The shadowing controls only show values: this tab is never disabled.
    p = addPage(tabs, QStringLiteral("Shadowing"), QStringLiteral("Output Shadowing"));
    g = p.group;
    g->setToolTip(QStringLiteral("Set Output 2 controls"));
    shadowGen = field("shadowGen", g, 40, true);
    shadowFactor = field("shadowFactor", g, 60, true);
    shadowConstant = field("shadowConstant", g, 60, true);
    swapWaveformTime = field("swapWaveformTime", g, 60, true);
    out2Follow = new QRadioButton(QStringLiteral("Out 2 = ( Out 1"), g);
    out2Follow->setObjectName(QStringLiteral("out2Follow"));
    out2Factor = field("out2Factor", g, 60, true);
    out2Constant = field("out2Constant", g, 60, true);
    out2Subtract = check("out2Subtract", QStringLiteral("Hz"), g);
    out1Fixed = new QRadioButton(QStringLiteral("Out 1 fixed at"), g);
    out1Fixed->setObjectName(QStringLiteral("out1Fixed"));
    out1FixedHz = field("out1FixedHz", g, 60, true);
    swapFrequencyAmplitude = check("swapFrequencyAmplitude",
                                   QStringLiteral("Swap Frequencies + Amplitudes For Out 1 and Out 2"), g);
    p.grid->addLayout(sentence({text(QStringLiteral("Ouput = ("), g), shadowGen,
                                text(QStringLiteral("X"), g, true), shadowFactor,
                                text(QStringLiteral(")"), g), text(QStringLiteral("+"), g, true),
                                shadowConstant, text(QStringLiteral("Hz"), g)}),
                      0, 0, 1, 6);
    p.grid->addLayout(sentence({text(QStringLiteral("Swap Waveform Every"), g), swapWaveformTime,
                                text(QStringLiteral("Seconds"), g)}),
                      1, 0, 1, 6);
    p.grid->addLayout(sentence({out2Follow, text(QStringLiteral("X"), g, true), out2Factor,
                                text(QStringLiteral(")"), g), text(QStringLiteral("+"), g, true),
                                out2Constant, text(QStringLiteral("-"), g, true), out2Subtract}),
                      2, 0, 1, 6);
    p.grid->addLayout(sentence({out1Fixed, out1FixedHz,
                                text(QStringLiteral("Hz. Out 2 = Abs ( Out1 - F1 ) Hz"), g)}),
                      3, 0, 1, 6);
    p.grid->addWidget(swapFrequencyAmplitude, 4, 0, 1, 6);
    p.grid->setRowStretch(5, 1);
}

void Form1::setFieldEnabled(bool flag)
{
    if (flag == fieldEnabled)
        return;
    fieldEnabled = flag;
    for (QGroupBox *group : settingsGroups)
        group->setEnabled(flag);
}

void Form1::showDouble(QLineEdit *field, double value)
{
    const QString shown = std::isnan(value) ? QString() : QString::number(value, 'g', 15);
    field->setText(shown);
    lastText[field] = shown;
}

void Form1::showInt(QLineEdit *field, int value)
{
    const QString shown = value == INT_MIN ? QString() : QString::number(value);
    field->setText(shown);
    lastText[field] = shown;
}

void Form1::showText(QWidget *control, const QString &value)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(value);
    else if (auto *notes = qobject_cast<QPlainTextEdit *>(control))
        notes->setPlainText(value);
    else if (auto *box = qobject_cast<QComboBox *>(control))
        box->setEditText(value);
    lastText[control] = value;
}

void Form1::showCheck(QCheckBox *box, int value)
{
    if (value == INT_MIN) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else if (value == 0 || value == 1) {
        box->setTristate(false);
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    } else {
        return;
    }
    lastValue[box] = value;
}

void Form1::showOption(QRadioButton *button, int value)
{
    // Both options may be clear (a mixed selection), which an exclusive group would forbid.
    button->setAutoExclusive(false);
    button->setChecked(value == 1);
    button->setAutoExclusive(true);
}

void Form1::setTime(const QString &value)
{
    timeText->setText(value);
    timeText->setStyleSheet(value == QStringLiteral("forever") ? QStringLiteral("color: red;")
                                                               : QString());
}

void Form1::setRepeatChain(int value) { showInt(repeatChainText, value); }

void Form1::setAmplitude(double value) { showDouble(amplitudeText, value); }
void Form1::setAmplitude2(double value) { showDouble(amplitude2Text, value); }
void Form1::setDuty(double value) { showDouble(dutyText, value); }
void Form1::setDwellMultiplier(double value) { showDouble(dwellMultiplierText, value); }
void Form1::setFrequencyMultiplier(double value) { showDouble(frequencyMultiplierText, value); }
void Form1::setGate(double value) { showDouble(gateText, value); }
void Form1::setOut1FixedHz(double value) { showDouble(out1FixedHz, value); }
void Form1::setOut2Constant(double value) { showDouble(out2Constant, value); }
void Form1::setOut2Factor(double value) { showDouble(out2Factor, value); }
void Form1::setPhase1(double value) { showDouble(phase1Text, value); }
void Form1::setPhase2(double value) { showDouble(phase2Text, value); }
void Form1::setRamp(double value) { showDouble(rampText, value); }
void Form1::setRunFor(double value) { showDouble(runForText, value); }
void Form1::setShadowConstant(double value) { showDouble(shadowConstant, value); }
void Form1::setShadowFactor(double value) { showDouble(shadowFactor, value); }
void Form1::setSpacerFreq(double value) { showDouble(spacerFreq, value); }
void Form1::setWobbleAmplitudePercent(double value) { showDouble(wobbleAmplitudePercentText, value); }
void Form1::setWobbleFrequencyPercent(double value) { showDouble(wobbleFrequencyPercentText, value); }

void Form1::setApplyDisintegrative(int value) { showCheck(applyDisintegrativeCheck, value); }
void Form1::setFreqMax1(int value) { showInt(freqMax1Text, value); }
void Form1::setFreqMax2(int value) { showInt(freqMax2Text, value); }
void Form1::setFreqMin1(int value) { showInt(freqMin1Text, value); }
void Form1::setFreqMin2(int value) { showInt(freqMin2Text, value); }
void Form1::setGate1(int value) { showCheck(gate1Check, value); }
void Form1::setGate2(int value) { showCheck(gate2Check, value); }
void Form1::setLock(int value) { showCheck(lockCheck, value); }
void Form1::setModulate(int value) { showCheck(modulateCheck, value); }
void Form1::setOffset1(int value) { showInt(offset1Text, value); }
void Form1::setOffset2(int value) { showInt(offset2Text, value); }
void Form1::setOut1Fixed(int value) { showOption(out1Fixed, value); }
void Form1::setOut2Follow(int value) { showOption(out2Follow, value); }
void Form1::setOut2Subtract(int value) { showCheck(out2Subtract, value); }
void Form1::setRamp1(int value) { showCheck(ramp1Check, value); }
void Form1::setRamp2(int value) { showCheck(ramp2Check, value); }
void Form1::setReduce(int value) { showCheck(reduceCheck, value); }
void Form1::setReduceLimit(int value) { showInt(reduceLimitText, value); }
void Form1::setRemoveDuplicate(int value) { showCheck(removeDuplicateCheck, value); }
void Form1::setRepeatSequence(int value) { showInt(repeatSequenceText, value); }
void Form1::setShadowGen(int value) { showInt(shadowGen, value); }
void Form1::setSpacerCheck(int value) { showCheck(spacerCheck, value); }
void Form1::setSpacerDwell(int value) { showInt(spacerDwell, value); }
void Form1::setStopWhenComplete(int value) { showCheck(stopWhenComplete, value); }
void Form1::setSwapFrequencyAmplitude(int value) { showCheck(swapFrequencyAmplitude, value); }
void Form1::setSwapWaveformTime(int value) { showInt(swapWaveformTime, value); }
void Form1::setWobbleAmplitudeSteps(int value) { showInt(wobbleAmplitudeStepsText, value); }
void Form1::setWobbleFrequencySteps(int value) { showInt(wobbleFrequencyStepsText, value); }

void Form1::setNotes(const QString &value) { showText(notesText, value); }
void Form1::setHarmonicType(const QString &value) { showText(harmonicTypeCombo, value); }
void Form1::setName(const QString &value) { showText(presetNameText, value); }
void Form1::setRunFrom(const QString &value) { showText(run_from_combo, value); }
void Form1::setRunTo(const QString &value) { showText(run_to_combo, value); }
void Form1::setSortFrequencies(const QString &value) { showText(sortFrequenciesCombo, value); }
void Form1::setWobbleAmplitude(const QString &value) { showText(wobbleAmplitudeCombo, value); }
void Form1::setWobbleFrequency(const QString &value) { showText(wobbleFrequencyCombo, value); }
void Form1::setWobbleHarmonic(const QString &value) { showText(wobbleHarmonicCombo, value); }
