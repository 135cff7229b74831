/*
 * Builds the editable list of reserved quantities on top of cListFrame. The constructor gives the
 * base a ListDefinition that names the read operation and the commands to remove, and pvInitList
 * wires the form, grid, quick-filter and filter-band events. The quick filter turns typed text
 * into clauses. The band's chosen store and over-reserved state live in m_sStore and m_bOver, and
 * pvApplyView turns them into the grid's view filter. Edits stay in m_rsList until m_oForm_Save
 * sends every row to the service and rebinds the list it answers. Closing and refreshing are held
 * back while the grid still has edits.
 */
#include "library/reserved/ctxItemsReserved.h"

#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/reserved/mdReserved.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxItemsReserved";
constexpr const char* kCaption = "Запазени количества";
constexpr const char* kOverReserved = "Надрезервирани";
constexpr const char* kAskDiscard =
    "Промените не са записани. Желаете ли да ги откажете и да прочетете списъка отново?";

// Registered during static initialisation so the class factory can create this screen by
// kObjectName; each creation yields a new instance.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<ctxItemsReserved>()); });

ListDefinition ReservedList() {
    ListDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.FormHelpID = 2500;
    d.GridHelpID = 2501;
    d.GridLayoutKey = "{6A2E4C1B-9D3F-4B7A-8E5C-1F0D2B3A4C61}";
    d.DetailLayoutKey = "{6A2E4C1B-9D3F-4B7A-8E5C-1F0D2B3A4C62}";
    d.ReadOperation = "GetNomItemsReservedList";
    // Rows are read under kReservedRows, and m_oForm_Save writes and reads them back under the
    // same name, so read and save stay paired.
    d.ListProperty = kReservedRows;
    // Rows are changed in place: no detail form, no command of one.
    d.RemovedCommands = {kCmdNew,       kCmdOpen, kCmdCopyRecord, kCmdSaveAs,         kCmdPrint,
                         kCmdExport,    kCmdCopy, kCmdDelete,     kCmdDeleteInactive, kCmdFilter,
                         kCmdProperties};
    return d;
}

// The state filter's one choice besides "(Всички)".
RecordsetRef StateRows() {
    // Built locally, not fetched: a one-row recordset whose ID "1" is the value that
    // m_oBandExt_Change and pvReadFetchResponse test and set to mean over-reserved rows only.
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 10});
    rs->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 50});
    rs->open();
    rs->addNew();
    rs->setValue("ID", pelta::Variant("1"));
    rs->setValue("Name", pelta::Variant(kOverReserved));
    rs->update();
    rs->updateBatch();
    return rs;
}

}  // namespace

ctxItemsReserved::ctxItemsReserved() : cListFrame(ReservedList()) {}

ctxItemsReserved::~ctxItemsReserved() = default;

void ctxItemsReserved::pvInitList() {
    // The id kCmdPartnerOnly is acted on in pvExecute, which calls pvPartnerOnly.
    m_oForm->AddCommand(kCmdPartnerOnly, "Запазване само по контрагент", "tools");
    m_oForm->SetCommandTooltip(kCmdPartnerOnly,
                               "Прехвърляне от запазени по документ към запазени по контрагент");
    auto& f = m_oForm->Events();
    f.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
    f.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
    // An empty handler, so Upload does nothing on this screen; all writing goes through
    // m_oForm_Save.
    f.Upload = [] {};
    f.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
    auto& g = m_oGridExt->Events();
    g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    g.BeforeShowSelector = [this](const std::string& Column, bool& Cancel) {
        m_oGridExt_BeforeShowSelector(Column, Cancel);
    };
    // true makes the item chosen in each row: the item column gets a selector and is required, as
    // on a document's form.
    m_oGridExt->DeclareColumns(ReservedColumns(true));
    m_oGridExt->SetAllowEdit(true);

    // Creation may return nothing, so every later use checks m_oQuickFilterExt first.
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(префикс '/' за код, '//' за баркод)");
    if (m_oQuickFilterExt) {
        m_oQuickFilterExt->AddField(kFltFind, "Търсене", {"ItemName", "ItemCode", "ItemBarCode"});
        m_oQuickFilterExt->AddField(kFltCategory, "Група", {"ItemCategories"});
        // m_oQuickFilterExt_FilterClause does not set Handled for this id, so it builds no clause
        // for it.
        m_oQuickFilterExt->AddField(kFltFrame, "", {"Note"});
        m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
            m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
        };
    }
    // The store filter starts on the site's default store, or on no store when none is set, so the
    // first view shows only that store's rows.
    m_sStore = DefaultStore(m_oConnection.get());
    m_rsStates = StateRows();
    m_oBandExt = CreateFilterBandExtender(this, "Филтър");
    if (m_oBandExt)
        m_oBandExt->Events().Change = [this](int32_t FilterID, const pelta::Variant& Value) {
            m_oBandExt_Change(FilterID, Value);
        };
}

