#include "store/sqlitestatements.h"

#include "textrules.h"

namespace tk::sql {

QString catalogue()
{
    return QStringLiteral("SELECT * FROM sqlite_master");
}

QString distinctNames()
{
    return QStringLiteral("SELECT distinct 姓名 FROM list");
}

QString selectAll(const QString &subject)
{
    return QStringLiteral("SELECT * FROM ") + quoted(subject);
}

QString selectQuestion(const QString &subject, const QString &id)
{
    return QStringLiteral("SELECT * FROM ") + quoted(subject) + QStringLiteral(" where 标识=")
            + quoted(id);
}

QString selectAllWithRowId(const QString &subject)
{
    return QStringLiteral("SELECT *, _rowid_ FROM ") + quoted(subject);
}

QString selectQuestionAtRow(const QString &subject)
{
    return QStringLiteral("SELECT * FROM ") + quoted(subject)
            + QStringLiteral(" where _rowid_=? and 标识=?");
}

QString selectRow(const QString &subject)
{
    return QStringLiteral("SELECT * FROM ") + quoted(subject) + QStringLiteral(" where _rowid_=?");
}

QString catalogueOfTable()
{
    return QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE");
}

QString countQuestions(const QString &subject)
{
    return QStringLiteral("SELECT count(*) FROM ") + quoted(subject);
}

QString insertResult(const QString &name, const QString &size, const QString &right,
                     const QString &wrong, const QString &time)
{
    return QStringLiteral("insert into list (姓名,完成数量,对题,错题,完成时间) values(")
            + quoted(name) + QLatin1Char(',') + quoted(size) + QLatin1Char(',') + quoted(right)
            + QLatin1Char(',') + quoted(wrong) + QLatin1Char(',') + quoted(time)
            + QLatin1Char(')');
}

QString countResults()
{
    return QStringLiteral("SELECT count(*) FROM list ");
}

QString leaderboard(qint64 resultCount)
{
    if (resultCount > 9)
        return QStringLiteral(
                "SELECT * FROM list order by 完成数量 desc,错题,完成时间 asc, rowid limit 10");
    return QStringLiteral("SELECT * FROM list order by 错题,完成时间");
}

QString leaderboardWithRowId()
{
    return QStringLiteral(
            "SELECT *, _rowid_ FROM list order by 完成数量 desc,错题,完成时间 asc, rowid limit 10");
}

QString leaderboardAmong(int count)
{
    QString marks;
    for (int i = 0; i < count; ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return QStringLiteral("SELECT *, _rowid_ FROM list where _rowid_ in (") + marks
            + QStringLiteral(") order by 完成数量 desc,错题,完成时间 asc, rowid limit 10");
}

QString tableExists(const QString &subject)
{
    return QStringLiteral("SELECT * FROM sqlite_master where type=") + quoted(QStringLiteral("table"))
            + QStringLiteral(" AND name =") + quoted(subject);
}

QString createSubject(const QString &subject)
{
    return QStringLiteral("create table ") + quoted(subject)
            + QStringLiteral(" as select * from base where 1=0");
}

QString selectMaxId(const QString &subject)
{
    return QStringLiteral("SELECT * FROM ") + quoted(subject)
            + QStringLiteral(" where 标识 in (SELECT max(标识) FROM ") + quoted(subject)
            + QLatin1Char(')');
}

QString deleteQuestion(const QString &subject, const QString &id)
{
    return QStringLiteral("delete from ") + quoted(subject) + QStringLiteral(" where 标识=")
            + quoted(id);
}

QString insertQuestion(const QString &subject, const QStringList &values)
{
    QString sql = QStringLiteral("insert into ") + quoted(subject)
            + QStringLiteral(" (标识,题目,标准答案,A,B,C,D) values(");
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += quoted(i < values.size() ? values.at(i) : QString());
    }
    sql += QLatin1Char(')');
    return sql;
}

QString insertQuestionBound(const QString &subject)
{
    return QStringLiteral("insert into ") + quoted(subject)
            + QStringLiteral(" (标识,题目,标准答案,A,B,C,D) values(?,?,?,?,?,?,?)");
}

QString exportAll(const QString &subject)
{
    return QStringLiteral("select * from ") + quoted(subject);
}

// ---- the results window, deleting, finding

QString selectResults()
{
    return QStringLiteral("SELECT 姓名,完成数量,对题,错题,完成时间,rowid FROM list");
}

QString deleteResult()
{
    return QStringLiteral("delete from list where rowid = ?");
}

QString deleteResults()
{
    return QStringLiteral("delete from list");
}

QString dropSubject(const QString &subject)
{
    return QStringLiteral("drop table ") + quoted(subject);
}

} // namespace tk::sql
