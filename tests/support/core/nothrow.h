#pragma once

// Product code that throws inside a test: QtTest (6.4) takes an exception
// out of a test function for the end of the whole suite, and every later
// test goes unrun. A statement that calls product code runs through
// TK_VERIFY_NO_THROW instead; an exception it throws fails the test function
// there, naming the statement and the exception's message, and the suite
// goes on with the next test.

#include "errors.h"

#include <QString>
#include <QTest>

#include <exception>

namespace tktest {

// Runs call; true when it neither threw nor failed a check of its own. An
// exception is a failure of the current test at file and line, saying what
// (the statement's text) threw and its message.
template<typename Call>
bool runsWithoutThrowing(Call &&call, const char *what, const char *file, int line)
{
    QString thrown;
    try {
        call();
        return !QTest::currentTestFailed();
    } catch (const tk::Error &e) {
        thrown = QStringLiteral("tk::Error: ") + e.message();
    } catch (const std::exception &e) {
        thrown = QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        thrown = QStringLiteral("an exception of another type");
    }
    QTest::qFail(qPrintable(QStringLiteral("%1 threw %2").arg(QString::fromUtf8(what), thrown)), file, line);
    return false;
}

} // namespace tktest

// TK_VERIFY_NO_THROW(statement): runs the statement (a call, an assignment
// of a call's result, a check whose values come from calls: QCOMPARE(f(),
// x)); when it throws, the test fails here, naming the statement and the
// message, and the test function returns, as after a failed QVERIFY. A check
// inside the statement that fails returns likewise. For void functions, as
// QVERIFY.
#define TK_VERIFY_NO_THROW(...)                                                                    \
    do {                                                                                           \
        if (!::tktest::runsWithoutThrowing([&]() { __VA_ARGS__; }, #__VA_ARGS__, __FILE__, __LINE__)) \
            return;                                                                                \
    } while (false)
