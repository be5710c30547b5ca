// The small text and number rules both programs share.

#include "textrules.h"

#include <QStringDecoder>
#include <QTest>

#include <limits>

class TestTextRules : public QObject
{
    Q_OBJECT

private slots:
    void quotedLiteral_data();
    void quotedLiteral();
    void trimRule_data();
    void trimRule();
    void numberRule_data();
    void numberRule();
    void clock_data();
    void clock();
    void elapsedAcrossWrap();
    void fullStop_data();
    void fullStop();
    void oneLine_data();
    void oneLine();
    void decimal_data();
    void decimal();
    void utf8Text_data();
    void utf8Text();
};

void TestTextRules::quotedLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "数学" << "'数学'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("one quote") << "it's" << "'it''s'";
    QTest::newRow("only quotes") << "''" << "''''''";
    QTest::newRow("sql fragment") << "x'); drop table list; --" << "'x''); drop table list; --'";
    QTest::newRow("double quote and bracket") << "a\"]b" << "'a\"]b'";
}

void TestTextRules::quotedLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(tk::quoted(text), literal);
}

void TestTextRules::trimRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("blanks") << "  abc  " << "abc";
    QTest::newRow("line breaks and tabs") << "\r\n\tab c\r\n" << "ab c";
    QTest::newRow("inner line break kept") << " a\r\nb " << "a\r\nb";
    QTest::newRow("ideographic blank kept") << QString::fromUtf8("\u3000abc\u3000 ")
                                            << QString::fromUtf8("\u3000abc\u3000");
    QTest::newRow("control characters") << QString(QChar(1)) + "x" + QChar(0x1f) << "x";
    QTest::newRow("nul removed at the ends") << QString(QChar(0)) + "x" + QChar(0) << "x";
    QTest::newRow("U+00A0 kept") << QString(QChar(0xa0)) + "x" << QString(QChar(0xa0)) + "x";
    QTest::newRow("all blank") << " \t \r\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestTextRules::trimRule()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(tk::trimmed(text), result);
}

void TestTextRules::numberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "30" << true << 30;
    QTest::newRow("plus sign") << "+15" << true << 15;
    QTest::newRow("leading blanks") << "  15" << true << 15;
    QTest::newRow("minus") << "-15" << true << -15;
    QTest::newRow("blank after sign") << "- 15" << false << 0;
    QTest::newRow("trailing blank") << "15 " << false << 0;
    QTest::newRow("leading tab") << "\t15" << false << 0;
    QTest::newRow("leading zeros") << "0000015" << true << 15;
    QTest::newRow("0x") << "0x14" << true << 20;
    QTest::newRow("0X") << "0X1f" << true << 31;
    QTest::newRow("dollar") << "$14" << true << 20;
    QTest::newRow("x") << "x7FFFFFFF" << true << 2147483647;
    QTest::newRow("X") << "Xff" << true << 255;
    QTest::newRow("dollar all ones") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex high bit") << "$80000000" << true << int(0x80000000u);
    QTest::newRow("negative hex") << "-$10" << true << -16;
    QTest::newRow("hex nine digits") << "$123456789" << false << 0;
    QTest::newRow("hex no digits") << "$" << false << 0;
    QTest::newRow("0x no digits") << "0x" << false << 0;
    QTest::newRow("hex bad digit") << "$1G" << false << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("over max") << "2147483648" << false << 0;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("under min") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("trailing letters") << "12x" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "+" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("１５") << false << 0;
    QTest::newRow("ideographic blank") << QString::fromUtf8("\u300015") << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
}

void TestTextRules::numberRule()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    const std::optional<qint32> n = tk::toInt32(text);
    QCOMPARE(n.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*n, value);
    QCOMPARE(tk::notAnIntegerMessage(text), QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void TestTextRules::clock_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("fraction dropped") << 999 << "00:00:00";
    QTest::newRow("59 s") << 59999 << "00:00:59";
    QTest::newRow("one minute") << 60000 << "00:01:00";
    QTest::newRow("3599 s") << 3599000 << "00:59:59";
    QTest::newRow("one hour") << 3600000 << "01:00:00";
    QTest::newRow("86399 s") << 86399000 << "23:59:59";
    QTest::newRow("86400 s wraps") << 86400000 << "00:00:00";
    QTest::newRow("25 h") << 90000000 << "01:00:00";
    QTest::newRow("negative") << -5000 << "00:00:00";
}

