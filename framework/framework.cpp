/*
 * Registers, unregisters and lists the framework's local classes by prog id. A fixed table pairs
 * each prog id with a factory. Most entries make a new object of their type, and the services
 * entry hands out FrameworkServices::instance(). Sibling forms and reports are built with their
 * own prog id, and courier services with their kind. A second list of sibling document-list prog
 * ids has no factories in the table; each of them gets a SiblingForm built with that prog id. All
 * three functions walk the table first and then the list, so frameworkProgIds answers the ids in
 * the order they are registered.
 */
#include "framework/framework.h"

#include "framework/attrib_grid.h"
#include "framework/courier_services.h"
#include "framework/date_offset.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/list_extenders.h"
#include "framework/record_deletion.h"
#include "framework/report/report_extender.h"
#include "framework/services.h"
#include "framework/siblings.h"
#include "framework/workbook_reader.h"
#include "platform/automation/registry.h"

namespace pelta::fw {

using namespace PeltaNom15;

namespace {

// Adapts makeRef<T> to the plain function-pointer signature of ClassOf, so each extender entry
// needs no lambda of its own.
template <class T>
pelta::ObjectRef make() {
    return pelta::ObjectRef(pelta::makeRef<T>());
}

// One table row: the prog id and a factory. The lambdas in the table can convert to this function
// pointer only because they capture nothing.
struct ClassOf {
    const char* progId;
    pelta::ObjectRef (*create)();
};

// The services entry answers FrameworkServices::instance() instead of making a new object, unlike
// the make<T> entries.
const ClassOf kClasses[] = {
    {kProgIdFrameworkServices, [] { return pelta::ObjectRef(FrameworkServices::instance()); }},
    {kProgIdFormExtender, make<FormExtender>},
    {kProgIdGridExtender, make<GridExtender>},
    {kProgIdDetailOpener, make<DetailOpener>},
    {kProgIdTreeExtender, make<TreeExtender>},
    {kProgIdSplitterExtender, make<SplitterExtender>},
    {kProgIdTabExtender, make<TabExtender>},
    {kProgIdQuickFilterExtender, make<QuickFilterExtender>},
    {kProgIdFooterExtender, make<FooterExtender>},
    {kProgIdPresetExtender, make<PresetExtender>},
    {kProgIdReportExtender, make<ReportExtender>},
    {kProgIdFieldExtender, make<FieldExtender>},
    {kProgIdFilterBandExtender, make<FilterBandExtender>},
    {kProgIdCacheDefExtender, make<CacheDefExtender>},
    {kProgIdAttribGridExtender, make<AttribGridExtender>},
    {kProgIdDateOffsetExtender, make<DateOffsetExtender>},
    {kProgIdPermissionFormatter, make<PermissionFormatter>},
    {kProgIdWorkbookReader, make<WorkbookReader>},
    // Sibling libraries of the suite.
    {kProgIdDmaDetails,
     [] { return pelta::ObjectRef(pelta::makeRef<SiblingForm>(kProgIdDmaDetails)); }},
    {kProgIdStoLedgerItem,
     [] { return pelta::ObjectRef(pelta::makeRef<SiblingReport>(kProgIdStoLedgerItem)); }},
    {kProgIdEmployeesDetails,
     [] { return pelta::ObjectRef(pelta::makeRef<SiblingForm>(kProgIdEmployeesDetails)); }},
    // The transport library's courier clients, which really talk to a courier.
    {kProgIdSpeedyService,
     [] { return pelta::ObjectRef(pelta::makeRef<CourierService>(CourierService::Kind::Speedy)); }},
    {kProgIdRapidoService,
     [] { return pelta::ObjectRef(pelta::makeRef<CourierService>(CourierService::Kind::Rapido)); }},
};

// Document lists of the sibling libraries, opened filtered by an item or a
// partner.
const char* const kSiblingLists[] = {
    "PeltaTrade15.ctxInvDocuments",    "PeltaTrade15.ctxSupDocuments",
    "PeltaCrm15.ctxReqDocuments",      "PeltaTrade15.ctxStoDocuments",
    "PeltaTrade15.ctxStoRevDocuments", "PeltaTrade15.ctxWcaDocuments",
    "PeltaAcc15.ctxAccDocuments",      "PeltaCrm15.ctxConDocuments",
    "PeltaCrm15.ctxMrpDocuments",      "PeltaTrade15.ctxCasDocuments",
    "PeltaTrade15.ctxBnkDocuments",    "PeltaTrade15.ctxBolDocuments",
    "PeltaCrm15.ctxWshDocuments",
};

}  // namespace

void registerFramework() {
    for (const auto& c : kClasses)
        pelta::registerLocalClass(c.progId, c.create);
    // These lambdas capture the prog id, so they cannot fit ClassOf's function pointer and are
    // handed to registerLocalClass directly.
    for (const char* progId : kSiblingLists)
        pelta::registerLocalClass(
            progId, [progId] { return pelta::ObjectRef(pelta::makeRef<SiblingForm>(progId)); });
}

// Removes the same ids registerFramework added, in the same order: table first, then sibling
// lists.
void unregisterFramework() {
    for (const auto& c : kClasses)
        pelta::unregisterLocalClass(c.progId);
    for (const char* progId : kSiblingLists)
        pelta::unregisterLocalClass(progId);
}

// Copies every registered prog id into strings, table entries before the sibling lists.
std::vector<std::string> frameworkProgIds() {
    std::vector<std::string> out;
    for (const auto& c : kClasses)
        out.emplace_back(c.progId);
    for (const char* progId : kSiblingLists)
        out.emplace_back(progId);
    return out;
}

}  // namespace pelta::fw
