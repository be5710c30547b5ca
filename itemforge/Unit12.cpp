#include "Unit12.h"

#include "dialogs.h"

TDataModule12::TDataModule12(const QString &programDir) : tk::BankModule(programDir)
{
    DataModuleCreate();
}

void TDataModule12::DataModuleCreate()
{
    tk::guarded(nullptr, [this] { openBank(); });
}
