/*
 * Lists bills of materials with their item through the "GetNomItemsBoms" read, either for every
 * item or for the one item given to `Init`, and lets a caller take one bill and its rows. `Init`
 * finds the client site and keeps the item key. `pvEnsureList` fetches again only when that key
 * differs from the one last fetched. `QuickFind` or `ShowSelect` sets the chosen key.
 * `GetNextItem` hands that bill out once until `Reset`, and `GetInfo` cuts the chosen bill and its
 * rows out of the fetched recordsets.
 */
#include "library/items/frmItemsBomsSelector.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/IDetailForm.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsBomsSelector";

// Registered during static initialization; the factory makes a new selector on each call.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsBomsSelector>()); });

ListDefinition BomsSelector() {
    ListDefinition d;
    d.Caption = "Избор";
    d.ObjectName = kObjectName;
    d.GridLayoutKey = "{4B9D2E71-6C3A-4F85-B1E0-7A5C9D3F2E16}";
    d.DetailLayoutKey = "{4B9D2E71-6C3A-4F85-B1E0-7A5C9D3F2E17}";
    d.ReadOperation = "GetNomItemsBoms";
    d.RemovedCommands = ReadOnlySelectorCommands();
    d.Columns = {Bound("ItemCode", "Код"),
                 Bound("ItemName", "Продукт/материал"),
                 Bound("Name", "Рецепта"),
                 Bound("Quantity", "За количество", true, "#,##0.0#######"),
                 Bound("NumRows", "Брой редове", true, "#,##0"),
                 Bound("IsActive", "Активна"),
                 Bound("IsDefault", "Подразбиране"),
                 Bound("ID", "ID", false),
                 Bound("Itm_ID", "Itm_ID", false)};
    return d;
}

}  // namespace

frmItemsBomsSelector::frmItemsBomsSelector() : cListFrame(BomsSelector()) {}

bool frmItemsBomsSelector::Init(pelta::Object* Owner, const std::string& Param) {
    try {
        // The site comes from the owner itself or, failing that, from the client site of the
        // owner's detail form extender; without either, `Init` fails.
        pelta::Ref<IClientSite> site(pelta::query<IClientSite>(Owner));
        if (!site)
            if (auto* detail = pelta::query<IDetailForm>(Owner))
                if (detail->FormExtender()) site = detail->FormExtender()->ClientSite();
        if (!site) return false;
        // When the form already exists, client-site setup is skipped, so a later `Init` only
        // changes the item.
        if (!m_oForm && !InitClientSite(site.get())) return false;
        // Text that is not a GUID counts as empty, which lists every item's bills.
        m_sItem = IsGuid(Param) ? Param : std::string();
        return true;
    } catch (...) {
        ShowError("IZonSelectorInit_Init", kObjectName, m_oDef.Caption);
        return false;
    }
}

// The item by name, "/" by code; the bill by name.
void frmItemsBomsSelector::pvInitList() {
    m_oGridExt->SetAllowEdit(false);
    m_oQuickFilterExt =
        CreateQuickFilterExtender(this, m_oGridExt.get(), "(префикс '/' за код на продукт)");
    if (!m_oQuickFilterExt) return;
    m_oQuickFilterExt->AddField(kFilterItem, "Продукт", {"ItemName"});
    m_oQuickFilterExt->AddField(kFilterBom, "Рецепта", {"Name"});
    m_oQuickFilterExt->Events().FilterClause = [](int32_t FilterID, const std::string& Text,
                                                  std::string& Clause, bool& Handled) {
        // Only the item field gets a custom clause; the bill field keeps the extender's own
        // handling over Name.
        if (FilterID != kFilterItem) return;
        Handled = true;
        // Empty text is handled with no clause, so it narrows nothing. A lone "/" also yields an
        // empty clause. "/A12" becomes a like-filter on ItemCode with "A12", and "Bolt" becomes a
        // like-filter on ItemName.
        if (Text.empty()) return;
        Clause = Text[0] == '/' ? (Text.size() > 1 ? FilterLike("ItemCode", Text.substr(1)) : "")
                                : FilterLike("ItemName", Text);
    };
}

