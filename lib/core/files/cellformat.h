#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What a spreadsheet's number cell becomes as text: the rules of the
// workbook readers, free of any file.
namespace tk::files::cellformat {

// A number as its shortest exact decimal: the fewest digits that still read
// back as the same double, written out without an exponent from 0.000001
// up to 1e21 ("0.001", "1100", "0.30000000000000004"), with one beyond
// ("1.5E+21", "1E-7"), as spreadsheets show such numbers. Writers spell the
// same number differently ("1E-3", "1.0000000000000001E-3",
// "1.1000000000000001", "+5"); all come out alike. A text that is no number
// comes back as it is.
QString numberText(QStringView value);

// The same number as a percentage, exactly (the decimal point moved, no
// rounding): "0.5" gives "50%", "0.125" gives "12.5%".
QString percentText(QStringView value);

// What a number format shows a value as.
enum class Kind { Number, Percent, DateTime };

// The kind of a format code, from the letters outside quotes, brackets and
// escapes: a date or time when it holds any of y, m, d, h, s (or an elapsed
// [h], [m], [s]); a percentage when it holds '%'; otherwise a number.
Kind kindOf(QStringView formatCode);

// The format code of a built-in number format of a workbook (the formats a
// workbook names by number alone): General, 0, 0.00, the percentages, the
// dates and times 14-22 and 45-47, and the Chinese dates and times 27-36 and
// 50-58 that Excel and WPS give Chinese workbooks. The dates are the ones a
// Chinese system shows (14 is "yyyy/m/d"). Empty for an unknown number.
QString builtInFormat(int id);

// A date or time value (days since the workbook's epoch, the time of day as
// the fraction) as the format code shows it: the first section of the code,
// with its literal texts, its year, month, day, weekday, hour, minute, second
// and fraction parts, AM/PM and 上午/下午, elapsed hours, minutes or seconds.
// Nothing when the value is no date (negative, beyond 9999-12-31, or not a
// number). date1904 names a workbook counting from 1904-01-01; the 1900 count
// keeps the day 1900-02-29 that the first spreadsheets counted.
std::optional<QString> dateTimeText(double serial, QStringView formatCode, bool date1904 = false);

// An ISO 8601 date and time ("2027-01-05", "2027-01-05T10:30:00",
// "10:30:00") as the days a workbook counts.
std::optional<double> serialFromIso(QStringView iso, bool date1904 = false);

} // namespace tk::files::cellformat
