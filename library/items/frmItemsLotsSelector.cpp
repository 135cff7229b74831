/*
 * Lists item lots that have stock above zero for a set of item IDs and a store, and hands back the
 * lots the person picks. Init finds a client site and applies the item filter. pvInitList sets up
 * a quick filter and a store filter band, both of which narrow or refetch the list. m_sFetched
 * holds the "items|store" key of the last fetch, so InitFilter and pvEnsureList refresh only when
 * that key changes. QuickFind and ShowSelect fill m_vChosen with bookmarks and rewind m_lNext, and
 * GetNextItem then walks those bookmarks one call at a time.
 */
#include "library/items/frmItemsLotsSelector.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/IDetailForm.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsLotsSelector";
constexpr const char* kQuantity = "#,##0.000#####";
constexpr const char* kPrice = "#,##0.00######";

// Registers a factory under kObjectName so the form can be created by that name.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsLotsSelector>()); });

// The list reads "GetNomItemsLotsSaldo", takes rows from the "ItemLotsSaldo" property and keys
// them on "Lot". Quantity columns use kQuantity and the average price uses kPrice.
ListDefinition LotsSelector() {
    ListDefinition d;
    d.Caption = "Избор";
    d.ObjectName = kObjectName;
    d.GridLayoutKey = "{6A2F1C84-3E5B-4D97-A0C6-9B8E7D2F1A53}";
    d.DetailLayoutKey = "{6A2F1C84-3E5B-4D97-A0C6-9B8E7D2F1A54}";
    d.ReadOperation = "GetNomItemsLotsSaldo";
    d.ListProperty = "ItemLotsSaldo";
    d.KeyField = "Lot";
    d.RemovedCommands = ReadOnlySelectorCommands();
    d.Columns = {Bound("ItemCode", "Код"),
                 Bound("ItemName", "Продукт/материал"),
                 Bound("Lot", "Партида"),
                 Bound("VendorLot", "Доставна партида"),
                 Bound("SerialNo", "Сериен номер"),
                 Bound("ExpiryDate", "Дата на годност"),
                 Bound("DeliveryDate", "Дата на доставка"),
                 Bound("CgStoreName", "Склад"),
                 Bound("LotStoreSaldo", "Наличност по партида", true, kQuantity),
                 Bound("MeasureCode", "Мярка"),
                 Bound("StoreAvailable", "Общо разполагаемо кол. в склад", true, kQuantity),
                 Bound("PriceAvg", "Среднопрет. цена", true, kPrice),
                 Bound("CurrencyCode", "Валута"),
                 Bound("ItemBarCode", "Баркод", false),
                 Bound("ItemCategories", "Категории", false),
                 Bound("Itm_ID", "Itm_ID", false)};
    return d;
}

// The text after a prefix of slashes, and how many there were (at most two).
std::pair<int, std::string> Prefixed(const std::string& Text) {
    // rfind(..., 0) tests for a prefix, and "//" must be tested before "/" because "/" also
    // matches "//x". For example, "//123" gives {2, "123"}, "/123" gives {1, "123"} and "///a"
    // gives {2, "/a"}.
    if (Text.rfind("//", 0) == 0) return {2, Text.substr(2)};
    if (Text.rfind("/", 0) == 0) return {1, Text.substr(1)};
    return {0, Text};
}

// "обекти" of "обект": the plural of a partner type's name.
std::string Plural(const std::string& Name, const std::string& Given) {
    // A NamePlural the caller gives wins. Otherwise only the two known names are pluralised, and
    // any other name comes back unchanged.
    if (!Given.empty()) return Given;
    if (Name == "обект") return "обекти";
    if (Name == "консигнатор") return "консигнатори";
    return Name;
}

}  // namespace

frmItemsLotsSelector::frmItemsLotsSelector() : cListFrame(LotsSelector()) {}

bool frmItemsLotsSelector::Init(pelta::Object* Owner, const std::string& Param) {
    try {
        // Owner may be a client site itself, or a detail form whose form extender supplies the
        // site. With neither, Init fails.
        pelta::Ref<IClientSite> site(pelta::query<IClientSite>(Owner));
        if (!site)
            if (auto* detail = pelta::query<IDetailForm>(Owner))
                if (detail->FormExtender()) site = detail->FormExtender()->ClientSite();
        if (!site) return false;
        // InitClientSite runs only while m_oForm is unset. Param holds the item IDs, and the
        // current store is passed through so it is kept.
        if (!m_oForm && !InitClientSite(site.get())) return false;
        if (!Param.empty()) InitFilter(Param, m_sStore);
        return true;
    } catch (...) {
        ShowError("IZonSelectorInit_Init", kObjectName, m_oDef.Caption);
        return false;
    }
}