void frmItemsBomsSelector::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("ID", pelta::Variant(m_sItem));
    Request.writeProperty("Items", pelta::Variant(true));
}

bool frmItemsBomsSelector::pvReadFetchResponse(pelta::PropertyBag& Response) {
    if (!cListFrame::pvReadFetchResponse(Response)) return false;
    // The response also carries the rows of every listed bill, which `GetInfo` filters later.
    m_rsRows = RecordsetProperty(&Response, "Rows");
    // Records which item this data belongs to, so `pvEnsureList` can tell when `Init` changed it.
    m_sFetched = m_sItem;
    m_bFetched = true;
    return true;
}

bool frmItemsBomsSelector::pvEnsureList() {
    if (!m_oForm) return false;
    // The data is reused only when it was fetched for the same item; otherwise the form refreshes,
    // and success needs a list afterwards.
    if (m_bFetched && m_rsList && m_sFetched == m_sItem) return true;
    return m_oForm->Refresh() && m_rsList;
}

bool frmItemsBomsSelector::QuickFind(const std::string& Text, pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        // Only a GUID that exists in the list becomes the choice, and the grid moves onto that
        // row.
        if (!IsGuid(Text) || !pvEnsureList()) return false;
        if (!m_oGridExt->MoveToRow(FilterEquals("ID", Text))) return false;
        m_sChosen = Text;
        // A new choice lets `GetNextItem` give it out again.
        m_bGiven = false;
        Result = pelta::Variant(Text);
        return true;
    } catch (...) {
        PrintError("IZonSelector_QuickFind", kObjectName);
        return false;
    }
}

bool frmItemsBomsSelector::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                                      pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        // Clearing the earlier choice first means a failed call leaves nothing chosen.
        m_sChosen.clear();
        m_bGiven = false;
        if (!pvEnsureList()) return false;
        pelta::Variant found;
        // Non-empty search text is tried as a bill key first. When it is not found, the grid's
        // current row is used.
        if (!C2Str(SearchText).empty() && QuickFind(C2Str(SearchText), found)) {
            Result = found;
            return true;
        }
        if (!m_oGridExt->HasCurrentRow()) return false;
        m_sChosen = C2Str(m_oGridExt->CurrentValue("ID"));
        if (m_sChosen.empty()) return false;
        Result = pelta::Variant(m_sChosen);
        return true;
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, m_oDef.Caption);
        return false;
    }
}

bool frmItemsBomsSelector::GetNextItem(pelta::Variant& ID, pelta::Variant& Name,
                                       pelta::Variant& Item) {
    RecordsetRef bom, rows;
    // Gives at most one bill per choice, until `Reset` or a new choice.
    if (m_bGiven || !GetInfo(bom, rows)) return false;
    m_bGiven = true;
    ID = bom->value("ID");
    Name = bom->value("Name");
    // Item is the single-row bill recordset from `GetInfo`, not the list's row.
    Item = pelta::Variant(pelta::ObjectRef(bom));
    return true;
}

bool frmItemsBomsSelector::Reset() {
    m_bGiven = false;
    return true;
}

bool frmItemsBomsSelector::GetInfo(RecordsetRef& Bom, RecordsetRef& Rows) {
    try {
        if (m_sChosen.empty() || !m_rsList) return false;
        Bom = RowsWhere(m_rsList, FilterEquals("ID", m_sChosen));
        // False when the chosen key is no longer in the fetched list.
        if (Bom->recordCount() == 0) return false;
        Bom->moveFirst();
        Rows = RowsWhere(m_rsRows, FilterEquals("Bom_ID", m_sChosen));
        // Rows are sorted by RowNo only when there are any.
        if (Rows->recordCount() > 0) Rows->setSort("RowNo");
        return true;
    } catch (...) {
        PrintError("GetInfo", kObjectName);
        return false;
    }
}

}  // namespace PeltaNom15
