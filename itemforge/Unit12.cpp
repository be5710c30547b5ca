#include "Unit12.h"

#include "dialogs.h"
#include "exchange.h"
#include "statements.h"

TDataModule12::TDataModule12(const QString &programDir) : tk::BankModule(programDir)
{
    DataModuleCreate();
}

void TDataModule12::DataModuleCreate()
{
    tk::guarded(nullptr, [this] { openBank(); });
}

// ------------------------------------------------------------------ subjects

bool TDataModule12::subjectExists(const QString &subject)
{
    fdqry1.open(tk::sql::tableExists(subject));
    return fdqry1.next();
}

void TDataModule12::createSubject(const QString &subject)
{
    fdqry1.execSQL(tk::sql::createSubject(subject));
}

// ----------------------------------------------------------------- questions

void TDataModule12::forEachQuestionId(const QString &subject,
                                      const std::function<void(const QString &)> &visit)
{
    fdqry1.open(tk::sql::selectAll(subject));
    const int idColumn = fdqry1.column(tk::sql::col::id);
    while (fdqry1.next())
        visit(fdqry1.text(idColumn));
}

qint64 TDataModule12::largestQuestionId(const QString &subject)
{
    fdqry1.open(tk::sql::selectMaxId(subject));
    if (!fdqry1.next())
        return 0;
    return fdqry1.integer(tk::sql::col::id);
}

QStringList TDataModule12::loadQuestion(const QString &subject, const QString &id)
{
    namespace col = tk::sql::col;
    fdqry1.open(tk::sql::selectQuestion(subject, id));
    if (!fdqry1.next())
        return {};
    QStringList row;
    for (const QString &name : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        row << fdqry1.text(name);
    return row;
}

void TDataModule12::saveQuestion(const QString &subject, const QStringList &values)
{
    con1.startTransaction();
    try {
        fdqry1.execSQL(tk::sql::deleteQuestion(subject, values.value(0)));
        fdqry1.execSQL(tk::sql::insertQuestion(subject, values));
        con1.commit();
    } catch (...) {
        con1.rollback();
        throw;
    }
}

// ------------------------------------------------------------- exchange file

QStringList TDataModule12::GetFieldNames(const QString &subject)
{
    return con1.fieldNames(subject);
}

void TDataModule12::forEachExportRow(const QString &subject,
                                     const std::function<bool(const QStringList &)> &visit)
{
    namespace col = tk::sql::col;
    fdqry1.open(tk::sql::exportAll(subject));
    int columns[tk::exchange::questionFields];
    int i = 0;
    for (const QString &name : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        columns[i++] = fdqry1.column(name);
    QStringList values;
    while (fdqry1.next()) {
        values.clear();
        for (int c : columns)
            values << fdqry1.text(c);
        if (!visit(values))
            return;
    }
}

std::optional<QString> TDataModule12::importQuestion(const QString &subject,
                                                     const QStringList &fields)
{
    con1.startTransaction();
    try {
        fdqry1.close();
        fdqry1.execBound(tk::sql::insertQuestionBound(subject),
                         fields.mid(0, tk::exchange::questionFields));
        con1.commit();
        return std::nullopt;
    } catch (const tk::Error &e) {
        con1.rollback();
        return e.message();
    } catch (...) {
        con1.rollback();
        throw;
    }
}