void frmItemsLotsSelector::InitFilter(const std::string& ItemIDs, const std::string& StoreID) {
    m_sItems = ItemIDs;
    // An empty store means all stores. Clearing m_vChosen stops GetNextItem from returning
    // bookmarks left over from the previous filter.
    m_sStore = StoreID.empty() ? std::string(kAllStores) : StoreID;
    m_vChosen.clear();
    if (m_oStoreExt && m_rsStores) m_oStoreExt->SetValue(kFilterStore, pelta::Variant(m_sStore));
    // Refreshes only once the list exists and the "items|store" key differs from the one last
    // fetched.
    if (m_oForm && m_rsList && m_sFetched != m_sItems + "|" + m_sStore) m_oForm->Refresh();
}

void frmItemsLotsSelector::pvInitList() {
    if (m_sStore.empty()) m_sStore = kAllStores;
    m_oGridExt->SetAllowEdit(false);
    // Multi-select lets ShowSelect return several rows.
    m_oGridExt->SetMultiSelect(true);
    m_oQuickFilterExt = CreateQuickFilterExtender(
        this, m_oGridExt.get(), "(префикс '/' за доставна партида, '//' за сериен номер)");
    if (m_oQuickFilterExt) {
        m_oQuickFilterExt->AddField(kFilterLot, "Партида", {"Lot"});
        m_oQuickFilterExt->AddField(kFilterItem, "Продукт (префикс '/' за код, '//' за баркод)",
                                    {"ItemName"});
        m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
            m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
        };
    }
    m_oStoreExt = CreateFilterBandExtender(this, "Склад");
    if (m_oStoreExt)
        m_oStoreExt->Events().Change = [this](int32_t FilterID, const pelta::Variant& Value) {
            try {
                // Only the store filter is handled here. An empty value falls back to all stores,
                // and the refresh fetches again with the new CgStore. Errors are shown rather than
                // thrown to the band.
                if (FilterID != kFilterStore) return;
                const std::string store = C2Str(Value);
                m_sStore = store.empty() ? std::string(kAllStores) : store;
                m_oForm->Refresh();
            } catch (...) {
                ShowError("m_oStoreExt_Change", kObjectName, m_oDef.Caption);
            }
        };
}

// No prefix: the lot; "/" the vendor's lot; "//" the serial number. And the
// item by name, "/" by code, "//" by barcode.
void frmItemsLotsSelector::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
    // Other filters are left unhandled, so they keep their default clause.
    if (FilterID != kFilterLot && FilterID != kFilterItem) return;
    Handled = true;
    const auto [slashes, text] = Prefixed(Text);
    if (text.empty()) return;
    static const char* const kLotFields[] = {"Lot", "VendorLot", "SerialNo"};
    static const char* const kItemFields[] = {"ItemName", "ItemCode", "ItemBarCode"};
    // The slash count indexes the field arrays. For example, the item filter with "/A12" builds a
    // like-clause on ItemCode for "A12", and the lot filter with "//S9" searches SerialNo for
    // "S9".
    Clause = FilterLike(FilterID == kFilterLot ? kLotFields[slashes] : kItemFields[slashes], text);
}

void frmItemsLotsSelector::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    // Referentials are requested only while no store list is held, so the stores and partner types
    // come with the first fetch.
    Request.writeProperty("Referentials", pelta::Variant(!m_rsStores));
    Request.writeProperty("CgStore", pelta::Variant(m_sStore));
    Request.writeProperty("Itm_ID", pelta::Variant(m_sItems));
    Request.writeProperty("UseCache", pelta::Variant(true));
}

// Only lots in stock are offered.
bool frmItemsLotsSelector::pvReadFetchResponse(pelta::PropertyBag& Response) {
    auto lots = RecordsetProperty(&Response, m_oDef.ListProperty);
    if (!lots) return false;
    // Only rows with LotStoreSaldo > 0 are kept. The key records what this list was fetched for.
    m_rsList = RowsWhere(lots, "LotStoreSaldo > 0");
    m_sFetched = m_sItems + "|" + m_sStore;
    // Types and stores are replaced only when the response carries them, and the store list is
    // rebuilt only then.
    if (auto types = RecordsetProperty(&Response, "CgTypes")) m_rsCgTypes = types;
    if (auto stores = RecordsetProperty(&Response, "Store")) {
        m_rsStores = stores;
        pvFillStores();
    }
    return true;
}

