#pragma once

#include "files/sheetsource.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Delimited text (.csv, .tsv, .txt) as one sheet: fields between a separator,
// quoted as RFC 4180 quotes them (a field in double quotes may hold the
// separator, line breaks and doubled quotes); a line break inside a field
// is kept as CR LF. A quote closing a field followed by more text before
// the separator keeps that text too, as spreadsheets read it; a quote that
// never closes runs to the end of the file, and the notes say where it
// began.
namespace tk::files {

class TextSheet : public SheetSource
{
public:
    // Decodes the bytes (see TextOptions) and finds the separator; the text
    // stops at its first NUL character, as an exchange file's does.
    TextSheet(const QByteArray &bytes, const TextOptions &options = {});

    TextEncoding encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }
    const QString &text() const { return m_text; }

    QList<SheetInfo> sheets() override;
    SheetReadEnd readRows(int sheet, const RowVisitor &visit) override;

private:
    QString m_text;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QChar m_separator;
    int m_nulLine = 0; // the line where a NUL ended the text; 0 when none did
};

// The encoding a text file is read in when none is chosen.
TextEncoding detectEncoding(const QByteArray &bytes);

// The separator of the text among tab, comma, semicolon and '|': the one
// that cuts the first records (up to 50) into the same number of fields
// (more than one) most often; on a tie, the one of more fields, then the
// first of that order. A text of one column gives the comma.
QChar detectSeparator(QStringView text);

// Is the file an exchange file, which keeps its own import? Its first line
// is the header the export writes, "标识|题目|标准答案|A|B|C|D", with blanks
// at either end of a name or quotes around it allowed (as a spreadsheet
// saving the guide's header writes it) and further names after D, so long as
// none of them names a part of a question (tk::files::roleOfName: a fifth
// option, a second text ...), which the exchange import would drop without
// a word: such a file goes through the preview. The one rule of the import
// and of tk::files::detectFormat.
bool isExchangeFile(const QByteArray &bytes);
// The same for a file on disk (only its start is read); false when it cannot
// be read.
bool isExchangeFile(const QString &path);

} // namespace tk::files
