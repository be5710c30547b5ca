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
// bank's schema, tables and the two roles tk_teacher and tk_student, with the
// rights, timeouts and connection limits of each (see tk::server::setup),
// and says what it made and set, a line each; it can be run again at any
// time (after making logins, to give them their limits) and needs a superuser. With --demo the demo subject
// is added when it is not there yet.
//
//   mkbank --server SERVICE --copy-from PATH
//   mkbank --server SERVICE --copy-to PATH
//
//   mkbank --server SERVICE --make-logins N --role student|teacher --prefix NAME
//          --host HOST --out FOLDER [--port PORT] [--sslmode MODE] [--sslrootcert PATH]
//
// --make-logins makes the logins NAME01 to NAME<N> on the server, members of
// tk_student or tk_teacher, each with a random password (a login of that
// role there already gets a new one), then runs the setup, so that they have
// their connection limits and timeouts. It writes, for each login, the files
// to hand out to its machine into FOLDER/<login>/: pg_service.conf (the
// service "tk": HOST, PORT (the server's own by default), the database, the
// login, sslmode (verify-full by default) and sslrootcert when given) and
// pgpass (mode 0600), and the list of every login and password into
// FOLDER/NAME-passwords.txt (mode 0600). Nothing is replaced: a file there
// already refuses the whole before the server is asked. Needs a superuser.
//
// --copy-from copies the bank file PATH onto the server (whose bank must be
// set up): every subject, question and result, exactly. It is refused, with
// nothing written, when anything of the file would not come back from the
// server as it is, or when the server has a subject of the same name.
// --copy-to copies the server's bank into the new bank file PATH (an existing
// file is never replaced). Both need a teacher's login (or a superuser).
//
//   mkbank --server SERVICE --book-from PATH
//
// --book-from moves the mistake book file PATH of a lab machine
// (data/错题本.db) into the server's mistake book, where the practice client
// keeps it on the server: every student's entries, in one transaction. An
// entry the server has already (the same subject, student and question, from
// another machine) stays as it is there. It says how many it moved and kept;
// the file is only read, and can be deleted afterwards. Needs a teacher's
// login (or a superuser).

#include "care/bankbackups.h"
#include "care/runnote.h"
#include "sqlite/connection.h"
#include "store/schema.h"
#ifdef TK_WITH_SERVER
#include "columns.h"
#include "server/bankcopy.h"
#include "server/serverbook.h"
#include "server/serverconnection.h"
#include "server/serverlogins.h"
#include "server/serverschema.h"
#include "textrules.h"

#include <libpq-fe.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
                           "       mkbank --server SERVICE --book-from PATH\n"
                           "       mkbank --server SERVICE --make-logins N --role student|teacher --prefix NAME\n"
                           "              --host HOST --out FOLDER [--port PORT] [--sslmode MODE] [--sslrootcert PATH]\n"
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

struct LoginRequest
{
    int count = 0;
    QString role;
    QString prefix;
    QString host;
    QString out;
    QString port;
    QString sslMode = QStringLiteral("verify-full");
    QString sslRootCert;
};

bool writePrivate(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(bytes) == bytes.size() && f.flush();
}

