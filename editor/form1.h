// The main window: one chain preset per window, its list of children, the settings tabs and the
// File, Edit and Help commands. Dialogs and message boxes go through the toolkit layer.
#ifndef CATENIX_FORM1_H
#define CATENIX_FORM1_H

#include "bridge_props.h"
#include "document.h"
#include "documentview.h"
#include "settings_fields.h"
#include "toolkit.h"
#include "validation.h"

#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

class About;
class FindBar;
class PresetList;
class RecentMenu;
class Timeline;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The bridge's property setters, as the validators receive them.
using SetDouble = int (Document::*)(double, const Selection &);
using SetInt = int (Document::*)(int, const Selection &);
using SetStr = int (Document::*)(const QString &, const Selection &);

class Form1 : public QMainWindow, public DocumentView {
    Q_OBJECT

  public:
    Form1();
    ~Form1() override;

    static Form1 *newForm();

    int openfile(const QString &fileName);
    void setMsg(const QString &text) override;
    QString message() const; // the message line's text
    void setSelectionLabel(const QString &text) override;
    qsizetype selectionLabelCapacity() const override;
    int narrowestAdvance() const;
    static constexpr int selectionLabelLines = 3; // the label's height, whatever the selection
    void setPresetCount(int n) override;
    void setRuntime(const QString &text) override;
    void setDocName(const QString &name) override;
    void setDocName(const QString &name, bool edit) override;
    void setEdited(bool flag) override;
    QString getShort() const;
    void reload() override;
    void showTimes() override;
    QString item_at(int i) const override;
    void restoreState(int editedFlag, const int *sel_list, int sel_count) override;
    void setFieldEnabled(bool flag) override;
    void suspendUpdates() override;
    void resumeUpdates() override;
    bool updatesSuspended() const { return suspendupdates > 0; }
    void aboutClosed();

    // Display setters of the settings controls.
#define FORM_DECLARE_DOUBLE(key, setter, display, kind) void display(double value) override;
#define FORM_DECLARE_INT(key, setter, display, kind) void display(int value) override;
#define FORM_DECLARE_STRING(key, setter, display, reload)                                          \
    void display(const QString &value) override;
    BRIDGE_DOUBLE_PROPS(FORM_DECLARE_DOUBLE)
    BRIDGE_INT_PROPS(FORM_DECLARE_INT)
    BRIDGE_STRING_PROPS(FORM_DECLARE_STRING)
#undef FORM_DECLARE_DOUBLE
#undef FORM_DECLARE_INT
#undef FORM_DECLARE_STRING
    void setRepeatChain(int value) override;
    void setTime(const QString &text) override;

    // Validators: each checks a control's value and commits it to the selected children.
    void validDouble(const QString &text, QString &last, const QString &err, double min, double max,
                     SetDouble docset, LeaveEvent &e);
    void validInt(const QString &text, QString &last, const QString &err, int min, int max,
                  SetInt docset, LeaveEvent &e);
    void validStr(const QString &str, QString &last, const QString &err, bool allowEmpty,
                  SetStr docset, LeaveEvent &e);
    void validStr(const QString &str, QString &last, const QString &err, bool allowEmpty,
                  SetStr docset);
    int validBool(QCheckBox *checkbox, int last, SetInt docset);
    template <typename T, typename Setter>
    void applyChecked(const Checked<T> &c, const QString &text, QString &last, Setter docset,
                      LeaveEvent &e);
#define FORM_DECLARE_VALID_FIELD(control, setting, ...) void valid##setting(LeaveEvent &e);
#define FORM_DECLARE_VALID_CHANGE(control, setting, ...) void valid##setting();
    SETTINGS_NUMBER_FIELDS(FORM_DECLARE_VALID_FIELD)
    SETTINGS_WHOLE_FIELDS(FORM_DECLARE_VALID_FIELD)
    SETTINGS_TEXT_FIELDS(FORM_DECLARE_VALID_FIELD)
    SETTINGS_COMBOS(FORM_DECLARE_VALID_CHANGE)
    SETTINGS_CHECKS(FORM_DECLARE_VALID_CHANGE)
#undef FORM_DECLARE_VALID_FIELD
#undef FORM_DECLARE_VALID_CHANGE
    // The two output modes exclude each other: choosing one clears the other.
    void validOut2Follow();
    void validOut1Fixed();
    // Runs the validator of a field the focus is about to leave; false keeps the focus there.
    bool leaveField(QWidget *control);
    // Commits a change typed into the focused settings field before the document is saved or
    // the window closes; false (with the field's message shown) when the text is invalid.
    bool commitFocusedField();
    // The text a settings field shows, as its validator reads it.
    QString fieldText(const QWidget *control) const;

