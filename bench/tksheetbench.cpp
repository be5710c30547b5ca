// tksheetbench: importing questions from a workbook against importing the
// same questions from the exchange file (the floor: the exchange import's
// own loop, tk::importSubject), a transaction per row both; their peak
// memory, each import in a process of its own; and the preview's reading of
// a large workbook (open it, list its sheets, read its first rows, find the
// header), and the real preview on screen: the editor's 导入 from the file
// chosen to the preview dialog's first painting (offscreen). Two workbooks
// of the same questions: as our export writes one (texts in the cells) and
// as Excel writes one (a shared strings part).
// Usage: tksheetbench [--quick] [--rows N] [--runs N] [--only import,read,preview,window,memory]
//        tksheetbench --files DIR [--rows N]    the three files and a program folder in DIR
//        tksheetbench --child exchange|xlsx PROGRAMDIR FILE   one import, then its peak memory
// (the last two for a profiler: callgrind on a child counts one import's instructions).

#include "benchsupport.h"
#include "columns.h"
#include "questioneditorwindow.h"
#include "errors.h"
#include "files/exchange.h"
#include "files/sheetsource.h"
#include "files/xlsxwriter.h"
#include "files/zipcontainer.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "store/subjectfile.h"
#include "textrules.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString subject = QStringLiteral("导入练习");

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tksheetbench: %s\n", qPrintable(message));
    std::exit(2);
}

const QStringList header{ tk::col::id, tk::col::text, tk::col::answer, tk::col::a,
                          tk::col::b, tk::col::c, tk::col::d };

void exec(const QString &dbFile, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbFile.toUtf8().constData(), &db) != SQLITE_OK
        || sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("%1: %2").arg(dbFile, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_close(db);
}

QString makeProgramDir(const QString &root, const QString &name)
{
    const QString dir = QDir(root).filePath(name);
    if (!QDir().mkpath(dir + QStringLiteral("/data")))
        fail(QStringLiteral("cannot make %1").arg(dir));
    const QString db = dir + QStringLiteral("/data/tk.db");
    exec(db, tk::schema::text());
    exec(db, tk::sql::createSubject(subject));
    return dir;
}

void emptySubject(const QString &programDir)
{
    exec(programDir + QStringLiteral("/data/tk.db"), QStringLiteral("delete from ") + tk::quoted(subject));
}

// ------------------------------------------------------------------ files

QByteArray exchangeFile(int rows)
{
    tk::exchange::Encoder out;
    out.append(tk::exchange::headerLine(header));
    out.endLine();
    for (int i = 1; i <= rows; ++i) {
        out.append(tk::exchange::questionLine(bench::questionRow(i)));
        out.endLine();
    }
    return out.finish();
}

QByteArray ourWorkbook(int rows)
{
    tk::files::XlsxWriter out(subject);
    for (const QString &h : header)
        out.text(h);
    out.endRow();
    for (int i = 1; i <= rows; ++i) {
        const QStringList row = bench::questionRow(i);
        out.number(row[0]);
        for (int c = 1; c < row.size(); ++c)
            out.text(row[c]);
        out.endRow();
    }
    return out.finish();
}

