// The core's folders stand on each other in one order, and no include runs
// back up it: read from the sources themselves, so a new include that breaks
// the order fails here before anyone has to find it in a picture.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Each folder of lib/core and the folders it may include from, besides its
// own and the headers at the top (errors.h, textrules.h, questionkind.h, and
// the bank's vocabulary: question.h, columns.h), which every folder may use
// and which include only each other.
const QHash<QString, QStringList> &mayUse()
{
    static const QHash<QString, QStringList> rules{
        { QStringLiteral("sqlite"), {} },
        { QStringLiteral("files"), {} },
        { QStringLiteral("care"), { QStringLiteral("sqlite") } },
        { QStringLiteral("store"), { QStringLiteral("sqlite"), QStringLiteral("files"), QStringLiteral("care") } },
        { QStringLiteral("practice"),
          { QStringLiteral("sqlite"), QStringLiteral("files"), QStringLiteral("care"), QStringLiteral("store") } },
        { QStringLiteral("analysis"),
          { QStringLiteral("sqlite"), QStringLiteral("files"), QStringLiteral("care"), QStringLiteral("store"),
            QStringLiteral("practice") } },
        { QStringLiteral("server"),
          { QStringLiteral("sqlite"), QStringLiteral("files"), QStringLiteral("care"), QStringLiteral("store") } },
        { QStringLiteral("settings"),
          { QStringLiteral("sqlite"), QStringLiteral("files"), QStringLiteral("care"), QStringLiteral("store"),
            QStringLiteral("practice"), QStringLiteral("server") } },
    };
    return rules;
}

QString coreDir()
{
    return QStringLiteral(TK_SOURCE_DIR "/lib/core");
}

// Every source file of the core, as its path below lib/core.
QStringList coreFiles()
{
    QStringList out;
    QDirIterator it(coreDir(), { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir root(coreDir());
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The quoted includes of a file, in order.
QStringList quotedIncludes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList out;
    auto m = include.globalMatch(QString::fromUtf8(f.readAll()));
    while (m.hasNext())
        out << m.next().captured(1);
    return out;
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private slots:
    void everyFolderHasItsRule();
    void includesNameTheFolderAndRunDown();
    void noHeadersIncludeEachOtherInALoop();
};

void TestLayering::everyFolderHasItsRule()
{
    // A new folder says where it stands before anything may include it.
    QSet<QString> folders;
    for (const QString &file : coreFiles())
        if (!folderOf(file).isEmpty())
            folders.insert(folderOf(file));
    QVERIFY(!folders.isEmpty());
    for (const QString &folder : std::as_const(folders))
        QVERIFY2(mayUse().contains(folder), qPrintable(folder + QStringLiteral(" has no rule here")));
}

void TestLayering::includesNameTheFolderAndRunDown()
{
    const QStringList files = coreFiles();
    const QSet<QString> known(files.cbegin(), files.cend());
    QStringList faults;
    for (const QString &file : files) {
        const QString own = folderOf(file);
        for (const QString &inc : quotedIncludes(coreDir() + QLatin1Char('/') + file)) {
            if (!known.contains(inc)) {
                // Not a core header by its full name: a bare name of a header
                // in some folder (found only next to the includer) is a fault;
                // anything else (a generated header, a library's) is not ours.
                for (const QString &k : files)
                    if (k.endsWith(QLatin1Char('/') + inc))
                        faults << QStringLiteral("%1: \"%2\" should name its folder (\"%3\")").arg(file, inc, k);
                continue;
            }
            const QString target = folderOf(inc);
            if (target.isEmpty() || target == own)
                continue;
            if (own.isEmpty())
                faults << QStringLiteral("%1: the top uses no folder, but includes \"%2\"").arg(file, inc);
            else if (!mayUse().value(own).contains(target))
                faults << QStringLiteral("%1: %2 may not use %3 (\"%4\")").arg(file, own, target, inc);
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestLayering::noHeadersIncludeEachOtherInALoop()
{
    const QStringList files = coreFiles();
    QHash<QString, QStringList> edges;
    for (const QString &file : files)
        for (const QString &inc : quotedIncludes(coreDir() + QLatin1Char('/') + file))
            if (files.contains(inc))
                edges[file] << inc;

    // Depth first; a file met again while it is still on the path closes a loop.
    enum class Mark { None, OnPath, Done };
    QHash<QString, Mark> marks;
    QStringList path;
    QStringList loops;
    std::function<void(const QString &)> visit = [&](const QString &f) {
        marks[f] = Mark::OnPath;
        path << f;
        for (const QString &next : edges.value(f)) {
            if (marks.value(next) == Mark::OnPath)
                loops << (path.mid(path.indexOf(next)) << next).join(QStringLiteral(" -> "));
            else if (marks.value(next) == Mark::None)
                visit(next);
        }
        path.removeLast();
        marks[f] = Mark::Done;
    };
    for (const QString &f : files)
        if (marks.value(f) == Mark::None)
            visit(f);
    QVERIFY2(loops.isEmpty(), qPrintable(loops.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