    // Commands of the menus and buttons.
    void openCommand();
    // Opens a chain as File > Open does with the path chosen.
    void openPath(const QString &path);
    // A file chosen under File > Open Recent; one that no longer exists leaves the list.
    void openRecent(const QString &path);
    void findCommand();
    void moveUpCommand();
    void moveDownCommand();
    void saveCommand();
    void saveAsCommand() { saveAs(true); }
    Answer saveAs(bool dochecks);
    Answer checkLoop();
    void exitCommand();
    void helpCommand();
    void aboutCommand();
    void undoCommand();
    void redoCommand();
    void cutCommand();
    void copyCommand();
    void pasteCommand();
    void deleteCommand();
    void selectAllCommand();
    void addPresetClicked();
    void deletePresetClicked();
    void upPresetClicked();
    void downPresetClicked();
    void filesDropped(const QStringList &files);
    void childrenDropped(int pos);

    // Shows the window and brings it to the front (restoring it if minimized).
    void showDocument();
    // Drops a window that never opened at start-up: it leaves `forms` without ending the program.
    void discard();

    Selection selection() const override;
    void selectChildren(const Selection &rows) override;
    void setCurrentChild(int row) override;
    Document &document() { return doc; }

    QString docName;
    QString shortName;
    bool edited = false;
    bool havedoc = false;
    bool haveabout = false;
    QPointer<About> about;
    bool isclosed = false;
    bool infiniteloop = false;
    bool fieldEnabled = true;

    // Remembered values of the settings controls, by control: texts of fields and combo boxes,
    // states of check boxes and option buttons (INT_MIN for mixed).
    QHash<const QObject *, QString> lastText;
    QHash<const QObject *, int> lastState;

    // The field whose text Escape restores, its text when it was entered, and the selection
    // that text belonged to.
    QPointer<QWidget> lastEnteredText;
    QString lastValue;
    QString lastEnteredName;
    Selection lastEnteredSelection;

  protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Controls of the window.
    QLabel *label1 = nullptr;
    QLabel *msgLabel = nullptr;
    FindBar *findBar = nullptr;
    PresetList *presetsList = nullptr;
    Timeline *timeline = nullptr;
    QPushButton *addPresetButton = nullptr;
    QPushButton *deletePresetButton = nullptr;
    QPushButton *upPresetButton = nullptr;
    QPushButton *downPresetButton = nullptr;
    QCheckBox *beforeCB = nullptr;
    QLabel *presetCountLabel = nullptr;
    QLabel *runTimeLabel = nullptr;
    QTabWidget *tabControl = nullptr;
    QLabel *selectionLabel = nullptr;

    QAction *newMenuItem = nullptr, *openMenuItem = nullptr, *closeMenuItem = nullptr;
    QAction *saveMenuItem = nullptr, *saveAsMenuItem = nullptr, *exitMenuItem = nullptr;
    RecentMenu *openRecentMenu = nullptr;
    QAction *undoToolStripMenuItem = nullptr, *redoToolStripMenuItem = nullptr;
    QAction *cutMenuItem = nullptr, *copyMenuItem = nullptr, *pasteMenuItem = nullptr;
    QAction *deleteMenuItem = nullptr, *selectAllMenuItem = nullptr;
    QAction *findMenuItem = nullptr, *moveUpMenuItem = nullptr, *moveDownMenuItem = nullptr;
    QAction *helpMenu = nullptr, *aboutToolStripMenuItem = nullptr;