bool ctxItemsReserved::pvReadFetchResponse(pelta::PropertyBag& Response) {
    // A service error stops the read before the base takes the list; after either false return the
    // earlier store and group lists stay in place.
    if (ShowBllError(m_oForm.get(), &Response)) return false;
    if (!cListFrame::pvReadFetchResponse(Response)) return false;
    m_rsStores = RecordsetProperty(&Response, "Store");
    m_rsDimValues = RecordsetProperty(&Response, "ItmDimValues");
    if (m_oBandExt) {
        // The band values are set again from m_sStore and m_bOver on each fetch, so a refresh
        // keeps the person's choice.
        m_oBandExt->AddList(kFltStore, "Склад", m_rsStores, "ID", "FullName", "(Всички)");
        m_oBandExt->AddList(kFltState, "Състояние", m_rsStates, "ID", "Name", "(Всички)");
        // An empty store is passed as an empty Variant, not as an empty string.
        m_oBandExt->SetValue(kFltStore,
                             m_sStore.empty() ? pelta::Variant() : pelta::Variant(m_sStore));
        m_oBandExt->SetValue(kFltState, m_bOver ? pelta::Variant("1") : pelta::Variant());
    }
    if (m_oQuickFilterExt && m_rsDimValues)
        m_oQuickFilterExt->SetFieldList(kFltCategory, m_rsDimValues, "ID", "FullName", "");
    return true;
}

void ctxItemsReserved::pvBindList() {
    // Nothing to bind before the first successful read.
    if (!m_rsList) return;
    // The store cell's choices are bound before the base binds the list. The view and quick filter
    // are then laid over the fresh rows, and m_oForm_Save relies on this after it replaces
    // m_rsList.
    BindStoreColumn(*m_oGridExt, m_rsStores);
    cListFrame::pvBindList();
    pvApplyView();
    if (m_oQuickFilterExt) m_oQuickFilterExt->Apply();
}

// The store and state chosen in the band narrow the rows shown; a row being
// added (no key yet) stays in sight until it is saved.
void ctxItemsReserved::pvApplyView() {
    std::vector<std::string> parts;
    // A store that is not a GUID, such as the empty choice, does not narrow the rows.
    if (IsGuid(m_sStore)) parts.push_back(FilterEquals("CgStore_ID", m_sStore));
    if (m_bOver) parts.push_back("IsOverReserved = True");
    std::string view;
    for (const std::string& p : parts)
        view += (view.empty() ? "" : " AND ") + p;
    // With both chosen, the view reads "(<store test> AND IsOverReserved = True) OR ID = NULL";
    // with neither, the view stays empty and every row shows.
    if (!view.empty()) view = "(" + view + ") OR ID = NULL";
    m_oGridExt->SetViewFilter(view);
}

void ctxItemsReserved::m_oBandExt_Change(int32_t FilterID, const pelta::Variant& Value) {
    try {
        // Only the store and state filters change the view; any other id returns before
        // pvApplyView. Errors are shown here, not passed back to the band.
        if (FilterID == kFltStore)
            m_sStore = C2Str(Value);
        else if (FilterID == kFltState)
            m_bOver = C2Str(Value) == "1";
        else
            return;
        pvApplyView();
    } catch (...) {
        ShowError("m_oBandExt_Change", kObjectName, kCaption);
    }
}

