/*
 * Runs the statements built by tk::sql and hands their rows to callers as plain strings, lists and
 * structs. The reads and the insert share fdqry1, while the question count has fdqry2 to itself.
 * Each new open on fdqry1 replaces the previous result, so a visit callback must not call another
 * method that uses fdqry1 while the leaderboard is being read.
 */
#include "datam.h"

#include "dialogs.h"
#include "statements.h"

Tdm::Tdm(const QString &programDir) : tk::BankModule(programDir), fdqry2(con1)
{
    DataModuleCreate();
}

void Tdm::DataModuleCreate()
{
    tk::guarded(nullptr, [this] { openBank(); });
}

QStringList Tdm::studentNames()
{
    QStringList names;
    fdqry1.open(tk::sql::distinctNames());
    const int name = fdqry1.column(tk::sql::col::name);
    while (fdqry1.next())
        names.append(fdqry1.text(name));
    return names;
}

tk::Identifiers Tdm::questionIds(const QString &subject)
{
    tk::Identifiers ids;
    fdqry1.open(tk::sql::selectAll(subject));
    const int id = fdqry1.column(tk::sql::col::id);
    while (fdqry1.next()) {
        // An id stored as an integer is appended as a number, and one that is not falls back to
        // its text, so one list can hold both kinds.
        if (const std::optional<qint64> number = fdqry1.storedInteger(id))
            ids.append(*number);
        else
            ids.append(fdqry1.text(id));
    }
    return ids;
}

Tdm::Question Tdm::question(const QString &subject, const QString &id)
{
    namespace col = tk::sql::col;
    Question q;
    fdqry1.open(tk::sql::selectQuestion(subject, id));
    if (fdqry1.next()) {
        q.text = fdqry1.text(col::text);
        q.answer = fdqry1.text(col::answer);
        q.option[0] = fdqry1.text(col::a);
        q.option[1] = fdqry1.text(col::b);
        q.option[2] = fdqry1.text(col::c);
        q.option[3] = fdqry1.text(col::d);
    }
    fdqry1.close();
    return q;
}

QString Tdm::questionCount(const QString &subject)
{
    fdqry2.open(tk::sql::countQuestions(subject));
    // No row gives a null string, not "0".
    const QString count = fdqry2.next() ? fdqry2.text(0) : QString();
    fdqry2.close();
    return count;
}

void Tdm::storeResult(const QString &name, int size, int right, int wrong, const QString &time)
{
    fdqry1.execSQL(tk::sql::insertResult(name, QString::number(size), QString::number(right),
                                         QString::number(wrong), time));
}

void Tdm::readLeaderboard(const std::function<void(const tk::ResultRow &)> &visit)
{
    namespace col = tk::sql::col;
    // The leaderboard statement is built from this count, so the number must be read out before
    // the second open replaces the result. With 25 stored results the loop stops after ten; with
    // 4, next() ends it after four.
    fdqry1.open(tk::sql::countResults());
    const qint64 count = fdqry1.next() ? fdqry1.text(0).toLongLong() : 0;

    fdqry1.open(tk::sql::leaderboard(count));
    const int name = fdqry1.column(col::name);
    const int size = fdqry1.column(col::size);
    const int time = fdqry1.column(col::time);
    const int right = fdqry1.column(col::right);
    const int wrong = fdqry1.column(col::wrong);
    // The grid has room for ten results; the unlimited form only runs when
    // there are at most nine.
    for (int shown = 0; shown < 10 && fdqry1.next(); ++shown) {
        visit(tk::ResultRow{ fdqry1.text(name), fdqry1.text(size), fdqry1.text(time),
                             fdqry1.text(right), fdqry1.text(wrong) });
    }
}
