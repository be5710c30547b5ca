// The programs' windows on the class server, driven through their controls
// as on the embedded bank: a student logs in, practises, stores a result and
// sees the leaderboard; a teacher makes a subject, enters and corrects
// questions and carries them through an exchange file; a student who points
// the authoring tool at the server is refused by the server, and the box
// shows the server's own message.

#include "analysis/classanalysis.h"
#include "editordriver.h"
#include "nothrow.h"
#include "practicedriver.h"
#include "practice/answerlog.h"
#include "questionanalysiswindow.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "settings/sizesetting.h"
#include "studentanalysiswindow.h"
#include "testbank.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::PracticeDriver;
using tktest::Row;
using tktest::TestBank;
using Field = EditorDriver::Field;

namespace {

const QString database = QStringLiteral("tst_serverwindows");
// Logins the test server's peer authentication lets this user be.
const QString teacherLogin = QStringLiteral("tk_test_teacher");
const QString studentLogin = QStringLiteral("tk_test_student");

QList<Row> numbered(int count)
{
    QList<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows << Row{ QString::number(i), QStringLiteral("题 %1").arg(i), "A", QStringLiteral("对%1").arg(i),
                     "b", "c", "d" };
    return rows;
}

// The bank on the server, made afresh by make(), looked at as the
// administrator. Each of these throws the server's failure.
class ServerBank
{
public:
    void make()
    {
        m_admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS tk CASCADE"));
        tk::server::setup(m_admin);
    }

    void addSubject(const QString &subject, const QList<Row> &rows)
    {
        tk::server::createSubject(m_admin, subject);
        for (const Row &row : rows)
            m_admin.exec(QStringLiteral("INSERT INTO ") + tk::server::table(subject)
                                 + QStringLiteral(" VALUES ($1, $2, $3, $4, $5, $6, $7)"),
                         row);
    }

    void addResult(const QString &name, int size, int right, int wrong, const QString &time)
    {
        m_admin.exec(QStringLiteral("INSERT INTO tk.list (姓名, 完成数量, 对题, 错题, 完成时间)"
                                    " VALUES ($1, $2, $3, $4, $5)"),
                     { name, QString::number(size), QString::number(right), QString::number(wrong), time });
    }

    QList<QStringList> rows(const QString &query)
    {
        return tktest::textRows(m_admin.exec(query));
    }

    QList<QStringList> questions(const QString &subject)
    {
        return rows(QStringLiteral("SELECT * FROM ") + tk::server::table(subject) + QStringLiteral(" ORDER BY ctid"));
    }

    QList<QStringList> results()
    {
        return rows(QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM tk.list ORDER BY ")
                    + tk::quotedName(tk::server::resultOrderColumn));
    }

    QStringList subjects()
    {
        QStringList out;
        for (const QStringList &r : rows(QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = "
                                                        "'tk'::regnamespace AND relkind = 'r' AND relname NOT IN "
                                                        "('base', 'list', '错题本', '答题记录') ORDER BY oid")))
            out << r[0];
        return out;
    }

    // Every question and result, for "nothing changed".
    QString dump()
    {
        QString out;
        for (const QString &s : subjects()) {
            out += s + QLatin1Char('\n');
            for (const QStringList &r : questions(s))
                out += r.join(u'|') + QLatin1Char('\n');
        }
        for (const QStringList &r : results())
            out += r.join(u'|') + QLatin1Char('\n');
        return out;
    }

private:
    tk::ServerConnection m_admin{ tktest::serverTarget(database) };
};

std::unique_ptr<tk::BankStore> store(const QString &login, tk::ServerLogin rights)
{
    return std::make_unique<tk::ServerStore>(tktest::serverTarget(database, login), rights);
}

} // namespace

Q_DECLARE_METATYPE(tk::ServerLogin)

class TestServerWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void studentPractisesAndSeesTheBoard_data();
    void studentPractisesAndSeesTheBoard();
    void teacherMakesAndCorrectsQuestions();
    void teacherCarriesAnExchangeFile();
    void studentInTheEditorIsRefused_data();
    void studentInTheEditorIsRefused();
    void drawnExerciseWhileTeacherEdits();
    void lostConnectionDuringLayout();
    void resultsShowWhoStoredThem();
    void resultAfterRestartSentAgain();
    void resultOfUnknownFateSaidSo();
    void mistakeBookFollowsTheStudent();
    void answerLogOnTheServer();
    void answerLogRefusedSaidOnce();
};

