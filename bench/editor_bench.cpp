// The editor's figures on generated chains, each beside the library work it rests on:
//   selectall  selecting every child in a window and refreshing every settings control
//              / reading the same 55 settings over the same selection through the document
//              interface
//   open       opening the chain in an empty window until its list is filled
//              / reading the same file into a document
//   timeline_selectall, timeline_edit (10,000 children only)
//              drawing the timeline under the list with every child selected, and after a change
//              of one child's run time (the change itself not counted)
//              / reading every child's run time through the document interface, which a timeline
//              without its cache would do for each drawing
// Baseline and figure run in alternating rounds, timed by the thread's CPU time; each row reports
// both medians and their ratio, and with BENCH_RESULTS set leaves them for bench/run.
//
// Arguments: Qt Test's own, and --smoke for one round on a tiny chain.
#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app.h"
#include "bench_chain.h"
#include "bridge_props.h"
#include "form1.h"
#include "presetlist.h"
#include "qttoolkit.h"
#include "timeline.h"

namespace {

bool smoke = false;

int rounds(int children) { return smoke ? 1 : children >= 10000 ? 7 : 31; }

// Every window event the work left behind, so the figure ends with a window the user could see.
void settle() { QCoreApplication::processEvents(); }

Form1 *shown_window()
{
    auto *form = new Form1();
    form->show();
    settle();
    return form;
}

// The window's list of children and the timeline under it, found as the tests find them.
PresetList *list_of(const Form1 *form)
{
    return form->findChild<PresetList *>(QStringLiteral("presetsList"));
}

Timeline *timeline_of(const Form1 *form)
{
    return form->findChild<Timeline *>(QStringLiteral("timeline"));
}

void drop(Form1 *form)
{
    form->discard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void show_result(const char *row, int children, const bench::Pair &pair)
{
    qInfo("%s/%d: figure %.2f ms, baseline %.2f ms, ratio %.2f", row, children,
          pair.figure_ns() / 1e6, pair.baseline_ns() / 1e6, pair.ratio());
    bench::record(row, children, pair);
}

} // namespace

class EditorBench : public QObject {
    Q_OBJECT

  private slots:
    void selectAll_data() { sizes(); }
    void selectAll()
    {
        QFETCH(int, children);
        bench::TempChain chain(children);
        Form1 *form = shown_window();
        QVERIFY(form->openfile(QString::fromStdString(chain.path)));
        settle();
        PresetList *list = list_of(form);
        QCOMPARE(list->count(), children);
        Doc *doc = form->document().handle();
        std::vector<int> all(children);
        for (int i = 0; i < children; i++)
            all[i] = i;
        double sink = 0; // the getters are calls into the shared library: nothing elides them
        auto read_settings = [&] {
            const int *arr = all.data();
#define READ_NUMBER(key, setter, display, kind) sink += doc_##key##children(doc, arr, children);
#define READ_STRING(key, setter, display, reload)                                                  \
    sink += doc_##key##children(doc, arr, children) != nullptr;
            BRIDGE_DOUBLE_PROPS(READ_NUMBER)
            BRIDGE_INT_PROPS(READ_NUMBER)
            BRIDGE_STRING_PROPS(READ_STRING)
#undef READ_NUMBER
#undef READ_STRING
        };
        // At 10,000 children a window on a tenth of them is selected in rounds that alternate
        // with the big one, so that the growth is taken over the same seconds of the machine.
        std::unique_ptr<bench::TempChain> tenthChain;
        Form1 *tenth = nullptr;
        if (children >= 10000) {
            tenthChain = std::make_unique<bench::TempChain>(children / 10);
            tenth = shown_window();
            QVERIFY(tenth->openfile(QString::fromStdString(tenthChain->path)));
            settle();
        }
        auto select_all = [&](PresetList *which) {
            which->selectAll();
            settle();
        };
        bench::Pair pair, growth;
        for (int r = 0; r < rounds(children); r++) {
            list->clearSelection();
            settle();
            bench::round(pair, false, read_settings, [&] { select_all(list); });
            QCOMPARE(static_cast<int>(form->selection().size()), children);
            if (!tenth)
                continue;
            list->clearSelection();
            list_of(tenth)->clearSelection();
            settle();
            bench::round(
                growth, false, [&] { select_all(list_of(tenth)); }, [&] { select_all(list); });
        }
        (void)sink;
        drop(form);
        show_result("selectall", children, pair);
        if (tenth) {
            drop(tenth);
            bench::record("selectall_growth", children, growth);
        }
    }

