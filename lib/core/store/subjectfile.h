#pragma once

#include "files/exchange.h"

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
    // Asked once, before the first line goes in, when the file holds a field
    // quoted the way spreadsheets quote (see tk::exchange::splitRecords):
    // one such record as it stands in the file (the first question record
    // with a quoted field, or the header when no other has one; it may hold
    // line breaks) and the fields it becomes with the quoting removed (at
    // most the seven that are stored). True reads the whole file with the
    // quoting removed: a
    // quoted field may then hold '|' and line breaks (stored as CR LF); false
    // reads every line as it stands, quotes and all. When not set, the file
    // is read as it stands and nothing is asked.
    std::function<bool(const QString &exampleLine, const QStringList &becomes)> unquote;
};

// Imports the exchange file at path into the subject: the whole file is read
// and decoded first (a file that cannot be read throws tk::Error and changes
// nothing), line 1 is skipped as the header, and every further line goes in
// as a question of its first seven fields in a transaction of its own. A
// line of too few fields, or one the engine refuses, is skipped and the
// import goes on; when not even a transaction can be begun, the import stops
// there and the outcome says why. A line that goes in with a correct letter
// that names no option (neither one of A-D nor a 多选 answer such as "AC"),
// or with empty options among those it shows (a line ending in '|' has an
// empty D; C and D of a question of two options are not shown), is listed in
// the outcome. With the quoting removed (see
// ImportProgress::unquote), "line" reads "record", and a record's line
// number is that of its first line in the file.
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