void TestServerWindows::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    ServerBank made; // the roles exist from here on
    TK_VERIFY_NO_THROW(made.make());
    tk::ServerConnection admin(tktest::serverTarget(database));
    for (const auto &[login, role] : { std::pair{ teacherLogin, tk::server::teacherRole },
                                       std::pair{ studentLogin, tk::server::studentRole } }) {
        TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, login, role));
    }
    // A student login is nothing more.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("REVOKE ") + tk::quotedName(tk::server::teacherRole) + QStringLiteral(" FROM ")
                                  + tk::quotedName(studentLogin)));
}

void TestServerWindows::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestServerWindows::studentPractisesAndSeesTheBoard_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<bool>>("choices");
    // The practice client always takes the student role, also for a teacher.
    QTest::newRow("student, all right") << studentLogin << QList<bool>{ true, true, true };
    QTest::newRow("student, one wrong") << studentLogin << QList<bool>{ true, false, true };
    QTest::newRow("teacher's login") << teacherLogin << QList<bool>{ false, true, true };
}

void TestServerWindows::studentPractisesAndSeesTheBoard()
{
    QFETCH(QString, login);
    QFETCH(QList<bool>, choices);
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(5)));
    TK_VERIFY_NO_THROW(server.addResult(QStringLiteral("旧"), 3, 3, 0, QStringLiteral("00:00:30")));
    TK_VERIFY_NO_THROW(server.addResult(QStringLiteral("慢"), 3, 1, 2, QStringLiteral("00:09:00")));

    TestBank folder(true, false); // the program folder: no tk.db in it
    TK_VERIFY_NO_THROW(tk::SizeSetting(folder.programDir()).write(QString::number(choices.size())));
    BoxRecorder boxes;
    PracticeDriver d(folder, store(login, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生甲")));
    QVERIFY(d.show());
    QCOMPARE(d.session().exerciseSize(), choices.size());
    d.start();
    QStringList seen;
    for (int i = 0; i < choices.size(); ++i) {
        seen << d.questionText();
        d.elapse(2000);
        if (choices[i])
            d.chooseRight();
        else
            d.chooseWrong();
        if (i < choices.size() - 1)
            d.next();
    }
    // Each drawn question shown once, with its text from the server.
    seen.removeDuplicates();
    QCOMPARE(seen.size(), choices.size());
    for (const QString &text : seen)
        QVERIFY2(text.startsWith(QStringLiteral("题 ")), qPrintable(text));

    const int right = int(choices.count(true));
    const int wrong = int(choices.count(false));
    const QString size = QString::number(choices.size());
    TK_VERIFY_NO_THROW(QCOMPARE(server.results().size(), 3));
    QStringList stored;
    TK_VERIFY_NO_THROW(stored = server.results().last());
    QCOMPARE(stored.mid(0, 4), (QStringList{ "学生甲", size, QString::number(right), QString::number(wrong) }));
    QVERIFY2(!stored[4].isEmpty(), "no time stored");

    // The board: fewer than ten results, so the fewest wrong first, then the
    // time, then the order stored; the student's row is the current one.
    QCOMPARE(d.leaderboardsShown().size(), 1);
    QList<QStringList> ranked;
    TK_VERIFY_NO_THROW(ranked = server.rows(QStringLiteral("SELECT 姓名 FROM tk.list ORDER BY 错题, 完成时间, ")
                                            + tk::quotedName(tk::server::resultOrderColumn)));
    QStringList names;
    for (const QStringList &r : std::as_const(ranked))
        names << r[0];
    const int rank = int(names.indexOf(QStringLiteral("学生甲"))) + 1;
    const PracticeDriver::BoardShown &board = d.leaderboardsShown().first();
    QCOMPARE(board.currentRow, rank);
    QCOMPARE(board.currentCells, (QStringList{ QString::number(rank), "学生甲", size, stored[4],
                                               QString::number(right), QString::number(wrong) }));
    QCOMPARE(boxes.texts(), QStringList());
}

void TestServerWindows::teacherMakesAndCorrectsQuestions()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("语文"), numbered(2)));
    TestBank folder(true, false);
    BoxRecorder boxes;
    boxes.answers = { true }; // "…的题库不存在,是否创建!"
    EditorDriver e(folder, boxes, store(teacherLogin, tk::ServerLogin::Own));
    QVERIFY(e.open(QStringLiteral("物理")));
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("物理的题库不存在,是否创建!") });
    TK_VERIFY_NO_THROW(QCOMPARE(server.subjects(), (QStringList{ "语文", "物理" })));

    boxes.clear();
    e.newQuestion();
    QCOMPARE(e.field(Field::Identifier), QStringLiteral("1"));
    e.setFields({ "牛顿第一定律", "B", "甲", "乙", "丙", "丁" });
    e.saveQuestion();
    e.newQuestion();
    QCOMPARE(e.field(Field::Identifier), QStringLiteral("2"));
    e.setFields({ "光速", "A", "3e8", "1", "2", "3" });
    e.saveQuestion();
    // The first one corrected: the same identifier, the new text.
    e.showQuestion("1");
    e.modifyQuestion();
    e.setField(Field::Text, QStringLiteral("牛顿第二定律"));
    e.setField(Field::Answer, QStringLiteral("C"));
    e.saveQuestion();
    QCOMPARE(boxes.texts(), QStringList());
    TK_VERIFY_NO_THROW(QCOMPARE(server.questions(QStringLiteral("物理")),
                                (QList<QStringList>{ { "2", "光速", "A", "3e8", "1", "2", "3" },
                                                     { "1", "牛顿第二定律", "C", "甲", "乙", "丙", "丁" } })));
    // A student sees the subject at once.
    tk::QuestionBank student(folder.programDir(), store(studentLogin, tk::ServerLogin::Student));
    TK_VERIFY_NO_THROW(QCOMPARE(student.subjects(), (QStringList{ "语文", "物理" })));
    TK_VERIFY_NO_THROW(QCOMPARE(student.question(QStringLiteral("物理"), QStringLiteral("1"))->text,
            QStringLiteral("牛顿第二定律")));
}

