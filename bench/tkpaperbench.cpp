// tkpaperbench: test papers. A paper of 1,000 questions (the benchmark's
// questions, bench::questionRow, laid out as a teacher lays them out: a
// heading, options on one line and one per line, the answer after each,
// an explanation after some) read from a text file and from a Word document
// (the same paper, its numbers and half its letters Word's own), the part of "read and
// shown in the preview" that is the core's; then imported as the dialog
// imports it, from the paper its preview read (the preview's outcome, a
// transaction per question through tk::importQuestions), against the same
// questions from the exchange file (tk::importSubject, the editor's import:
// its reading and a transaction per line), the floor, the two taking turns,
// best of the runs each, each on an emptied subject of its own bank; and once
// more with the paper read from its file inside the time. Then the preview
// on screen: the real editor's 导入 with the Word document and the text file
// chosen, and 粘贴试题 with the text on the clipboard, each to the end of the
// preview dialog's first painting (offscreen unless a platform is named).
// Last, the reading of papers 10 and 100 times larger, to show that it grows
// with the paper and no faster.
//
//   tkpaperbench [--questions N] [--runs N] [--quick]

#include "benchsupport.h"
#include "questioneditorwindow.h"
#include "columns.h"
#include "errors.h"
#include "files/docxreader.h"
#include "files/exchange.h"
#include "files/paperreader.h"
#include "files/zipcontainer.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "store/subjectfile.h"
#include "textrules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tkpaperbench: %s\n", qPrintable(message));
    std::exit(1);
}

const QString subject = QStringLiteral("试卷练习");

// The paper as text: every second question's options on one line apart by
// blanks, the others one per line; every third with an explanation.
QString paperText(int questions)
{
    QString out = QStringLiteral("2024 学年 信息技术 期末练习\n\n一、单项选择题（每题1分）\n");
    for (int i = 1; i <= questions; ++i) {
        const QStringList q = bench::questionRow(i);
        out += QStringLiteral("%1．%2（　　）\n").arg(i).arg(q[1]);
        if (i % 2)
            out += QStringLiteral("A．%1　　B．%2　　C．%3　　D．%4\n").arg(q[3], q[4], q[5], q[6]);
        else
            out += QStringLiteral("A．%1\nB．%2\nC．%3\nD．%4\n").arg(q[3], q[4], q[5], q[6]);
        out += QStringLiteral("【答案】%1\n").arg(q[2]);
        if (i % 3 == 0)
            out += QStringLiteral("【解析】本题考查%1的概念，故选%2。\n").arg(i).arg(q[2]);
    }
    return out;
}

QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray paragraph(const QString &text, int numId = 0, int level = 0)
{
    QByteArray p = "<w:p>";
    if (numId > 0)
        p += "<w:pPr><w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\""
                + QByteArray::number(numId) + "\"/></w:numPr></w:pPr>";
    return p + "<w:r><w:t xml:space=\"preserve\">" + xmlEscaped(text) + "</w:t></w:r></w:p>";
}

