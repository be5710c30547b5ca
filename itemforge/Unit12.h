#pragma once

#include "bank.h"

#include <QCoreApplication>

// The authoring tool's data module: its one connection to the question bank
// and the query object every window borrows.
class TDataModule12 : public tk::BankModule
{
public:
    // Opens data/tk.db in programDir (the executable's folder by default).
    // A failed opening is shown in the error box; start-up goes on and every
    // later statement tries to open the bank again.
    explicit TDataModule12(const QString &programDir = QCoreApplication::applicationDirPath());

    void DataModuleCreate();
};
