#pragma once

#include "files/columnmapping.h"
#include "files/sheetsource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tk {

// Which column held what in the last sheet imported on this computer: the
// mapping the teacher imported with, and the header's texts it was made
// for, so that the next sheet laid out the same way starts with it.
struct RememberedMapping
{
    files::ColumnMapping mapping;
    // The texts of the header row, one per column up to the last that holds
    // something (an empty text for an empty cell); empty without a header.
    QStringList names;

    friend bool operator==(const RememberedMapping &a, const RememberedMapping &b)
    {
        return a.mapping == b.mapping && a.names == b.names;
    }
};

// The remembered mapping in config.ini beside the programs, section
// "import", by the rules of tk::ini (every other byte of the file kept, a
// link followed, see tk::configfile):
//   columns=header=3;columns=id,text,A,B,C,D,answer   (ColumnMapping::toString)
//   names=["编号","题干","选项A","选项B","选项C","选项D","正确答案"]
// the names as a JSON array of strings, which holds any text on one line.
class ImportSetting
{
public:
    explicit ImportSetting(const QString &programDir);

    const QString &path() const { return m_path; }

    // Nothing when the file, the section or either entry is missing, the
    // file cannot be read, or an entry is not what write() writes.
    std::optional<RememberedMapping> read() const;
    // Throws tk::Error "Unable to write to <path>" when the file cannot be
    // written; the import goes on without it.
    void write(const RememberedMapping &remembered) const;

private:
    QString m_path;
};

// The header's texts (see RememberedMapping::names) of the row numbered
// headerRow among the first rows; empty when headerRow is 0 or the row is
// not among them.
QStringList headerNames(const QList<files::SheetRow> &firstRows, int headerRow);

// The mapping a sheet's preview starts with: the remembered one where the
// sheet is laid out as the one it was made for (its header in the same row
// with the same texts; or, remembered without a header, a sheet in which
// detectMapping finds none either), otherwise the one detectMapping finds.
struct StartingMapping
{
    files::ColumnMapping mapping;
    bool remembered = false;
};
StartingMapping startingMapping(const QList<files::SheetRow> &firstRows,
                                const std::optional<RememberedMapping> &remembered);

} // namespace tk