    // Settings tabs.
    QList<QGroupBox *> settingsGroups; // the seven groups that follow the selection
    QLineEdit *presetNameText = nullptr, *repeatChainText = nullptr, *runForText = nullptr;
    QComboBox *run_from_combo = nullptr, *run_to_combo = nullptr;
    QCheckBox *stopWhenComplete = nullptr;
    QLabel *timeText = nullptr;
    QPlainTextEdit *notesText = nullptr;
    QLineEdit *repeatSequenceText = nullptr, *dwellMultiplierText = nullptr;
    QLineEdit *frequencyMultiplierText = nullptr;
    QCheckBox *removeDuplicateCheck = nullptr, *applyDisintegrativeCheck = nullptr;
    QComboBox *sortFrequenciesCombo = nullptr;
    QCheckBox *spacerCheck = nullptr;
    QLineEdit *spacerFreq = nullptr, *spacerDwell = nullptr;
    QLineEdit *dutyText = nullptr, *amplitudeText = nullptr, *amplitude2Text = nullptr;
    QCheckBox *lockCheck = nullptr, *modulateCheck = nullptr;
    QLineEdit *offset1Text = nullptr, *offset2Text = nullptr;
    QLineEdit *phase1Text = nullptr, *phase2Text = nullptr, *gateText = nullptr;
    QCheckBox *gate1Check = nullptr, *gate2Check = nullptr;
    QComboBox *wobbleAmplitudeCombo = nullptr, *wobbleFrequencyCombo = nullptr;
    QComboBox *wobbleHarmonicCombo = nullptr;
    QLineEdit *wobbleAmplitudePercentText = nullptr, *wobbleAmplitudeStepsText = nullptr;
    QLineEdit *wobbleFrequencyPercentText = nullptr, *wobbleFrequencyStepsText = nullptr;
    QLineEdit *rampText = nullptr, *reduceLimitText = nullptr;
    QCheckBox *ramp1Check = nullptr, *ramp2Check = nullptr, *reduceCheck = nullptr;
    QLineEdit *freqMax1Text = nullptr, *freqMax2Text = nullptr;
    QLineEdit *freqMin1Text = nullptr, *freqMin2Text = nullptr;
    QComboBox *harmonicTypeCombo = nullptr;
    QLineEdit *shadowGen = nullptr, *shadowFactor = nullptr, *shadowConstant = nullptr;
    QLineEdit *swapWaveformTime = nullptr, *out2Factor = nullptr, *out2Constant = nullptr;
    QLineEdit *out1FixedHz = nullptr;
    QRadioButton *out2Follow = nullptr, *out1Fixed = nullptr;
    QCheckBox *out2Subtract = nullptr, *swapFrequencyAmplitude = nullptr;

    void buildControls();
    void buildMenus();
    void buildSettingsTabs();
    // One function per settings tab; each answers the group that holds the tab's controls.
    QGroupBox *buildPresetTab();
    QGroupBox *buildNotesTab();
    QGroupBox *buildProgramTab();
    QGroupBox *buildSignalTab();
    QGroupBox *buildWobbleTab();
    QGroupBox *buildContactTab();
    QGroupBox *buildLimitsTab();
    QGroupBox *buildShadowingTab();
    void connectValidators();
    void setToolTips();
    void enterField(QWidget *control);
    void escapeField();
    bool settingsEvent(QObject *watched, QEvent *event);
    bool swallowsClick(QObject *watched, QEvent::Type type);
    void holdFocus(QWidget *control);
    bool committed(const Selection &list);
    void validOption(QRadioButton *chosen, SetInt chosenSet, QRadioButton *other, SetInt otherSet);
    void updateTitle();
    void showSelectionText();
    void followFieldEnabled();
    bool breakSelectionText(qsizetype length, bool enough, int width, QStringList &lines) const;
    bool saveOnClose();
    int saveNamed(); // saves under the document's own file name
    bool movesKeepTheirKey(const QKeySequence &pressed) const;

    // Edit commands go to the focused plain text field, if any.
    QWidget *focusedTextField() const;
    bool listFocused() const;

    void showDouble(QLineEdit *field, double value);
    void showInt(QLineEdit *field, int value);
    void showText(QWidget *control, const QString &value);
    void showCheck(QCheckBox *box, int value);
    void showOption(QRadioButton *button, int value);

    Document doc;
    int suspendupdates = 0;      // see suspendUpdates()
    QString selectionText;       // the selection label's whole text, before eliding
    mutable QFont narrowestFont; // the font `narrowest` was measured in
    mutable int narrowest = 0;
    QHash<const QObject *, void (Form1::*)(LeaveEvent &)> leaveHandlers;
    // A rejected field about to take the focus back: entering fields records nothing meanwhile.
    QPointer<QWidget> pendingFocus;
    bool swallowRelease = false; // the press of this click went nowhere
};

#endif