void TestTextRules::clock()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(tk::clockText(ms), text);
}

void TestTextRules::elapsedAcrossWrap()
{
    // The tick wrapped past 2^32 between the start and now.
    const quint32 start = 0xFFFFF000u;
    const quint32 now = 0x00001000u + 5000u;
    QCOMPARE(tk::elapsedSince(start, now), 0x2000 + 5000);
    // A peek moves the start back by 5000; across zero it wraps the other way.
    QCOMPARE(tk::elapsedSince(quint32(1000) - 5000u, 1000u), 5000);
    QCOMPARE(tk::clockText(tk::elapsedSince(0xFFFFFFFFu - 1000u, 60000u)), "00:01:01");
}

void TestTextRules::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "database is locked" << "database is locked.";
    QTest::newRow("already a full stop") << "done." << "done.";
    QTest::newRow("exclamation (below '.')") << "错误!" << "错误!";
    QTest::newRow("closing parenthesis (below '.')") << "x (y)" << "x (y)";
    QTest::newRow("digit (above '.')") << "code 5" << "code 5.";
    QTest::newRow("slash (above '.')") << "a/" << "a/.";
    QTest::newRow("comma (below '.')") << "a," << "a,";
    QTest::newRow("chinese") << "请选择题库" << "请选择题库.";
    QTest::newRow("empty") << "" << "";
}

void TestTextRules::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(tk::withFullStop(message), shown);
}

void TestTextRules::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "题目" << 5 << "题目";
    QTest::newRow("every line break once") << "a\r\nb\nc\rd\n\re" << 20 << "a↵b↵c↵d↵↵e";
    QTest::newRow("exactly the limit") << "12345" << 5 << "12345";
    QTest::newRow("one more") << "123456" << 5 << "12345…";
    QTest::newRow("a CR LF counts once") << "1234\r\n" << 5 << "1234↵";
    QTest::newRow("cut after a line break") << "12\r\n3456" << 4 << "12↵3…";
    QTest::newRow("never half a character") << QStringLiteral("1234𠀀") << 5 << "1234…";
    QTest::newRow("empty") << "" << 3 << "";
}

void TestTextRules::oneLine()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, shown);
    QCOMPARE(tk::oneLine(text, limit), shown);
}

void TestTextRules::decimal_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("one digit") << qint64(7) << "7";
    QTest::newRow("ten") << qint64(10) << "10";
    QTest::newRow("minus one") << qint64(-1) << "-1";
    QTest::newRow("32-bit edge") << qint64(2147483648) << "2147483648";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    QTest::newRow("nineteen nines") << qint64(999999999999999999) << "999999999999999999";
}

void TestTextRules::decimal()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(tk::decimalText(value), text);
    QCOMPARE(tk::decimalText(value), QString::number(value));
}

void TestTextRules::utf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QChar bom(0xFEFF), bad(0xFFFD);
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("1|it's") << "1|it's";
    QTest::newRow("Chinese") << QByteArray("计算机") << "计算机";
    QTest::newRow("two and four bytes") << QByteArray("\xc3\xa9\xf0\xa0\x80\x80\xf4\x8f\xbf\xbf")
                                        << QString::fromUcs4(U"\u00e9\U00020000\U0010FFFF");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString("a") + QChar(0) + "b";
    QTest::newRow("leading U+FEFF kept") << QByteArray("\xef\xbb\xbf" "题") << bom + QString("题");
    QTest::newRow("only U+FEFF") << QByteArray("\xef\xbb\xbf") << QString(bom);
    QTest::newRow("inner U+FEFF kept") << QByteArray("a\xef\xbb\xbf") << "a" + QString(bom);
    QTest::newRow("lone continuation") << QByteArray("a\x80" "b") << "a" + QString(bad) + "b";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QString(3, bad);
    QTest::newRow("cut short at the end") << QByteArray("题\xe9\xa2") << "题" + QString(2, bad);
    QTest::newRow("malformed after a leading U+FEFF")
            << QByteArray("\xef\xbb\xbf\xff") << bom + QString(bad);
}

void TestTextRules::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString decoded = tk::textFromUtf8(bytes);
    QCOMPARE(decoded.size(), text.size());
    QCOMPARE(decoded, text);
    // Qt's own decoder told to keep the leading U+FEFF says the same.
    QStringDecoder qt(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QCOMPARE(decoded, QString(qt.decode(bytes)));
}

QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
