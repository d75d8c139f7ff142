// The main window's controls and menus: texts, tool tips, shortcuts and anchoring.
#include "form1.h"

#include "findbar.h"
#include "presetlist.h"
#include "recentfiles.h"
#include "timeline.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QFont smallFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// Makes the four buttons beside the list: each has a fixed 32 by 28 size, a bold glyph for its
// text and an object name set from `name`, so it can be found by name.
QPushButton *toolButton(const QString &text, const QString &tip, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setFixedSize(32, 28);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

// Holds the selection label at a fixed size that follows the box's own: a label of fixed size
// takes a new text without laying out the window again, which every selection change would cost.
class LabelBox : public QWidget {
  public:
    // Takes the label as its child and fixes its own height to the label's current height, so the
    // label's fixed height must already be set when the box is made; the Ignored width lets the
    // grid decide it.
    LabelBox(QLabel *label, QWidget *parent) : QWidget(parent), label(label)
    {
        label->setParent(this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(label->height());
    }

  protected:
    // The label is resized only here, when the box itself is resized, never when its text changes.
    void resizeEvent(QResizeEvent *) override { label->setFixedSize(size()); }

  private:
    QLabel *label;
};

} // namespace

// Creates every control as a child of the central widget, then lays them out, builds the menus and
// connects the buttons and the list; `tabControl` must exist before buildSettingsTabs fills it.
void Form1::buildControls()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);

    label1 = new QLabel(QStringLiteral("Presets"), central);
    msgLabel = new QLabel(central);
    msgLabel->setObjectName(QStringLiteral("msgLabel"));
    msgLabel->setFont(smallFont(msgLabel));
    // Library messages quote names and paths, which are never markup.
    msgLabel->setTextFormat(Qt::PlainText);
    // The message line draws its text in the window's highlight colour, so messages stand out from
    // the labels.
    QPalette hot = msgLabel->palette();
    hot.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    msgLabel->setPalette(hot);

    presetsList = new PresetList(central);
    presetsList->setObjectName(QStringLiteral("presetsList"));
    presetsList->setToolTip(QStringLiteral("Child presets in chain"));
    presetsList->setMinimumWidth(220);
    // The list reads the document's run and start times through this pointer when it draws rows,
    // so `doc` must outlive the list.
    presetsList->setTimes(&doc.chainTimes());
    // The find bar and the timeline both take the list, so it has to be created before them.
    findBar = new FindBar(presetsList, central);
    timeline = new Timeline(presetsList, central);

    addPresetButton =
        toolButton(QStringLiteral("+"), QStringLiteral("Import preset into this preset"),
                   "addPresetButton", central);
    deletePresetButton = toolButton(QStringLiteral("-"), QStringLiteral("Delete selected presets"),
                                    "deletePresetButton", central);
    upPresetButton =
        toolButton(QStringLiteral("\u2191"), QStringLiteral("Move selected presets up"),
                   "upPresetButton", central);
    downPresetButton =
        toolButton(QStringLiteral("\u2193"), QStringLiteral("Move selected presets down"),
                   "downPresetButton", central);

    beforeCB = new QCheckBox(QStringLiteral("Insert Before Selection"), central);
    beforeCB->setObjectName(QStringLiteral("beforeCB"));
    beforeCB->setToolTip(
        QStringLiteral("Import presets before selection (otherwise after selection)"));
    presetCountLabel = new QLabel(central);
    presetCountLabel->setObjectName(QStringLiteral("presetCountLabel"));
    presetCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    runTimeLabel = new QLabel(central);
    runTimeLabel->setObjectName(QStringLiteral("runTimeLabel"));
    runTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    tabControl = new QTabWidget(central);
    tabControl->setObjectName(QStringLiteral("tabControl"));
    buildSettingsTabs();
    tabControl->setCurrentIndex(0);

    selectionLabel = new QLabel(central);
    selectionLabel->setObjectName(QStringLiteral("selectionLabel"));
    selectionLabel->setTextFormat(Qt::PlainText);
    selectionLabel->setFont(smallFont(selectionLabel));
    selectionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A few lines whatever the selection: the names that do not fit are elided.
    selectionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Measures the label with `selectionLabelLines` lines of "Xg", which has a capital height and
    // a descender: with 3 lines the text is "Xg\nXg\nXg". The height is fixed from that, then the
    // sample text is cleared.
    selectionLabel->setText(QStringList(selectionLabelLines, QStringLiteral("Xg")).join(u'\n'));
    selectionLabel->setFixedHeight(selectionLabel->sizeHint().height());
    selectionLabel->clear();
    // Draws the selection text in the dimmer placeholder colour.
    selectionLabel->setForegroundRole(QPalette::PlaceholderText);
    // Made only after the label's fixed height is set, because the box copies that height.
    auto *selectionBox = new LabelBox(selectionLabel, central);

    // The buttons stack at the top of their column; the stretch under them takes the spare height.
    auto *buttons = new QVBoxLayout();
    buttons->setSpacing(4);
    for (QPushButton *button :
         {addPresetButton, deletePresetButton, upPresetButton, downPresetButton})
        buttons->addWidget(button);
    buttons->addStretch();

    // The list and the tabs follow the window; the labels under them follow its bottom edge.
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(8, 4, 8, 8);
    // Row 0 holds the "Presets" caption and the message line, which spans columns 1 to 3 above the
    // buttons and the tabs.
    grid->addWidget(label1, 0, 0);
    grid->addWidget(msgLabel, 0, 1, 1, 3);
    // The search field and the timeline go with the list, so the tabs keep their room.
    auto *listColumn = new QVBoxLayout();
    listColumn->setSpacing(3);
    listColumn->addWidget(findBar);
    listColumn->addWidget(presetsList, 1);
    listColumn->addWidget(timeline);
    // The list column spans columns 0 and 1 in row 1, with the buttons in column 2 and the tabs in
    // column 3.
    grid->addLayout(listColumn, 1, 0, 1, 2);
    grid->addLayout(buttons, 1, 2);
    grid->addWidget(tabControl, 1, 3);
    grid->addWidget(beforeCB, 2, 0, 1, 2);
    grid->addWidget(presetCountLabel, 3, 0, 1, 2);
    grid->addWidget(runTimeLabel, 4, 0, 1, 2);
    // The selection box spans rows 2 to 4 under the tabs, beside the check box and the two total
    // labels.
    grid->addWidget(selectionBox, 2, 3, 3, 1);
    // Row 1 takes all the extra height, and column 3 grows three times as fast as column 1:
    // widening the window by 400 pixels gives the tabs about 300 of them and the list about 100.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 3);

    buildMenus();
    // The window's starting size, in pixels.
    resize(991, 447);

    connect(addPresetButton, &QPushButton::clicked, this, &Form1::addPresetClicked);
    connect(deletePresetButton, &QPushButton::clicked, this, &Form1::deletePresetClicked);
    connect(upPresetButton, &QPushButton::clicked, this, &Form1::upPresetClicked);
    connect(downPresetButton, &QPushButton::clicked, this, &Form1::downPresetClicked);
    connect(presetsList, &PresetList::filesDropped, this, &Form1::filesDropped);
    connect(presetsList, &PresetList::childrenDropped, this, &Form1::childrenDropped);
    // Each change of the list's selection sends the whole current selection, as ascending indices,
    // to the document.
    connect(presetsList, &QListWidget::itemSelectionChanged, this,
            [this] { doc.selectionChanged(selection()); });
}

