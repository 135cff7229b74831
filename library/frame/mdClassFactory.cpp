/*
 * Creates the framework's objects (extenders, selectors, selector forms, a sibling report) by
 * programmatic identifier, and helps grids work with selectors and permission masks. Creation goes
 * through CreateFrameworkObject, which asks the framework services (created once, then cached
 * until ResetFrameworkServices) and else the class registry. The make template then queries the
 * wanted interface and runs its Init, and turns any exception into a logged null. Selectors are
 * created under an identifier that SelectorProgID adjusts for their index, and are initialised
 * through IZonSelectorInit when they offer it. ChooseForCell first tries a quick find of typed
 * text and shows the selector only when that gives no single record.
 */
#include "library/frame/mdClassFactory.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/frame/mdNomGlobals.h"
#include "platform/automation/registry.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kModule = "mdClassFactory";
// Split on '|' into one caption per selector, in the order sales then requests, as
// CreateSalesRequestSelectors pairs them.
constexpr const char* kSalesRequestCaption = "Документи за продажба|Документи за заявка";

// `tried` marks that creation was attempted, so a failed attempt is not repeated on every call;
// only ResetFrameworkServices clears it.
struct ServicesCache {
    bool tried = false;
    pelta::Ref<IFrameworkServices> services;
};
// Never destroyed: the services may outlive the library's static objects.
ServicesCache& cache() {
    static auto* s = new ServicesCache();
    return *s;
}

// Creates `ProgID` as interface I and initialises it; nothing (logged) when
// either is refused.
template <class I, class F>
pelta::Ref<I> make(const std::string& ProgID, const char* procedure, F&& init) {
    try {
        auto o = pelta::queryRef<I>(CreateFrameworkObject(ProgID));
        if (!o) return {};
        // If init throws, the catch logs under `procedure` with kModule and the partly initialised
        // object is dropped.
        init(*o);
        return o;
    } catch (...) {
        mdErrorHandling::PrintError(procedure, kModule);
        return {};
    }
}

pelta::ObjectRef initSelector(pelta::ObjectRef o, pelta::Object* Owner, const std::string& Param,
                              const char* procedure) {
    if (!o) return {};
    try {
        // An object without IZonSelectorInit is accepted as it is; one with it is kept only when
        // its Init answers true for the owner and parameter.
        if (auto* init = pelta::query<IZonSelectorInit>(o.get()))
            if (!init->Init(Owner, Param)) return {};
        return o;
    } catch (...) {
        mdErrorHandling::PrintError(procedure, kModule);
        return {};
    }
}

pelta::ObjectRef selector(const std::string& ProgID, int32_t Index, pelta::Object* Owner,
                          const std::string& Param, const char* procedure) {
    return initSelector(CreateFrameworkObject(SelectorProgID(ProgID, Index)), Owner, Param,
                        procedure);
}

// Unlike selector, the form is made by the host application, not by CreateFrameworkObject; without
// a host, form stays null and initSelector answers null.
pelta::ObjectRef selectorForm(const std::string& ProgID, int32_t Index, pelta::Object* Owner,
                              const std::string& Param, const char* procedure) {
    pelta::ObjectRef form;
    try {
        if (auto host = HostApplication()) form = host->CreateForm(SelectorProgID(ProgID, Index));
    } catch (...) {
        mdErrorHandling::PrintError(procedure, kModule);
        return {};
    }
    return initSelector(form, Owner, Param, procedure);
}

// Qualifies a class of this library with kLibName, e.g. "ctxItems" becomes kLibName + ".ctxItems".
std::string own(const char* objectName) {
    return std::string(kLibName) + "." + objectName;
}

}  // namespace

pelta::Ref<IFrameworkServices> FrameworkServices() {
    auto& c = cache();
    // Only the first call after start or after a reset tries to create; a thrown error leaves
    // services null with tried still true, so later calls answer null at once.
    if (!c.tried) {
        c.tried = true;
        try {
            c.services =
                pelta::queryRef<IFrameworkServices>(pelta::createObject(kProgIdFrameworkServices));
        } catch (...) {
            c.services.reset();
        }
    }
    return c.services;
}

pelta::Ref<IHostApplication> HostApplication() {
    try {
        // Errors from the services are swallowed: callers only ever see a null host.
        if (auto services = FrameworkServices()) return services->HostApplication();
    } catch (...) {
    }
    return {};
}

