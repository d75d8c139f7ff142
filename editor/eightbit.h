// The one conversion between the library's 8-bit strings and the toolkit's text, used both ways.
//
// Preset files come in UTF-8 and in Windows-1252 alike, so a text is read as UTF-8 when its bytes
// are valid UTF-8 and otherwise byte by byte as Windows-1252, whose five unassigned bytes stand for
// the control characters of the same number: every byte shows as a character, none is lost. Text
// goes back as the very bytes it was read from while it is unchanged (the latest reading of a text
// decides), and as UTF-8 once edited, which reads back as what the user saw.
#ifndef CATENIX_EIGHTBIT_H
#define CATENIX_EIGHTBIT_H

#include <QByteArray>
#include <QString>

namespace eightbit {

QString decode(const char *text);
// False when the text holds something no byte sequence stands for (a lone surrogate).
bool encode(const QString &text, QByteArray &out);

} // namespace eightbit

#endif
