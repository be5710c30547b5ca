// The rules that make text of a workbook's number cells: the shortest exact
// decimal, percentages, which formats show dates, and the dates as shown.

#include "files/cellformat.h"

#include <QTest>

using namespace tk::files;

// Drives each cellformat function with a table of inputs and the exact text or value expected.
// QTest pairs a slot with the slot of the same name ending in _data: the _data slot fills named
// columns, and its partner runs once per row, fetches by those names and makes one comparison. The
// column names in the two must therefore match. Rows share no state. Codes from builtInFormat are
// passed straight on to kindOf and dateTimeText, so a changed built-in code shows up in both
// tables.
class TestCellFormat : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void percentages_data();
    void percentages();
    void kinds_data();
    void kinds();
    void dates_data();
    void dates();
    void isoDates_data();
    void isoDates();
};

// The value is the number as written in the cell, a text and not a double, so the rows can also
// demand that something unreadable comes back as it was.
void TestCellFormat::numbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << "1100" << "1100";
    QTest::newRow("leading zeros a writer kept") << "00001100" << "1100";
    QTest::newRow("sign") << "+5" << "5";
    QTest::newRow("negative") << "-2.5" << "-2.5";
    QTest::newRow("negative zero") << "-0" << "0";
    QTest::newRow("exponent form") << "1E-3" << "0.001";
    QTest::newRow("lower-case exponent") << "2.5e2" << "250";
    // The text parses to the very double that 1.1 gives, so the shortest decimal that reads back
    // the same is "1.1".
    QTest::newRow("seventeen digits") << "1.1000000000000001" << "1.1";
    QTest::newRow("seventeen digits, small") << "1.0000000000000001E-3" << "0.001";
    // This is the double of 0.1 + 0.2, a neighbour of 0.3 and not 0.3 itself; cutting digits here
    // would change the value.
    QTest::newRow("no shorter form") << "0.30000000000000004" << "0.30000000000000004";
    QTest::newRow("blanks around") << " 7 " << "7";
    // The next four rows pin both ends of positional notation: 1E-6 is still written out while
    // 1E-7 keeps its exponent, and 1.5E+20 is written with 21 digits while 1.5E+21 keeps its
    // exponent.
    QTest::newRow("a millionth, positional") << "0.000001" << "0.000001";
    QTest::newRow("a ten-millionth, with an exponent") << "1E-7" << "1E-7";
    QTest::newRow("large, positional") << "1.5E+20" << "150000000000000000000";
    QTest::newRow("too large for positions") << "1.5E+21" << "1.5E+21";
    // Doubles of this size lie 2048 apart, so the last digits cannot survive: the 17 significant
    // ones stay and zeros fill the places.
    QTest::newRow("beyond a double's digits") << "12345678901234567890" << "12345678901234567000";
    // From here on the input is no finite decimal number and must come back unchanged. 1E999
    // belongs here too: it is well formed, but larger than the largest double (about 1.8E+308).
    QTest::newRow("no number") << "abc" << "abc";
    QTest::newRow("a point alone") << "." << ".";
    QTest::newRow("empty exponent") << "1E" << "1E";
    QTest::newRow("infinity in words") << "inf" << "inf";
    QTest::newRow("overflow") << "1E999" << "1E999";
}

void TestCellFormat::numbers()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(cellformat::numberText(value), text);
}

void TestCellFormat::percentages_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    // Moving the point two places works on the digits: 0.125 becomes 12.5, and "1" has no digits
    // left to pass, so zeros fill up to 100.
    QTest::newRow("half") << "0.5" << "50%";
    QTest::newRow("an eighth, exactly") << "0.125" << "12.5%";
    // 0.07 * 100 is 7.000000000000001 in doubles: the point is moved instead.
    QTest::newRow("no rounding error") << "0.07" << "7%";
    QTest::newRow("whole") << "1" << "100%";
    QTest::newRow("zero") << "0" << "0%";
    QTest::newRow("negative") << "-0.015" << "-1.5%";
    // Text that is no number gets no percent sign either.
    QTest::newRow("no number") << "x" << "x";
}

void TestCellFormat::percentages()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(cellformat::percentText(value), text);
}

