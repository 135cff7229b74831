// The library as an in-process server: its public classes with their fixed
// class identifiers, and the four exported entry points. The one file that
// knows every screen's list control; forms are made by name through the
// registry of library/frame/Forms.h.
#include "library/frame/Forms.h"
#include "library/frame/LibObject.h"
#include "library/frame/cFormDispatcher.h"
#include "library/items/ctxItems.h"
#include "library/partners/ctxContragents.h"
#include "library/rates/ctxRatios.h"
#include "platform/automation/registry.h"

namespace PeltaNom15 {
namespace {

// Its value is never read; only its address is handed to the server.
const char kAnchor = 0;  // an address inside the library, to find its file

// Makes a new object each call, for the four classes whose headers are included here.
template <class T>
pelta::ObjectRef create() {
    return pelta::ObjectRef(pelta::makeRef<T>());
}

// A list control whose screen registers itself by name (RegisterFormClass):
// creatable once its screen exists, not available until then.
template <const char* Name>
pelta::ObjectRef registered() {
    // Until a screen calls RegisterFormClass under this name, the class answers an empty ObjectRef
    // instead of an object.
    return IsClassRegistered(Name) ? CreateRegisteredClass(Name) : pelta::ObjectRef();
}

// The names are arrays with linkage because a string literal cannot be a template argument; each
// must equal the name its screen registers, as ctxBonuses does.
constexpr char kFlat[] = "ctxFlat";
constexpr char kDocTypes[] = "ctxDocTypes";
constexpr char kAccAccounts[] = "ctxAccAccounts";
constexpr char kPriceLists[] = "ctxPriceLists";
constexpr char kDimensions[] = "ctxDimensions";
constexpr char kDiscounts[] = "ctxDiscounts";
constexpr char kLocks[] = "ctxLocks";
constexpr char kItemsReserved[] = "ctxItemsReserved";
constexpr char kCostCenters[] = "ctxCostCenters";
constexpr char kBonuses[] = "ctxBonuses";
constexpr char kRoutes[] = "ctxRoutes";
constexpr char kFinStruct[] = "ctxFinStruct";
constexpr char kMedia[] = "ctxMedia";
constexpr char kMachines[] = "ctxMachines";

// The local static is built once, on the first call from any entry point, and all four share it.
const pelta::InprocServer& server() {
    // Each row pairs a fixed class identifier with the name under "PeltaNom15" and a creator: four
    // rows use create, the other fourteen go through the by-name registry.
    static const pelta::InprocServer s(
        "PeltaNom15",
        {
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0001}", "cFormDispatcher", &create<cFormDispatcher>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0002}", "ctxItems", &create<ctxItems>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0003}", "ctxFlat", &registered<kFlat>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0004}", "ctxDocTypes", &registered<kDocTypes>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0005}", "ctxAccAccounts", &registered<kAccAccounts>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0006}", "ctxContragents", &create<ctxContragents>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0007}", "ctxRatios", &create<ctxRatios>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0008}", "ctxPriceLists", &registered<kPriceLists>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0009}", "ctxDimensions", &registered<kDimensions>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000A}", "ctxDiscounts", &registered<kDiscounts>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000B}", "ctxLocks", &registered<kLocks>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000C}", "ctxItemsReserved",
             &registered<kItemsReserved>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000D}", "ctxCostCenters", &registered<kCostCenters>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000E}", "ctxBonuses", &registered<kBonuses>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D000F}", "ctxRoutes", &registered<kRoutes>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0010}", "ctxFinStruct", &registered<kFinStruct>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0011}", "ctxMedia", &registered<kMedia>},
            {"{5B0E1C60-8E5D-4C63-9F0B-2C6F1A7D0012}", "ctxMachines", &registered<kMachines>},
        },
        &kAnchor);
    return s;
}

}  // namespace
}  // namespace PeltaNom15

extern "C" {

// Default visibility and C linkage export this under its plain name even when other symbols are
// hidden.
__attribute__((visibility("default"))) pelta::HResult DllRegisterServer() {
    return PeltaNom15::server().registerServer();
}

__attribute__((visibility("default"))) pelta::HResult DllUnregisterServer() {
    return PeltaNom15::server().unregisterServer();
}

// The identifier asked for is looked up among the eighteen rows above.
__attribute__((visibility("default"))) pelta::HResult DllGetClassObject(
    const pelta::Guid* clsid, pelta::ClassFactory** factory) {
    return PeltaNom15::server().getClassObject(clsid, factory);
}

__attribute__((visibility("default"))) pelta::HResult DllCanUnloadNow() {
    // The count of live library objects tells whether the library may be unloaded.
    return PeltaNom15::server().canUnloadNow(PeltaNom15::LibObject::liveObjects());
}
}
