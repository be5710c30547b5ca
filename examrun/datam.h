#pragma once

#include "bank.h"

#include <QCoreApplication>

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
};
