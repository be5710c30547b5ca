#pragma once

#include "exchange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tk {

class QuestionBank;

// Moving a subject's questions out to and in from an exchange file: the
// loops the editor runs, without any window. Progress goes to callbacks, so
// the caller decides what the user sees (and may stop the run).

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

// Imports the exchange file at path into the subject: the whole file is read
// and decoded first (a file that cannot be read throws tk::Error and changes
// nothing), line 1 is skipped as the header, and every further line goes in
// as a question of its first seven fields in a transaction of its own. A
// line of too few fields, or one the engine refuses, is skipped and the
// import goes on; when not even a transaction can be begun, the import stops
// there and the outcome says why.
exchange::ImportOutcome importSubject(QuestionBank &bank, const QString &subject,
                                      const QString &path, const ImportProgress &progress = {});

// A subject read for export: the file's bytes, ready to be written.
struct SubjectExport
{
    QByteArray bytes;       // header line, then one line per question, legacy encoding
    int written = 0;        // question lines
    QStringList unfaithful; // identifiers of questions that do not read back as written
    bool stopped = false;   // step() stopped the walk; bytes are then incomplete
};

// Reads every question of the subject into an exchange file's bytes. After
// each question, step(questions read) may stop the walk by returning false.
// Throws tk::Error on a failing statement.
SubjectExport exportSubject(QuestionBank &bank, const QString &subject,
                            const std::function<bool(int)> &step = {});

} // namespace tk
