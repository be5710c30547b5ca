#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tk {

// Where the answer log (practice/answerlog.h) keeps its exercises, one row
// each: the file beside the bank, or the class server's table in schema tk.
// A row is what the log stores of an exercise, its answers already packed;
// what the bytes mean is the log's, not the store's. Every failure throws
// tk::Error (or a class derived from it) with the store's own message, and
// leaves the rows as they were.
class LogStore
{
public:
    virtual ~LogStore() = default;

    // One exercise as the log hands it over.
    struct Row
    {
        QString subject;
        QString student; // as typed at the login
        int kind = 0;    // AnswerLog::ExerciseKind
        qint64 started = 0; // seconds since 1970 (UTC)
        qint64 ended = 0;
        int questions = 0;
        QByteArray answers; // packed (AnswerLog::pack)
    };
    // One exercise as a reading gets it, valid for the call only.
    struct RowView
    {
        qint64 id = 0;
        QByteArrayView student; // UTF-8
        int kind = 0;
        qint64 started = 0;
        qint64 ended = 0;
        int questions = 0;
        QByteArrayView answers;
        // The login that stored it, where the store knows it (the class
        // server records it; the file does not).
        QByteArrayView storedBy;
    };
    // The exercises of a subject begun within [from, to), of the kinds.
    struct Range
    {
        QString subject;
        std::optional<qint64> from;
        std::optional<qint64> to;
        QList<int> kinds;
    };

    // Stores one exercise; returns its number.
    virtual qint64 store(const Row &row) = 0;
    // The subjects with exercises, in the store's text order.
    virtual QStringList subjects() = 0;
    // The exercises in the range in the order they began (the order stored
    // within a second).
    virtual void walk(const Range &range, const std::function<void(const RowView &)> &each) = 0;
    // Removes the subject's exercises (every exercise for an empty subject);
    // returns how many.
    virtual int clear(const QString &subject) = 0;
};

} // namespace tk
