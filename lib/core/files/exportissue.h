#pragma once

#include <QString>

namespace tk::files {

// Something of a question that a format cannot carry, known before the file
// is written: the teacher is told, and decides whether to write it so.
struct ExportIssue
{
    int index = 0;      // the question's position in the list exported
    QString identifier; // the question's identifier as stored
    QString why;
    // The question is not written at all (nothing in the format could stand
    // for it); otherwise it is written and reads back changed, or Moodle
    // takes it otherwise than we read it back.
    bool leftOut = false;

    friend bool operator==(const ExportIssue &a, const ExportIssue &b)
    {
        return a.index == b.index && a.identifier == b.identifier && a.why == b.why
               && a.leftOut == b.leftOut;
    }
};

} // namespace tk::files