void TestCellFormat::kinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    // The kinds travel as int, which QTest stores and prints without a metatype for the enum.
    const int number = int(cellformat::Kind::Number), percent = int(cellformat::Kind::Percent),
              date = int(cellformat::Kind::DateTime);
    QTest::newRow("General") << "General" << number;
    QTest::newRow("decimals") << "#,##0.00" << number;
    // The rows from here to the fill all hold letters or signs that could pass for date parts: the
    // E of an exponent, "days" in quotes, an h after a backslash, the d of [Red], a locale tag.
    // None of them may turn a number into a date.
    QTest::newRow("exponent") << "0.00E+00" << number;
    QTest::newRow("text") << "@" << number;
    QTest::newRow("quoted letters") << "0.00 \"days\"" << number;
    QTest::newRow("escaped letter") << "0\\h" << number;
    QTest::newRow("colour") << "[Red]0.00" << number;
    QTest::newRow("currency with locale") << "[$¥-804]#,##0.00" << number;
    QTest::newRow("fill and space") << "_(* #,##0_)" << number;
    QTest::newRow("percent") << "0.0%" << percent;
    // In quotes the sign is only a literal, so the value is not multiplied by 100 as it is for
    // "0.0%".
    QTest::newRow("quoted percent") << "0\"%\"" << number;
    QTest::newRow("Calc's date") << "mm/dd/yy" << date;
    QTest::newRow("Calc's time") << "hh:mm:ss\\ AM/PM" << date;
    QTest::newRow("Chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << date;
    // Brackets cannot simply be skipped as for [Red]: around h or ss they mean elapsed time, and
    // "[ss]" has no other letter that would show it to be a date.
    QTest::newRow("elapsed hours") << "[h]:mm:ss" << date;
    QTest::newRow("elapsed seconds alone") << "[ss]" << date;
    QTest::newRow("minutes and seconds") << "mm:ss" << date;
    QTest::newRow("built-in 14") << cellformat::builtInFormat(14) << date;
    QTest::newRow("built-in 22") << cellformat::builtInFormat(22) << date;
    QTest::newRow("built-in 47") << cellformat::builtInFormat(47) << date;
    QTest::newRow("built-in 58 (Chinese)") << cellformat::builtInFormat(58) << date;
    QTest::newRow("built-in 10") << cellformat::builtInFormat(10) << percent;
    QTest::newRow("built-in 2") << cellformat::builtInFormat(2) << number;
}

void TestCellFormat::kinds()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(cellformat::kindOf(code)), kind);
}

