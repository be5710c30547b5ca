#pragma once

#include "files/readquestions.h"
#include "files/sheetsource.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Which column of a sheet holds what: the rules that turn a sheet's rows
// into questions, free of any window. The preview shows a mapping, the
// teacher may change it, and the import applies it row by row.
namespace tk::files {

enum class ColumnRole {
    NotUsed,
    Identifier,
    Text,
    A,
    B,
    C,
    D,
    Answer, // the correct letter
    // A fifth or later option (a header E, 选项F ...): a row that fills it
    // has more than four options and is skipped, never cut to four.
    ExtraOption,
};

struct ColumnMapping
{
    // The header's row number in the sheet (the rows up to it are no
    // questions); 0 when the sheet has no header.
    int headerRow = 0;
    // Each column's role, from column A; columns past the list are not used.
    // Where two columns have one role, the first counts.
    QList<ColumnRole> roles;

    ColumnRole role(int column) const;
    // The first column of the role; -1 when none has it.
    int columnOf(ColumnRole role) const;
    void setRole(int column, ColumnRole role);

    // A short text to remember the mapping by, e.g. "header=3;columns=id,text,answer,A,B,C,D,-"
    // (also for settings), and back; nothing for a text that is none.
    QString toString() const;
    static std::optional<ColumnMapping> fromString(QStringView text);

    friend bool operator==(const ColumnMapping &a, const ColumnMapping &b)
    {
        return a.headerRow == b.headerRow && a.roles == b.roles;
    }
};

// What a header cell names: 标识/编号/题号/序号/ID, 题目/题干/问题/试题/question,
// A, 选项A, A选项, Option A (and E, F ... as further options),
// 答案/正确答案/标准答案/参考答案/answer. Letter case, blanks, punctuation
// and full-width forms are ignored. NotUsed for any other name.
ColumnRole roleOfName(QStringView name);

// The mapping a row's names give where they make it a header (roleOfName):
// at least two different uses named, one of them the question's text, or at
// least three (further options not counted). The first cell of a name
// counts, and every one of further options; headerRow is the row's number.
// Nothing for a row that is no header (a question whose answer cell is "A").
std::optional<ColumnMapping> headerOf(const SheetRow &row);

// The header among the first rows of a sheet: the first row that is one
// (headerOf). Its names give the mapping. Without such a row,
// the columns are taken in the exchange file's order (identifier, text,
// correct letter, A, B, C, D) and every row is a question.
ColumnMapping detectMapping(const QList<SheetRow> &firstRows);
// How many of the first rows detectMapping looks at.
constexpr int headerSearchRows = 20;

// The exchange file's order, without a header.
ColumnMapping exchangeOrder();

// What one row becomes under a mapping: a question (with its notes), a row
// left out (and why), or nothing (the header and the rows above it).
struct MappedRow
{
    std::optional<ReadQuestion> question;
    std::optional<LeftOut> leftOut;
};

// Rows skipped: one that fills none of the mapped columns, one without a
// question text (a text of blanks is one, kept as it is, so that a subject
// exported and imported again comes back whole), one that fills an ExtraOption
// column. Notes on a question that goes in: options left empty ("选项为
// 空"), a correct letter that is not one of A-D (several letters such as
// "AC" go in as written), a cell taken as its date or time display, and any
// note the reader made on a mapped cell. part names the sheet in places.
MappedRow mapRow(const SheetRow &row, const ColumnMapping &mapping, const QString &part = QString());

} // namespace tk::files