QByteArray escaped(const QString &text)
{
    return text.toUtf8().replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

// As Excel writes a workbook: every text once in the shared strings part,
// the cells pointing there, each with its reference and a style.
QByteArray excelWorkbook(int rows)
{
    QHash<QString, int> index;
    QByteArray strings;
    const auto shared = [&](const QString &text) {
        auto it = index.constFind(text);
        if (it != index.cend())
            return *it;
        strings += "<si><t>" + escaped(text) + "</t></si>";
        return *index.insert(text, int(index.size()));
    };
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:G"
            + QByteArray::number(rows + 1) + "\"/><sheetData>";
    for (int r = 0; r <= rows; ++r) {
        const QStringList row = r == 0 ? header : bench::questionRow(r);
        const QByteArray n = QByteArray::number(r + 1);
        sheet += "<row r=\"" + n + "\" spans=\"1:7\">";
        for (int c = 0; c < 7; ++c) {
            const QByteArray ref = QByteArray(1, char('A' + c)) + n;
            if (r > 0 && c == 0)
                sheet += "<c r=\"" + ref + "\"><v>" + row[0].toUtf8() + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared(row[c])) + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    tk::files::ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"),
            head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.add(QStringLiteral("_rels/.rels"),
            head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add(QStringLiteral("xl/workbook.xml"),
            head + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                   "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                   "</Relationships>");
    zip.add(QStringLiteral("xl/sharedStrings.xml"),
            head + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\""
                    + QByteArray::number(index.size()) + "\">" + strings + "</sst>");
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return zip.finish();
}

// --------------------------------------------------------------- the work

// The exchange file's import, as the editor runs it.
int importExchange(tk::QuestionBank &bank, const QString &file)
{
    const tk::exchange::ImportOutcome o = tk::importSubject(bank, subject, file);
    return o.imported;
}

// The preview's reading: list the sheets, the first rows, the header.
tk::files::ColumnMapping preview(tk::files::SheetSource &source, int *rowsRead = nullptr)
{
    source.sheets();
    QList<tk::files::SheetRow> rows;
    source.readRows(0, [&](const tk::files::SheetRow &row) {
        rows << row;
        return rows.size() < 100;
    });
    if (rowsRead)
        *rowsRead = int(rows.size());
    return tk::files::detectMapping(rows);
}

// A workbook's import, as the dialog runs it: opened, the first rows read
// for the preview and its mapping, then every row, from the same source.
// afterPreview, when given, is where the import starts: the moment the
// teacher, the preview on screen, presses the button.
int importWorkbook(tk::QuestionBank &bank, const QString &file, QElapsedTimer *afterPreview = nullptr)
{
    const auto source = tk::files::openSheetFile(file);
    const tk::files::ColumnMapping mapping = preview(*source);
    if (afterPreview)
        afterPreview->start();
    const tk::QuestionImportOutcome o =
            tk::importSheet(bank, subject, *source, 0, mapping, tk::ExistingIdentifiers::AddBeside);
    return o.imported;
}

// The real editor's 导入 with the file chosen at once, from the command to
// the preview's first painting on screen: its first paint event, then the
// rest of that painting (a zero timer runs after it). The preview is then
// closed, which imports nothing.
class PreviewOnScreen : public QObject
{
public:
    explicit PreviewOnScreen(const QString &programDir, const QString &file) : m_bank(programDir)
    {
        m_bank.open();
        m_window = std::make_unique<QuestionEditorWindow>(m_bank);
        m_window->openSubject(subject);
        m_window->setFileChooser([file](QuestionEditorWindow::FileDialog) { return file; });
        m_window->show();
        qApp->installEventFilter(this);
    }
    ~PreviewOnScreen() override { qApp->removeEventFilter(this); }

    double once()
    {
        m_shownMs.reset();
        auto *command = m_window->findChild<QAction *>(QStringLiteral("N3"));
        if (!command)
            fail(QStringLiteral("the editor has no 导入"));
        m_clock.start();
        command->trigger(); // returns once the preview is closed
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
            if (dialog && dialog->objectName() == QLatin1String("dlgSheetPreview")) {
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

qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const QString &what, const QString &size, double ours, double floor, double target)
{
    const double ratio = ours / floor;
    std::printf("| %s | %s | %.0f ms | %.0f ms | %.2f | ≤ %.1f | %s |\n", qPrintable(what), qPrintable(size), ours,
                floor, ratio, target, ratio <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // A child is one import in a process of its own, for its memory: no
    // windows there. The rest runs the real preview too, offscreen unless a
    // platform is named.
    const bool child = argc > 1 && std::string_view(argv[1]) == "--child";
    if (!child && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
            child ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication &app = *application;
    const QStringList args = app.arguments();

    // A child: one import, then its peak memory.
    if (args.size() == 4 && args[1] == QLatin1String("--child") && args[2] == QLatin1String("read")) {
        const auto source = tk::files::openSheetFile(args[3]);
        int n = 0;
        source->readRows(0, [&](const tk::files::SheetRow &) { return ++n > 0; });
        std::printf("%d\n", n);
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("--child")) {
        tk::QuestionBank bank(args[3]);
        const int n = args[2] == QLatin1String("exchange") ? importExchange(bank, args[4])
                                                           : importWorkbook(bank, args[4]);
        std::printf("%d %lld\n", n, peakKb());
        return 0;
    }

    int rows = 100000, runs = 5;
    QStringList only;
    QString filesDir;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files")) {
            filesDir = args.value(++i);
            continue;
        }
        if (args[i] == QLatin1String("--quick"))
            rows = 5000, runs = 3;
        else if (args[i] == QLatin1String("--rows"))
            rows = bench::positiveNumber(args, i, fail);
        else if (args[i] == QLatin1String("--runs"))
            runs = bench::positiveNumber(args, i, fail);
        else if (args[i] == QLatin1String("--only"))
            only = args.value(++i).split(u',');
        else
            fail(QStringLiteral("usage: tksheetbench [--quick] [--rows N] [--runs N] [--only import,read,preview,window,memory]"));
    }
    const auto wanted = [&](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };

    QTemporaryDir temporary;
    if (!temporary.isValid())
        fail(QStringLiteral("no temporary folder"));
    QDir root(temporary.path());
    if (!filesDir.isEmpty()) {
        QDir().mkpath(filesDir);
        root = QDir(filesDir);
    }
    const QString exchange = root.filePath(QStringLiteral("import.txt"));
    const QString ours = root.filePath(QStringLiteral("ours.xlsx"));
    const QString excel = root.filePath(QStringLiteral("excel.xlsx"));
    tk::exchange::writeFile(exchange, exchangeFile(rows));
    tk::exchange::writeFile(ours, ourWorkbook(rows));
    tk::exchange::writeFile(excel, excelWorkbook(rows));
    std::printf("%s questions: exchange file %lld kB, our workbook %lld kB, Excel's workbook %lld kB\n",
                qPrintable(bench::count(rows)), QFileInfo(exchange).size() / 1024, QFileInfo(ours).size() / 1024,
                QFileInfo(excel).size() / 1024);
    if (!filesDir.isEmpty()) {
        std::printf("program folder: %s\n", qPrintable(makeProgramDir(root.path(), QStringLiteral("program"))));
        return 0;
    }
    std::printf("| operation | size | ours (median) | floor (median) | ratio | target | |\n|---|---|---|---|---|---|---|\n");

    if (wanted("import")) {
        const QString dir = makeProgramDir(root.path(), QStringLiteral("import"));
        tk::QuestionBank bank(dir);
        std::vector<double> floorMs, oursMs, excelMs, oursAfterMs, excelAfterMs;
        for (int r = 0; r < runs; ++r) {
            const auto timed = [&](const std::function<int()> &work, std::vector<double> &into) {
                bank.close();
                emptySubject(dir);
                bank.open();
                QElapsedTimer t;
                t.start();
                if (work() != rows)
                    fail(QStringLiteral("an import did not take every row"));
                into.push_back(bench::elapsedMs(t));
            };
            QElapsedTimer after;
            timed([&] { return importExchange(bank, exchange); }, floorMs);
            timed([&] { return importWorkbook(bank, ours, &after); }, oursMs);
            oursAfterMs.push_back(bench::elapsedMs(after));
            timed([&] { return importWorkbook(bank, excel, &after); }, excelMs);
            excelAfterMs.push_back(bench::elapsedMs(after));
        }
        const QString size = bench::count(rows) + QStringLiteral(" rows");
        report(QStringLiteral("import a workbook as our export writes it, against the exchange file"), size,
               median(oursMs), median(floorMs), 1.3);
        report(QStringLiteral("import a workbook as Excel writes it (shared strings), against the exchange file"),
               size, median(excelMs), median(floorMs), 1.3);
        report(QStringLiteral("the same, our workbook, from the button on (the preview already read)"), size,
               median(oursAfterMs), median(floorMs), 1.3);
        report(QStringLiteral("the same, Excel's workbook, from the button on"), size, median(excelAfterMs),
               median(floorMs), 1.3);
        std::printf("  best of %d: exchange %.0f ms, ours %.0f ms, Excel's %.0f ms\n", runs,
                    *std::min_element(floorMs.begin(), floorMs.end()), *std::min_element(oursMs.begin(), oursMs.end()),
                    *std::min_element(excelMs.begin(), excelMs.end()));
    }

    if (wanted("read")) {
        // The reading alone, every row, no bank: what the import's reading
        // thread does beside the transactions.
        for (const auto &[name, file] : { std::pair{ "our", ours }, std::pair{ "Excel's", excel } }) {
            std::vector<double> ms;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer t;
                t.start();
                const auto source = tk::files::openSheetFile(file);
                int n = 0;
                source->readRows(0, [&](const tk::files::SheetRow &) { return ++n > 0; });
                ms.push_back(bench::elapsedMs(t));
            }
            std::printf("| reading every row of %s workbook, no bank | %s rows | %.0f ms | — | — | report | |\n", name,
                        qPrintable(bench::count(rows)), median(ms));
        }
    }

    if (wanted("preview")) {
        for (const auto &[name, file] : { std::pair{ "our", ours }, std::pair{ "Excel's", excel } }) {
            std::vector<double> ms;
            int read = 0;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer t;
                t.start();
                preview(*tk::files::openSheetFile(file), &read);
                ms.push_back(bench::elapsedMs(t));
            }
            std::printf("| preview of %s workbook (open, sheets, first %d rows, header) | %s rows | %.0f ms | — | — | ≤ 1000 ms | %s |\n",
                        name, read, qPrintable(bench::count(rows)), median(ms), median(ms) <= 1000 ? "met" : "MISSED");
        }
    }

    if (wanted("window")) {
        for (const auto &[name, file] : { std::pair{ "our", ours }, std::pair{ "Excel's", excel } }) {
            PreviewOnScreen screen(makeProgramDir(root.path(), QStringLiteral("window-") + QFileInfo(file).baseName()),
                                   file);
            std::vector<double> ms;
            for (int r = 0; r < runs; ++r)
                ms.push_back(screen.once());
            std::printf("| the preview of %s workbook on screen: 导入, the file chosen, the dialog painted (the real "
                        "window, %s) | %s rows | %.0f ms | — | — | ≤ 1000 ms | %s |\n",
                        name, qPrintable(QGuiApplication::platformName()), qPrintable(bench::count(rows)), median(ms),
                        median(ms) <= 1000 ? "met" : "MISSED");
            std::printf("  best %.0f ms, worst %.0f ms\n", *std::min_element(ms.begin(), ms.end()),
                        *std::max_element(ms.begin(), ms.end()));
        }
    }

    if (wanted("memory")) {
        const auto child = [&](const char *mode, const QString &file) {
            const QString dir = makeProgramDir(root.path(), QStringLiteral("memory-") + QFileInfo(file).baseName());
            QProcess p;
            p.start(app.applicationFilePath(), { QStringLiteral("--child"), QLatin1String(mode), dir, file });
            if (!p.waitForFinished(600000) || p.exitCode() != 0)
                fail(QStringLiteral("memory child failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
            const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
            if (out.value(0).toInt() != rows)
                fail(QStringLiteral("memory child did not import every row"));
            return out.value(1).toDouble() / 1024;
        };
        const double floorMb = child("exchange", exchange);
        const double oursMb = child("xlsx", ours);
        const double excelMb = child("xlsx", excel);
        std::printf("| peak memory of the import (VmHWM), our workbook | %s rows | %.0f MB | %.0f MB | %.2f | ≤ 2.0 | %s |\n",
                    qPrintable(bench::count(rows)), oursMb, floorMb, oursMb / floorMb, oursMb / floorMb <= 2 ? "met" : "MISSED");
        std::printf("| peak memory of the import (VmHWM), Excel's workbook | %s rows | %.0f MB | %.0f MB | %.2f | ≤ 2.0 | %s |\n",
                    qPrintable(bench::count(rows)), excelMb, floorMb, excelMb / floorMb, excelMb / floorMb <= 2 ? "met" : "MISSED");
    }
    return 0;
}