void TestServerWindows::teacherCarriesAnExchangeFile()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    const QList<Row> first{ { "1", "题一", "A", "a", "b", "c", "d" }, { "7", "O'Brien; --", "D", "", " ", "x", "y" } };
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("化学"), first));
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("生物"), {}));
    TestBank folder(true, false);
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("交换.txt"));
    BoxRecorder boxes;
    {
        EditorDriver e(folder, boxes, store(teacherLogin, tk::ServerLogin::Own));
        QVERIFY(e.open(QStringLiteral("化学")));
        e.answerFileDialogs(path);
        e.exportFile(path);
    }
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    boxes.clear();
    {
        EditorDriver e(folder, boxes, store(teacherLogin, tk::ServerLogin::Own));
        QVERIFY(e.open(QStringLiteral("生物")));
        e.importFile(path);
        // Question 7's empty options go back in as they were, and are said.
        QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 3 行：A、B") });
        QCOMPARE(e.listedQuestions(), (QStringList{ "1", "7" }));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(server.questions(QStringLiteral("生物")), first));
    TK_VERIFY_NO_THROW(QCOMPARE(server.questions(QStringLiteral("化学")), first));
}

void TestServerWindows::studentInTheEditorIsRefused_data()
{
    QTest::addColumn<tk::ServerLogin>("rights");
    QTest::addColumn<bool>("correction"); // else a new question
    // A student who edits config.ini beside the authoring tool: the tool
    // asks for its own rights, and a student's own are a student's.
    QTest::newRow("own rights, correction") << tk::ServerLogin::Own << true;
    QTest::newRow("own rights, new question") << tk::ServerLogin::Own << false;
    QTest::newRow("student role, correction") << tk::ServerLogin::Student << true;
}

