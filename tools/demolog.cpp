// demolog: fills the answer log beside a bank with a made-up class practising
// one subject, for the guide's pictures of the analysis windows.
//
//   demolog PROGRAM-FOLDER SUBJECT [STUDENTS] [EXERCISES]
//
// Each student has an ability and each question a difficulty; a first
// choice is right with a chance from both, a wrong one falls on a favourite
// wrong option of the question. The subject's third question is played as
// one whose stored answer is wrong: the best students choose another
// option. The class is seeded: the same log every run. Not installed.

#include "errors.h"
#include "practice/answerlog.h"
#include "store/questionbank.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: demolog PROGRAM-FOLDER SUBJECT [STUDENTS] [EXERCISES]\n";
        return 2;
    }
    const int students = args.value(2, QStringLiteral("24")).toInt();
    const int exercises = args.value(3, QStringLiteral("5")).toInt();
    static const char *const names[] = { "王芳", "李雷", "韩梅梅", "张伟", "刘洋", "陈静", "杨帆", "赵敏",
                                         "黄磊", "周婷", "吴昊", "徐丽", "孙强", "马超", "朱琳", "胡杰",
                                         "郭靖", "何欢", "高远", "林娜", "罗毅", "郑爽", "梁晨", "宋佳" };
    try {
        tk::QuestionBank bank(args.at(0));
        bank.open();
        const QString subject = args.at(1);
        QList<tk::Question> questions;
        for (const QString &id : bank.questionIds(subject).toStringList())
            if (const std::optional<tk::Question> q = bank.question(subject, id))
                questions << *q;
        if (questions.isEmpty())
            throw tk::Error(QStringLiteral("no questions in ") + subject);
        QRandomGenerator random(20260907);
        QList<double> difficulty;
        for (int i = 0; i < questions.size(); ++i)
            difficulty << (i == 0 ? -2.5 : i == 1 ? 2.2 : random.generateDouble() * 2.4 - 1.2);
        tk::AnswerLog log(args.at(0));
        const QDateTime first(QDate::currentDate().addDays(-7 * exercises), QTime(8, 30));
        for (int s = 0; s < students; ++s) {
            const QString name = s < 24 ? QString::fromUtf8(names[s]) : QStringLiteral("学生%1").arg(s + 1);
            const double ability = random.generateDouble() * 5 - 2.5;
            for (int e = 0; e < exercises; ++e) {
                tk::AnswerLog::Exercise ex;
                ex.subject = subject;
                ex.student = name;
                ex.started = first.addDays(7 * e).addSecs(60 * s);
                ex.ended = ex.started.addSecs(600);
                QList<int> order;
                for (int i = 0; i < questions.size(); ++i)
                    order << i;
                std::shuffle(order.begin(), order.end(), random);
                for (int k = 0; k < std::min(20, int(questions.size())); ++k) {
                    const int i = order.at(k);
                    const tk::Question &q = questions.at(i);
                    const tk::AnswerKey key = q.key();
                    tk::AnswerLog::Answer a;
                    a.question = q.id;
                    a.textKey = tk::AnswerLog::textKey(q);
                    a.kind = key.kind;
                    a.right = key.right;
                    a.shown = key.optionCount == 2 ? QStringLiteral("BA") : QStringLiteral("CADB");
                    const double growth = 0.35 * e; // the class learns
                    const double chance = 1 / (1 + std::exp(difficulty.at(i) - ability - growth));
                    const QString letters = key.optionCount == 2 ? QStringLiteral("AB") : QStringLiteral("ABCD");
                    QString favourite;
                    for (const QChar l : letters)
                        if (!key.right.contains(l)) {
                            favourite = l;
                            break;
                        }
                    QString firstChoice;
                    if (i == 2) // stored answer wrong: the strong ones choose the favourite
                        firstChoice = ability + growth > 0.2 ? favourite : random.bounded(2) ? key.right : favourite;
                    else if (random.generateDouble() < chance)
                        firstChoice = key.right;
                    else
                        firstChoice = random.bounded(3) ? favourite
                                                         : QString(letters.at(int(random.bounded(int(letters.size())))));
                    a.choices << firstChoice;
                    if (firstChoice != key.right && !key.right.isEmpty())
                        a.choices << key.right;
                    if (random.bounded(25) == 0)
                        a.peekedAfter = int(random.bounded(2));
                    a.ms = 4000 + int(random.bounded(20000)) + int(difficulty.at(i) * 3000);
                    a.ms = std::max(a.ms, 1500);
                    ex.answers << a;
                }
                log.store(ex);
            }
        }
        QTextStream(stdout) << students * exercises << " exercises in " << log.path() << "\n";
    } catch (const tk::Error &e) {
        QTextStream(stderr) << "demolog: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