int makeLogins(const QString &target, const LoginRequest &r)
{
    QTextStream err(stderr);
    const QString role = r.role == QLatin1String("teacher") ? tk::server::teacherRole : tk::server::studentRole;
    const QStringList names = tk::server::loginNames(r.prefix, r.count);
    const QDir out(r.out);
    const QString list = out.filePath(r.prefix + QStringLiteral("-passwords.txt"));
    QStringList there;
    if (QFileInfo::exists(list))
        there << list;
    for (const QString &name : names)
        if (QFileInfo::exists(out.filePath(name)))
            there << out.filePath(name);
    if (!there.isEmpty()) {
        err << "mkbank: " << QDir::toNativeSeparators(there.first()) << " exists already; nothing made\n";
        return 1;
    }
    try {
        tk::ServerConnection con(target);
        const QString database = con.exec(QStringLiteral("SELECT current_database()")).text(0, 0);
        const QString port = r.port.isEmpty() ? QString::fromUtf8(PQport(con.handle())) : r.port;
        const QList<tk::server::NewLogin> made = tk::server::makeLogins(con, names, role);
        QByteArray passwords;
        for (const tk::server::NewLogin &login : made) {
            const QString folder = out.filePath(login.name);
            if (!QDir().mkpath(folder)
                || !writePrivate(folder + QStringLiteral("/pg_service.conf"),
                                 tk::server::serviceFile(r.host, port, database, login.name, r.sslMode,
                                                         r.sslRootCert))
                || !writePrivate(folder + QStringLiteral("/pgpass"),
                                 tk::server::passwordLine(r.host, port, database, login)))
                throw tk::Error(QStringLiteral("cannot write the files of %1 in %2 (the logins are made:"
                                               " run again into another folder for new passwords)")
                                        .arg(login.name, QDir::toNativeSeparators(folder)));
            passwords += login.name.toUtf8() + ' ' + login.password.toUtf8() + '\n';
        }
        if (!writePrivate(list, passwords))
            throw tk::Error(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(list)));
        QTextStream o(stdout);
        int renewed = 0;
        for (const tk::server::NewLogin &login : made)
            renewed += login.existed ? 1 : 0;
        o << "made " << made.size() - renewed << " logins of " << role << " (" << names.first() << " to "
          << names.last() << ")";
        if (renewed > 0)
            o << ", " << renewed << " there already with a new password";
        o << "; their files are in " << QDir::toNativeSeparators(out.absolutePath()) << "/<login>/, the passwords in "
          << QDir::toNativeSeparators(list) << '\n';
        for (const QString &line : tk::server::setup(con))
            o << line << '\n';
    } catch (const tk::Error &e) {
        err << "mkbank: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

int serverMain(const QStringList &args)
{
    LoginRequest logins;
    bool makingLogins = false;
    QString target;
    bool setup = false;
    bool demo = false;
    QString copyFrom;
    QString copyTo;
    QString bookFrom;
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
        else if (arg == QLatin1String("--book-from") && i + 1 < args.size() && bookFrom.isEmpty())
            bookFrom = args.at(++i);
        else if (arg == QLatin1String("--make-logins") && i + 1 < args.size() && !makingLogins) {
            makingLogins = true;
            bool ok = false;
            logins.count = args.at(++i).toInt(&ok);
            if (!ok || logins.count < 1 || logins.count > 10000)
                return usage();
        } else if (i + 1 < args.size() && arg == QLatin1String("--role"))
            logins.role = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--prefix"))
            logins.prefix = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--host"))
            logins.host = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--out"))
            logins.out = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--port"))
            logins.port = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--sslmode"))
            logins.sslMode = args.at(++i);
        else if (i + 1 < args.size() && arg == QLatin1String("--sslrootcert"))
            logins.sslRootCert = args.at(++i);
        else
            return usage();
    }
    const bool loginOptions = !logins.role.isEmpty() || !logins.prefix.isEmpty() || !logins.host.isEmpty()
            || !logins.out.isEmpty() || !logins.port.isEmpty() || !logins.sslRootCert.isEmpty();
    if (makingLogins) {
        static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        if (target.isEmpty() || setup || demo || !copyFrom.isEmpty() || !copyTo.isEmpty() || !bookFrom.isEmpty()
            || (logins.role != QLatin1String("student") && logins.role != QLatin1String("teacher"))
            || !plainName.match(logins.prefix).hasMatch() || logins.host.isEmpty() || logins.out.isEmpty())
            return usage();
        return makeLogins(target, logins);
    }
    if (loginOptions)
        return usage();
    const int tasks = int(setup) + int(!copyFrom.isEmpty()) + int(!copyTo.isEmpty()) + int(!bookFrom.isEmpty());
    if (target.isEmpty() || tasks != 1 || (demo && !setup))
        return usage();
    if (!bookFrom.isEmpty()) {
        try {
            const tk::BookMoveCounts counts = tk::moveBookToServer(bookFrom, target);
            const QString file = QDir::toNativeSeparators(bookFrom);
            QTextStream(stdout) << "moved " << counts.moved << " entries of " << counts.students
                                << " students' mistake books (by subject) from " << file
                                << " to the server's mistake book; " << counts.kept
                                << " were there already and are kept as they were. " << file
                                << " is left as it was: the practice client does not read it on the"
                                   " server\n";
        } catch (const tk::Error &e) {
            QTextStream(stderr) << "mkbank: " << e.message() << '\n';
            return 1;
        }
        return 0;
    }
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
            if (counts.exercises > 0)
                QTextStream(stdout) << "and " << counts.exercises << " exercises of the answer log with them\n";
        } catch (const tk::Error &e) {
            QTextStream(stderr) << "mkbank: " << e.message() << '\n';
            return 1;
        }
        return 0;
    }
    try {
        tk::ServerConnection con(target);
        for (const QString &line : tk::server::setup(con))
            QTextStream(stdout) << line << '\n';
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
