#pragma once

#include <QString>
#include <QtGlobal>

namespace tk {

// The practice client's one setting: the exercise size, in config.ini in the
// program folder, section "base", key "num". Read and written through
// QSettings (INI format, UTF-8); every operation opens, reads or writes and
// releases the file at once.
class SizeSetting
{
public:
    static constexpr qint32 defaultSize = 30;

    explicit SizeSetting(const QString &programDir);

    const QString &path() const { return m_path; }

    // True when config.ini is a file (a folder of that name counts as
    // missing: it can neither be read nor written).
    bool exists() const;

    // The stored text, unconverted; "30" when the key or section is missing.
    QString read() const;

    // Writes the text unchanged into "num", keeping the rest of the file;
    // creates the file when missing. Throws tk::Error "Unable to write to
    // <path>" when the file cannot be written.
    void write(const QString &text) const;

    // The size a stored text stands for at start-up: a number of at least 1
    // by the number rule, otherwise the default.
    static qint32 sizeOf(const QString &stored);

private:
    QString m_path;
};

} // namespace tk
