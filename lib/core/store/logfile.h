#pragma once

#include "store/logstore.h"

namespace tk {

// The answer log's rows in their own SQLite file beside the bank,
// data/答题记录.db (care/bankbackups.h: answerLogPath), never a table of the
// bank. The file is opened for each operation and closed at its end, and
// made with its table by the first row stored; its writes are synced, one
// transaction each. A file that is not a log, or a log of a newer version,
// throws tk::Error and is left as it is.
class LogFile final : public LogStore
{
public:
    // The log's schema version, kept in the file's user_version.
    static constexpr int schemaVersion = 1;

    // The log file at path; a file it makes gets the permissions of the
    // bank at bankPath, as the mistake book's does.
    LogFile(QString path, QString bankPath);

    qint64 store(const Row &row) override;
    QStringList subjects() override;
    void walk(const Range &range, const std::function<void(const RowView &)> &each) override;
    int clear(const QString &subject) override;

    // Stores every row next() gives (until it returns false) in one
    // transaction: a whole log copied in at once (mkbank's copy from the
    // server). A failure leaves the file as it was.
    void storeAll(const std::function<bool(Row &)> &next);

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_bankPath;
};

} // namespace tk
