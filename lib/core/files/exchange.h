#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

// The exchange file: a subject's questions as plain text, one question per
// line, the seven values joined by '|', after a header line of column names.
// Nothing is quoted or escaped. A file a spreadsheet saved may come with its
// texts quoted; it can be read with the quoting removed (splitRecords).
//
// Written in the legacy 8-bit encoding (GB18030 here, the system's ANSI code
// page on Windows) without a byte-order mark, CR LF after every line. Read
// with a byte-order mark when there is one, otherwise as UTF-8 when the whole
// text is valid UTF-8, otherwise in the legacy encoding.
namespace tk::exchange {

// The number of values of a question line: identifier, text, answer letter,
// A, B, C, D.
constexpr int questionFields = 7;

// The one place that names the legacy encoding: "GB18030" here, the ANSI code
// page on Windows ("windows-936").
const char *legacyEncoding();

// ------------------------------------------------------------------ writing

// Every line followed by CR LF, in the legacy encoding, no byte-order mark.
// A character the encoding cannot hold becomes the encoder's substitution.
QByteArray encode(const QStringList &lines);

// The same made line by line: the lines' text is gathered, as UTF-8 where
// it comes so from the bank, and encoded in large pieces as it grows, so that
// a large export keeps its text once, encoded, and makes no text per line.
// The bytes are those encode() makes of the same text, however it is cut
// into pieces; gathered bytes are read as tk::textFromUtf8 reads them.
class Encoder
{
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Appends text.
    void append(QStringView text);
    // The UTF-8 text gathered since the last append() or line end: a line's
    // UTF-8 bytes may be appended to it directly.
    QByteArray &utf8() { return m_utf8; }
    // Ends the line with CR LF.
    void endLine();
    // Every line encoded; the encoder is then empty.
    QByteArray finish();

private:
    void encodeUtf8();
    void encodeText(QStringView text);

    QByteArray m_utf8;
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// The column names with every double quote removed, joined by '|'.
QString headerLine(const QStringList &columnNames);

// The values joined by '|' (seven of them for a question).
QString questionLine(const QStringList &values);

// True when the format carries the values unchanged: none holds a '|' (which
// shifts the fields after it), a CR or LF (which splits the line) or a NUL
// (where reading stops).
bool carriesFaithfully(const QStringList &values);
// The same for one value given as UTF-8 bytes, as the bank gives it.
bool carriesFaithfully(QByteArrayView utf8);
bool carriesFaithfully(QStringView value);

// ------------------------------------------------------------------ reading

// The text of a file's bytes, up to its first NUL character.
QString decode(const QByteArray &bytes);

// Lines end at CR LF, CR or LF. A last line without a break counts; a break
// at the very end adds no empty line, so an empty text has no line.
QStringList splitLines(QStringView text);
// The same lines as views of the text.
QList<QStringView> splitLineViews(QStringView text);

// A line cut at every '|'. Empty fields count wherever they stand, also after
// the last bar; an empty line has no field at all.
QStringList splitFields(const QString &line);

// The first count fields of a line, cut as splitFields cuts it: fewer when
// the line holds fewer. Only as much of the line is split as is needed, so a
// huge line of bars costs no more than its first fields.
QStringList leadingFields(QStringView line, int count);
// The same as views of the line, into fields[0..count); returns how many.
int leadingFieldViews(QStringView line, QStringView *fields, int count);

// ------------------------------------------------------ spreadsheet quoting
//
// A spreadsheet saving its cells as text writes a field the way CSV writers
// do: the whole field wrapped in '"', every '"' inside doubled. Such a
// quoted field may hold '|' and line breaks; the record then runs on to the
// closing quote. Our own files never quote, and a text of ours may start and
// end with '"' too, so a file is read this way only when the user agrees.
//
// A field is quoted when its first character is '"' and a lone '"' (one not
// doubled) further on is followed by '|', a line break or the end of the
// text: that '"' closes it. Any other field, '"' or not, is read as it
// stands, up to the next '|' or line break.

// One record of a text read with the quoting removed: a line, or more than
// one where a quoted field holds line breaks.
struct Record
{
    // The line of the text where the record starts, counted from 1 as
    // splitLines counts lines.
    int lineNumber = 0;
    // The record as it stands in the text, without the line break after it.
    QStringView text;
    // Its first fields (as many as asked for), the quoting removed: the
    // outer quotes dropped, a doubled '"' made one, and every line break
    // inside (CR LF, LF or CR) made CR LF. A record of an empty line has no
    // field; a field list stops short where the record has fewer.
    QStringList fields;
    // Some field of the record, also beyond the first ones, was quoted.
    bool quoted = false;
};

// The text's records, each cut into at most fieldCount fields (every field
// of a record is read, to find where it ends). A line break at the very end
// adds no empty record, as splitLines adds no empty line.
QList<Record> splitRecords(QStringView text, int fieldCount = questionFields);

// True when splitRecords would find a quoted field in the text. Quicker than
// splitting: only fields that start with '"' are looked at.
bool holdsQuotedField(QStringView text);

// The number of lines splitLines makes of the text.
qsizetype lineCount(QStringView text);

// ------------------------------------------------------------------- files

// The whole file's bytes; throws tk::Error when it cannot be read (missing,
// a folder, access denied).
QByteArray readFile(const QString &path);

// Creates or replaces the file with the bytes; throws tk::Error on failure.
void writeFile(const QString &path, const QByteArray &bytes);

// A name typed without an extension gets ".csv"; any other is kept.
QString withDefaultSuffix(const QString &path);

// ----------------------------------------------------------------- reports

// One question line that did not go in: its line number in the file (the
// header is line 1; for a record of more than one line, its first line) and
// why.
struct SkippedLine
{
    int lineNumber = 0;
    QString reason;
};

// Why a line of too few fields is skipped.
QString tooFewFieldsReason(int fieldCount);

// A question line that went in although its correct letter names no option
// (tk::rightLetters: neither one letter of A-D nor the letters of a 多选
// answer): the letter as stored.
struct UnusualAnswer
{
    int lineNumber = 0;
    QString letter;
};

// A question line that went in with empty options among those its question
// shows (tk::AnswerKey::emptyOptions; C and D of a question of two options
// are not shown): their letters.
struct EmptyOptions
{
    int lineNumber = 0;
    QString letters;
};

// How an import went: the question lines that went in, those skipped, and
// the lines never taken up because the user stopped the run.
struct ImportOutcome
{
    int imported = 0;
    QList<SkippedLine> skipped;
    // Among those that went in, the ones whose correct letter names no
    // option, and the ones with empty options shown.
    QList<UnusualAnswer> unusualAnswers;
    QList<EmptyOptions> emptyOptions;
    int firstNotReached = 0; // its line number; 0 when the run went to the end
    int notReached = 0;
    // The error that stopped the run (not even a transaction could be begun);
    // none when the run went to the end or the user stopped it.
    std::optional<QString> stoppedBy;
};

// What the user is told after an import: "导入成功" alone only when every
// question line went in with a correct letter that names its right options
// and every option it shows filled;
// otherwise how many went in and which were skipped and why, then the lines
// whose correct letter is not A-D ("标准答案不是 A–D"), then the lines with
// empty options and which ("选项为空"), each list at most listLimit long,
// then how many more.
QString importReport(const ImportOutcome &outcome, int listLimit = 20);

// What the user is told after an export: "导出成功", or, when some questions
// cannot be read back as written, how many and their identifiers (at most
// listLimit of them, then how many more).
QString exportReport(int written, const QStringList &unfaithfulIds, int listLimit = 20);

} // namespace tk::exchange