void Form1::buildMenus()
{
    // Adds one action to `menu`, names it, gives it `key` and connects its triggered signal to
    // `command`, which may be any lambda; an empty key sequence leaves the action without a
    // shortcut.
    auto item = [this](QMenu *menu, const QString &text, const char *name, const QKeySequence &key,
                       auto command) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    // Each helper turns a key into a shortcut: Ctrl+key, Ctrl+Shift+key, and further down Alt+key.
    auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | Qt::Key(key)); };
    auto ctrlShift = [](int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(key)); };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    // New calls the static `newForm`, so it opens a separate window and does not touch this one.
    newMenuItem = item(file, QStringLiteral("&New"), "newMenuItem", ctrl(Qt::Key_N),
                       [] { Form1::newForm(); });
    openMenuItem = item(file, QStringLiteral("&Open..."), "openMenuItem", ctrl(Qt::Key_O),
                        [this] { openCommand(); });
    openRecentMenu = new RecentMenu(this);
    file->addMenu(openRecentMenu);
    // A path chosen in the recent files menu goes to openRecent, which drops it from the list if
    // the file no longer exists.
    connect(openRecentMenu, &RecentMenu::chosen, this, &Form1::openRecent);
    // Close goes through close(), so closeEvent runs for it as it does for the window's own close
    // button.
    closeMenuItem =
        item(file, QStringLiteral("&Close"), "closeMenuItem", ctrl(Qt::Key_W), [this] { close(); });
    saveMenuItem = item(file, QStringLiteral("&Save"), "saveMenuItem", ctrl(Qt::Key_S),
                        [this] { saveCommand(); });
    saveAsMenuItem = item(file, QStringLiteral("Save &As..."), "saveAsMenuItem",
                          ctrlShift(Qt::Key_S), [this] { saveAsCommand(); });
    file->addSeparator();
    exitMenuItem = item(file, QStringLiteral("E&xit"), "exitMenuItem", ctrl(Qt::Key_Q),
                        [this] { exitCommand(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    undoToolStripMenuItem = item(edit, QStringLiteral("&Undo"), "undoToolStripMenuItem",
                                 ctrl(Qt::Key_Z), [this] { undoCommand(); });
    redoToolStripMenuItem = item(edit, QStringLiteral("&Redo"), "redoToolStripMenuItem",
                                 ctrlShift(Qt::Key_Z), [this] { redoCommand(); });
    edit->addSeparator();
    cutMenuItem = item(edit, QStringLiteral("Cu&t"), "cutMenuItem", ctrl(Qt::Key_X),
                       [this] { cutCommand(); });
    copyMenuItem = item(edit, QStringLiteral("&Copy"), "copyMenuItem", ctrl(Qt::Key_C),
                        [this] { copyCommand(); });
    pasteMenuItem = item(edit, QStringLiteral("&Paste"), "pasteMenuItem", ctrl(Qt::Key_V),
                         [this] { pasteCommand(); });
    // Delete uses the bare Delete key, with no modifier.
    deleteMenuItem = item(edit, QStringLiteral("De&lete"), "deleteMenuItem",
                          QKeySequence(Qt::Key_Delete), [this] { deleteCommand(); });
    edit->addSeparator();
    selectAllMenuItem = item(edit, QStringLiteral("Select &All"), "selectAllMenuItem",
                             ctrl(Qt::Key_A), [this] { selectAllCommand(); });
    findMenuItem = item(edit, QStringLiteral("&Find..."), "findMenuItem", ctrl(Qt::Key_F),
                        [this] { findCommand(); });
    edit->addSeparator();
    auto alt = [](int key) { return QKeySequence(Qt::ALT | Qt::Key(key)); };
    // Alt+Up and Alt+Down move the selected children.
    moveUpMenuItem = item(edit, QStringLiteral("Mo&ve Up"), "moveUpMenuItem", alt(Qt::Key_Up),
                          [this] { moveUpCommand(); });
    moveDownMenuItem = item(edit, QStringLiteral("Move Dow&n"), "moveDownMenuItem",
                            alt(Qt::Key_Down), [this] { moveDownCommand(); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    // Neither Help item has a shortcut.
    helpMenu =
        item(help, QStringLiteral("&Help"), "helpMenu", QKeySequence(), [this] { helpCommand(); });
    aboutToolStripMenuItem = item(help, QStringLiteral("&About"), "aboutToolStripMenuItem",
                                  QKeySequence(), [this] { aboutCommand(); });
}
