// The entry points of the module tk_server (see servermodule.h): the only
// symbols it exports. Nothing here throws: a store is made, not connected.

#include "server/serverconnection.h"
#include "server/servermodule.h"
#include "server/serverstore.h"

#include <QtGlobal>

extern "C" {

Q_DECL_EXPORT bool tk_server_target_holds_password(const QString &target)
{
    return tk::targetHoldsPassword(target);
}

Q_DECL_EXPORT tk::BankStore *tk_server_make_store(const QString &target, int login)
{
    auto *store = new tk::ServerStore(target, static_cast<tk::ServerLogin>(login));
    // The practice client waits for its student most of the time: it holds
    // no connection meanwhile (a lab of 300 on a server of 100).
    if (static_cast<tk::ServerLogin>(login) == tk::ServerLogin::Student)
        store->releaseBetweenOperations();
    return store;
}

} // extern "C"