void ResetFrameworkServices() {
    auto& c = cache();
    c.tried = false;
    c.services.reset();
}

pelta::ObjectRef CreateFrameworkObject(const std::string& ProgID) {
    try {
        // With services the framework creates the object; without them pelta::createObject is
        // asked directly; either one throwing gives null.
        if (auto services = FrameworkServices()) return services->CreateObject(ProgID);
        return pelta::createObject(ProgID);
    } catch (...) {
        return {};
    }
}

pelta::Ref<IFormExtender> CreateFormExtender(pelta::Object* Owner, const std::string& Caption,
                                             const std::string& ObjectName, int32_t HelpID) {
    return make<IFormExtender>(kProgIdFormExtender, "CreateFormExtender", [&](IFormExtender& x) {
        x.Init(Owner, Caption, kLibName, ObjectName, HelpID);
    });
}

pelta::Ref<IGridExtender> CreateGridExtender(pelta::Object* Owner, const std::string& GridName,
                                             const std::string& LayoutKey, int32_t HelpID) {
    return make<IGridExtender>(kProgIdGridExtender, "CreateGridExtender", [&](IGridExtender& x) {
        x.Init(Owner, GridName, HelpID, LayoutKey);
    });
}

pelta::Ref<IDetailOpener> CreateDetailOpener(IClientSite* Site, const std::string& LayoutKey,
                                             const std::string& ScreenName) {
    return make<IDetailOpener>(kProgIdDetailOpener, "CreateDetailOpener",
                               [&](IDetailOpener& x) { x.Init(Site, LayoutKey, ScreenName); });
}

pelta::Ref<ITreeExtender> CreateTreeExtender(pelta::Object* Owner, const std::string& TreeName,
                                             int32_t HelpID) {
    return make<ITreeExtender>(kProgIdTreeExtender, "CreateTreeExtender",
                               [&](ITreeExtender& x) { x.Init(Owner, TreeName, HelpID); });
}

pelta::Ref<IAttribGridExtender> CreateAttribGridExtender(pelta::Object* Owner,
                                                         const std::string& GridName,
                                                         const std::string& Groups) {
    return make<IAttribGridExtender>(
        kProgIdAttribGridExtender, "CreateAttribGridExtender",
        [&](IAttribGridExtender& x) { x.Init(Owner, GridName, Groups); });
}

pelta::Ref<IDateOffsetExtender> CreateDateOffsetExtender(IFormExtender* Form,
                                                         const std::string& ControlName) {
    return make<IDateOffsetExtender>(kProgIdDateOffsetExtender, "CreateDateOffsetExtender",
                                     [&](IDateOffsetExtender& x) { x.Init(Form, ControlName); });
}

// A formatter is created anew on each call; without one the text is empty.
std::string FormatPermissions(int32_t AllowPerm, int32_t DenyPerm, int32_t Mask) {
    auto formatter =
        pelta::queryRef<IPermissionFormatter>(CreateFrameworkObject(kProgIdPermissionFormatter));
    return formatter ? formatter->Format(AllowPerm, DenyPerm, Mask) : std::string();
}

void StartPermissions(IGridExtender& Grid, int32_t Mask, bool& Cancel) {
    // With no current row there are no masks to start from, so the selector is cancelled.
    if (!Grid.HasCurrentRow()) {
        Cancel = true;
        return;
    }
    // The selector starts from a three-element array: the row's allow mask, its deny mask, then
    // `Mask`, the operations offered.
    Grid.SetSelectorValue(pelta::Variant(std::vector<pelta::Variant>{
        pelta::Variant(C2Lng(Grid.CurrentValue("AllowPerm"))),
        pelta::Variant(C2Lng(Grid.CurrentValue("DenyPerm"))), pelta::Variant(Mask)}));
}

