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
//
//   mkbank --server SERVICE --setup [--demo]
//
// --server works on the class server instead of a file: SERVICE is a libpq
// service name or connection string (the password, if one is needed, comes
// from libpq's password file). --setup makes, or brings up to date, the
// bank's schema, tables and the two roles tk_teacher and tk_student; it can be
// run again at any time and needs a superuser. With --demo the demo subject
// is added when it is not there yet.
//
//   mkbank --server SERVICE --copy-from PATH
//   mkbank --server SERVICE --copy-to PATH
//
// --copy-from copies the bank file PATH onto the server (whose bank must be
// set up): every subject, question and result, exactly. It is refused, with
// nothing written, when anything of the file would not come back from the
// server as it is, or when the server has a subject of the same name.
// --copy-to copies the server's bank into the new bank file PATH (an existing
// file is never replaced). Both need a teacher's login (or a superuser).

#include "care/bankbackups.h"
#include "care/runnote.h"
#include "sqlite/connection.h"
#include "store/schema.h"
#ifdef TK_WITH_SERVER
#include "columns.h"
#include "server/bankcopy.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "textrules.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QStringList demoStatements()
{
    QFile f(QStringLiteral(":/seed/demo.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw tk::Error(QStringLiteral("cannot read %1").arg(f.fileName()));
    return tk::schema::statementsOf(QString::fromUtf8(f.readAll()));
}

int usage()
{
    QTextStream(stderr) << "usage: mkbank [--demo] [--keep] PATH\n"
                           "       mkbank --restore [--from BACKUP] PATH\n"
#ifdef TK_WITH_SERVER
                           "       mkbank --server SERVICE --setup [--demo]\n"
                           "       mkbank --server SERVICE --copy-from PATH\n"
                           "       mkbank --server SERVICE --copy-to PATH\n"
#endif
                           ;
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

#ifdef TK_WITH_SERVER
// The demo subject's rows, read from demo.sql through an in-memory bank, so
// that the server gets exactly what an embedded bank gets.
struct DemoSubject
{
    QString name;
    QList<QStringList> rows;
};

QList<DemoSubject> demoSubjects()
{
    tk::Connection mem;
    mem.setDatabase(QStringLiteral(":memory:"));
    mem.open();
    tk::Query q(mem);
    tk::schema::create(mem);
    for (const QString &s : demoStatements())
        q.execSQL(s);
    QStringList names;
    q.open(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                          " AND name NOT IN ('base', 'list') ORDER BY rowid"));
    while (q.next())
        names << q.text(0);
    QList<DemoSubject> out;
    for (const QString &name : names) {
        DemoSubject subject{ name, {} };
        q.open(QStringLiteral("SELECT 标识, 题目, 标准答案, A, B, C, D FROM ") + tk::quoted(name)
               + QStringLiteral(" ORDER BY rowid"));
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < 7; ++c)
                row << q.text(c);
            subject.rows << row;
        }
        out << subject;
    }
    return out;
}

int serverMain(const QStringList &args)
{
    QString target;
    bool setup = false;
    bool demo = false;
    QString copyFrom;
    QString copyTo;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--server") && i + 1 < args.size() && target.isEmpty())
            target = args.at(++i);
        else if (arg == QLatin1String("--setup"))
            setup = true;
        else if (arg == QLatin1String("--demo"))
            demo = true;
        else if (arg == QLatin1String("--copy-from") && i + 1 < args.size() && copyFrom.isEmpty())
            copyFrom = args.at(++i);
        else if (arg == QLatin1String("--copy-to") && i + 1 < args.size() && copyTo.isEmpty())
            copyTo = args.at(++i);
        else
            return usage();
    }
    const int tasks = int(setup) + int(!copyFrom.isEmpty()) + int(!copyTo.isEmpty());
    if (target.isEmpty() || tasks != 1 || (demo && !setup))
        return usage();
    if (!setup) {
        try {
            const bool toServer = !copyFrom.isEmpty();
            const QString file = QDir::toNativeSeparators(toServer ? copyFrom : copyTo);
            const tk::BankCopyCounts counts = toServer ? tk::copyBankToServer(copyFrom, target)
                                                       : tk::copyBankFromServer(target, copyTo);
            QTextStream(stdout) << "copied " << counts.subjects << " subjects, " << counts.questions
                                << " questions and " << counts.results << " results "
                                << (toServer ? "from " : "from the server to ") << file
                                << (toServer ? " to the server" : "") << '\n';
        } catch (const tk::Error &e) {
            QTextStream(stderr) << "mkbank: " << e.message() << '\n';
            return 1;
        }
        return 0;
    }
    try {
        tk::ServerConnection con(target);
        tk::server::setup(con);
        if (demo) {
            for (const DemoSubject &subject : demoSubjects()) {
                const bool there = con.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables"
                                                           " WHERE schemaname = $1 AND tablename = $2"),
                                            { tk::server::schema, subject.name })
                                           .rowCount()
                        > 0;
                if (there)
                    continue;
                const QString insert = QStringLiteral("INSERT INTO ") + tk::server::table(subject.name)
                        + QStringLiteral(" (") + tk::quotedName(tk::col::id) + QLatin1Char(',')
                        + tk::quotedName(tk::col::text) + QLatin1Char(',')
                        + tk::quotedName(tk::col::answer) + QLatin1Char(',')
                        + tk::quotedName(tk::col::a) + QLatin1Char(',')
                        + tk::quotedName(tk::col::b) + QLatin1Char(',')
                        + tk::quotedName(tk::col::c) + QLatin1Char(',')
                        + tk::quotedName(tk::col::d)
                        + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7)");
                const QStringList create = tk::server::createSubjectStatements(subject.name);
                con.transaction([&] {
                    for (const QString &s : create)
                        con.exec(s);
                    for (const QStringList &row : subject.rows)
                        con.exec(insert, row);
                });
            }
        }
    } catch (const tk::Error &e) {
        QTextStream(stderr) << "mkbank: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
#endif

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
#ifdef TK_WITH_SERVER
    if (args.contains(QLatin1String("--server")))
        return serverMain(args);
#endif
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
        const QStringList demoSubject = demo ? demoStatements() : QStringList();
        con.startTransaction();
        tk::schema::create(con);
        for (const QString &s : demoSubject)
            q.execSQL(s);
        con.commit();
    } catch (const tk::Error &e) {
        err << "mkbank: " << e.message() << '\n';
        QFile::remove(path);
        return 1;
    }
    return 0;
}
