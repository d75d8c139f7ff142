// Text between the library's bytes and the window: every byte shows as a character, an unchanged
// text goes back as its own bytes through fields, copy, paste and save, and an edited one as what
// the user saw.
#include "eightbit.h"
#include "fixtures.h"
#include "presetlist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

QString decoded(const QByteArray &bytes) { return eightbit::decode(bytes.constData()); }

QByteArray encoded(const QString &text)
{
    QByteArray out;
    if (!eightbit::encode(text, out))
        return QByteArrayLiteral("<not encoded>");
    return out;
}

// Every byte from 0x01 to 0xFF except those listed.
QByteArray everyByteBut(const QByteArray &left_out)
{
    QByteArray bytes;
    for (int b = 1; b <= 0xff; b++)
        if (!left_out.contains(char(b)))
            bytes += char(b);
    return bytes;
}

// Records in the order a save writes them, so that a saved file can be compared as a whole.
QByteArray block(const QByteArray &name, const QByteArray &notes)
{
    return "\"[Preset]\"\r\n\"PresetName=" + name +
           "\"\r\n\"Loaded_Frequencies=100=60\"\r\n\"Preset_Notes=" + notes +
           "\"\r\n\"[/Preset]\"\r\n";
}

} // namespace

class EncodingTest : public WindowTestCase {
    Q_OBJECT

    Form1 *windowOn(const QByteArray &bytes)
    {
        auto *form = new Form1();
        if (!form->openfile(writeFile(dir, QStringLiteral("chain.txt"), bytes)))
            qWarning("open failed: %s", qPrintable(form->message()));
        showActive(form);
        return form;
    }

  private slots:
    void everyByteReadsAsACharacterAndWritesBack()
    {
        for (int b = 1; b <= 0xff; b++) {
            const QByteArray byte(1, char(b));
            const QString text = decoded(byte);
            QCOMPARE(text.size(), 1);
            QVERIFY2(text != QChar(QChar::ReplacementCharacter),
                     qPrintable(QString::number(b, 16)));
            QCOMPARE(encoded(text), byte);
        }
        const QByteArray all = everyByteBut({});
        QCOMPARE(encoded(decoded(all)), all);
        QCOMPARE(decoded("\x80\x81\x8d\x8f\x90\x9d\x9f\xe9"),
                 QStringLiteral("\u20ac\u0081\u008d\u008f\u0090\u009d\u0178\u00e9"));
    }

    void conversions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Morning") << QStringLiteral("Morning");
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac")
                               << QStringLiteral("Café €");
        QTest::newRow("windows-1252") << QByteArray("Caf\xe9 \x80") << QStringLiteral("Café €");
        QTest::newRow("utf-8 with a byte order mark")
            << QByteArray("\xef\xbb\xbfX") << QStringLiteral("\ufeffX");
        QTest::newRow("cut utf-8") << QByteArray("a\xc3") << QStringLiteral("a\u00c3");
        QTest::newRow("overlong utf-8") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
        QTest::newRow("utf-8 of a surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
    }

    void conversions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decoded(bytes), text);
        QCOMPARE(encoded(text), bytes);
    }

    void theLatestReadingOfATextDecides()
    {
        const QString cafe = decoded("Caf\xe9");
        QCOMPARE(decoded("Caf\xc3\xa9"), cafe);
        QCOMPARE(encoded(cafe), QByteArray("Caf\xc3\xa9"));
        decoded("Caf\xe9");
        QCOMPARE(encoded(cafe), QByteArray("Caf\xe9"));
        // Edited, it goes as UTF-8, which reads back as the same text.
        QCOMPARE(encoded(cafe + QStringLiteral("s")), QByteArray("Caf\xc3\xa9s"));
        QByteArray out;
        QVERIFY(!eightbit::encode(QString(QChar(0xd800)), out));
    }

    // A child whose name holds every byte a name can and whose notes hold every byte a value can.
    void everyByteSurvivesCopyPasteAndSave()
    {
        const QByteArray name = everyByteBut("\"\r\n");
        const QByteArray notes = everyByteBut("\"");
        const QByteArray plain = block("Plain", "none");
        const QByteArray odd = block(name, notes);
        Form1 *form = windowOn(plain + odd);
        QCOMPARE(presetsList(form)->item(1)->text(), decoded(name));

        clickRow(form, 1);
        QCOMPARE(widget<QLineEdit>(form, "presetNameText")->text(), decoded(name));
        // The notes field breaks its lines at a lone CR as well.
        QCOMPARE(form->fieldText(widget<QPlainTextEdit>(form, "notesText")),
                 decoded(notes)
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                     .replace(u'\r', u'\n'));
        QTest::keyClick(presetsList(form), Qt::Key_C, Qt::ControlModifier);
        clickRow(form, 0);
        QTest::keyClick(presetsList(form), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(listNames(form), (QStringList{"Plain", decoded(name), decoded(name)}));
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("chain.txt"))), plain + odd + odd);
    }

    void editedNotesWriteWhatTheUserSees()
    {
        const QByteArray odd = block("Caf\xe9", "Cr\xe8me \x80\r\nbr\xfbl\xe9");
        Form1 *form = windowOn(block("Plain", "none") + odd);
        clickRow(form, 1);
        QPlainTextEdit *notes = widget<QPlainTextEdit>(form, "notesText");
        QTabBar *tabs = widget<QTabWidget>(form, "tabControl")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(notes->viewport(), Qt::LeftButton);
        QVERIFY(notes->hasFocus());
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, QStringLiteral(" \u00ff "));
        // A letter beyond Windows-1252, typed as a keyboard layout would send it.
        QTest::sendKeyEvent(QTest::Click, notes, Qt::Key_unknown, QStringLiteral("\u0101"),
                            Qt::NoModifier);
        const QString seen = form->fieldText(notes);
        clickRow(form, 0);
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier);

        const QByteArray saved = readFile(dir.filePath(QStringLiteral("chain.txt")));
        QVERIFY(saved.contains("\"PresetName=Caf\xe9\"\r\n"));
        const qsizetype start = saved.indexOf("Preset_Notes=", saved.indexOf("Caf\xe9"));
        const qsizetype end = saved.indexOf('"', start);
        const QByteArray written = saved.mid(start + 13, end - start - 13);
        QCOMPARE(decoded(written).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), seen);
        QVERIFY(!saved.contains("\xef\xbf\xbd"));
    }
};

QTEST_MAIN(EncodingTest)
#include "encoding_test.moc"