void TakePermissions(IGridExtender& Grid, const pelta::Variant& Selection, int32_t Mask) {
    // At least the two masks are needed and a current row must exist; any extra elements of the
    // array are ignored.
    if (!Selection.isArray() || Selection.array().size() < 2 || !Grid.HasCurrentRow()) return;
    const char* fields[] = {"AllowPerm", "DenyPerm"};
    for (size_t i = 0; i < 2; ++i) {
        // Bits outside `Mask` are dropped: a selection of 0x0F with Mask 0x05 becomes 0x05.
        const int32_t mask = C2Lng(Selection.array()[i]) & Mask;
        const pelta::Variant now = Grid.CurrentValue(fields[i]);
        // Written only when the cell is Null or Empty or holds a different number, so an equal
        // mask is not written again.
        if (now.isNull() || now.isEmpty() || C2Lng(now) != mask)
            Grid.SetCurrentValue(fields[i], pelta::Variant(mask));
    }
}

pelta::Ref<ISplitterExtender> CreateSplitterExtender(pelta::Object* Owner,
                                                     const std::string& SettingName,
                                                     double Default) {
    return make<ISplitterExtender>(
        kProgIdSplitterExtender, "CreateSplitterExtender",
        [&](ISplitterExtender& x) { x.Init(Owner, SettingName, Default); });
}

pelta::Ref<ITabExtender> CreateTabExtender(pelta::Object* Owner,
                                           const std::vector<std::string>& Captions) {
    return make<ITabExtender>(kProgIdTabExtender, "CreateTabExtender",
                              [&](ITabExtender& x) { x.Init(Owner, Captions); });
}

pelta::Ref<IQuickFilterExtender> CreateQuickFilterExtender(pelta::Object* Owner,
                                                           IGridExtender* Grid,
                                                           const std::string& Hint) {
    return make<IQuickFilterExtender>(kProgIdQuickFilterExtender, "CreateQuickFilterExtender",
                                      [&](IQuickFilterExtender& x) { x.Init(Owner, Grid, Hint); });
}

pelta::Ref<IFooterExtender> CreateFooterExtender(pelta::Object* Owner,
                                                 const std::vector<std::string>& Buttons) {
    return make<IFooterExtender>(kProgIdFooterExtender, "CreateFooterExtender",
                                 [&](IFooterExtender& x) { x.Init(Owner, Buttons); });
}

pelta::Ref<IPresetExtender> CreatePresetExtender(pelta::Object* Owner,
                                                 const std::string& LayoutKey) {
    return make<IPresetExtender>(kProgIdPresetExtender, "CreatePresetExtender",
                                 [&](IPresetExtender& x) { x.Init(Owner, LayoutKey); });
}

pelta::Ref<IReportExtender> CreateReportExtender(pelta::Object* Owner, const std::string& Caption,
                                                 const std::string& ObjectName) {
    return make<IReportExtender>(
        kProgIdReportExtender, "CreateReportExtender",
        [&](IReportExtender& x) { x.Init(Owner, Caption, kLibName, ObjectName); });
}

pelta::Ref<IFieldExtender> CreateFieldExtender(IFormExtender* Form,
                                               const std::string& ControlName) {
    return make<IFieldExtender>(kProgIdFieldExtender, "CreateFieldExtender",
                                [&](IFieldExtender& x) { x.Init(Form, ControlName); });
}

pelta::Ref<IFilterBandExtender> CreateFilterBandExtender(pelta::Object* Owner,
                                                         const std::string& Caption) {
    return make<IFilterBandExtender>(kProgIdFilterBandExtender, "CreateFilterBandExtender",
                                     [&](IFilterBandExtender& x) { x.Init(Owner, Caption); });
}

pelta::Ref<ICacheDefExtender> CreateCacheDefExtender(pelta::Object* Owner,
                                                     const std::string& DataSource) {
    return make<ICacheDefExtender>(kProgIdCacheDefExtender, "CreateCacheDefExtender",
                                   [&](ICacheDefExtender& x) { x.Init(Owner, DataSource); });
}

std::string SelectorProgID(const std::string& ProgID, int32_t Index) {
    std::string r = ProgID;
    // Index 0 or below changes nothing; an Index beyond the length upper-cases the whole text.
    // Only ASCII a–z change: "ctxItems" with 2 gives "ctxIteMS".
    const size_t n = Index <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(Index), r.size());
    for (size_t i = r.size() - n; i < r.size(); ++i)
        if (r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 'a' + 'A');
    return r;
}

pelta::ObjectRef CreateItemsSelector(pelta::Object* Owner, int32_t Index) {
    return selector(own("ctxItems"), Index, Owner, {}, "CreateItemsSelector");
}