// "(Всички складове)", "(Всички <consignment holders> и складове)", then the
// stores by name.
void frmItemsLotsSelector::pvFillStores() {
    if (!m_oStoreExt || !m_rsStores) return;
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField("ID", pelta::FieldType::Text);
    rows->appendField("FullName", pelta::FieldType::Text);
    rows->open();
    // Defaults to "обекти". The name of the first partner type with IsConsig set replaces it,
    // passed through Plural.
    std::string holders = "обекти";
    if (m_rsCgTypes && m_rsCgTypes->recordCount() > 0) {
        // Searching a clone leaves the held recordset's own position untouched.
        auto t = m_rsCgTypes->clone();
        if (t->find("IsConsig = True"))
            holders = Plural(C2Str(t->value("Name")), C2Str(t->value("NamePlural")));
    }
    auto add = [&](const std::string& id, const std::string& name) {
        rows->addNew();
        rows->setValue("ID", pelta::Variant(id));
        rows->setValue("FullName", pelta::Variant(name));
        rows->update();
    };
    add(kAllStores, "(Всички складове)");
    add(kAllConsigStores, Printf("(Всички %1 и складове)", holders));
    // Sorting a clone keeps m_rsStores in its original order.
    auto s = m_rsStores->clone();
    s->setSort("FullName");
    for (s->moveFirst(); !s->eof(); s->moveNext())
        add(C2Str(s->value("ID")), C2Str(s->value("FullName")));
    rows->updateBatch();
    m_oStoreExt->AddList(kFilterStore, "Склад", rows, "ID", "FullName", "");
    // After the list is rebuilt, the band's selection is set back to the current store.
    m_oStoreExt->SetValue(kFilterStore, pelta::Variant(m_sStore));
}

bool frmItemsLotsSelector::pvEnsureList() {
    if (!m_oForm) return false;
    // The cached list is reused only when it matches the current items and store. Otherwise a
    // refresh must succeed and leave a list behind.
    if (m_rsList && m_sFetched == m_sItems + "|" + m_sStore) return true;
    return m_oForm->Refresh() && m_rsList;
}

bool frmItemsLotsSelector::QuickFind(const std::string& Text, pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        // Text has the form "ItemID|Lot"; without a bar there is nothing to find. For example,
        // "42|L-7" filters on Itm_ID 42 and Lot "L-7", and the first matching row is taken.
        const size_t bar = Text.find('|');
        if (bar == std::string::npos || !pvEnsureList() || m_rsList->recordCount() == 0)
            return false;
        // A find takes one criterion: the two are a filter of a copy of the view.
        auto row = m_rsList->clone();
        row->setFilter(FilterEquals("Itm_ID", Text.substr(0, bar)) + " AND " +
                       FilterEquals("Lot", Text.substr(bar + 1)));
        if (row->recordCount() == 0) return false;
        row->moveFirst();
        // The found row becomes the only choice and m_lNext is rewound, so the next GetNextItem
        // call returns it. The grid also moves onto it.
        m_vChosen = {row->bookmark()};
        m_lNext = 0;
        m_oGridExt->SetCurrentBookmark(row->bookmark());
        Result = row->bookmark();
        return true;
    } catch (...) {
        PrintError("IZonSelector_QuickFind", kObjectName);
        return false;
    }
}

bool frmItemsLotsSelector::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                                      pelta::Variant& Result) {
    try {
        Result = pelta::Variant();
        m_lNext = 0;
        if (!pvEnsureList()) return false;
        pelta::Variant found;
        // A non-empty search text is tried through QuickFind first. Failing that, the grid's
        // selected rows are used, or the current row when nothing is selected.
        if (!C2Str(SearchText).empty() && QuickFind(C2Str(SearchText), found)) {
            Result = pelta::Variant(true);
            return true;
        }
        m_vChosen = m_oGridExt->SelectedBookmarks();
        if (m_vChosen.empty() && m_oGridExt->HasCurrentRow())
            m_vChosen = {m_oGridExt->CurrentBookmark()};
        if (m_vChosen.empty()) return false;
        Result = pelta::Variant(true);
        return true;
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, m_oDef.Caption);
        return false;
    }
}

bool frmItemsLotsSelector::GetNextItem(pelta::Variant& ID, pelta::Variant& Name,
                                       pelta::Variant& Item) {
    try {
        // Each call resolves the next bookmark on a fresh clone, so the Item it hands out keeps
        // its own position. ID is Itm_ID and Name is Lot.
        while (m_rsList && m_lNext < m_vChosen.size()) {
            auto row = m_rsList->clone();
            try {
                row->setBookmark(m_vChosen[m_lNext++]);
            } catch (const pelta::Error&) {
                // m_lNext has already advanced, so a bookmark that no longer resolves is skipped
                // rather than retried.
                continue;  // the row went with a later fetch
            }
            ID = row->value("Itm_ID");
            Name = row->value("Lot");
            Item = pelta::Variant(pelta::ObjectRef(row));
            return true;
        }
        return false;
    } catch (...) {
        PrintError("IZonSelector_GetNextItem", kObjectName);
        return false;
    }
}

bool frmItemsLotsSelector::Reset() {
    // Only rewinds; m_vChosen stays, so the same choice can be read again from the start.
    m_lNext = 0;
    return true;
}

}  // namespace PeltaNom15
