// The eight settings tabs: their controls, the display setters that fill them from the bridge,
// and the validators that commit what the user changes.
#include "form1.h"

#include "captionlabel.h"
#include "presetlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// The 24 hours as the run combos offer them. The item at index i names hour i: index 0 is
// "Midnight", index 12 is "Midday", and index 13 is "01:00 pm", the hour zero-padded to two digits
// by arg(h, 2, 10, '0').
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

// The waveform choices shared by the amplitude and frequency wobble combos, both of which start on
// "Disabled".
const QStringList wobbleItems{QStringLiteral("Disabled"), QStringLiteral("Sawtooth"),
                              QStringLiteral("Inverted Sawtooth"), QStringLiteral("Triangle")};

// The harmonic wobble choices: nine fixed entries, then the staged families, then three
// ramp-downs, 31 items in all.
QStringList harmonicWobbleItems()
{
    QStringList items{QStringLiteral("None"),
                      QStringLiteral("+-.02% Feathering"),
                      QStringLiteral("+-.05% Feathering"),
                      QStringLiteral(".02% 4 Stage Wobble"),
                      QStringLiteral(".02% 8 Stage Wobble"),
                      QStringLiteral(".05% 4 Stage Wobble"),
                      QStringLiteral(".05% 8 Stage Wobble"),
                      QStringLiteral("1% 16 Stage Wobble"),
                      QStringLiteral("2% 16 Stage Wobble")};
    // Each family runs from `from` to `to` inclusive in steps of two: Octave and Odd give 2, 4, 6,
    // 8, 10 and 12 stages, and Fibonacci adds 14, so the families give 19 items.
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
    // The titled box holding a tab's controls, which is also what gets enabled and disabled; grid
    // is its layout, which fillRows fills.
    QGroupBox *group;
    QGridLayout *grid;
};

// The tab page is a plain widget holding the group box in a vertical layout. addTab reparents the
// page to the tab widget, so the group and grid returned here live as long as the tabs do.
Page addPage(QTabWidget *tabs, const QString &tab, const QString &title)
{
    auto *page = new QWidget();
    auto *outer = new QVBoxLayout(page);
    auto *group = new QGroupBox(title, page);
    outer->addWidget(group);
    auto *grid = new QGridLayout(group);
    // No row uses more than six columns. Only the last column stretches, so the extra width of a
    // wide window collects there and the label and field columns keep their natural widths.
    grid->setColumnStretch(5, 1);
    tabs->addTab(page, tab);
    return {group, grid};
}

