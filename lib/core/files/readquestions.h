#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Questions read from a file another program wrote (a spreadsheet, a Moodle
// export, a test paper), before any of them goes into the bank. Every reader
// of such a file gives its questions in this one form, so the preview, the
// import and its report are the same for all of them.
namespace tk::files {

// Where something stands in its file, as the report names it to the teacher.
struct SourcePlace
{
    QString part;  // a sheet's name, a Moodle category; empty where the file has one part
    int line = 0;  // a text file's line or a sheet's row, counted from 1; 0 where there is none
    QString name;  // a question's own name (a GIFT title, Moodle's <name>); may be empty
};

// One question as read: its values exactly as they are to be stored.
struct ReadQuestion
{
    SourcePlace place;
    // As the file gives it; empty when the file has none, and the import
    // then numbers on from the subject's largest identifier.
    QString identifier;
    QString text;
    QString answer;     // the correct letter or letters, as read
    QString options[4]; // A, B, C, D
    // What the teacher should know about this question (a cell taken as the
    // spreadsheet shows a date, markup removed, an image not carried ...).
    QStringList notes;
};

// Something in the file that did not become a question, and why.
struct LeftOut
{
    SourcePlace place;
    QString what; // the kind of thing, e.g. a question's type in its format
    QString why;
};

// What a reader made of a whole file.
struct ReadOutcome
{
    QList<ReadQuestion> questions;
    QList<LeftOut> leftOut;
    // What concerns the file as a whole (several categories, a limit reached).
    QStringList fileNotes;
};

} // namespace tk::files
