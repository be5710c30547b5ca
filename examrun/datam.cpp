#include "datam.h"

#include "dialogs.h"

Tdm::Tdm(const QString &programDir) : tk::BankModule(programDir), fdqry2(con1)
{
    DataModuleCreate();
}

void Tdm::DataModuleCreate()
{
    tk::guarded(nullptr, [this] { openBank(); });
}
