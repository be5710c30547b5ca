#pragma once

#include <QString>
#include <QStringList>

// Every statement text either program sends to the question bank. Values and
// subject names always go in as quoted literals (see tk::quoted), also where
// the subject stands as a table name: SQLite takes a string literal there as
// the table's name.
namespace tk::sql {

// The schema catalogue; every entry but "base" and "list" is a subject.
QString catalogue();
// The student names stored so far.
QString distinctNames();
// Every row of a subject (the identifier walk of both programs).
QString selectAll(const QString &subject);
// The rows of one question, found by identifier.
QString selectQuestion(const QString &subject, const QString &id);
// Number of questions of a subject.
QString countQuestions(const QString &subject);
// One finished exercise into the results table.
QString insertResult(const QString &name, const QString &size, const QString &right,
                     const QString &wrong, const QString &time);
// Number of stored results (note the trailing blank).
QString countResults();
// The leaderboard, in the form that fits the number of stored results.
QString leaderboard(qint64 resultCount);
// Is there a table of exactly this name?
QString tableExists(const QString &subject);
// A new, empty subject with the template's columns.
QString createSubject(const QString &subject);
// The row(s) holding the largest identifier.
QString selectMaxId(const QString &subject);
// Remove every row with this identifier.
QString deleteQuestion(const QString &subject, const QString &id);
// One question row; values = identifier, text, answer letter, A, B, C, D.
QString insertQuestion(const QString &subject, const QStringList &values);
// The same insert with its seven values as parameters, for Query::execBound.
QString insertQuestionBound(const QString &subject);
// Every row of a subject, for the exchange file.
QString exportAll(const QString &subject);

// ---- the results window, deleting, finding

// Every stored result (the results window): name, the three counts, time,
// and the row's rowid.
QString selectResults();
// Remove the one result whose rowid is bound to its parameter.
QString deleteResult();
// Remove every stored result.
QString deleteResults();
// Remove a subject's table with every question in it.
QString dropSubject(const QString &subject);

} // namespace tk::sql
