#include "testbank.h"

#include "bank.h"
#include "statements.h"
#include "textrules.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace tktest {

namespace {

QString schemaText()
{
    QFile f(QStringLiteral(TK_SCHEMA_SQL));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the schema file");
    return QString::fromUtf8(f.readAll());
}

// Runs fn on a throwaway plain connection to path.
template<typename Fn>
void withDb(const QString &path, Fn fn)
{
    static int counter = 0;
    const QString name = QStringLiteral("tktest-%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("test bank: %s", qPrintable(db.lastError().text()));
        fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QList<Row> numberedQuestions(int count)
{
    QList<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows << Row{ QString::number(i), QStringLiteral("题 %1").arg(i), "A", "a", "b", "c", "d" };
    return rows;
}

QStringList listedTexts(const QAbstractItemView *view)
{
    QStringList out;
    const QAbstractItemModel *model = view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data().toString();
    return out;
}

QModelIndex listedIndex(const QAbstractItemView *view, const QString &text)
{
    const QAbstractItemModel *model = view->model();
    return model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly).value(0);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TestBank::TestBank(bool withData, bool withTables)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    if (!withData)
        return;
    QDir(m_dir.path()).mkdir(QStringLiteral("data"));
    if (!withTables)
        return;
    for (const QString &statement : schemaText().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString s;
        for (const QString &line : statement.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                s += line + QLatin1Char('\n');
        if (!s.trimmed().isEmpty())
            exec(s);
    }
}

QString TestBank::dbPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("data/tk.db"));
}

void TestBank::exec(const QString &sql) const
{
    withDb(dbPath(), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("test bank: %s in %s", qPrintable(q.lastError().text()), qPrintable(sql));
    });
}

void TestBank::addSubject(const QString &name, const QList<Row> &rows) const
{
    withDb(dbPath(), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(tk::sql::createSubject(name)))
            qFatal("test bank: %s", qPrintable(q.lastError().text()));
        db.transaction();
        for (const Row &r : rows)
            if (!q.exec(tk::sql::insertQuestion(name, r)))
                qFatal("test bank: %s", qPrintable(q.lastError().text()));
        db.commit();
    });
}

void TestBank::addResult(const QString &name, int size, int right, int wrong,
                         const QString &time) const
{
    exec(tk::sql::insertResult(name, QString::number(size), QString::number(right),
                               QString::number(wrong), time));
}

QList<QStringList> TestBank::rows(const QString &sql) const
{
    QList<QStringList> out;
    withDb(dbPath(), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            qFatal("test bank: %s in %s", qPrintable(q.lastError().text()), qPrintable(sql));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QString() : q.value(i).toString());
            out << row;
        }
    });
    return out;
}

QString TestBank::dump() const
{
    QString out;
    const auto catalogue = rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"));
    for (const QStringList &entry : catalogue) {
        out += entry.join(QLatin1Char('|')) + QLatin1Char('\n');
        if (entry.at(0) != QLatin1String("table"))
            continue;
        const auto data = rows(QStringLiteral("SELECT typeof(1), * FROM ") + tk::quoted(entry.at(1))
                               + QStringLiteral(" ORDER BY rowid"));
        for (const QStringList &r : data)
            out += QStringLiteral("  ") + r.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return out;
}

BoxRecorder::BoxRecorder()
{
    tk::setBoxResponder([this](const tk::Box &box) {
        boxes << box;
        if (box.kind != tk::Box::Question)
            return true;
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

BoxRecorder::~BoxRecorder()
{
    tk::setBoxResponder(nullptr);
}

QStringList BoxRecorder::texts() const
{
    QStringList out;
    for (const tk::Box &b : boxes)
        out << b.text;
    return out;
}

BankPeer::BankPeer(const QString &dbPath)
{
    m_proc.setProgram(QStringLiteral(TK_BANKPEER));
    m_proc.setArguments({ dbPath });
    m_proc.start();
    if (!m_proc.waitForStarted(10000))
        qFatal("bankpeer did not start");
}

BankPeer::~BankPeer()
{
    quit();
}

QString BankPeer::command(const QString &line)
{
    m_proc.write(line.toUtf8() + '\n');
    while (!m_proc.canReadLine()) {
        if (!m_proc.waitForReadyRead(20000))
            return QStringLiteral("no reply");
    }
    return QString::fromUtf8(m_proc.readLine()).trimmed();
}

void BankPeer::quit()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.closeWriteChannel();
    if (!m_proc.waitForFinished(10000))
        m_proc.kill();
    m_proc.waitForFinished(5000);
}

} // namespace tktest
