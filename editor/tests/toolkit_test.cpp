// The window on the real toolkit layer: its file dialogs, message boxes and clipboard, inspected
// while they are open and answered from a timer.
#include "app.h"
#include "fixtures.h"
#include "presetlist.h"
#include "qttoolkit.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `inspect` on the modal dialog that the next step opens, then closes the dialog unless
// `inspect` did.
void whenModal(const std::function<void(QDialog *)> &inspect)
{
    auto *timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        inspect(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start(10);
}

} // namespace

class ToolkitTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QtToolkit toolkit;

  private slots:
    void init() { app::setToolkit(&toolkit); }

    void cleanup()
    {
        // Closing the last window would end the event loop, and with it every dialog to come.
        startScript(dir.path());
        closeAllWindows();
    }

    void messageBoxLeavesRoomForItsCaption()
    {
        Form1 *form = Form1::newForm();
        showActive(form);
        QString caption;
        int width = 0;
        whenModal([&](QDialog *box) {
            caption = box->windowTitle();
            width = box->width();
        });
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(caption, QStringLiteral("Saving Untitled"));
        // A title bar sets its caption in a bold font beside an icon and three buttons.
        QFont title = form->font();
        title.setBold(true);
        QVERIFY2(width >= QFontMetrics(title).horizontalAdvance(caption) + 100,
                 qPrintable(QString::number(width)));
    }

    // A box starts on the default button asked for and answers with the button pressed.
    void messageBoxDefaultsAndAnswersByItsButtons()
    {
        const struct {
            Buttons buttons;
            Answer defaultButton;
            QMessageBox::StandardButton shownDefault, pressed;
            Answer answer;
        } cases[] = {
            {Buttons::Ok, Answer::Ok, QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
            {Buttons::YesNo, Answer::No, QMessageBox::No, QMessageBox::Yes, Answer::Yes},
            {Buttons::YesNoCancel, Answer::Yes, QMessageBox::Yes, QMessageBox::No, Answer::No},
            {Buttons::YesNoCancel, Answer::Cancel, QMessageBox::Cancel, QMessageBox::Cancel,
             Answer::Cancel},
        };
        for (const auto &c : cases) {
            QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
            whenModal([&](QDialog *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                QVERIFY(box);
                shownDefault = box->standardButton(box->defaultButton());
                box->button(c.pressed)->click();
            });
            MessageBoxRequest request;
            request.text = QStringLiteral("Save the changes?");
            request.caption = QStringLiteral("Catenix");
            request.buttons = c.buttons;
            request.defaultButton = c.defaultButton;
            QCOMPARE(toolkit.messageBox(nullptr, request), c.answer);
            QCOMPARE(shownDefault, c.shownDefault);
        }
    }

    void saveAsProposesTheDocumentsFile()
    {
        const QString chain =
            writeFile(dir, QStringLiteral("chain.txt"), presetText(numberedChildren(2)));
        auto *form = new Form1();
        QVERIFY(form->openfile(chain));
        showActive(form);
        QString folder;
        QStringList selected;
        whenModal([&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            folder = files->directory().absolutePath();
            selected = files->selectedFiles();
        });
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QCOMPARE(selected, QStringList{chain});
    }

    // A Windows-1252 name through the system clipboard and back into the file.
    void copyAndPasteKeepTheBytes()
    {
        const QByteArray odd = "\"[Preset]\"\r\n\"PresetName=Caf\xe9 \x80\"\r\n"
                               "\"Loaded_Frequencies=100=60\"\r\n\"[/Preset]\"\r\n";
        const QByteArray plain = presetText({{"PresetName=A", "Loaded_Frequencies=100=60"}});
        const QString chain = writeFile(dir, QStringLiteral("bytes.txt"), plain + odd);
        auto *form = new Form1();
        QVERIFY(form->openfile(chain));
        showActive(form);
        QCOMPARE(presetsList(form)->item(1)->text(), QStringLiteral("Café €"));
        clickRow(form, 1);
        QTest::keyClick(presetsList(form), Qt::Key_C, Qt::ControlModifier);
        clickRow(form, 0);
        QTest::keyClick(presetsList(form), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readFile(chain), plain + odd + odd);
    }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
