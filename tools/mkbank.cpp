// mkbank: creates a question bank file, or restores one from a backup.
//
//   mkbank [--demo] [--keep] PATH
//   mkbank --restore [--from BACKUP] PATH
//
// PATH must not exist yet (with --keep an existing file is left alone and the
// call succeeds). The folder is created when missing. The bank gets the two
// fixed tables "base" and "list"; with --demo also the demo subject.
//
// --restore puts a copy of a backup in the place of the bank PATH (data/tk.db),
// as the programs do when they find it damaged: the newest backup in
// data/backup/ that passes the check, or BACKUP. The bank that was there is
// kept aside, never deleted. Refused while a program has the bank open.

#include "bankbackups.h"
#include "connection.h"
#include "runnote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QStringList statementsOf(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw tk::Error(QStringLiteral("cannot read %1").arg(resource));
    QStringList out;
    QString current;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")) || line.trimmed().isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            out << current.trimmed();
            current.clear();
        }
    }
    return out;
}

int usage()
{
    QTextStream(stderr) << "usage: mkbank [--demo] [--keep] PATH\n"
                           "       mkbank --restore [--from BACKUP] PATH\n";
    return 2;
}

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int restore(const QString &path, const QString &from)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    std::optional<tk::Backup> backup;
    if (!from.isEmpty()) {
        if (!QFileInfo(from).isFile()) {
            err << "mkbank: " << from << ": no such backup\n";
            return 1;
        }
        // A file named like the programs' backups carries its time in its
        // name; any other copy is dated by the file.
        backup = tk::BankBackups::parse(from);
        if (!backup)
            backup = tk::Backup{ from, QFileInfo(from).lastModified(), 1 };
    } else {
        QList<tk::RejectedBackup> rejected;
        backup = tk::BankBackups(path).newestGood(&rejected);
        for (const tk::RejectedBackup &r : rejected)
            err << "mkbank: skipped " << QDir::toNativeSeparators(r.backup.path)
                << ", it fails the check: " << r.why << '\n';
        if (!backup) {
            err << "mkbank: no backup in " << QDir::toNativeSeparators(tk::BankBackups(path).folder())
                << " passes the check\n";
            return 1;
        }
    }
    try {
        const QList<tk::RunNote::Run> unclean = tk::RunNote::uncleanRuns(path);
        const tk::RestoreOutcome done = tk::restoreBackup(path, *backup);
        tk::RunNote::clear(unclean);
        out << "restored the backup of " << timeText(done.from.time) << " ("
            << QDir::toNativeSeparators(done.from.path) << ")";
        if (!done.keptAside.isEmpty())
            out << "; the bank that was there is kept as " << QDir::toNativeSeparators(done.keptAside);
        if (!done.keptAsideJournal.isEmpty())
            out << ", its journal as " << QDir::toNativeSeparators(done.keptAsideJournal);
        out << '\n';
        return 0;
    } catch (const tk::Error &e) {
        err << "mkbank: " << e.message() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool demo = false;
    bool keep = false;
    bool restoring = false;
    QString from;
    QString path;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--demo"))
            demo = true;
        else if (arg == QLatin1String("--keep"))
            keep = true;
        else if (arg == QLatin1String("--restore"))
            restoring = true;
        else if (arg == QLatin1String("--from") && i + 1 < args.size())
            from = args.at(++i);
        else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty())
            return usage();
        else
            path = arg;
    }
    if (path.isEmpty() || (restoring && (demo || keep)) || (!restoring && !from.isEmpty()))
        return usage();
    if (restoring)
        return restore(path, from);

    QTextStream err(stderr);
    if (QFileInfo::exists(path)) {
        if (keep)
            return 0;
        err << "mkbank: " << path << " exists already; not replaced\n";
        return 1;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());

    try {
        tk::Connection con;
        con.setDatabase(path);
        con.open();
        tk::Query q(con);
        QStringList statements = statementsOf(QStringLiteral(":/seed/schema.sql"));
        if (demo)
            statements += statementsOf(QStringLiteral(":/seed/demo.sql"));
        con.startTransaction();
        for (const QString &s : statements)
            q.execSQL(s);
        con.commit();
    } catch (const tk::Error &e) {
        err << "mkbank: " << e.message() << '\n';
        QFile::remove(path);
        return 1;
    }
    return 0;
}
