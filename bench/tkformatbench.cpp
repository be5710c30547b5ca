// tkformatbench: importing a Moodle XML file against importing the same
// questions from the exchange file, the floor. Both read their file and put
// every question into the bank through tk::QuestionBank, a transaction per
// question: the exchange file through tk::importSubject (the editor's
// import), the Moodle XML file through tk::importMoodleFile (read on a
// thread of its own while the bank is written, as the dialog will), the
// identifiers as the file gives them. The parts are timed too: the bank
// alone, each file's reading alone, the parser's tokens alone. Ours and the floor take turns, best of the runs each,
// each on an emptied subject of its own bank.
//
//   tkformatbench [--questions N] [--runs N] [--quick]

#include "benchsupport.h"
#include "columns.h"
#include "errors.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/questionexport.h"
#include "files/xmlpart.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "store/subjectfile.h"
#include "textrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tkformatbench: %s\n", qPrintable(message));
    std::exit(1);
}

const QString subject = QStringLiteral("导入练习");

// The benchmark's question (bench::questionRow) as the bank's question.
tk::Question questionNumber(int id)
{
    const QStringList row = bench::questionRow(id);
    tk::Question q;
    q.id = row[0];
    q.text = row[1];
    q.answer = row[2];
    q.options = { row[3], row[4], row[5], row[6] };
    return q;
}

void run(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(QStringLiteral("%1: %2").arg(sql.left(60), QString::fromUtf8(error)));
}

// A program folder holding data/tk.db with the fixed tables and the subject.
QString makeProgramDir(const QString &root, const QString &name)
{
    const QString dir = QDir(root).filePath(name);
    if (!QDir().mkpath(dir + QStringLiteral("/data")))
        fail(QStringLiteral("cannot make %1").arg(dir));
    sqlite3 *db = nullptr;
    if (sqlite3_open((dir + QStringLiteral("/data/tk.db")).toUtf8().constData(), &db) != SQLITE_OK)
        fail(QStringLiteral("cannot open the bank in %1").arg(dir));
    run(db, tk::schema::text());
    run(db, tk::sql::createSubject(subject));
    sqlite3_close(db);
    return dir;
}

// Empties the subject from outside the bank's connection, which is closed
// for it and opened again before the clock starts.
void emptySubject(tk::QuestionBank &bank)
{
    bank.close();
    sqlite3 *db = nullptr;
    if (sqlite3_open(bank.databasePath().toUtf8().constData(), &db) != SQLITE_OK)
        fail(QStringLiteral("cannot open %1").arg(bank.databasePath()));
    run(db, QStringLiteral("delete from ") + tk::quoted(subject));
    sqlite3_close(db);
    try {
        bank.open();
    } catch (const tk::Error &e) {
        fail(e.message());
    }
}

qint64 rowCount(tk::QuestionBank &bank)
{
    return bank.questionCount(subject).toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int questions = 10000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--questions"))
            questions = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--runs"))
            runs = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--quick"))
            questions = 1000, runs = 3;
        else
            fail(QStringLiteral("usage: tkformatbench [--questions N] [--runs N] [--quick]"));
    }

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));
    QList<tk::Question> list;
    QStringList lines{tk::exchange::headerLine({tk::col::id, tk::col::text, tk::col::answer, tk::col::a,
                                                tk::col::b, tk::col::c, tk::col::d})};
    for (int i = 1; i <= questions; ++i) {
        const tk::Question q = questionNumber(i);
        list.append(q);
        lines.append(tk::exchange::questionLine({q.id, q.text, q.answer, q.options[0], q.options[1],
                                                 q.options[2], q.options[3]}));
    }
    const QString exchangeFile = root.filePath(QStringLiteral("import.csv"));
    tk::exchange::writeFile(exchangeFile, tk::exchange::encode(lines));
    const tk::files::ExportResult xml = tk::files::exportQuestions(tk::files::ExportFormat::MoodleXml, list, subject);
    if (!xml.issues.isEmpty() || xml.written != questions)
        fail(QStringLiteral("the benchmark's questions do not export cleanly"));
    const QString xmlFile = root.filePath(QStringLiteral("import.xml"));
    tk::exchange::writeFile(xmlFile, xml.bytes);

    tk::QuestionBank ours(makeProgramDir(root.path(), QStringLiteral("ours")));
    tk::QuestionBank floor(makeProgramDir(root.path(), QStringLiteral("floor")));
    int refused = 0;
    const bench::Pair best = bench::bestOfPairs(
            runs,
            [&] {
                const tk::QuestionImportOutcome o = tk::importMoodleFile(
                        ours, subject, tk::files::FileFormat::MoodleXml, xmlFile, tk::ExistingIdentifiers::AddBeside);
                refused += int(o.skipped.size()) + int(o.leftOut.size());
            },
            [&] {
                const tk::exchange::ImportOutcome o = tk::importSubject(floor, subject, exchangeFile);
                if (o.imported != questions)
                    fail(QStringLiteral("the exchange import took %1 lines").arg(o.imported));
            },
            [&] { emptySubject(ours); }, [&] { emptySubject(floor); });
    if (refused != 0 || rowCount(ours) != questions || rowCount(floor) != questions)
        fail(QStringLiteral("ours and the floor disagree on the questions stored"));
    const double ratio = best.ours / best.floor;
    std::printf("import Moodle XML (a transaction per question) against the exchange file: %s questions, "
                "%.1f KB against %.1f KB\n",
                qPrintable(bench::count(questions)), double(xml.bytes.size()) / 1024.0,
                double(QFileInfo(exchangeFile).size()) / 1024.0);
    std::printf("  ours %.1f ms, floor %.1f ms, ratio %.2f (target <= 1.5: %s)\n", best.ours, best.floor,
                ratio, ratio <= 1.5 ? "met" : "MISSED");

    // The parts, for the record: the bank's share and each file's reading.
    const tk::files::ReadOutcome read = tk::files::readMoodleFormat(tk::files::FileFormat::MoodleXml, xmlFile);
    const double bank = bench::bestOf(
            runs,
            [&] {
                (void)tk::importQuestions(ours, subject, read, tk::ExistingIdentifiers::AddBeside);
            },
            [&] { emptySubject(ours); });
    std::printf("  the bank alone (importQuestions of questions read before): %.1f ms\n", bank);
    const double exchangeReading = bench::bestOf(runs, [&] {
        const QString text = tk::exchange::decode(tk::exchange::readFile(exchangeFile));
        (void)tk::exchange::splitRecords(text);
    });
    std::printf("  reading the exchange file alone (decoded, split): %.1f ms\n", exchangeReading);
    // The reading alone, for the record: what the XML costs beyond the bank.
    const double reading = bench::bestOf(runs, [&] {
        (void)tk::files::readMoodleFormat(tk::files::FileFormat::MoodleXml, xmlFile);
    });
    std::printf("  reading the Moodle XML file alone: %.1f ms\n", reading);
    // The parser's own share: every token of the file through the project's
    // XML layer (Expat), nothing done with them.
    qint64 tokens = 0;
    const double parsing = bench::bestOf(runs, [&] {
        QFile file(xmlFile);
        file.open(QIODevice::ReadOnly);
        tk::files::XmlPart::Options options;
        options.namespaces = false;
        options.lineNumbers = true;
        tk::files::XmlPart xml(file, xmlFile, options);
        tokens = 0;
        while (xml.next())
            ++tokens;
    });
    std::printf("  Expat over the same file through files/xmlpart, tokens only (%s of them): %.1f ms\n",
                qPrintable(bench::count(tokens)), parsing);
    return ratio <= 1.5 ? 0 : 1;
}
