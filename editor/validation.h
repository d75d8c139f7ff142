// The checks behind the settings controls, apart from any widget: what a typed text means for
// its setting, and the message a rejection shows.
#ifndef CATENIX_VALIDATION_H
#define CATENIX_VALIDATION_H

#include <QLocale>
#include <QString>

#include <cmath>

// The cancellable side of a focus change: a handler sets `cancel` to keep the focus.
struct LeaveEvent {
    bool cancel = false;
};

enum class Verdict { Unchanged, Commit, Reject };

template <typename T> struct Checked {
    Verdict verdict = Verdict::Unchanged;
    T value{};
    QString message; // set for Reject
};

// Numbers are shown and read with a '.' decimal point and no group separators whatever the
// user's locale, so that a shown number always reads back as the same value.
inline QLocale numberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

inline QString formatNumber(double value)
{
    return std::isnan(value) ? QString() : numberLocale().toString(value, 'g', 15);
}

inline bool parseNumber(const QString &text, double &value)
{
    bool ok = false;
    value = numberLocale().toDouble(text.trimmed(), &ok);
    return ok && !std::isnan(value);
}

inline bool parseWhole(const QString &text, int &value)
{
    bool ok = false;
    value = numberLocale().toInt(text.trimmed(), &ok);
    return ok;
}

template <typename T, typename Parse>
Checked<T> checkNumber(const QString &text, const QString &last, const QString &err, T min, T max,
                       Parse parse)
{
    if (text == last)
        return {};
    if (text.isEmpty())
        return {Verdict::Reject, T{}, err};
    T value{};
    if (parse(text, value) && min <= value && value <= max)
        return {Verdict::Commit, value, QString()};
    return {Verdict::Reject, T{}, err + QStringLiteral(": ") + text};
}

inline Checked<double> checkDouble(const QString &text, const QString &last, const QString &err,
                                   double min, double max)
{
    return checkNumber<double>(text, last, err, min, max, parseNumber);
}

inline Checked<int> checkInt(const QString &text, const QString &last, const QString &err, int min,
                             int max)
{
    return checkNumber<int>(text, last, err, min, max, parseWhole);
}

// A stored text cannot hold a double quote: it would end the record.
inline Checked<QString> checkStr(const QString &text, const QString &last, const QString &err,
                                 bool allowEmpty)
{
    if (text == last)
        return {};
    if (text.isEmpty() && !allowEmpty)
        return {Verdict::Reject, QString(), err};
    if (text.contains(QLatin1Char('"')))
        return {Verdict::Reject, QString(),
                err + QStringLiteral(" Can't contain quote character (\")")};
    return {Verdict::Commit, text, QString()};
}

#endif
