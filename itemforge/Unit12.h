#pragma once

#include "bank.h"
#include "exchange.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The authoring tool's data module: its one connection to the question bank
// and the query object every window borrows.
class TDataModule12 : public tk::BankModule
{
public:
    // Opens data/tk.db in programDir (the executable's folder by default).
    // A failed opening is shown in the error box; start-up goes on and every
    // later statement tries to open the bank again.
    explicit TDataModule12(const QString &programDir = QCoreApplication::applicationDirPath());

    void DataModuleCreate();

    // ---- subjects (the chooser)

    // Is there a table of exactly this name (letter case included)?
    bool subjectExists(const QString &subject);
    // Makes an empty subject table with the template's columns.
    void createSubject(const QString &subject);

    // ---- questions (the editor)

    // Every row's identifier as text, in the order the engine returns them.
    void forEachQuestionId(const QString &subject, const std::function<void(const QString &)> &visit);
    // Every row's identifier as text, sorted as text, character by character
    // ("1", "10", "11", "2"): the editor's question list. When reading fails
    // part way, ids holds the identifiers read before the failure, sorted,
    // and the error is thrown.
    void questionIdsAsText(const QString &subject, QStringList &ids);
    // The numerically largest identifier, 0 for an empty subject.
    qint64 largestQuestionId(const QString &subject);
    // The first row with this identifier: identifier, text, answer letter,
    // A, B, C, D (a missing value as empty text); an empty list when there is
    // no such row.
    QStringList loadQuestion(const QString &subject, const QString &id);
    // Replaces every row with values[0] as identifier by one row of the seven
    // values (identifier, text, answer letter, A, B, C, D). The delete and the
    // insert form one transaction: when either fails, the old rows stay.
    void saveQuestion(const QString &subject, const QStringList &values);

    // ---- exchange file (import and export)

    // The subject table's column names in column order; none for a missing table.
    QStringList GetFieldNames(const QString &subject);
    // Every row of the subject, in the order the engine returns them, as the
    // seven values identifier, text, answer letter, A, B, C, D (a missing
    // value as empty text). The walk stops early when visit returns false.
    void forEachExportRow(const QString &subject,
                          const std::function<bool(const QStringList &)> &visit);
    // One imported line, its first seven fields stored exactly as read, in a
    // transaction of its own: committed, or rolled back on any failure.
    // Returns the engine's message when the line did not go in; throws
    // tk::Error when not even the transaction could be begun.
    std::optional<QString> importQuestion(const QString &subject, const QStringList &fields);

    // The export's walk: every row of the subject, in the order the engine
    // returns them, appended to out as a question line. The identifiers of
    // rows whose values do not read back as written go to unfaithful. After
    // each row, step(rows written) may stop the walk by returning false.
    // Returns the number of rows written.
    int writeExportRows(const QString &subject, tk::exchange::Encoder &out,
                        QStringList &unfaithful, const std::function<bool(int)> &step);

    // What an import tells its caller as it goes.
    struct ImportProgress
    {
        // Before each question line: the lines taken up so far and all of
        // them. Returning false stops the import there.
        std::function<bool(int done, int total)> before;
        // After each question line: its line number, and why it was skipped
        // (nothing when it went in).
        std::function<void(int lineNumber, const std::optional<QString> &skipped)> after;
    };
    // Imports the exchange file at path into the subject: the whole file is
    // read and decoded first (a file that cannot be read throws tk::Error and
    // changes nothing), line 1 is skipped as the header, and every further
    // line goes in as a question of its first seven fields in a transaction
    // of its own. A line of too few fields, or one the engine refuses, is
    // skipped and the import goes on; when not even a transaction can be
    // begun, the import stops there and the outcome says why.
    tk::exchange::ImportOutcome importFile(const QString &subject, const QString &path,
                                           const ImportProgress &progress = {});
};