void ctxItemsReserved::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                      std::string& Clause, bool& Handled) {
    if (FilterID == kFltFind) {
        Handled = true;
        // "//" is tested before "/" because every "//" text also starts with "/". "//590" matches
        // ItemBarCode on "590", "/12" matches ItemCode on "12", and a bare "//" or "/" gives an
        // empty clause.
        if (Text.rfind("//", 0) == 0)
            Clause = Text.size() > 2 ? FilterLike("ItemBarCode", Text.substr(2)) : std::string();
        else if (Text.rfind("/", 0) == 0)
            Clause = Text.size() > 1 ? FilterLike("ItemCode", Text.substr(1)) : std::string();
        else if (!Text.empty())
            Clause = FilterLike("ItemName", Text) + " OR " + FilterLike("ItemCode", Text) + " OR " +
                     FilterLike("ItemBarCode", Text);
        else
            Clause.clear();
    } else if (FilterID == kFltCategory) {
        // A group by its key, or by the last part of its path.
        Handled = true;
        // Any earlier clause is dropped, so empty text clears the group filter.
        Clause.clear();
        if (Text.empty()) return;
        // A typed GUID is taken as the group's key; any other text is looked up by name.
        std::string id = IsGuid(Text) ? Text : std::string();
        if (id.empty() && m_rsDimValues) {
            // For "Food\Dairy" the name searched is "Dairy"; text without a backslash is searched
            // whole.
            const size_t slash = Text.find_last_of('\\');
            const std::string name = slash == std::string::npos ? Text : Text.substr(slash + 1);
            // The search runs on a clone, so m_rsDimValues' own position is left where it is.
            auto values = m_rsDimValues->clone();
            if (!name.empty() && values->recordCount() > 0 &&
                values->find(FilterEquals("Name", name)))
                id = C2Str(values->value("ID"));
        }
        // When no group is found, the clause asks for a value both Null and not Null, so it
        // matches no row and an unknown group empties the grid. Otherwise it looks for the key
        // between \x7F marks, and likeEscape keeps characters in the key from acting as wildcards.
        Clause = id.empty() ? "ItemCategories = NULL AND ItemCategories <> NULL"
                            : "ItemCategories LIKE '*\x7F" + pelta::likeEscape(id) + "\x7F*'";
    }
}

bool ctxItemsReserved::pvExecute(int32_t CommandID) {
    // Returning true ends the command here; false passes it on to the base.
    if (CommandID == kCmdPartnerOnly) {
        try {
            pvPartnerOnly();
        } catch (...) {
            // A failure is shown, and the command still counts as handled.
            ShowError("pvPartnerOnly", kObjectName, kCaption);
        }
        return true;
    }
    // Reading the list again drops the edits not saved, when the person agrees.
    if (CommandID == kCmdRefresh && m_oGridExt && m_oGridExt->EditState() &&
        m_oForm->AskYesNo(kAskDiscard) != vbYes)
        return true;
    return false;
}

// The marked rows (or the current one) tied to a document become the
// partner's alone: the link goes, and the note keeps what the person wrote
// and tells which document the row came from. Saved with the list.
void ctxItemsReserved::pvPartnerOnly() {
    if (!m_rsList) return;
    std::vector<pelta::Variant> marks = m_oGridExt->SelectedBookmarks();
    // With no marked rows the current row is used; with neither, nothing changes.
    if (marks.empty() && m_oGridExt->HasCurrentRow())
        marks.push_back(m_oGridExt->CurrentBookmark());
    if (marks.empty()) return;
    // The rows are reached by bookmark through a clone, so the grid's current row does not move;
    // Refresh then shows the changes.
    auto rows = m_rsList->clone();
    for (const pelta::Variant& bm : marks) {
        rows->setBookmark(bm);
        // A row with no document is already the partner's alone and is left unchanged.
        if (NoKey(rows->value("Doc_ID"))) continue;
        const std::string from = Printf("Преди от %1", C2Str(rows->value("DocCode")));
        const std::string note = C2Str(rows->value("Note"));
        // A note "urgent" on a row of document 1042 becomes "urgent; Преди от 1042"; an empty note
        // becomes "Преди от 1042".
        rows->setValue("Note", pelta::Variant(note.empty() ? from : note + "; " + from));
        rows->setValue("Doc_ID", pelta::Variant::null());
        rows->setValue("DocCode", pelta::Variant::null());
        // AvaQuantity is cleared together with the link, because it is the document's undelivered
        // amount.
        rows->setValue("AvaQuantity", pelta::Variant::null());
        // This only updates the recordset; nothing reaches the service until Save.
        rows->update();
    }
    m_oGridExt->Refresh();
}