void TestServerWindows::studentInTheEditorIsRefused()
{
    QFETCH(tk::ServerLogin, rights);
    QFETCH(bool, correction);
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(2)));
    TK_VERIFY_NO_THROW(server.addResult(QStringLiteral("甲"), 2, 2, 0, QStringLiteral("00:00:05")));
    QString before;
    TK_VERIFY_NO_THROW(before = server.dump());
    TestBank folder(true, false);
    BoxRecorder boxes;
    EditorDriver e(folder, boxes, store(studentLogin, rights));
    QVERIFY(e.open(QStringLiteral("数学")));
    QCOMPARE(boxes.texts(), QStringList());

    if (correction) {
        e.showQuestion("2");
        e.modifyQuestion();
        e.setField(Field::Text, QStringLiteral("改"));
    } else {
        e.newQuestion();
        QCOMPARE(e.field(Field::Identifier), QStringLiteral("3"));
        e.setFields({ "新", "A", "a", "b", "c", "d" });
    }
    e.saveQuestion();
    // The server's refusal (insufficient_privilege), word for word.
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("permission denied for table 数学."));
    QVERIFY(e.isEnabled(EditorDriver::Button::Save)); // the entry stays for another try
    QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2" }));
    TK_VERIFY_NO_THROW(QCOMPARE(server.dump(), before));

    // A new subject from the chooser.
    boxes.clear();
    boxes.answers = { true };
    e.showChooser();
    e.typeSubject(QStringLiteral("新科目"));
    e.acceptSubject();
    const QStringList texts = boxes.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("新科目的题库不存在,是否创建!"));
    QCOMPARE(texts[1], QStringLiteral("permission denied to set role \"tk_teacher\""));
    TK_VERIFY_NO_THROW(QCOMPARE(server.dump(), before));
}

void TestServerWindows::drawnExerciseWhileTeacherEdits()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(4)));
    TestBank folder(true, false);
    TK_VERIFY_NO_THROW(tk::SizeSetting(folder.programDir()).write(QStringLiteral("4")));
    PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生乙")));
    QVERIFY(d.show());
    d.start();
    const QString firstText = d.questionText();
    const QString firstId = firstText.section(u' ', 1);
    QVERIFY2(QStringList({ "1", "2", "3", "4" }).contains(firstId), qPrintable(firstText));

    // The teacher, meanwhile, in the authoring tool: the question on screen
    // and one more removed, every other one corrected.
    const QString removed = firstId == QLatin1String("4") ? QStringLiteral("3") : QStringLiteral("4");
    {
        tk::QuestionBank teacher(folder.programDir(), store(teacherLogin, tk::ServerLogin::Own));
        TK_VERIFY_NO_THROW(teacher.deleteQuestion(QStringLiteral("数学"), firstId));
        TK_VERIFY_NO_THROW(teacher.deleteQuestion(QStringLiteral("数学"), removed));
        for (const QString &id : { "1", "2", "3", "4" })
            if (id != firstId && id != removed)
                TK_VERIFY_NO_THROW(teacher.saveQuestion(QStringLiteral("数学"),
                                                        tk::Question{ id, QStringLiteral("改 %1").arg(id), "B", { "w", "r", "w2", "w3" } }));
    }

    // The question on screen is still answered by what was laid out.
    QCOMPARE(d.questionText(), firstText);
    d.chooseRight();
    QStringList later;
    for (int i = 1; i < 4; ++i) {
        d.next();
        later << d.questionText();
        if (d.questionText().isEmpty())
            d.choose(0); // removed: nothing to be right about
        else
            d.chooseRight();
    }
    // Each later question at its layout: the corrected text, or nothing for
    // the one removed.
    later.sort();
    QStringList expected{ QString() };
    for (const QString &id : { "1", "2", "3", "4" })
        if (id != firstId && id != removed)
            expected << QStringLiteral("改 %1").arg(id);
    expected.sort();
    QCOMPARE(later, expected);
    TK_VERIFY_NO_THROW(QCOMPARE(server.results(),
            (QList<QStringList>{ { "学生乙", "4", "3", "1", server.results().value(0).value(4) } })));
    QCOMPARE(d.leaderboardsShown().size(), 1);
}

