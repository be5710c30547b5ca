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
// The identifier walk with each row's row id as its last column, for a plain
// table whose columns hide no row id (see tk::RowIndex).
QString selectAllWithRowId(const QString &subject);
// The row at a row id (the first parameter) when its identifier equals the
// second parameter, compared as selectQuestion compares it.
QString selectQuestionAtRow(const QString &subject);
// The row at a row id (the parameter).
QString selectRow(const QString &subject);
// The catalogue's entries of a table and of what belongs to it (its
// indexes, triggers), the name the parameter, letter case as the engine
// takes it in table names.
QString catalogueOfTable();
// Number of questions of a subject.
QString countQuestions(const QString &subject);
// One finished exercise into the results table.
QString insertResult(const QString &name, const QString &size, const QString &right,
                     const QString &wrong, const QString &time);
// Number of stored results (note the trailing blank).
QString countResults();
// The leaderboard, in the form that fits the number of stored results.
QString leaderboard(qint64 resultCount);
// The leaderboard of ten or more results with each row's row id as its
// last column.
QString leaderboardWithRowId();
// The same ranking among the rows at the row ids given as count parameters.
QString leaderboardAmong(int count);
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
