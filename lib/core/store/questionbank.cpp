#include "store/questionbank.h"

#include "sqlite/connection.h"
#include "store/sqlitestore.h"

#include <QDateTime>
#include <QDir>

#include <cstring>

namespace tk {

QuestionBank::QuestionBank(const QString &programDir) : m_programDir(programDir)
{
    m_store = std::make_unique<SqliteStore>(databasePath());
}

QuestionBank::QuestionBank(const QString &programDir, std::unique_ptr<BankStore> store)
    : m_programDir(programDir), m_store(std::move(store))
{
}

QuestionBank::~QuestionBank() = default;

QString QuestionBank::databasePath() const
{
    return QDir(m_programDir).filePath(QStringLiteral("data/tk.db"));
}

void QuestionBank::open()
{
    m_store->open();
}

bool QuestionBank::isOpen() const
{
    return m_store->isOpen();
}

void QuestionBank::close()
{
    m_store->close();
}

// ------------------------------------------------------------------ subjects

QStringList QuestionBank::subjects()
{
    return m_store->subjects();
}

bool QuestionBank::subjectExists(const QString &subject)
{
    return m_store->subjectExists(subject);
}

void QuestionBank::createSubject(const QString &subject)
{
    beforeWrite();
    m_store->createSubject(subject);
}

QStringList QuestionBank::columnNames(const QString &subject)
{
    return m_store->columnNames(subject);
}

// ----------------------------------------------------------------- questions

Identifiers QuestionBank::questionIds(const QString &subject)
{
    return m_store->questionIds(subject);
}

void QuestionBank::questionIdsInTextOrder(const QString &subject, QStringList &ids)
{
    m_store->questionIdsInTextOrder(subject, ids);
}

QString QuestionBank::questionCount(const QString &subject)
{
    return m_store->questionCount(subject);
}

std::optional<Question> QuestionBank::question(const QString &subject, const QString &id)
{
    return m_store->question(subject, id);
}

qint64 QuestionBank::largestQuestionId(const QString &subject)
{
    return m_store->largestQuestionId(subject);
}

void QuestionBank::saveQuestion(const QString &subject, const Question &question)
{
    beforeWrite();
    m_store->saveQuestion(subject, question);
}

// ------------------------------------------------------------------- results

QStringList QuestionBank::studentNames()
{
    return m_store->studentNames();
}

void QuestionBank::storeResult(const ExerciseResult &result)
{
    beforeWrite();
    m_store->storeResult(result);
}

void QuestionBank::readLeaderboard(const std::function<void(const ResultRow &)> &visit)
{
    m_store->readLeaderboard(visit);
}

// ------------------------------------------------------------- exchange file

std::optional<QString> QuestionBank::importQuestion(const QString &subject,
                                                    const QStringView *values)
{
    beforeWrite();
    return m_store->importQuestion(subject, values);
}

int QuestionBank::writeExportRows(const QString &subject, exchange::Encoder &out,
                                  QStringList &unfaithful, const std::function<bool(int)> &step)
{
    return m_store->writeExportRows(subject, out, unfaithful, step);
}

// ------------------------------------------------------ mistake book's check

void QuestionBank::walkQuestionKeys(
        const QString &subject, const std::function<bool(const RowId &)> &wanted,
        const std::function<bool(const RowId &, const QByteArray &key)> &visit)
{
    m_store->walkQuestionKeys(subject, wanted, visit);
}

// ------------------------------------------------------- care of the data

BackupOutcome QuestionBank::makeBackup(const QDateTime &now)
{
    return m_store->makeBackup(now);
}

CheckReport QuestionBank::check(CheckDepth depth)
{
    return m_store->check(depth);
}

void QuestionBank::backUpBeforeFirstWrite(std::function<void(const QString &failure)> report,
                                          BackupRunner runner)
{
    if (runner) {
        m_firstWrite = std::make_unique<FirstWriteBackup>([this, runner = std::move(runner)] {
            // Nothing of this run was written yet, so the bank's connection
            // holds no more than a shared lock and another may read the file.
            // The bank is opened first, as makeBackup() does, for its locks.
            try {
                if (!isOpen())
                    open();
            } catch (const Error &e) {
                BackupOutcome outcome;
                outcome.folder = BankBackups(databasePath()).folder();
                outcome.failure = e.message();
                return outcome;
            }
            const QString path = databasePath();
            const QDateTime now = QDateTime::currentDateTime();
            return runner([path, now] { return BankBackups(path).makeFromFile(now); });
        });
    } else {
        m_firstWrite = std::make_unique<FirstWriteBackup>([this] { return makeBackup(); });
    }
    m_reportBackupFailure = std::move(report);
}

void QuestionBank::beforeWrite()
{
    if (writesRefused())
        throw Error(m_writeRefusal);
    if (m_backingUp)
        throw Error(QStringLiteral("题库正在备份，请等备份完成后再修改"));
    if (!m_firstWrite || m_firstWrite->attempted())
        return;
    std::optional<QString> failure;
    {
        struct Backing
        {
            bool &flag;
            explicit Backing(bool &f) : flag(f) { flag = true; }
            ~Backing() { flag = false; }
        } backing(m_backingUp);
        failure = m_firstWrite->beforeWrite();
    }
    if (failure && m_reportBackupFailure)
        m_reportBackupFailure(*failure);
}

// ---------------------------------------- the results window, deleting, finding

void QuestionBank::readResults(StoredResults &out)
{
    m_store->readResults(out);
}

qint64 QuestionBank::resultCount()
{
    return m_store->resultCount();
}

qint64 QuestionBank::clearResults()
{
    beforeWrite();
    return m_store->clearResults();
}

qint64 QuestionBank::deleteResult(qint64 key)
{
    beforeWrite();
    return m_store->deleteResult(key);
}

void QuestionBank::deleteQuestion(const QString &subject, const QString &id)
{
    beforeWrite();
    m_store->deleteQuestion(subject, id);
}

std::optional<QString> QuestionBank::deletionRefusal(const QString &subject)
{
    // The engine folds only the letters A to Z in table names.
    QString lower = subject;
    for (QChar &c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    if (lower == QLatin1String("base") || lower == QLatin1String("list"))
        return QStringLiteral("“%1”不是科目，不能删除").arg(subject);
    return std::nullopt;
}

void QuestionBank::deleteSubject(const QString &subject)
{
    if (const std::optional<QString> refused = deletionRefusal(subject))
        throw Error(*refused);
    beforeWrite();
    m_store->deleteSubject(subject);
}

QStringList QuestionBank::findQuestions(const QString &subject, const QString &what)
{
    return m_store->findQuestions(subject, what);
}

} // namespace tk