// The server ends the practice client's session (a restart, the network)
// between two questions: the next layout says so in the error box and is
// tried again at once on a new session, so the student sees the new
// question's own texts, not the last one's, and its right choice counts.
void TestServerWindows::lostConnectionDuringLayout()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(5)));
    TestBank folder(true, false);
    TK_VERIFY_NO_THROW(tk::SizeSetting(folder.programDir()).write(QStringLiteral("2")));
    BoxRecorder boxes;
    PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生乙")));
    QVERIFY(d.show());
    d.start();
    const QString first = d.questionText();
    d.chooseRight();

    tk::ServerConnection admin(tktest::serverTarget(database));
    tk::ServerRows ended;
    TK_VERIFY_NO_THROW(ended = admin.exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = $1 AND usename = $2"),
            { database, studentLogin }));
    QCOMPARE(ended.rowCount(), 1);
    d.next();

    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("与数据库服务器的连接已断开")),
             qPrintable(boxes.texts().first()));
    const QString id = d.session().deck().value(1);
    QCOMPARE(d.questionText(), QStringLiteral("题 %1").arg(id));
    QVERIFY(d.questionText() != first);
    QCOMPARE(d.option(d.rightSlot()), QStringLiteral("对%1").arg(id));
    d.chooseRight();
    TK_VERIFY_NO_THROW(QCOMPARE(server.results().size(), 1));
    TK_VERIFY_NO_THROW(QCOMPARE(server.results().last().mid(0, 4), (QStringList{ "学生乙", "2", "2", "0" })));
}

// A student stores a result under another student's name (any name may be
// typed at the login): the teacher's results window shows the login that
// stored each row, as the server recorded it, and deletes the row chosen.
void TestServerWindows::resultsShowWhoStoredThem()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    server.addSubject(QStringLiteral("数学"), numbered(2));
    server.addResult(QStringLiteral("旧"), 3, 3, 0, QStringLiteral("00:00:30"));
    {
        // What the server recorded before is no login: such a row has none.
        tk::ServerConnection admin(tktest::serverTarget(database));
        admin.exec(QStringLiteral("UPDATE tk.list SET 存入者 = NULL"));
    }
    for (const QString &name : { QStringLiteral("学生甲"), QStringLiteral("学生乙") }) {
        auto pupil = store(studentLogin, tk::ServerLogin::Student);
        pupil->storeResult(tk::ExerciseResult{ name, 2, 2, 0, QStringLiteral("00:00:05") });
    }
    auto teacherPractising = store(teacherLogin, tk::ServerLogin::Student);
    teacherPractising->storeResult(tk::ExerciseResult{ QStringLiteral("学生甲"), 2, 1, 1, QStringLiteral("00:00:09") });
    teacherPractising.reset();

    TestBank folder(true, false);
    BoxRecorder boxes;
    EditorDriver e(folder, boxes, store(teacherLogin, tk::ServerLogin::Own));
    QVERIFY(e.open(QStringLiteral("数学")));
    QVERIFY(e.openResults());
    QCOMPARE(e.resultsHeader(),
             (QStringList{ "姓名", "完成数量", "对题", "错题", "正确率", "完成时间", "存入者" }));
    QCOMPARE(e.shownResults(), (QList<QStringList>{
                                       { "旧", "3", "3", "0", "100.0%", "00:00:30", "" },
                                       { "学生甲", "2", "2", "0", "100.0%", "00:00:05", studentLogin },
                                       { "学生乙", "2", "2", "0", "100.0%", "00:00:05", studentLogin },
                                       { "学生甲", "2", "1", "1", "50.0%", "00:00:09", teacherLogin },
                               }));
    // The login is not exported: the file keeps the results' own columns.
    QVERIFY(!QString::fromUtf8(e.resultsWindow()->shownAsCsv()).contains(studentLogin));

    e.filterResults(QStringLiteral("学生甲"));
    e.selectResults({ 0 });
    boxes.answers = { true };
    e.deleteSelectedResults();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("确定要删除所选的 1 条成绩吗？删除后不能恢复。") });
    QCOMPARE(server.results(), (QList<QStringList>{ { "旧", "3", "3", "0", "00:00:30" },
                                                    { "学生乙", "2", "2", "0", "00:00:05" },
                                                    { "学生甲", "2", "1", "1", "00:00:09" } }));
    QCOMPARE(e.resultsCountText(), QStringLiteral("显示 1 条，共 3 条成绩"));
}

// The server ended the practice client's session (a restart) while the
// student answered the last question: the result's insert never went, so it
// goes on a new session; no box, the result stored once and ranked.
void TestServerWindows::resultAfterRestartSentAgain()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    server.addSubject(QStringLiteral("数学"), numbered(3));
    TestBank folder(true, false);
    tk::SizeSetting(folder.programDir()).write(QStringLiteral("2"));
    BoxRecorder boxes;
    PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生丙")));
    QVERIFY(d.show());
    d.start();
    d.chooseRight();
    d.next();
    tk::ServerConnection admin(tktest::serverTarget(database));
    QCOMPARE(admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                       " WHERE datname = $1 AND usename = $2"),
                        { database, studentLogin })
                     .rowCount(),
             1);
    d.chooseRight();
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(server.results(), (QList<QStringList>{ { "学生丙", "2", "2", "0", server.results().value(0).value(4) } }));
    QCOMPARE(d.leaderboardsShown().size(), 1);
}