    void open_data() { sizes(); }
    void open()
    {
        QFETCH(int, children);
        bench::TempChain chain(children);
        const QString path = QString::fromStdString(chain.path);
        bench::Pair pair;
        for (int r = 0; r < rounds(children); r++) {
            Form1 *form = shown_window();
            Doc *doc = doc_new(nullptr);
            char err[1024];
            bench::round(
                pair, false,
                [&] {
                    QVERIFY(doc_openfile(doc, chain.path.c_str(), err, sizeof err, nullptr, 0));
                },
                [&] {
                    QVERIFY(form->openfile(path));
                    settle();
                });
            QCOMPARE(list_of(form)->count(), children);
            doc_free(doc);
            drop(form);
        }
        show_result("open", children, pair);
    }

    void timeline_data()
    {
        QTest::addColumn<int>("children");
        QTest::newRow("10000") << (smoke ? 40 : 10000);
    }
    void timeline()
    {
        QFETCH(int, children);
        bench::TempChain chain(children);
        Form1 *form = shown_window();
        QVERIFY(form->openfile(QString::fromStdString(chain.path)));
        list_of(form)->selectAll();
        settle();
        Doc *doc = form->document().handle();
        long long sink = 0;
        auto read_runtimes = [&] {
            for (int i = 0; i < children; i++)
                sink += doc_runtimeat(doc, i);
        };
        // The strip alone, painted whole: what a change of selection or of a run time costs it.
        Timeline *strip = timeline_of(form);
        QPixmap canvas(strip->size());
        auto draw = [&] { strip->render(&canvas); };
        bench::Pair selected;
        for (int r = 0; r < rounds(children); r++)
            bench::round(selected, false, read_runtimes, draw);
        bench::Pair edited;
        const Selection middle{children / 2};
        for (int r = 0; r < rounds(children); r++) {
            // A new run time for the middle child: its own is read again, the starts after it
            // summed.
            form->document().setRunFor(r % 2 ? 1.0 : 2.0, middle);
            bench::round(edited, false, read_runtimes, draw);
            settle();
        }
        (void)sink;
        drop(form);
        show_result("timeline_selectall", children, selected);
        show_result("timeline_edit", children, edited);
    }

  private:
    void sizes()
    {
        QTest::addColumn<int>("children");
        if (smoke) {
            QTest::newRow("40") << 40;
            return;
        }
        QTest::newRow("1000") << 1000;
        QTest::newRow("10000") << 10000;
    }
};

// "--hold FILE": opens FILE in a window until its list is filled, then ends, so that bench/run
// can measure the peak memory of Catenix holding the chain.
int hold(const char *path)
{
    Form1 *form = shown_window();
    if (!form->openfile(QString::fromLocal8Bit(path)))
        return 1;
    settle();
    printf("%d presets\n", list_of(form)->count());
    drop(form);
    return 0;
}

int main(int argc, char **argv)
{
    smoke = bench::take_smoke(argc, argv);
    const char *holdfile = nullptr;
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--hold"))
            holdfile = argv[i + 1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The chains opened here are no user's recent files.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QtToolkit toolkit;
    app::setToolkit(&toolkit);
    if (holdfile)
        return hold(holdfile);
    EditorBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "editor_bench.moc"