// The same paper as a Word document: the questions numbered by Word (a
// list), the options of the odd ones lettered by Word under them, those of
// the even ones typed, two a line apart by a tab, and a line break.
QByteArray paperDocument(int questions)
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    QByteArray body = paragraph(QStringLiteral("2024 学年 信息技术 期末练习"))
            + paragraph(QStringLiteral("一、单项选择题（每题1分）"));
    for (int i = 1; i <= questions; ++i) {
        const QStringList q = bench::questionRow(i);
        body += paragraph(q[1] + QStringLiteral("（　　）"), 1, 0);
        if (i % 2) {
            for (int o = 0; o < 4; ++o)
                body += paragraph(q[3 + o], 1, 1);
        } else {
            body += "<w:p><w:r><w:t>A．" + xmlEscaped(q[3]) + "</w:t><w:tab/><w:t>B．" + xmlEscaped(q[4])
                    + "</w:t><w:br/><w:t>C．" + xmlEscaped(q[5]) + "</w:t><w:tab/><w:t>D．" + xmlEscaped(q[6])
                    + "</w:t></w:r></w:p>";
        }
        body += paragraph(QStringLiteral("【答案】") + q[2]);
    }
    tk::files::ZipWriter zip;
    zip.add(QStringLiteral("_rels/.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    zip.add(QStringLiteral("word/_rels/document.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/></Relationships>");
    zip.add(QStringLiteral("word/numbering.xml"),
            "<w:numbering " + w + "><w:abstractNum w:abstractNumId=\"0\">"
            "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
            "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%2.\"/></w:lvl>"
            "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>");
    zip.add(QStringLiteral("word/document.xml"), "<w:document " + w + "><w:body>" + body + "</w:body></w:document>");
    return zip.finish();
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

// Every question read whole and as the exchange file holds it.
void checkPaper(const tk::files::Paper &paper, int questions, const char *what)
{
    if (paper.questions.size() != questions)
        fail(QStringLiteral("%1: %2 questions read of %3").arg(QLatin1String(what)).arg(paper.questions.size()).arg(questions));
    for (const tk::files::PaperQuestion &q : paper.questions) {
        const QStringList row = bench::questionRow(q.number);
        if (!q.whole() || q.text != row[1] + QStringLiteral("（　　）") || q.answer != row[2]
            || q.options[3] != row[6])
            fail(QStringLiteral("%1: question %2 not read as written").arg(QLatin1String(what)).arg(q.number));
    }
}

// The real editor's command (导入 with the file chosen at once, or 粘贴试题),
// from the command to the preview's first painting on screen: its first
// paint event, then the rest of that painting (a zero timer runs after it).
// The preview is then closed, which imports nothing.
class PreviewOnScreen : public QObject
{
public:
    PreviewOnScreen(const QString &programDir, const QString &file) : m_bank(programDir)
    {
        m_bank.open();
        m_window = std::make_unique<QuestionEditorWindow>(m_bank);
        m_window->openSubject(subject);
        m_window->setFileChooser([file](QuestionEditorWindow::FileDialog) { return file; });
        m_window->show();
        qApp->installEventFilter(this);
    }
    ~PreviewOnScreen() override { qApp->removeEventFilter(this); }

    double once(const char *command)
    {
        m_shownMs.reset();
        auto *action = m_window->findChild<QAction *>(QLatin1String(command));
        if (!action)
            fail(QStringLiteral("the editor has no %1").arg(QLatin1String(command)));
        m_clock.start();
        action->trigger(); // returns once the preview is closed
        if (!m_shownMs)
            fail(QStringLiteral("no preview was shown"));
        return *m_shownMs;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            auto *widget = qobject_cast<QWidget *>(watched);
            QWidget *dialog = widget ? widget->window() : nullptr;
            if (dialog && dialog->objectName() == QLatin1String("dlgQuestionPreview")) {
                m_seen = true;
                QTimer::singleShot(0, dialog, [this, dialog] {
                    m_shownMs = bench::elapsedMs(m_clock);
                    m_seen = false;
                    static_cast<QDialog *>(dialog)->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    tk::QuestionBank m_bank;
    std::unique_ptr<QuestionEditorWindow> m_window;
    QElapsedTimer m_clock;
    bool m_seen = false;
    std::optional<double> m_shownMs;
};

} // namespace

int main(int argc, char **argv)
{
    // The preview on screen runs the real window, offscreen unless a
    // platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int questions = 1000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--questions"))
            questions = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--runs"))
            runs = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--quick"))
            runs = 2;
        else
            fail(QStringLiteral("usage: tkpaperbench [--questions N] [--runs N] [--quick]"));
    }
    bool met = true;

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString text = paperText(questions);
    const QString textFile = root.filePath(QStringLiteral("试卷.txt"));
    tk::exchange::writeFile(textFile, text.toUtf8());
    const QString docxFile = root.filePath(QStringLiteral("试卷.docx"));
    tk::exchange::writeFile(docxFile, paperDocument(questions));

    // ---- reading, the core's part of the preview
    std::printf("read a paper of %s questions (%.1f KB of text; the Word document %.1f KB)\n",
                qPrintable(bench::count(questions)), double(QFileInfo(textFile).size()) / 1024.0,
                double(QFileInfo(docxFile).size()) / 1024.0);
    tk::files::Paper paper;
    const double readText = bench::bestOf(runs, [&] { paper = tk::files::readPaperFile(textFile); });
    checkPaper(paper, questions, "the text");
    const double readDocx = bench::bestOf(runs, [&] { paper = tk::files::readDocxFile(docxFile); });
    checkPaper(paper, questions, "the document");
    const double readPasted = bench::bestOf(runs, [&] { paper = tk::files::readPaperText(text); });
    const double target = 1000.0 * questions / 1000;
    std::printf("  text file %.1f ms, Word document %.1f ms, pasted text %.1f ms (target <= %.0f ms for the "
                "preview, reading's share: %s)\n",
                readText, readDocx, readPasted, target, std::max(readText, readDocx) <= target ? "met" : "MISSED");
    met = met && std::max(readText, readDocx) <= target;

    // ---- import against the exchange file
    QStringList lines{ tk::exchange::headerLine({ tk::col::id, tk::col::text, tk::col::answer, tk::col::a, tk::col::b,
                                                  tk::col::c, tk::col::d }) };
    for (int i = 1; i <= questions; ++i) {
        QStringList row = bench::questionRow(i);
        row[1] += QStringLiteral("（　　）");
        lines.append(tk::exchange::questionLine(row));
    }
    const QString exchangeFile = root.filePath(QStringLiteral("import.csv"));
    tk::exchange::writeFile(exchangeFile, tk::exchange::encode(lines));
    tk::QuestionBank ours(makeProgramDir(root.path(), QStringLiteral("ours")));
    tk::QuestionBank floor(makeProgramDir(root.path(), QStringLiteral("floor")));
    tk::files::PaperChoice choice;
    choice.paperNumbers = true;
    const auto importPaper = [&](const tk::files::Paper &read) {
        const tk::QuestionImportOutcome o = tk::importQuestions(ours, subject, tk::files::paperOutcome(read, choice),
                                                                tk::ExistingIdentifiers::AddBeside);
        if (o.imported != questions || !o.noted.isEmpty() || !o.skipped.isEmpty())
            fail(QStringLiteral("the paper's import took %1 questions").arg(o.imported));
    };
    const auto importExchange = [&] {
        const tk::exchange::ImportOutcome o = tk::importSubject(floor, subject, exchangeFile);
        if (o.imported != questions)
            fail(QStringLiteral("the exchange import took %1 lines").arg(o.imported));
    };
    // As the dialog imports: the paper its preview read, the teacher's
    // choices, a transaction per question.
    const tk::files::Paper previewed = tk::files::readPaperFile(textFile);
    const bench::Pair best = bench::bestOfPairs(
            runs, [&] { importPaper(previewed); }, importExchange, [&] { emptySubject(ours); },
            [&] { emptySubject(floor); });
    if (ours.questionCount(subject).toLongLong() != questions || floor.questionCount(subject).toLongLong() != questions)
        fail(QStringLiteral("ours and the floor disagree on the questions stored"));
    const double ratio = best.ours / best.floor;
    std::printf("import the paper the preview read (its outcome, a transaction per question) against the exchange "
                "file (read, a transaction per line): %s questions\n",
                qPrintable(bench::count(questions)));
    std::printf("  ours %.1f ms, floor %.1f ms, ratio %.2f (target <= 1.3: %s)\n", best.ours, best.floor, ratio,
                ratio <= 1.3 ? "met" : "MISSED");
    met = met && ratio <= 1.3;
    // From the file, its reading timed with the import, for the record.
    const bench::Pair whole = bench::bestOfPairs(
            runs, [&] { importPaper(tk::files::readPaperFile(textFile)); }, importExchange,
            [&] { emptySubject(ours); }, [&] { emptySubject(floor); });
    std::printf("  the same with the paper read from its file in the time: %.1f ms, ratio %.2f\n", whole.ours,
                whole.ours / whole.floor);

    // The parts, for the record: the outcome handed to the import, the bank
    // alone, the exchange file's reading alone.
    tk::files::ReadOutcome outcome;
    const double outcomeMs = bench::bestOf(runs, [&] { outcome = tk::files::paperOutcome(previewed, choice); });
    const double bank = bench::bestOf(
            runs, [&] { (void)tk::importQuestions(ours, subject, outcome, tk::ExistingIdentifiers::AddBeside); },
            [&] { emptySubject(ours); });
    const double exchangeReading = bench::bestOf(runs, [&] {
        const QString decoded = tk::exchange::decode(tk::exchange::readFile(exchangeFile));
        (void)tk::exchange::splitRecords(decoded);
    });
    std::printf("  the paper's outcome for the import %.1f ms; the bank alone (importQuestions of it) %.1f ms; "
                "reading the exchange file alone %.1f ms\n",
                outcomeMs, bank, exchangeReading);

    // ---- the preview on screen
    std::printf("the preview on screen (the real window, %s): the command to the dialog's first painting, %s "
                "questions\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(bench::count(questions)));
    const struct
    {
        const char *what;
        QString file;
        const char *command;
    } ways[] = {
        { "导入, the Word document chosen", docxFile, "N3" },
        { "导入, the text file chosen", textFile, "N3" },
        { "粘贴试题, the text on the clipboard", QString(), "actPastePaper" },
    };
    QGuiApplication::clipboard()->setText(text);
    for (const auto &way : ways) {
        PreviewOnScreen screen(makeProgramDir(root.path(), QStringLiteral("window-%1").arg(way.command)
                                                                  + QFileInfo(way.file).suffix()),
                               way.file);
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r)
            ms.push_back(screen.once(way.command));
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        std::printf("  %s: %.0f ms (best %.0f, worst %.0f; target <= %.0f ms: %s)\n", way.what, median, ms.front(),
                    ms.back(), target, median <= target ? "met" : "MISSED");
        met = met && median <= target;
    }

    // ---- the reading grows with the paper
    std::printf("read papers 10 and 100 times larger (pasted text), per 1,000 questions:\n");
    for (const int scale : { 1, 10, 100 }) {
        const QString large = paperText(questions * scale);
        const double ms = bench::bestOf(std::max(1, runs / scale), [&] { paper = tk::files::readPaperText(large); });
        if (paper.questions.size() != questions * scale)
            fail(QStringLiteral("the large paper was not read whole"));
        std::printf("  %s questions: %.1f ms, %.2f ms per 1,000\n", qPrintable(bench::count(questions * scale)), ms,
                    ms * 1000.0 / (questions * scale));
    }
    return met ? 0 : 1;
}