// The connection broke while the result's insert was at the server (here it
// waited for a lock, and the server ended the session then): whether it was
// stored cannot be known, so it is not sent again and the box says in words
// that the result may not be stored.
void TestServerWindows::resultOfUnknownFateSaidSo()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    server.addSubject(QStringLiteral("数学"), numbered(3));
    TestBank folder(true, false);
    tk::SizeSetting(folder.programDir()).write(QStringLiteral("1"));
    BoxRecorder boxes;
    PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生丁")));
    QVERIFY(d.show());
    // A first exercise stored as usual (its insert is prepared on the
    // session from then on: the next one goes to the server at once).
    d.start();
    d.chooseRight();
    QCOMPARE(server.results().size(), 1);
    d.start();

    tk::ServerConnection holder(tktest::serverTarget(database));
    holder.startTransaction();
    holder.exec(QStringLiteral("LOCK TABLE tk.list IN EXCLUSIVE MODE"));
    // While the insert waits for the lock, its session is ended.
    std::atomic<bool> ended{ false };
    std::thread admin([&] {
        tk::ServerConnection con(tktest::serverTarget(database));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 4000) {
            const tk::ServerRows waiting = con.exec(
                    QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                   " WHERE datname = $1 AND usename = $2 AND wait_event_type = 'Lock'"),
                    { database, studentLogin });
            if (waiting.rowCount() > 0) {
                ended = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    d.chooseRight();
    admin.join();
    holder.rollback();
    QVERIFY(ended);
    QCOMPARE(boxes.boxes.size(), 1);
    const QString said = boxes.texts().first();
    QVERIFY2(said.startsWith(QStringLiteral("本次练习的成绩可能没有保存：与数据库服务器的连接在存入时断开，"
                                            "无法知道服务器是否已收到这条成绩。为免存入两次，没有再次发送。")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("与数据库服务器的连接已断开")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("本次练习若已存入，也在其中")), qPrintable(said));
    // Not sent again: only the first is stored (the insert died with its session).
    QCOMPARE(server.results().size(), 1);
    QCOMPARE(d.leaderboardsShown().size(), 2);
}

// On the server the mistake book is the server's: a lab machine needs no
// data folder for it, and a student's mistakes made on one machine are
// practised on another.
void TestServerWindows::mistakeBookFollowsTheStudent()
{
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    server.addSubject(QStringLiteral("数学"), numbered(4));
    const QString bookRows = QStringLiteral("SELECT id, run FROM tk.错题本 WHERE subject = '数学'"
                                            " AND student = '学生戊' ORDER BY id");
    QString missed;
    {
        TestBank first(false, false); // a lab machine: no data folder
        tk::SizeSetting(first.programDir()).write(QStringLiteral("3"));
        BoxRecorder boxes;
        PracticeDriver d(first, store(studentLogin, tk::ServerLogin::Student));
        QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生戊")));
        QVERIFY(d.show());
        d.start();
        missed = d.session().deck().first();
        d.chooseWrong();
        d.next();
        d.chooseRight();
        d.next();
        d.chooseRight();
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(server.rows(bookRows), (QList<QStringList>{ { missed, "0" } }));
        QVERIFY(!QFileInfo::exists(first.programDir() + QStringLiteral("/data")));
    }

    TestBank second(false, false);
    tk::SizeSetting(second.programDir()).write(QStringLiteral("3"));
    BoxRecorder boxes;
    PracticeDriver d(second, store(studentLogin, tk::ServerLogin::Student));
    QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生戊")));
    QVERIFY(d.show());
    d.bookExercise();
    QCOMPARE(d.session().deck(), QStringList{ missed });
    d.elapse(2000);
    d.chooseRight();
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("错题练习结束: 共 1 题, 一次答对 1 题, 答错或查看答案 0 题, "
                                         "用时 00:00:02。\n移出错题本 0 题。") });
    QCOMPARE(server.rows(bookRows), (QList<QStringList>{ { missed, "1" } }));
    QVERIFY(!QFileInfo::exists(second.programDir() + QStringLiteral("/data")));
}