// The serial counts days, its fraction is the time of day, and date1904 chooses the day the count
// starts from.
void TestCellFormat::dates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("shown");
    // 46392 is 2027-01-05, a Tuesday; 2:3 is 2/24 + 3/1440 of a day.
    const double typedDate = 46392, typedTime = 2.0 / 24 + 3.0 / 1440;
    QTest::newRow("Calc's 1/5") << typedDate << "mm/dd/yy" << false << "01/05/27";
    QTest::newRow("Calc's 2:3") << 0.0854166666666667 << "hh:mm:ss\\ AM/PM" << false << "02:03:00 AM";
    QTest::newRow("afternoon") << 0.75 << "h:mm AM/PM" << false << "6:00 PM";
    // On a 12-hour clock both hour 0 and hour 12 are shown as 12. The marker follows the code's
    // own form: "AM/PM" gives "PM", "a/p" a single "a".
    QTest::newRow("noon in 12 hours") << 0.5 << "h:mm AM/PM" << false << "12:00 PM";
    QTest::newRow("midnight in 12 hours") << 0.0 << "h:mm a/p" << false << "12:00 a";
    QTest::newRow("built-in 14") << typedDate << cellformat::builtInFormat(14) << false << "2027/1/5";
    QTest::newRow("built-in 22") << typedDate + typedTime << cellformat::builtInFormat(22) << false
                                 << "2027/1/5 2:03";
    QTest::newRow("built-in 20") << typedTime << cellformat::builtInFormat(20) << false << "2:03";
    QTest::newRow("built-in 15") << typedDate << cellformat::builtInFormat(15) << false << "5-Jan-27";
    // Minutes alone leave the hours out: 2:03 is shown as "03:00". The elapsed form in the next
    // row does the opposite and folds days into hours, so 1.5 days are 36 hours.
    QTest::newRow("built-in 45") << typedTime << cellformat::builtInFormat(45) << false << "03:00";
    QTest::newRow("built-in 46, past a day") << 1.5 << cellformat::builtInFormat(46) << false << "36:00:00";
    // 61.3 seconds are 1 minute and 1.3 seconds: "01" and "01.3", with nothing between them in
    // this code.
    QTest::newRow("built-in 47, tenths") << 61.3 / 86400 << cellformat::builtInFormat(47) << false
                                         << "0101.3";
    QTest::newRow("built-in 31 (Chinese)") << typedDate << cellformat::builtInFormat(31) << false
                                           << "2027年1月5日";
    QTest::newRow("built-in 58 (Chinese)") << typedDate << cellformat::builtInFormat(58) << false
                                           << "1月5日";
    QTest::newRow("built-in 35 (Chinese)") << 0.75 << cellformat::builtInFormat(35) << false
                                           << "下午6时00分00秒";
    QTest::newRow("WPS's typed 1/5") << typedDate << "m\"月\"d\"日\"" << false << "1月5日";
    QTest::newRow("weekday and month names") << typedDate << "dddd, mmmm d" << false
                                             << "Tuesday, January 5";
    QTest::newRow("Chinese weekday") << typedDate << "yyyy-mm-dd aaaa" << false << "2027-01-05 星期二";
    // The locale tag switches the names: mmm and ddd give "1月" and "周二" here, where the untagged
    // row above gives English names.
    QTest::newRow("Chinese locale tag") << typedDate << "[$-804]mmm d ddd" << false << "1月 5 周二";
    // The system tags replace the whole code: the weekday and month parts that follow [$-F800] do
    // not appear, nor does the AM/PM after [$-F400].
    QTest::newRow("system long date") << typedDate << "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy" << false
                                      << "2027年1月5日";
    QTest::newRow("system time") << typedTime << "[$-F400]h:mm:ss\\ AM/PM" << false << "2:03:00";
    // m means month or minute by its neighbours, and the quoted literal between h and m must not
    // hide the h from it.
    QTest::newRow("m after h is minutes") << typedTime << "h\"时\"m\"分\"" << false << "2时3分";
    QTest::newRow("m before s is minutes") << typedTime << "m:ss" << false << "3:00";
    // 59.6 seconds round to 60, which must carry into the minute; rounding the seconds alone would
    // show "00:00:60".
    QTest::newRow("rounded to the second") << typedDate + 59.6 / 86400 << "yyyy-mm-dd hh:mm:ss" << false
                                           << "2027-01-05 00:01:00";
    QTest::newRow("the first day") << 1.0 << "yyyy-mm-dd" << false << "1900-01-01";
    // The 1900 count contains a 29 February that the calendar never had. Serial 60 shows it, and
    // each serial from 61 on is one higher than the real number of days would make it.
    QTest::newRow("the day the count kept") << 60.0 << "yyyy-mm-dd" << false << "1900-02-29";
    QTest::newRow("the day after it") << 61.0 << "yyyy-mm-dd" << false << "1900-03-01";
    QTest::newRow("day zero") << 0.0 << "yyyy-mm-dd" << false << "1900-01-00";
    QTest::newRow("the 1904 count") << 0.0 << "yyyy-mm-dd" << true << "1904-01-01";
    // The two counts lie 1462 days apart: 46392 - 1462 = 44930 for the same 5 January 2027.
    QTest::newRow("the 1904 count, later") << 44930.0 << "yyyy-mm-dd" << true << "2027-01-05";
    QTest::newRow("text sections after the first are left") << typedDate << "yyyy;@" << false << "2027";
    QTest::newRow("literals kept") << typedDate << "\"第\"yyyy\"年\"" << false << "第2027年";
}

void TestCellFormat::dates()
{
    QFETCH(double, serial);
    QFETCH(QString, code);
    QFETCH(bool, date1904);
    QFETCH(QString, shown);
    // An empty optional turns into "(none)", so a refused code fails with a readable difference
    // and the optional is never dereferenced empty.
    QCOMPARE(cellformat::dateTimeText(serial, code, date1904).value_or(QStringLiteral("(none)")), shown);
}

void TestCellFormat::isoDates_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<double>("serial");
    QTest::newRow("date") << "2027-01-05" << false << 46392.0;
    QTest::newRow("date and time") << "2027-01-05T12:00:00" << false << 46392.5;
    QTest::newRow("time") << "06:00:00" << false << 0.25;
    // 28 February is 59 and 1 March is 61: the conversion must step over 60 to agree with the
    // dates shown above.
    QTest::newRow("before the kept day") << "1900-02-28" << false << 59.0;
    QTest::newRow("after the kept day") << "1900-03-01" << false << 61.0;
    QTest::newRow("1904 count") << "1904-01-02" << true << 1.0;
    QTest::newRow("no date") << "5 January" << false << -1.0;
}

void TestCellFormat::isoDates()
{
    QFETCH(QString, iso);
    QFETCH(bool, date1904);
    QFETCH(double, serial);
    // -1 stands for "no date" and cannot be mistaken for a result, since the serials expected here
    // start at 0.25. QCOMPARE allows doubles a small relative difference.
    QCOMPARE(cellformat::serialFromIso(iso, date1904).value_or(-1.0), serial);
}

// A core application is enough, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCellFormat)
#include "tst_cellformat.moc"