void ctxItemsReserved::m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel) {
    try {
        // Cancel is set first, so the grid's own selector stays closed even when PickReservedCell
        // ignores the column or throws.
        Cancel = true;
        PickReservedCell(this, m_oSite.get(), *m_oForm, *m_oGridExt, Column, m_oItemsSelector,
                         m_oPartnersSelector);
    } catch (...) {
        ShowError("m_oGridExt_BeforeShowSelector", kObjectName, kCaption);
    }
}

// A row added while a store is chosen is of that store (it would not be
// shown otherwise), else of the site's default store.
void ctxItemsReserved::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        // Only a row with no store takes one; a store already in the row is kept.
        if (NoKey(m_oGridExt->CurrentValue("CgStore_ID"))) {
            const std::string store =
                IsGuid(m_sStore) ? m_sStore : DefaultStore(m_oConnection.get());
            // With no chosen store and no default, the cell stays empty, and the store column is
            // declared required.
            if (IsGuid(store)) m_oGridExt->SetCurrentValue("CgStore_ID", pelta::Variant(store));
        }
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
    }
}

void ctxItemsReserved::m_oForm_IsModified(bool& Modified) {
    // The form counts as modified exactly while the grid has edits; QueryTerminate and the refresh
    // prompt test the same state.
    Modified = m_oGridExt && m_oGridExt->EditState();
}

void ctxItemsReserved::m_oForm_IsCorrect(bool& Cancel) {
    try {
        // The rows are checked by the grid against the declared columns, including the required
        // ones.
        Cancel = !m_oGridExt->ValidateRows();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_IsCorrect", kObjectName, kCaption);
    }
}

void ctxItemsReserved::m_oForm_Save(bool& Cancel) {
    try {
        // Cancel stays true on every early return, so only a list that has been answered and
        // rebound counts as saved.
        Cancel = true;
        if (!m_rsList) return;
        auto request = CreatePropertyBag(m_oForm.get());
        if (!request) return;
        auto all = m_rsList->clone();
        // The clone's filter is cleared, so rows hidden by the recordset's filter are sent too.
        all->clearFilter();
        request->writeProperty(kReservedRows, pelta::Variant(pelta::ObjectRef(all)));
        // NeedFetch asks the service to send the saved list back, and that list replaces m_rsList.
        request->writeProperty("NeedFetch", pelta::Variant(true));
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomItemsReservedList", request.get());
        if (!response || ShowBllError(m_oForm.get(), response.get())) return;
        auto list = RecordsetProperty(response.get(), kReservedRows);
        if (!list) return;
        // The answered list replaces the edited one, so the grid then shows what the service
        // stored.
        m_rsList = list;
        pvBindList();
        Cancel = false;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", kObjectName, kCaption);
    }
}

void ctxItemsReserved::QueryTerminate(bool& Cancel) {
    // The base decides first; this step only adds a refusal and never lifts one. Errors are
    // printed, not shown, while closing.
    cListFrame::QueryTerminate(Cancel);
    try {
        if (!Cancel && m_oGridExt && m_oGridExt->EditState()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", kObjectName);
    }
}

void ctxItemsReserved::Terminate() {
    try {
        // Handlers are emptied before the extenders are released, so no lambda that captures this
        // runs during teardown.
        if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
        if (m_oBandExt) m_oBandExt->Events() = {};
        m_oQuickFilterExt.reset();
        m_oBandExt.reset();
        m_rsStores.reset();
        m_rsDimValues.reset();
        TerminateRefs(m_oItemsSelector, m_oPartnersSelector);
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
    // Runs after the catch, so the base's Terminate is reached even when the steps above throw.
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