void TestServerWindows::answerLogOnTheServer()
{
    // The practice client on the server keeps its answer log there, under
    // the login that stored it, and nothing beside the programs; the
    // teacher's 题目分析 reads it from there.
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(3)));
    TestBank folder(true, false);
    TK_VERIFY_NO_THROW(tk::SizeSetting(folder.programDir()).write(QStringLiteral("3")));
    BoxRecorder boxes;
    {
        PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
        QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生甲")));
        QVERIFY(d.show());
        d.start();
        for (int i = 0; i < 3; ++i) {
            d.elapse(1000);
            if (i == 1)
                d.chooseWrong();
            d.chooseRight();
            if (i < 2)
                d.next();
        }
        QCOMPARE(d.leaderboardsShown().size(), 1);
    }
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
    TK_VERIFY_NO_THROW(QCOMPARE(server.rows(QStringLiteral("SELECT subject, student, kind, questions, stored_by FROM tk.\"答题记录\"")),
                                (QList<QStringList>{ { "数学", "学生甲", "0", "3", studentLogin } })));
    QVERIFY(!QFileInfo::exists(tk::AnswerLog(folder.programDir()).path()));

    tk::QuestionBank teacherBank(folder.programDir(), store(teacherLogin, tk::ServerLogin::Own));
    tk::AnswerLog log(teacherBank);
    tk::AnswerLog::Selection all;
    all.subject = QStringLiteral("数学");
    tk::analysis::Report report;
    TK_VERIFY_NO_THROW(report = tk::analysis::analyse(log, all));
    QCOMPARE(report.exercises, 1);
    QCOMPARE(report.questions.size(), 3);
    int firstRight = 0;
    for (const tk::analysis::QuestionRow &q : report.questions) {
        QCOMPARE(q.asked, 1);
        firstRight += q.firstRight;
    }
    QCOMPARE(firstRight, 2);
    QCOMPARE(report.students.size(), 1);
    QCOMPARE(report.students.first().student, QStringLiteral("学生甲"));

    // And the windows, as the teacher opens them from 成绩.
    QuestionAnalysisWindow questions(teacherBank);
    questions.setSubject(QStringLiteral("数学"));
    TK_VERIFY_NO_THROW(questions.analyse());
    QCOMPARE(questions.table()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(questions.table()->item(row, QuestionAnalysisWindow::Asked)->text(), QStringLiteral("1"));
    StudentAnalysisWindow students(teacherBank);
    students.setSubject(QStringLiteral("数学"));
    TK_VERIFY_NO_THROW(students.analyse());
    QCOMPARE(students.students()->rowCount(), 1);
    QCOMPARE(students.students()->item(0, 0)->text(), QStringLiteral("学生甲"));
}

void TestServerWindows::answerLogRefusedSaidOnce()
{
    // A server set up before the log was there: the exercises go on and
    // their results are stored, and the log's trouble is said once a run.
    ServerBank server;
    TK_VERIFY_NO_THROW(server.make());
    TK_VERIFY_NO_THROW(server.addSubject(QStringLiteral("数学"), numbered(2)));
    TK_VERIFY_NO_THROW(server.rows(QStringLiteral("DROP FUNCTION tk.store_exercise(text, text, integer, bigint, bigint, integer, bytea)")));
    TestBank folder(true, false);
    TK_VERIFY_NO_THROW(tk::SizeSetting(folder.programDir()).write(QStringLiteral("1")));
    BoxRecorder boxes;
    {
        PracticeDriver d(folder, store(studentLogin, tk::ServerLogin::Student));
        QVERIFY(d.logIn(QStringLiteral("数学"), QStringLiteral("学生甲")));
        QVERIFY(d.show());
        for (int round = 0; round < 2; ++round) {
            d.start();
            d.chooseRight();
            QCOMPARE(d.leaderboardsShown().size(), round + 1);
        }
    }
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("答题记录无法使用, 练习照常进行, 但本次练习不记入答题记录: ")),
             qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("store_exercise")), qPrintable(boxes.texts().first()));
    TK_VERIFY_NO_THROW(QCOMPARE(server.results().size(), 2));
}

QTEST_MAIN(TestServerWindows)
#include "tst_serverwindows.moc"