// The width is fixed in pixels (90 unless given). The wobble and shadowing fields ask for centred
// text.
QLineEdit *field(const char *name, QWidget *parent, int width = 90, bool centred = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    if (centred)
        edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// An editable combo whose items are only suggestions: any text typed is what gets validated and
// committed.
QComboBox *combo(const char *name, const QStringList &items, const QString &initial,
                 QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->addItems(items);
    // addItems on the empty box makes the first item current and shows it. Setting the edit text
    // afterwards shows `initial` instead, so with an empty initial the run combos start blank
    // rather than on "Midnight".
    box->setEditText(initial);
    box->setMinimumWidth(180);
    // Every keystroke commits what was typed: no completion may add to it, and the items are
    // suggestions that typing must not extend.
    box->setCompleter(nullptr);
    // NoInsert stops Return from appending the typed text to the items.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// A box starts with two states. showCheck makes it tristate to show a mixed selection, and
// validBool makes it two-state again on the next click.
QCheckBox *check(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setTristate(false);
    return box;
}

// The caption labels that fillRows and the sentence rows use. Red is used for the operators of the
// shadowing formulas.
QLabel *text(const QString &t, QWidget *parent, bool red = false)
{
    auto *label = new CaptionLabel(t, parent);
    if (red)
        label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

// A row of controls that reads as one sentence.
QHBoxLayout *sentence(std::initializer_list<QWidget *> widgets)
{
    // The trailing stretch keeps a sentence's controls packed to the left of the cells it spans
    // instead of spread across them.
    auto *row = new QHBoxLayout();
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch();
    return row;
}

// One cell of a row of a tab: a control, a sentence of controls, a label's text, or nothing (a
// column left empty). A cell spans `span` columns.
struct Cell {
    // The default cell is an empty column. A control can span several columns, a sentence always
    // gives its span, and a label takes an alignment but spans one column.
    Cell() = default;
    Cell(QWidget *control, int span = 1) : control(control), span(span) {}
    Cell(QLayout *sentence, int span) : sentence(sentence), span(span) {}
    Cell(const char *label, Qt::Alignment align = {}) : label(label), align(align) {}

    // The constructors set at most one of control, sentence and label. fillRows tests label first,
    // then control, then sentence, and treats a cell with none as an empty column.
    QWidget *control = nullptr;
    QLayout *sentence = nullptr;
    const char *label = nullptr;
    int span = 1;
    Qt::Alignment align;
};
using Row = std::initializer_list<Cell>;

// Lays out the rows of a tab from its first row and column; unless the last row takes it, the
// room below the rows stays empty.
void fillRows(const Page &p, std::initializer_list<Row> rows, bool roomBelow = true)
{
    // Rows are numbered from 0 in the order given, and each row's columns restart at 0.
    int row = 0;
    for (const Row &cells : rows) {
        int column = 0;
        for (const Cell &c : cells) {
            // A label cell creates a new caption label in the group each time it is laid out, so
            // the same text in two rows gives two labels.
            if (c.label)
                p.grid->addWidget(text(QString::fromUtf8(c.label), p.group), row, column, 1, c.span,
                                  c.align);
            else if (c.control)
                p.grid->addWidget(c.control, row, column, 1, c.span, c.align);
            else if (c.sentence)
                p.grid->addLayout(c.sentence, row, column, 1, c.span);
            // The column moves on by the span even for an empty cell. Thus {"Duty Cycle",
            // dutyText, {}, "%"} puts "%" in column 3, under the units of the rows that fill
            // column 2.
            column += c.span;
        }
        row++;
    }
    // The stretch goes to the row after the last one, which holds nothing, so the rows stay at the
    // top of the tab. The Notes tab passes false so its single row takes the whole height.
    if (roomBelow)
        p.grid->setRowStretch(row, 1);
}

} // namespace

// The tabs appear in the order they are built, Preset first and Shadowing last. Only the seven
// groups in settingsGroups follow fieldEnabled. setToolTips and connectValidators must run after
// every control exists, because they dereference each control pointer and read each control's
// current text.
void Form1::buildSettingsTabs()
{
    settingsGroups << buildPresetTab() << buildNotesTab() << buildProgramTab() << buildSignalTab()
                   << buildWobbleTab() << buildContactTab() << buildLimitsTab();
    // A group follows the selection when its tab comes into view (setFieldEnabled); shown, it
    // follows before its controls can take the focus.
    for (QGroupBox *group : settingsGroups)
        group->installEventFilter(this);
    // When a tab comes into view, its group catches up with a fieldEnabled that changed while it
    // was hidden.
    connect(tabControl, &QTabWidget::currentChanged, this, &Form1::followFieldEnabled);
    // The shadowing controls stay usable with nothing selected: this tab is never disabled.
    buildShadowingTab();
    setToolTips();
    connectValidators();
}

// A label column followed by the controls. Run For shows "hrs" in column 2, and timeText spans
// three columns to show the time of the selected presets, set through setTime.
QGroupBox *Form1::buildPresetTab()
{
    const Page p = addPage(tabControl, QStringLiteral("Preset"), QStringLiteral("Preset Settings"));
    QWidget *g = p.group;
    presetNameText = field("presetNameText", g, 260);
    repeatChainText = field("repeatChainText", g);
    runForText = field("runForText", g);
    // Each run combo gets its own copy of the hour list, starting with an empty edit text.
    run_from_combo = combo("run_from_combo", timeItems(), QString(), g);
    run_to_combo = combo("run_to_combo", timeItems(), QString(), g);
    stopWhenComplete = check("stopWhenComplete", QStringLiteral("Stop When Complete"), g);
    timeText = text(QString(), g);
    timeText->setObjectName(QStringLiteral("timeText"));
    // Each inner brace list is one grid row. {"Run For", runForText, "hrs"} becomes a label in
    // column 0, the field in column 1 and a label in column 2, while {{stopWhenComplete, 3}} is a
    // row holding one check box spanning columns 0 to 2.
    fillRows(p, {{"Name", {presetNameText, 3}},
                 {"Repeat Chain", repeatChainText},
                 {"Run For", runForText, "hrs"},
                 {"Run From", {run_from_combo, 2}},
                 {"Run To", {run_to_combo, 2}},
                 {{stopWhenComplete, 3}},
                 {"Time", {timeText, 3}}});
    return p.group;
}

// One plain-text edit spanning all six columns. With no empty stretch row below it, the notes edit
// gets the whole height of the tab.
QGroupBox *Form1::buildNotesTab()
{
    const Page p = addPage(tabControl, QStringLiteral("Notes"), QStringLiteral("Notes"));
    notesText = new QPlainTextEdit(p.group);
    notesText->setObjectName(QStringLiteral("notesText"));
    notesText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fillRows(p, {{{notesText, 6}}}, false);
    return p.group;
}

// The spacer row reads as a sentence. Its check box has no text of its own, because the "Run"
// label before it serves as its text.
QGroupBox *Form1::buildProgramTab()
{
    const Page p =
        addPage(tabControl, QStringLiteral("Program"), QStringLiteral("Program Setting"));
    QWidget *g = p.group;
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
    // The three check and combo rows span three columns, and the spacer sentence spans all six.
    fillRows(p, {{"Repeat Sequence", repeatSequenceText},
                 {"Dwell Multiplier", dwellMultiplierText},
                 {"Frequency Multiplier", frequencyMultiplierText},
                 {{removeDuplicateCheck, 3}},
                 {{applyDisintegrativeCheck, 3}},
                 {{sortFrequenciesCombo, 3}},
                 {{sentence({text(QStringLiteral("Run"), g), spacerCheck, spacerFreq,
                             text(QStringLiteral("Hz for"), g), spacerDwell,
                             text(QStringLiteral("seconds"), g)}),
                   6}}});
    return p.group;
}

// Out 1 controls sit in column 1 and Out 2 controls in column 2, under the header row. Units go in
// column 3 and the Lock and Modulate boxes in column 4.
QGroupBox *Form1::buildSignalTab()
{
    const Page p = addPage(tabControl, QStringLiteral("Signal"), QStringLiteral("Signal Settings"));
    QWidget *g = p.group;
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
    // The header row leaves column 0 empty so that "Out 1" and "Out 2" centre over columns 1 and
    // 2. Duty has no Out 2 field, so its row leaves column 2 empty to keep "%" and Lock in line
    // with the rows below.
    fillRows(p, {{{}, {"Out 1", Qt::AlignHCenter}, {"Out 2", Qt::AlignHCenter}},
                 {"Duty Cycle", dutyText, {}, "%", lockCheck},
                 {"Amplitude", amplitudeText, amplitude2Text, "V", modulateCheck},
                 {"Offset", offset1Text, offset2Text, "%"},
                 {"Phase Angle", phase1Text, phase2Text, "\u00b0"},
                 {{sentence({text(QStringLiteral("Apply"), g), gateText,
                             text(QStringLiteral("Hz Gate at"), g), gate1Check, gate2Check}),
                   6}}});
    return p.group;
}

// Each wobble row is label (0), waveform combo (1), percent field (2), "%" (3) and steps field
// (4). The header row's four empty cells put "Steps" over column 4.
QGroupBox *Form1::buildWobbleTab()
{
    const Page p = addPage(tabControl, QStringLiteral("Wobble"), QStringLiteral("Wobble Settings"));
    QWidget *g = p.group;
    wobbleAmplitudeCombo =
        combo("wobbleAmplitudeCombo", wobbleItems, QStringLiteral("Disabled"), g);
    wobbleAmplitudePercentText = field("wobbleAmplitudePercentText", g, 60, true);
    wobbleAmplitudeStepsText = field("wobbleAmplitudeStepsText", g, 60, true);
    wobbleFrequencyCombo =
        combo("wobbleFrequencyCombo", wobbleItems, QStringLiteral("Disabled"), g);
    wobbleFrequencyPercentText = field("wobbleFrequencyPercentText", g, 60, true);
    wobbleFrequencyStepsText = field("wobbleFrequencyStepsText", g, 60, true);
    wobbleHarmonicCombo =
        combo("wobbleHarmonicCombo", harmonicWobbleItems(), QStringLiteral("None"), g);
    // The harmonic combo row ends after the combo, so columns 2 to 4 stay empty for it.
    fillRows(p, {{{}, {}, {}, {}, {"Steps", Qt::AlignHCenter}},
                 {"Amplitude Wobble", wobbleAmplitudeCombo, wobbleAmplitudePercentText, "%",
                  wobbleAmplitudeStepsText},
                 {"Frequency Wobble", wobbleFrequencyCombo, wobbleFrequencyPercentText, "%",
                  wobbleFrequencyStepsText},
                 {"Harmonic Wobble", wobbleHarmonicCombo}});
    return p.group;
}

// The second row leaves the label column empty so the Up and Down boxes line up under the ramp
// field. In the last row the Reduce check box takes the label column itself.
QGroupBox *Form1::buildContactTab()
{
    const Page p =
        addPage(tabControl, QStringLiteral("Contact"), QStringLiteral("Contact Mode Settings"));
    QWidget *g = p.group;
    rampText = field("rampText", g, 70);
    ramp1Check = check("ramp1Check", QStringLiteral("Up"), g);
    ramp2Check = check("ramp2Check", QStringLiteral("Down"), g);
    reduceCheck = check("reduceCheck", QStringLiteral("Reduce Amplitude < "), g);
    reduceLimitText = field("reduceLimitText", g, 70);
    fillRows(p, {{"Amplitude Ramp", rampText, "seconds"},
                 {{}, {sentence({ramp1Check, ramp2Check}), 3}},
                 {reduceCheck, reduceLimitText, "kHz"}});
    return p.group;
}

// The ">" and "<" labels are right-aligned in the label column so they sit against the maximum and
// minimum fields of each output.
QGroupBox *Form1::buildLimitsTab()
{
    const Page p = addPage(tabControl, QStringLiteral("Frequency Limits"),
                           QStringLiteral("Frequency Limit (Hz) Settings"));
    QWidget *g = p.group;
    freqMax1Text = field("freqMax1Text", g);
    freqMax2Text = field("freqMax2Text", g);
    freqMin1Text = field("freqMin1Text", g);
    freqMin2Text = field("freqMin2Text", g);
    // The items are suggestions only: like every settings combo this one is editable, and its text
    // starts empty.
    harmonicTypeCombo =
        combo("harmonicTypeCombo",
              {QStringLiteral("8x"), QStringLiteral("Octave"), QStringLiteral("Decade"),
               QStringLiteral("Fibonacci"), QStringLiteral("Golden Ratio"), QStringLiteral("-"),
               QStringLiteral("Natural Log*"), QStringLiteral("Scalar*")},
              QString(), g);
    fillRows(p, {{{}, {"Out 1", Qt::AlignHCenter}, {"Out 2", Qt::AlignHCenter}},
                 {{">", Qt::AlignRight}, freqMax1Text, freqMax2Text},
                 {{"<", Qt::AlignRight}, freqMin1Text, freqMin2Text},
                 {"Use Harmonic Type", {harmonicTypeCombo, 2}}});
    return p.group;
}

// The group box carries a tooltip of its own as well as the per-control tips. Both radio buttons
// share the group as parent, which is what makes them auto-exclusive with each other.
QGroupBox *Form1::buildShadowingTab()
{
    const Page p =
        addPage(tabControl, QStringLiteral("Shadowing"), QStringLiteral("Output Shadowing"));
    QWidget *g = p.group;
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
    swapFrequencyAmplitude =
        check("swapFrequencyAmplitude",
              QStringLiteral("Swap Frequencies + Amplitudes For Out 1 and Out 2"), g);
    // Operators of the formulas are red and the words around them plain. Each call makes a new
    // label.
    auto red = [g](const char *t) { return text(QString::fromUtf8(t), g, true); };
    auto plain = [g](const char *t) { return text(QString::fromUtf8(t), g); };
    // Each formula is a sentence spanning all six columns, so the grid's columns play no part in
    // this tab's alignment.
    fillRows(p,
             {{{sentence({plain("Output = ("), shadowGen, red("X"), shadowFactor, plain(")"),
                          red("+"), shadowConstant, plain("Hz")}),
                6}},
              {{sentence({plain("Swap Waveform Every"), swapWaveformTime, plain("Seconds")}), 6}},
              {{sentence({out2Follow, red("X"), out2Factor, plain(")"), red("+"), out2Constant,
                          red("-"), out2Subtract}),
                6}},
              {{sentence({out1Fixed, out1FixedHz, plain("Hz. Out 2 = Abs ( Out1 - F1 ) Hz")}), 6}},
              {{swapFrequencyAmplitude, 6}}});
    return p.group;
}

// The early return keeps a selection refresh that does not change the flag from walking the groups
// at all.
void Form1::setFieldEnabled(bool flag)
{
    if (flag == fieldEnabled)
        return;
    fieldEnabled = flag;
    followFieldEnabled();
}

// Only the group in view follows at once; the others follow when their tab is shown. Enabling or
// disabling the controls of every tab on each selection change cost as much as repainting those
// in view.
void Form1::followFieldEnabled()
{
    // page is null when the tab widget has no tabs. Groups on hidden tabs keep their old state
    // until currentChanged reaches this method again.
    QWidget *page = tabControl->currentWidget();
    for (QGroupBox *group : settingsGroups)
        if (group->isEnabled() != fieldEnabled && page && page->isAncestorOf(group))
            group->setEnabled(fieldEnabled);
}

// A control that already shows the text is left alone, so that refreshing the settings after a
// commit keeps the cursor, the selected text and the undo steps of the control being typed in.
void Form1::showDouble(QLineEdit *field, double value) { showText(field, formatNumber(value)); }

// INT_MIN is shown as an empty field, as showCheck shows it as the mixed state.
void Form1::showInt(QLineEdit *field, int value)
{
    showText(field, value == INT_MIN ? QString() : QString::number(value));
}

void Form1::showText(QWidget *control, const QString &value)
{
    // Remembered first: a combo box validates the change that showing it makes.
    if (auto *notes = qobject_cast<QPlainTextEdit *>(control)) {
        // Stored notes end their lines with CR LF; the field shows plain line breaks.
        QString shown = value;
        // Example: "a\r\nb" from the store becomes "a\nb" in the field.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Set before setPlainText, so any validation that the change sets off compares against the
        // new text rather than the old.
        lastText[control] = shown;
        if (fieldText(notes) != shown)
            notes->setPlainText(shown);
        // Taken again from the field after setting it, so lastText holds exactly what fieldText
        // will later read. A leave without typing then finds the text unchanged.
        lastText[control] = fieldText(notes);
        return;
    }
    // Remembered before the control changes, because a combo's editTextChanged runs its validator
    // during setEditText, and that validator compares against this value.
    lastText[control] = value;
    if (auto *line = qobject_cast<QLineEdit *>(control)) {
        if (line->text() != value)
            line->setText(value);
    } else if (auto *box = qobject_cast<QComboBox *>(control)) {
        // An unchanged combo is left as it is, which keeps the cursor of one being typed in.
        if (box->currentText() == value)
            return;
        // The arrow keys step on from the item shown, or from the top for any other text.
        box->setCurrentIndex(box->findText(value));
        // Setting the current index replaces the edit text with that item's text, or clears it at
        // -1, so the wanted text goes in last.
        box->setEditText(value);
    }
}

// INT_MIN shows the mixed state and 0 or 1 a plain state. Any other value leaves both the box and
// its remembered state untouched.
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
    // The remembered state can be INT_MIN, which validBool then sees as differing from both 0 and
    // 1.
    lastState[box] = value;
}

// Only 1 checks the button, so 0 and INT_MIN both show it clear.
void Form1::showOption(QRadioButton *button, int value)
{
    // Both options may be clear (a mixed selection), which an exclusive group would forbid.
    button->setAutoExclusive(false);
    button->setChecked(value == 1);
    // Exclusivity returns so that a user's click on one option still clears the other.
    button->setAutoExclusive(true);
    // The raw value is kept, INT_MIN included, so validOption writes both settings when it leaves
    // the mixed state.
    lastState[button] = value;
}

// The label turns red only for the exact text "forever".
void Form1::setTime(const QString &value)
{
    timeText->setText(value);
    // Setting a style sheet restyles the label even when it is the same: only a change does.
    const QString style =
        value == QStringLiteral("forever") ? QStringLiteral("color: red;") : QString();
    if (timeText->styleSheet() != style)
        timeText->setStyleSheet(style);
}

// Each display setter hands the bridge's value to the show helper matching its control, so each of
// them keeps cursor and undo state when the text is already shown.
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
void Form1::setWobbleAmplitudePercent(double value)
{
    showDouble(wobbleAmplitudePercentText, value);
}
void Form1::setWobbleFrequencyPercent(double value)
{
    showDouble(wobbleFrequencyPercentText, value);
}

// The int setters reach three kinds of control: check boxes through showCheck, whole-number fields
// through showInt, and the two output options through showOption.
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

// The string setters go through showText, which treats the notes edit, the name field and the
// combos each in its own way.
void Form1::setNotes(const QString &value) { showText(notesText, value); }
void Form1::setHarmonicType(const QString &value) { showText(harmonicTypeCombo, value); }
void Form1::setName(const QString &value) { showText(presetNameText, value); }
void Form1::setRunFrom(const QString &value) { showText(run_from_combo, value); }
void Form1::setRunTo(const QString &value) { showText(run_to_combo, value); }
void Form1::setSortFrequencies(const QString &value) { showText(sortFrequenciesCombo, value); }
void Form1::setWobbleAmplitude(const QString &value) { showText(wobbleAmplitudeCombo, value); }
void Form1::setWobbleFrequency(const QString &value) { showText(wobbleFrequencyCombo, value); }
void Form1::setWobbleHarmonic(const QString &value) { showText(wobbleHarmonicCombo, value); }

// One tip per control; the two offset fields share one text, as do the two phase fields and the
// fixed-carrier button and its field.
void Form1::setToolTips()
{
    const QString offsetTip =
        QStringLiteral("The output waveform is offset by this percentage (from -100 to 100%)");
    const QString phaseTip =
        QStringLiteral("The waveform has this phase angle applied (0-360\u00b0)");
    const QString fixedTip = QStringLiteral("Set Out 1 to run at a fixed carrier frequency. Out 2 "
                                            "will create sidebands which will hit the program "
                                            "frequency");
    // Every control pointer here is dereferenced, so this must run after all tabs, Shadowing
    // included, are built.
    const struct {
        QWidget *control;
        QString tip;
    } tips[] = {
        {presetNameText, QStringLiteral("Name of child preset")},
        {repeatChainText, QStringLiteral("Number of times entire chained preset repeats")},
        {runForText, QStringLiteral("Amount of time child preset runs in hours")},
        {run_from_combo, QStringLiteral("Start time for child preset to run")},
        {run_to_combo, QStringLiteral("End time of child preset to run")},
        {stopWhenComplete,
         QStringLiteral("If selected, \"Run From\" and \"Run For\" will only function when the "
                        "sequence has completed its cycle.")},
        {timeText, QStringLiteral("Time of selected presets")},
        {notesText, QStringLiteral("Notes for selected presets")},
        {repeatSequenceText, QStringLiteral("Number of times child preset repeats")},
        {dwellMultiplierText,
         QStringLiteral("All program dwells are altered using this multiplier")},
        {frequencyMultiplierText, QStringLiteral("All frequencies multiplied by this value")},
        {removeDuplicateCheck, QStringLiteral("Skip frequencies that have already been applied.")},
        {applyDisintegrativeCheck,
         QStringLiteral("*Experimental* Fields move slower through tissue. This factor alters all "
                        "BP, DNA, and MW frequencies to compensate.")},
        {sortFrequenciesCombo,
         QStringLiteral("Select how you wish to sort frequencies in each selected program. BP and "
                        "MW frequencies are not sorted.")},
        {spacerCheck,
         QStringLiteral("Adding a 'padding' frequency after every program frequency.")},
        {spacerFreq, QStringLiteral("This frequency runs after each program frequency.")},
        {spacerDwell, QStringLiteral("Run the 'padding' frequency for this number of seconds.")},
        {dutyText, QStringLiteral("Duty cycle for square wave (0-100)")},
        {lockCheck, QStringLiteral("Prevent Amplitude, Offset, and Waveform from being changed by "
                                   "the program")},
        {amplitudeText, QStringLiteral("Amplitude in volts (0-20)")},
        {amplitude2Text, QStringLiteral("Amplitude in volts for Out 2 (0-20)")},
        {modulateCheck, QStringLiteral("Set Out 1 to be modulated by Out 2")},
        {offset1Text, offsetTip},
        {offset2Text, offsetTip},
        {phase1Text, phaseTip},
        {phase2Text, phaseTip},
        {gateText, QStringLiteral("The frequency to switch signal on and off")},
        {gate1Check, QStringLiteral("Apply gate to Out 1")},
        {gate2Check, QStringLiteral("Apply gate to Out 2")},
        {wobbleAmplitudeCombo, QStringLiteral("Select waveform for Amplitude Wobble")},
        {wobbleAmplitudePercentText, QStringLiteral("Percentage of amplitude to wobble")},
        {wobbleAmplitudeStepsText, QStringLiteral("Number of steps used in amplitude wobble")},
        {wobbleFrequencyCombo, QStringLiteral("Select waveform for Frequency Wobble")},
        {wobbleFrequencyPercentText, QStringLiteral("Percentage of frequency to wobble")},
        {wobbleFrequencyStepsText, QStringLiteral("Number of steps used in frequency wobble")},
        {wobbleHarmonicCombo, QStringLiteral("Output frequency altered based on these parameters")},
        {rampText, QStringLiteral("Time in seconds to gently ramp amplitude. Zero for no ramp.")},
        {ramp1Check, QStringLiteral("Gently ramp amplitude when frequency starts")},
        {ramp2Check, QStringLiteral("Gently ramp amplitude down between frequencies")},
        {reduceCheck, QStringLiteral("Reduce amplitude for low frequencies")},
        {reduceLimitText, QStringLiteral("Maximum frequency where amplitude is reduced")},
        {freqMax1Text, QStringLiteral("Maximum output frequency for Out 1. Zero to use device "
                                      "maximum.")},
        {freqMax2Text, QStringLiteral("Maximum output frequency for Out 2. Zero to use device "
                                      "maximum.")},
        {freqMin1Text, QStringLiteral("Minimum output frequency for Out 1. Zero to disable.")},
        {freqMin2Text, QStringLiteral("Minimum output frequency for Out 2. Zero to disable.")},
        {harmonicTypeCombo,
         QStringLiteral("Apply this type of harmonic / subharmonic is frequency is outside "
                        "limits. * indicates experimental.")},
        {shadowGen, QStringLiteral("Set both outputs to follow (shadow) this generator's output. "
                                   "Zero disables shadowing.")},
        {shadowFactor,
         QStringLiteral("Multiply the selected generator's frequency by this value to set the "
                        "frequency of both outputs. This is the \"Factor\".")},
        {shadowConstant,
         QStringLiteral("Add the selected generator's frequency to this value to set the "
                        "frequency of both output. This is the \"Constant\"")},
        {swapWaveformTime,
         QStringLiteral("The waveforms of Out 1 and Out 2 can be periodically changed. This is "
                        "useful for contact mode and making colloidal silver. Set to zero to "
                        "disable waveform swapping. ")},
        {out2Follow, QStringLiteral("Set Out 2 to follow Out 1's frequency with this formula")},
        {out2Factor, QStringLiteral("Multiply Out 1 frequency by this value to create Out 2 "
                                    "frequency. This is the \"Factor\"")},
        {out2Constant, QStringLiteral("Add this frequency to Out 2. This is the \"Constant\"")},
        {out2Subtract,
         QStringLiteral("When selected, the database frequency of Out 1 is subtracted from Out 2. "
                        "This creates a \"beat\" frequency equal to the Out 1 database frequency. "
                        "If the result is <= 0, the best Octave harmonic is subtracted.")},
        {out1Fixed, fixedTip},
        {out1FixedHz, fixedTip},
        {swapFrequencyAmplitude,
         QStringLiteral("The output frequency and amplitude of Ou1 is sent to Out 2, and vice "
                        "versa. This is useful for programs that require a fixed carrier.")},
    };
    for (const auto &t : tips)
        t.control->setToolTip(t.tip);
}

// Remembered values start as what the controls show, and exist before any validator holds a
// reference into them.
void Form1::connectValidators()
{
// Line and notes fields get no signal. Their validator is stored by control in leaveHandlers,
// which settingsEvent looks up when the focus leaves the field.
#define CONNECT_FIELD(control, setting, ...)                                                       \
    lastText.insert(control, fieldText(control));                                                  \
    leaveHandlers.insert(control, &Form1::valid##setting);
// Combos validate on every change of their edit text, including the changes showText makes, which
// is why showText records lastText first.
#define CONNECT_COMBO(control, setting, ...)                                                       \
    lastText.insert(control, control->currentText());                                              \
    connect(control, &QComboBox::editTextChanged, this, &Form1::valid##setting);
// clicked fires only for user clicks, not for setCheckState from showCheck, so showing a value
// never commits it.
#define CONNECT_CHECK(control, setting, ...)                                                       \
    lastState.insert(control, control->isChecked() ? 1 : 0);                                       \
    connect(control, &QCheckBox::clicked, this, &Form1::valid##setting);
    // Each table row expands to two or three statements here, one per control.
    SETTINGS_NUMBER_FIELDS(CONNECT_FIELD)
    SETTINGS_WHOLE_FIELDS(CONNECT_FIELD)
    SETTINGS_TEXT_FIELDS(CONNECT_FIELD)
    SETTINGS_COMBOS(CONNECT_COMBO)
    SETTINGS_CHECKS(CONNECT_CHECK)
#undef CONNECT_FIELD
#undef CONNECT_COMBO
#undef CONNECT_CHECK
    lastState.insert(out2Follow, 0);
    // Both options start as remembered clear, whatever the buttons show.
    lastState.insert(out1Fixed, 0);
    // clicked fires even when an already-checked button is clicked again; validOption then finds
    // nothing to write.
    connect(out2Follow, &QRadioButton::clicked, this, &Form1::validOut2Follow);
    connect(out1Fixed, &QRadioButton::clicked, this, &Form1::validOut1Fixed);
}

// Returns the text as the validators compare it: a line edit's text, the notes with every line
// break as "\n", a combo's current text, and an empty string for any other widget.
QString Form1::fieldText(const QWidget *control) const
{
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return line->text();
    if (auto *notes = qobject_cast<const QPlainTextEdit *>(control)) {
        // The raw text, as toPlainText() would turn no-break spaces into spaces.
        QString text = notes->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        return text;
    }
    if (auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText();
    return QString();
}

// A commit reaches the children selected now; with none the bridge has said so, and the
// window is not edited.
bool Form1::committed(const Selection &list)
{
    // The window is marked edited only when some child was selected to receive the value.
    if (list.empty())
        return false;
    setEdited(true);
    return true;
}

// Shows a refusal and keeps the focus, or hands an accepted value to the bridge setter.
template <typename T, typename Setter>
void Form1::applyChecked(const Checked<T> &c, const QString &text, QString &last, Setter docset,
                         LeaveEvent &e)
{
    // A rejection cancels the leave, so leaveField reports failure and the field takes the focus
    // back. A verdict other than Reject or Commit changes nothing.
    if (c.verdict == Verdict::Reject) {
        setMsg(c.message);
        e.cancel = true;
    } else if (c.verdict == Verdict::Commit) {
        // The selection is read at commit time, so the value goes to the children selected now.
        const Selection list = selection();
        (doc.*docset)(c.value, list);
        // last stays as it was when no child took the value.
        if (committed(list))
            last = text;
    }
}

void Form1::validDouble(const QString &text, QString &last, const QString &err, double min,
                        double max, SetDouble docset, LeaveEvent &e)
{
    // Any earlier message is cleared first, including when updates are suspended.
    setMsg(QString());
    // While updates are suspended nothing is checked, committed or cancelled, so the focus may
    // leave freely.
    if (suspendupdates > 0)
        return;
    applyChecked(checkDouble(text, last, err, min, max), text, last, docset, e);
}

// The same as validDouble for whole numbers and their int bounds.
void Form1::validInt(const QString &text, QString &last, const QString &err, int min, int max,
                     SetInt docset, LeaveEvent &e)
{
    setMsg(QString());
    if (suspendupdates > 0)
        return;
    applyChecked(checkInt(text, last, err, min, max), text, last, docset, e);
}

void Form1::validStr(const QString &str, QString &last, const QString &err, bool allowEmpty,
                     SetStr docset, LeaveEvent &e)
{
    setMsg(QString());
    if (suspendupdates > 0)
        return;
    // Unlike the number fields, an empty text can pass here when allowEmpty is set, as it is for
    // the notes.
    const Checked<QString> c = checkStr(str, last, err, allowEmpty);
    if (c.verdict == Verdict::Reject) {
        setMsg(c.message);
        e.cancel = true;
    } else if (c.verdict == Verdict::Commit) {
        const Selection list = selection();
        // Remembered before the commit: a name change refills the controls from the document.
        const QString previous = last;
        last = str;
        (doc.*docset)(c.value, list);
        // With no child selected, the remembered text goes back to what it was, as if nothing were
        // committed.
        if (!committed(list))
            last = previous;
    }
}

// Combos call this overload, and any cancel they set is dropped.
void Form1::validStr(const QString &str, QString &last, const QString &err, bool allowEmpty,
                     SetStr docset)
{
    // A combo gets no leave event, so its refusal shows the message without holding the focus.
    LeaveEvent ignored; // a combo box never holds the focus
    validStr(str, last, err, allowEmpty, docset, ignored);
}

// Returns the state to remember: the new one if it reached some children, otherwise `last`.
int Form1::validBool(QCheckBox *checkbox, int last, SetInt docset)
{
    // The box showed the mixed state before this click: it becomes unchecked.
    if (checkbox->isTristate()) {
        checkbox->setTristate(false);
        checkbox->setCheckState(Qt::Unchecked);
    }
    const Qt::CheckState state = checkbox->checkState();
    // The PartiallyChecked branch keeps `last`, and the value differs from it only after a real
    // two-state change.
    const int value = state == Qt::Checked ? 1 : state == Qt::Unchecked ? 0 : last;
    setMsg(QString());
    // A click that does not change the value writes nothing and does not mark the window edited.
    if (suspendupdates == 0 && value != last) {
        const Selection list = selection();
        (doc.*docset)(value, list);
        if (committed(list))
            return value;
    }
    return last;
}

// Makes `chosen` the option of the selected children. It acts only when the click left `chosen`
// checked.
void Form1::validOption(QRadioButton *chosen, SetInt chosenSet, QRadioButton *other,
                        SetInt otherSet)
{
    setMsg(QString());
    if (suspendupdates > 0 || !chosen->isChecked())
        return;
    const Selection list = selection();
    bool changed = false;
    // Each setting is written only if its remembered state differs. Example: from out1Fixed 1 and
    // out2Follow 0, a click on out2Follow writes setOut1Fixed(0) and then setOut2Follow(1); from a
    // mixed INT_MIN state both are written.
    if (lastState.value(other) != 0) {
        (doc.*otherSet)(0, list);
        changed = true;
    }
    if (lastState.value(chosen) != 1) {
        (doc.*chosenSet)(1, list);
        changed = true;
    }
    // The remembered states move only when something was written and some child was selected.
    if (changed && committed(list)) {
        lastState[chosen] = 1;
        lastState[other] = 0;
    }
}

void Form1::validOut2Follow()
{
    validOption(out2Follow, &Document::setOut2Follow, out1Fixed, &Document::setOut1Fixed);
}

void Form1::validOut1Fixed()
{
    validOption(out1Fixed, &Document::setOut1Fixed, out2Follow, &Document::setOut2Follow);
}

// Defines valid<Setting>(LeaveEvent&) for each row. lastText[control] is passed by reference so
// that validDouble can update it on a commit.
#define DEFINE_VALID_NUMBER(control, setting, err, min, max, setter)                               \
    void Form1::valid##setting(LeaveEvent &e)                                                      \
    {                                                                                              \
        validDouble(control->text(), lastText[control], QStringLiteral(err), min, max,             \
                    &Document::setter, e);                                                         \
    }
// The same for whole-number rows, with their int bounds.
#define DEFINE_VALID_WHOLE(control, setting, err, min, max, setter)                                \
    void Form1::valid##setting(LeaveEvent &e)                                                      \
    {                                                                                              \
        validInt(control->text(), lastText[control], QStringLiteral(err), min, max,                \
                 &Document::setter, e);                                                            \
    }
// Text rows read through fieldText, so the notes compare with "\n" line breaks.
#define DEFINE_VALID_TEXT(control, setting, err, allowEmpty, setter)                               \
    void Form1::valid##setting(LeaveEvent &e)                                                      \
    {                                                                                              \
        validStr(fieldText(control), lastText[control], QStringLiteral(err), allowEmpty,           \
                 &Document::setter, e);                                                            \
    }
// Combo validators take no argument. Qt lets them connect to editTextChanged and drop its text,
// and they read currentText instead.
#define DEFINE_VALID_COMBO(control, setting, err, setter)                                          \
    void Form1::valid##setting()                                                                   \
    {                                                                                              \
        validStr(control->currentText(), lastText[control], QStringLiteral(err), false,            \
                 &Document::setter);                                                               \
    }
// The state validBool returns is stored back, so a click that wrote nothing keeps the old state.
#define DEFINE_VALID_CHECK(control, setting, setter)                                               \
    void Form1::valid##setting()                                                                   \
    {                                                                                              \
        lastState[control] = validBool(control, lastState.value(control), &Document::setter);      \
    }
// Each table expands to one validator definition per row.
SETTINGS_NUMBER_FIELDS(DEFINE_VALID_NUMBER)
SETTINGS_WHOLE_FIELDS(DEFINE_VALID_WHOLE)
SETTINGS_TEXT_FIELDS(DEFINE_VALID_TEXT)
SETTINGS_COMBOS(DEFINE_VALID_COMBO)
SETTINGS_CHECKS(DEFINE_VALID_CHECK)

bool Form1::leaveField(QWidget *control)
{
    // A control that is not registered has no handler and can always be left.
    const auto handler = leaveHandlers.value(control);
    if (!handler)
        return true;
    LeaveEvent e;
    (this->*handler)(e);
    // The leave is allowed unless the validator set cancel, which only a rejection does.
    return !e.cancel;
}

// True when nothing holds the focus here: no focus widget, a focus outside the settings fields, or
// a field whose text was accepted or left unchanged.
bool Form1::commitFocusedField()
{
    QWidget *focus = focusWidget();
    return !focus || !leaveHandlers.contains(focus) || leaveField(focus);
}

void Form1::enterField(QWidget *control)
{
    // While a rejected field is taking the focus back, entering another field records nothing, and
    // only the rejected field's own arrival ends the wait.
    if (pendingFocus) {
        // The focus is on its way back to a rejected field: nothing was entered.
        if (control == pendingFocus)
            pendingFocus = nullptr;
        return;
    }
    // Entering the same field again, e.g. after the focus went to the list and came back, keeps
    // the text recorded on first entry, so Escape still restores the text from before the edit.
    if (control->objectName() == lastEnteredName)
        return;
    lastEnteredText = control;
    lastValue = fieldText(control);
    lastEnteredName = control->objectName();
    // The selection is recorded with the text, so escapeField can tell whether the text still
    // belongs to the children selected now.
    lastEnteredSelection = selection();
}

void Form1::escapeField()
{
    QWidget *field = lastEnteredText;
    if (!field)
        return;
    // A text entered for other children would be committed to these: restore theirs instead.
    const QString restore = selection() == lastEnteredSelection ? lastValue : lastText.value(field);
    // Only line and notes fields are restored; a combo commits as it is typed in, so there is
    // nothing to undo by Escape.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(restore);
    else if (auto *notes = qobject_cast<QPlainTextEdit *>(field))
        notes->setPlainText(restore);
}

// A rejected field takes the focus back once the focus change that left it is over.
void Form1::holdFocus(QWidget *control)
{
    // Marks the field so that the fields the focus passes meanwhile neither validate nor record an
    // entry.
    pendingFocus = control;
    // Deferred to the event loop, with the control as context object, so the call is dropped if
    // the control is destroyed first.
    QTimer::singleShot(0, control, [this, control] {
        // Left by switching tabs: its tab comes back with it.
        for (QWidget *w = control; w; w = w->parentWidget())
            if (tabControl->indexOf(w) >= 0)
                tabControl->setCurrentWidget(w);
        // Setting pendingFocus back to null after setFocus ends the wait even if the focus came
        // back without passing through enterField.
        control->setFocus(Qt::OtherFocusReason);
        pendingFocus = nullptr;
    });
}

// The click that tried to leave a rejected field does nothing else: it would select other
// children or press a button or a box, and clear the message that says why the field holds on.
bool Form1::swallowsClick(QObject *watched, QEvent::Type type)
{
    // The release of a swallowed press is swallowed too, so no widget sees a release without its
    // press.
    if (type == QEvent::MouseButtonRelease && swallowRelease) {
        swallowRelease = false;
        return true;
    }
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !pendingFocus)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Clicks in other windows, in the rejected field itself or in its children go through.
    if (!widget || widget->window() != this || widget == pendingFocus ||
        pendingFocus->isAncestorOf(widget))
        return false;
    swallowRelease = true;
    return true;
}

// Focus changes, Escape and clicks around the settings fields; answers whether the event was
// consumed.
bool Form1::settingsEvent(QObject *watched, QEvent *event)
{
    // Clicks are checked first and for every watched object, because a click anywhere in the
    // window can try to leave the rejected field.
    const QEvent::Type type = event->type();
    if (swallowsClick(watched, type))
        return true;
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress)
        return false;
    // Only registered fields, i.e. line and notes fields, take part. Combos and check boxes commit
    // through their own signals.
    if (!leaveHandlers.contains(watched))
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (type == QEvent::FocusIn) {
        enterField(control);
        return false;
    }
    if (type == QEvent::KeyPress) {
        // Escape is consumed so that it reaches neither the field nor the window, which might
        // close or act on it.
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        escapeField();
        return true;
    }
    // Switching to another program or opening a menu does not leave the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // A field the focus passes on its way back to a rejected one was not edited: validating it
    // would only clear the rejection's message.
    if (pendingFocus && control != pendingFocus)
        return false;
    // The focus-out event is always passed on. A rejected field gets the focus back later through
    // holdFocus, not by blocking the event.
    if (!leaveField(control))
        holdFocus(control);
    return false;
}