pelta::ObjectRef CreateContragentsSelector(pelta::Object* Owner, int32_t Index) {
    return selector(own("ctxContragents"), Index, Owner, {}, "CreateContragentsSelector");
}

bool ShowSelector(pelta::Object* Selector, const std::string& Caption, pelta::Variant& Result) {
    // Cleared first, so a false answer never leaves a previous value in Result.
    Result = pelta::Variant();
    auto services = FrameworkServices();
    if (!services || !Selector) return false;
    return services->ShowSelector(Selector, Caption, Result);
}

bool MakeSelector(IClientSite* Site, pelta::ObjectRef& Selector,
                  const std::function<pelta::ObjectRef()>& Create) {
    // An existing selector is kept as it is; Create is called only while Selector is empty.
    if (Selector) return true;
    pelta::ObjectRef made = Create();
    auto* list = pelta::query<IZonListControl>(made.get());
    // The made object must be both a list control and a selector and must accept the site;
    // otherwise it is dropped and Selector stays empty.
    if (!list || !pelta::query<IZonSelector>(made.get()) || !list->InitClientSite(Site))
        return false;
    Selector = std::move(made);
    return true;
}

bool ChooseInSelector(pelta::Object* Selector, const std::string& Caption, pelta::Variant& ID,
                      pelta::Variant& Name) {
    pelta::Variant result, item;
    auto* selector = pelta::query<IZonSelector>(Selector);
    // Nothing is shown without IZonSelector, and only the first chosen item is read from the
    // selector.
    return selector && ShowSelector(Selector, Caption, result) &&
           selector->GetNextItem(ID, Name, item);
}

namespace {

// The selector's row of the record `ID`: `Item` when it is a recordset
// (its own copy, standing on the record), else none.
RecordsetRef ChosenRow(const pelta::Variant& Item, const pelta::Variant& ID) {
    auto* rows = pelta::query<pelta::Recordset>(C2Obj(Item).get());
    // An item that is not a recordset, or has no "ID" column, gives no row.
    if (!rows || rows->fieldIndex("ID") < 0) return {};
    auto row = rows->clone();
    // The clone is searched for the key; a key not among its rows gives no row.
    if (!row->find(FilterEquals("ID", C2Str(ID)))) return {};
    return row;
}

}  // namespace

std::vector<CellChoice> ChooseForCell(IGridExtender& Grid, pelta::Object* Selector,
                                      const std::string& Caption) {
    std::vector<CellChoice> chosen;
    auto* selector = pelta::query<IZonSelector>(Selector);
    if (!selector) return chosen;
    const std::string text = Grid.SelectorText();
    pelta::Variant found;
    bool direct = false;
    // Text of spaces alone counts as not typed, so the selector is shown rather than searched.
    const bool typed = text.find_first_not_of(' ') != std::string::npos;
    // A list not shown yet is read first: it finds among its rows.
    if (auto* list = pelta::query<cListFrame>(Selector);
        typed && list && !list->ListRecordset() && list->FormExtender())
        list->FormExtender()->Refresh();
    if (typed && selector->QuickFind(text, found)) {
        // One record found: its row, or the walk over the chosen rows.
        auto* row = pelta::query<pelta::Recordset>(C2Obj(found).get());
        // The found row must hold records and an "ID" field; otherwise direct is set and the
        // selector's chosen items are walked instead.
        if (row && row->recordCount() > 0 && row->fieldIndex("ID") >= 0) {
            // A cursor off either end is moved to the first record before its key and name are
            // read.
            if (row->eof() || row->bof()) row->moveFirst();
            chosen.push_back(
                {row->value("ID"), row->value("Name"), ChosenRow(found, row->value("ID"))});
            return chosen;
        }
        direct = true;
    }
    pelta::Variant result;
    // The selector is shown only when no direct find took place; a cancel answers the empty list.
    if (!direct && !ShowSelector(Selector, Caption, result)) return chosen;
    pelta::Variant id, name, item;
    while (selector->GetNextItem(id, name, item)) {
        // Items with an empty key are skipped, so they never reach the caller.
        if (C2Str(id).empty()) continue;
        chosen.push_back({id, name, ChosenRow(item, id)});
    }
    // A selector that answers an empty key had its choice cleared.
    if (chosen.empty() && !direct && result.isString() && result.str().empty())
        chosen.push_back({pelta::Variant::null(), pelta::Variant::null(), {}});
    return chosen;
}

