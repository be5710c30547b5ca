#pragma once

#include "bank.h"
#include "draw.h"
#include "ranking.h"

#include <QCoreApplication>
#include <QStringList>

// The practice client's data module: its one connection to the question bank
// and the two query objects its windows borrow. fdqry2 serves only the
// question count of the settings window.
class Tdm : public tk::BankModule
{
public:
    // Opens data/tk.db in programDir (the executable's folder by default).
    // A failed opening is shown in the error box; start-up goes on and every
    // later statement tries to open the bank again.
    explicit Tdm(const QString &programDir = QCoreApplication::applicationDirPath());

    void DataModuleCreate();

    tk::Query fdqry2;

    // The student names stored so far, in the order the engine returns them.
    QStringList studentNames();

    // The identifier of every question of a subject, as text, in the order
    // the subject's rows come back: one pass over the rows, linear in their
    // number. Throws tk::Error (for instance "no such table: x").
    tk::Identifiers questionIds(const QString &subject);

    // One question as the exercise shows it.
    struct Question
    {
        QString text;     // 题目
        QString answer;   // 标准答案, as stored
        QString option[4]; // A, B, C, D
    };
    // The first row of the subject with this identifier; every text empty
    // when no row has it (removed meanwhile by the authoring tool).
    Question question(const QString &subject, const QString &id);

    // Number of questions of a subject as the engine gives it, through
    // fdqry2. Throws tk::Error.
    QString questionCount(const QString &subject);

    // One finished exercise into the results table, through fdqry1. The name
    // and the time come already trimmed. Throws tk::Error with the engine's
    // message; nothing is stored then.
    void storeResult(const QString &name, int size, int right, int wrong, const QString &time);

    // The leaderboard, through fdqry1: counts the stored results, then hands
    // the best of them to visit in rank order, at most ten. Throws tk::Error;
    // the rows handed over before a failure stay handed over.
    void readLeaderboard(const std::function<void(const tk::ResultRow &)> &visit);
};
