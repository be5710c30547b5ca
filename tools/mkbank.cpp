// mkbank: creates a question bank file.
//
//   mkbank [--demo] [--keep] PATH
//
// PATH must not exist yet (with --keep an existing file is left alone and the
// call succeeds). The folder is created when missing. The bank gets the two
// fixed tables "base" and "list"; with --demo also the demo subject.

#include "connection.h"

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
    QTextStream(stderr) << "usage: mkbank [--demo] [--keep] PATH\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool demo = false;
    bool keep = false;
    QString path;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--demo"))
            demo = true;
        else if (arg == QLatin1String("--keep"))
            keep = true;
        else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty())
            return usage();
        else
            path = arg;
    }
    if (path.isEmpty())
        return usage();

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