bool ShowSiblingDocument(IFormExtender* Form, IClientSite* Site, const std::string& ProgID,
                         const std::string& Criterion) {
    // A sibling library that cannot be created gives null here, and with a form the person is
    // told.
    pelta::ObjectRef form = CreateFrameworkObject(ProgID);
    if (!form) {
        if (Form) Form->MsgBox(Printf("Невъзможно създаване на форма %1", ProgID), vbExclamation);
        return false;
    }
    // InitClientSite and ShowDocument are invoked by name, in that order, so the form has its site
    // before it opens the record of Criterion.
    pelta::Variant site[] = {pelta::Variant(pelta::ObjectRef(Site))};
    form->invoke("InitClientSite", pelta::CallKind::Method, site);
    pelta::Variant show[] = {pelta::Variant(Criterion)};
    form->invoke("ShowDocument", pelta::CallKind::Method, show);
    return true;
}

pelta::ObjectRef CreateFlatSelector(pelta::Object* Owner, int32_t Kind, int32_t Index) {
    // The kind is passed as decimal text, e.g. 3 becomes "3".
    return selector(own("ctxFlat"), Index, Owner, std::to_string(Kind), "CreateFlatSelector");
}

pelta::ObjectRef CreateMediaSelector(pelta::Object* Owner, int32_t Index) {
    return selector(own("ctxMedia"), Index, Owner, {}, "CreateMediaSelector");
}

pelta::ObjectRef CreateCostCentersSelector(pelta::Object* Owner, const std::string& FilterField,
                                           int32_t Index) {
    return selector(own("ctxCostCenters"), Index, Owner, FilterField, "CreateCostCentersSelector");
}

pelta::ObjectRef CreateItemsBomsSelector(pelta::Object* Owner, const std::string& Param,
                                         int32_t Index) {
    return selectorForm(own("frmItemsBomsSelector"), Index, Owner, Param,
                        "CreateItemsBomsSelector");
}

pelta::ObjectRef CreateDepartmentsSelector(pelta::Object* Owner, const std::string& Param,
                                           int32_t Index) {
    return selectorForm(own("frmDepartmentsSelector"), Index, Owner, Param,
                        "CreateDepartmentsSelector");
}

pelta::ObjectRef CreateItemsLotsSelector(pelta::Object* Owner, const std::string& Param,
                                         int32_t Index) {
    return selectorForm(own("frmItemsLotsSelector"), Index, Owner, Param,
                        "CreateItemsLotsSelector");
}

pelta::ObjectRef CreateAccPrSelector(pelta::Object* Owner, int32_t Index) {
    // An identifier of a sibling library, used as it stands and not qualified by own.
    return selector("PeltaAcc15.ctxPr", Index, Owner, {}, "CreateAccPrSelector");
}

SelectorSet CreateSalesRequestSelectors(pelta::Object* Owner, int32_t Index) {
    auto sales =
        selector("PeltaTrade15.ctxInvDocuments", Index, Owner, {}, "CreateSalesRequestSelectors");
    auto requests =
        selector("PeltaCrm15.ctxReqDocuments", Index, Owner, {}, "CreateSalesRequestSelectors");
    // Both selectors must exist; with only one the set is empty, so the two-part caption always
    // matches two selectors.
    if (!sales || !requests) return {};
    return {kSalesRequestCaption, {sales, requests}};
}

pelta::ObjectRef CreateStoLedgerItemReport(IClientSite* Site) {
    // No initialisation is needed at creation; the report is started afterwards through
    // InitClientSite, and a false answer from it gives null.
    auto report = make<IZonReport>("PeltaTrade15.cRepStoLedgerItem", "CreateStoLedgerItemReport",
                                   [](IZonReport&) {});
    try {
        // An error while starting is logged under this routine's name and null is answered.
        if (report && report->InitClientSite(Site)) return pelta::ObjectRef(report);
    } catch (...) {
        mdErrorHandling::PrintError("CreateStoLedgerItemReport", kModule);
    }
    return {};
}

}  // namespace PeltaNom15
