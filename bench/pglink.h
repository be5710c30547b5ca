#pragma once

// Plain libpq for the class server's benchmarks: the floors (the same work as
// the programs' code, written the minimal way on the C API) and the setting
// up and checking around them. Every failure ends the run with the server's
// message: a benchmark has nobody to show an error box to.

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace pglink {

[[noreturn]] inline void die(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    std::exit(2);
}

// One connection; the target is a libpq connection string.
class Link
{
public:
    explicit Link(const QString &target)
    {
        const QByteArray t = target.toUtf8();
        m_conn = PQconnectdb(t.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            die("pglink", QStringLiteral("cannot connect to %1: %2").arg(target, error()));
        PQsetClientEncoding(m_conn, "UTF8");
        // The server's notices ("... does not exist, skipping") are nobody's business here.
        PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    }
    ~Link() { PQfinish(m_conn); }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    PGconn *handle() const { return m_conn; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    // A result that must have succeeded; the caller clears it.
    PGresult *checked(PGresult *r, const QByteArray &what)
    {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_COPY_IN) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            die("pglink", QString::fromUtf8(what) + QStringLiteral(": ") + message);
        }
        return r;
    }

    // A statement without values whose rows are not needed.
    void run(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        PQclear(checked(PQexec(m_conn, text.constData()), text));
    }

    // A statement with its values bound (text form); the caller clears the rows.
    PGresult *query(const QString &sql, const std::vector<QByteArray> &values = {})
    {
        const QByteArray text = sql.toUtf8();
        std::vector<const char *> v;
        for (const QByteArray &b : values)
            v.push_back(b.constData());
        return checked(PQexecParams(m_conn, text.constData(), int(v.size()), nullptr, v.data(),
                                    nullptr, nullptr, 0),
                       text);
    }

    // The first value of the first row, as text.
    QString value(const QString &sql, const std::vector<QByteArray> &values = {})
    {
        PGresult *r = query(sql, values);
        const QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

    // Rows copied in: each line's fields separated by tabs (none may hold a
    // tab, a line break or a backslash), through COPY ... FROM STDIN.
    void copyIn(const QString &table, const QString &columns,
                const std::function<bool(QByteArray &line)> &next)
    {
        const QString sql = QStringLiteral("COPY ") + table + QStringLiteral(" (") + columns
                + QStringLiteral(") FROM STDIN");
        PQclear(checked(PQexec(m_conn, sql.toUtf8().constData()), sql.toUtf8()));
        QByteArray buffer;
        QByteArray line;
        while (next(line)) {
            buffer += line;
            buffer += '\n';
            line.clear();
            if (buffer.size() > (1 << 20)) {
                if (PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1)
                    die("pglink", error());
                buffer.clear();
            }
        }
        if (!buffer.isEmpty() && PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1)
            die("pglink", error());
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            die("pglink", error());
        PQclear(checked(PQgetResult(m_conn), "COPY"));
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }

private:
    PGconn *m_conn = nullptr;
};

// A libpq target with the keywords given added (later ones win).
inline QString target(const QString &base, const QString &more)
{
    return base + QLatin1Char(' ') + more;
}

} // namespace pglink
