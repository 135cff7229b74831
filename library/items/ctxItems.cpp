/*
 * Implements the items list on top of cListFrame. It declares the cached sets, grid columns,
 * filter bands and preview pane, and then serves the frame's fetch cycle. pvWriteFetchRequest asks
 * the read operation for the selection and for the cache sets that are missing, and pvStoreSets
 * stores the returned recordsets in m_oCacheDef and drops what was built on them. cItemsPricing
 * reads per-item sets for the rows the grid draws through pvFetchItemSets. The filter bands and
 * InitFilter change m_oSel, and each change drops only the sets it invalidates before refreshing;
 * the list arrives as a first page, and pvWholeList reads the rest.
 */
#include "library/items/ctxItems.h"
#include "library/items/frmItemsPrintLabel.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/items/ctxItemsIds.h"
#include "library/items/ctxItemsQuickFind.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

using namespace ctxItemsIds;

namespace {

// Object name passed to PrintError, ShowError and RaiseError to tell where an error came from.
constexpr const char* kObject = "ctxItems";
// The rows of the whole list read first: a page the grid draws.
constexpr int32_t kFirstRows = 100;
constexpr const char* kCaption = "Продукти и материали";
constexpr const char* kNoRights = "Недостатъчни права за извършване на операция";
constexpr const char* kQuickFindHint =
    "(префикс '/' за код, '//' за баркод, '///' за код на доставчик)";
// TakeFilter ignores a filter value equal to this, leaving the current selection as it is.
constexpr const char* kNullGuid = "{00000000-0000-0000-0000-000000000000}";
// The group dimension has its own bound column: pvDeclareDimColumns skips it, and GetColumnName(0)
// returns it.
constexpr const char* kGroupColumn = "DimValueName";

constexpr const char* kPriceFormat = "#,##0.00######";
constexpr const char* kQuantityFormat = "#,##0.000#####";
constexpr const char* kCountFormat = "General Number";

// Column order here is the grid's column order. pvDeclareDimColumns calls this again and appends
// one column per dimension after the last of these.
std::vector<ColumnDecl> ItemColumns() {
    return {
        Computed("Icon", "Икона"),
        Computed("MediaThumbPreview", "Миниатюра"),
        Bound("Code", "Код"),
        Bound("Name", "Име"),
        Computed("StoreAvailable", "Разполагаемо кол.", true, kQuantityFormat),
        Computed("StoreSaldo", "Наличност на склад осн. мярка", true, kQuantityFormat),
        Bound("DefMeasureCode", "Осн. мярка"),
        Computed("StoreSaldoSecMeasure", "Наличност на склад доп. мярка", true, kQuantityFormat),
        Bound("SecMeasureCode", "Доп. мярка"),
        Computed("StoreReserved", "Запазени кол.", true, kQuantityFormat),
        Computed("StoreAvgPrice", "Среднопрет. цена", true, kPriceFormat),
        Computed("BasePrice", "Цена", true, kPriceFormat),
        Computed("BasePriceWithVat", "Цена с ДДС", true, kPriceFormat),
        Computed("MeasureCode", "Мярка"),
        Computed("CurrencyCode", "Валута"),
        Computed("Rate", "Курс", true, kPriceFormat),
        Computed("AdditionalPrices", "Доп. цени с ДДС"),
        Bound("DimValueName", "Група"),
        Bound("AltValueName", "Алт. дименсия"),
        Bound("IsVat", "ДДС вкл. в цената"),
        Computed("IsPromo", "Промоционална цена"),
        Computed("PromoPlType_ID", "Промоционална ц. листа"),
        Bound("IsVatAllowed", "Разрешено вкл. ДДС в цената"),
        Computed("Discount", "ТО%", true, kPriceFormat),
        Computed("PriceWithDiscount", "Крайна цена с ТО", true, kPriceFormat),
        Computed("PriceWithVatDiscount", "Крайна цена с ТО и ДДС", true, kPriceFormat),
        Bound("CgStoreName", "Склад по подразбиране"),
        Bound("IsRatePrice", "Отч. по норм. цена"),
        Bound("RatePrice", "Норм. цена", true, kPriceFormat),
        Bound("FltCategories", "Филтрирани дименсии"),
        Computed("MinStoreSaldo", "Мин. наличност на склад", true, kQuantityFormat),
        Bound("ItemTypeName", "Тип"),
        Bound("SecItmName", "Трансформ. при фактуриране"),
        Computed("BarCodes", "Баркодове"),
        Computed("SupplCodes", "Вендор кодове"),
        Bound("MinOrderQuo", "Минимално кол. за заявка", true, kQuantityFormat),
        Bound("WeightBruto", "Бруто тегло", true, kQuantityFormat),
        Bound("WeightNeto", "Нето тегло", true, kQuantityFormat),
        Bound("Vat", "ДДС ставка"),
        Bound("VatPriceScale", "Прецизност цена с ДДС"),
        Bound("Excise", "Акциз за осн. мярка", true, kPriceFormat),
        Bound("DutyTariffPrc", "Мито ставка"),
        Bound("DutyTariffCode", "Митнически код"),
        Bound("Priority", "Приоритет"),
        Bound("Intrastat", "Интрастат код"),
        Bound("WarrantyPeriodText", "Гаранционен срок"),
        Bound("LifePeriodText", "Срок на годност"),
        Bound("ProducerCgName", "Производител"),
        Bound("ImporterCgName", "Вносител"),
        Bound("OperatingDetails", "Експлоатационна информация"),
        Bound("IsDma", "Свързан ДА"),
        Bound("IsAccPr", "Счет. отчитане по признаци"),
        Bound("IsAccQuo", "Счет. отчитане по количество"),
        Bound("NumAttachments", "Брой прикачени файлове", true, kCountFormat),
        Bound("MediaFileCode", ""),
        Bound("Permit", "Разрешително"),
        Bound("Concentration", "Концентрация"),
        Bound("MarginalPriceVat", "Пределна цена с ДДС", true, kPriceFormat),
        Bound("PriceGroup", "Ценова група"),
        Bound("Shelves", "Стелажи"),
        Bound("Name2", "Доп. име"),
        Bound("VariantParentItmName", "Основен вариант"),
        Bound("BomCount", "Брой рецепти", true, kCountFormat),
        Bound("IsActive", "Активен"),
        Bound("Note", "Забележка"),
        Bound("StructureName", ""),
        Bound("ProjectName", "Обект/проект"),
        Bound("OtherName", "Друг център на себестойност"),
        Bound("FinStructName", "Направление"),
        Bound("CU", "CU", false),
        Bound("CD", "CD", false),
        Bound("LU", "LU", false),
        Bound("LD", "LD", false),
        Bound("ID", "ID", false),
        Computed("Measure_ID", "Measure_ID", false),
        Computed("Currency_ID", "Currency_ID", false),
        Bound("NoteRtf", "NoteRtf", false),
        Bound("MediaThumbData", "MediaThumbData", false),
    };
}

// The definition handed to cListFrame; ReadOperation also names the cache definition and the
// operation that pvFetchItemSets calls.
ListDefinition ItemsList() {
    ListDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObject;
    d.FormHelpID = 2001;
    d.GridHelpID = 2003;
    d.GridLayoutKey = "{3C1A7F52-9B64-4E0D-8A21-5F6E2D9C4B10}";
    d.DetailLayoutKey = "{8E2B4D61-0C7A-4F39-B5D8-1A9E6C3F7D22}";
    d.ReadOperation = "GetNomItems";
    d.DeleteOperation = "DelNomItems";
    d.DetailFormClass = "frmItemsDetails";
    d.RemovedCommands = {502, 202, 204, 304, 103, 201};
    d.Commands = {
        {kCmdNew, "Нов продукт...\tCtrl+N", "Нов продукт (Ctrl+N)"},
        {kCmdOpen, "Редакция продукт...\tCtrl+O", "Редакция на продукт (Ctrl+O)"},
        {kCmdDeleteInactive, {}, "Изтриване на неактивен продукт (Del)"},
    };
    d.Columns = ItemColumns();
    return d;
}

// A price-list type, currency ... as given to InitFilter: taken when it is
// not the null GUID and differs from the one in use.
bool TakeFilter(const std::string& Given, std::string& InUse) {
    // E.g. with "{A}" in use, a Given of "{A}" or the null GUID returns false and leaves InUse as
    // it is, while "{B}" is stored and returns true, so the caller drops the sets read for the old
    // value.
    if (Given == kNullGuid || Given == InUse) return false;
    InUse = Given;
    return true;
}

}  // namespace

// Only the quick-find helper and the property bag are made here; the cache, pricing and extenders
// wait for pvInitList.
ctxItems::ctxItems()
    : cListFrame(ItemsList()),
      m_oQuickFind(std::make_unique<cItemsQuickFind>()),
      m_oBag(pelta::makeRef<pelta::PropertyBag>()) {}

ctxItems::~ctxItems() = default;

const cQuickFindState& ctxItems::QuickFindState() const noexcept {
    return m_oQuickFindState;
}

// ---- initialisation ---------------------------------------------------------------------

bool ctxItems::InitClientSite(IClientSite* Site) {
    // Before the form exists, the frame does the first initialisation. After that, a new site only
    // re-reads the parameters and refreshes, and an error is printed and reported as false.
    if (!m_oForm) return cListFrame::InitClientSite(Site);
    try {
        pvReinit(Site);
        return true;
    } catch (...) {
        PrintError("IZonListControl_InitClientSite", kObject);
        return false;
    }
}

void ctxItems::pvInitList() {
    // The cache must exist before the sets are declared and before cItemsPricing takes it; failing
    // to create it raises ObjectRequired.
    m_oCacheDef = CreateCacheDefExtender(this, m_oDef.ReadOperation);
    if (!m_oCacheDef)
        pelta::raise(pelta::errc::ObjectRequired, "The cache definition cannot be created",
                     "ctxItems.pvInitList");
    pvInitCache();
    m_oPricing = std::make_unique<cItemsPricing>(m_oCacheDef.get(), m_oSel);
    // Pricing reads its per-item sets through pvFetchItemSets, so they use this list's connection
    // and selection.
    m_oPricing->SetLoader(
        [this](const std::vector<std::string>& Items, const std::vector<std::string>& Sets) {
            return pvFetchItemSets(Items, Sets);
        });
    // A host may show the price list of a supplier from the start.
    if (const std::string supplier = C2Str(m_oSite->Parameter("SupplPriceList_ID"));
        IsGuid(supplier))
        m_oSel.Supplier = supplier;

    // The preview pane, its subtitle and the list's information note.
    ControlDecl note;
    note.Name = "nvPreview";
    note.Kind = ControlKind::RichText;
    note.ReadOnly = true;
    ControlDecl subtitle;
    subtitle.Name = "lblPreviewSubtitle";
    subtitle.Kind = ControlKind::Label;
    ControlDecl info;
    info.Name = "lblInfo";
    info.Kind = ControlKind::Label;
    // The controls must be declared before the field extender is created on nvPreview.
    m_oForm->DeclareControls({note, subtitle, info});
    m_oNoteExt = CreateFieldExtender(m_oForm.get(), "nvPreview");
    if (m_oNoteExt)
        m_oNoteExt->Events().BeforeNavigate = [this](const std::string& Url, bool& Cancel) {
            m_oNoteExt_BeforeNavigate(Url, Cancel);
        };
    m_oSplitterExt = CreateSplitterExtender(this, "SplitterPos", 0.6);
    m_lPreviewTab = 0;
    // A missing setting counts as 1, so the pane is shown; QueryTerminate saves the flag back.
    m_bPreviewPane = C2Lng(m_oForm->GetSetting("PreviewPane", pelta::Variant(1))) != 0;
    pvShowPanes(true);

    // Menu: the list's commands and the band of the other assets.
    m_oForm->AddCommand(kCmdOtherAssets, "Други средства", "Други средства");
    m_oForm->AddCommand(kCmdNewDma, "", "Други средства");
    m_oForm->AddCommand(kCmdOpenDma, "", "Други средства");
    m_oForm->AddCommand(kCmdSimilar, "Свързани продукти...", "tools");
    m_oForm->SetCommandTooltip(kCmdSimilar, "Настройка свързани продукти");
    m_oForm->AddCommand(kCmdItemCard, "Картон на продукт/материал", "tools");
    m_oForm->AddCommand(kCmdImport, "Импорт...", "tools");
    m_oForm->AddCommand(kCmdReserved, "Запазени количества...", "tools");
    m_oForm->AddCommand(kCmdPrintLabel, "Етикет на продукт...", "tools");
    m_oForm->SetCommandTooltip(kCmdImport, "Импорт на продукти от Excel файл");
    m_oForm->AddCommand(kCmdBomPrices, "Актуализация цени на рецепти", "tools");
    m_oForm->AddCommand(kCmdCostCenters, "Генериране центрове на себестойност тип Обект/Проект",
                        "tools");
    m_oForm->AddCommand(kCmdRefreshStock, "Актуализация количества от склада", "grid");
    m_oForm->AddCommand(kCmdPreview, "Панел за преглед", "view");
    // Disabled from the start; nothing in this file enables it.
    m_oForm->EnableCommand(kCmdBomPrices, false);

    // Needs the sets declared in m_oCacheDef, because pvFillFilterLists reads the reference sets
    // from it.
    pvInitFilters();

    auto& g = m_oGridExt->Events();
    g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                         pelta::Variant& Value) {
        try {
            m_oGridExt_FetchData(Bookmark, Column, Value);
        } catch (...) {
            // A failing cell shows as empty instead of stopping the grid's drawing.
            Value = pelta::Variant();
            PrintError("m_oGridExt_FetchData", kObject);
        }
    };
    g.PrepareRows = [this](const std::vector<pelta::Variant>& Bookmarks) {
        try {
            // Lets cItemsPricing read the per-item sets for the bookmarks about to be drawn, once
            // a list and pricing exist.
            if (m_rsList && m_oPricing) m_oPricing->Prepare(Bookmarks);
        } catch (...) {
            PrintError("m_oGridExt_PrepareRows", kObject);
        }
    };
    g.CompleteRows = [this] {
        try {
            // The grid asks for the rows past the first page; pvWholeList does nothing once the
            // list is whole.
            pvWholeList();
        } catch (...) {
            ShowError("m_oGridExt_CompleteRows", kObject, m_oDef.Caption);
        }
    };
    g.RowFormat = [this](RowFormatArgs& Args) {
        try {
            m_oGridExt_RowFormat(Args);
        } catch (...) {
            PrintError("m_oGridExt_RowFormat", kObject);
        }
    };
    g.ScannerReceive = [this](const std::string& Code) {
        try {
            m_oGridExt_ScannerReceive(Code);
        } catch (...) {
            ShowError("m_oGridExt_ScannerReceive", kObject, kCaption);
        }
    };
    g.SelectionChange = [this] { pvUpdateCommands(); };
    g.RowColChange = [this](const pelta::Variant&, const std::string&) {
        try {
            pvUpdateCommands();
            // The preview and its subtitle follow the current row.
            m_oForm->SetControlValue("nvPreview", pelta::Variant(PreviewText()));
            m_oForm->SetControlValue("lblPreviewSubtitle", pelta::Variant(PreviewSubtitle()));
        } catch (...) {
            PrintError("m_oGridExt_RowColChange", kObject);
        }
    };
}

void ctxItems::pvInitCache() {
    struct Decl {
        const char* name;
        int32_t slot;
        std::vector<std::string> keys;
        bool derived;
    };
    // Each entry gives a name, the cache slot, the key fields and whether the set is derived from
    // other sets; the derived sets have no key fields.
    const Decl sets[] = {
        {itemsets::List, 2, {"ID"}, false},
        {itemsets::MeasureRatios, 4, {"ID"}, false},
        {itemsets::PriceList, 5, {"Itm_ID", "Currency_ID", "Measure_ID"}, false},
        {itemsets::ItemsCurrencyMeasure, 6, {}, true},
        {itemsets::PriceListBmks, 7, {}, true},
        {itemsets::PriceAdditional, 8, {}, true},
        {itemsets::MeasureRatiosBmks, 9, {}, true},
        {itemsets::ItemsPrices, 10, {}, true},
        {itemsets::StoreSaldo, 11, {"Itm_ID"}, false},
        {itemsets::StoreSaldoBmks, 12, {}, true},
        {itemsets::DiscountItems, 13, {"Itm_ID"}, false},
        {itemsets::Discounts, 14, {}, true},
        {itemsets::CurrencyRatios, 15, {}, false},
        {"Type", 18, {}, false},
        {"DimValues", 19, {}, false},
        {"PriceListType", 20, {}, false},
        {"Currencies", 21, {}, false},
        {"Measures", 22, {}, false},
        {"Store", 1, {}, false},
        {"DiscountSchema", 23, {}, false},
        {"Dimensions", 28, {}, false},
        {"CustomFormats", 30, {}, false},
    };
    for (const auto& s : sets)
        m_oCacheDef->AddSet(s.name, s.slot, s.keys, s.derived);
}

void ctxItems::pvInitFilters() {
    m_oQuickFilterExt = CreateQuickFilterExtender(this, m_oGridExt.get(), kQuickFindHint);
    if (m_oQuickFilterExt) {
        m_oQuickFilterExt->AddField(kFltQuickFind, "Търсене",
                                    {"Name", "Code", "BarCodes", "SupplCodes", "Name2"});
        m_oQuickFilterExt->AddField(kFltType, "Тип", {"ItmType_ID"});
        m_oQuickFilterExt->AddField(kFltCategory, "Група", {"Categories"});
        m_oQuickFilterExt->AddField(kFltFrame1, "", {"Note"});
        m_oQuickFilterExt->AddField(kFltFrame2, "", {"Name2"});
        m_oQuickFilterExt->Events().FilterClause = [this](int32_t FilterID, const std::string& Text,
                                                          std::string& Clause, bool& Handled) {
            m_oQuickFilterExt_FilterClause(FilterID, Text, Clause, Handled);
        };
    }
    m_oPricesExt = CreateFilterBandExtender(this, "Цени");
    m_oStoreExt = CreateFilterBandExtender(this, "Наличност");
    m_oDiscountsExt = CreateFilterBandExtender(this, "Отстъпки");
    for (auto* band : {m_oPricesExt.get(), m_oStoreExt.get(), m_oDiscountsExt.get()}) {
        if (!band) continue;
        band->Events().Change = [this](int32_t FilterID, const pelta::Variant& Value) {
            try {
                m_oBand_Change(FilterID, Value);
            } catch (...) {
                ShowError("m_oBand_Change", kObject, kCaption);
            }
        };
        band->Events().Click = [this](int32_t FilterID) {
            try {
                m_oBand_Click(FilterID);
            } catch (...) {
                ShowError("m_oBand_Click", kObject, kCaption);
            }
        };
    }
    pvFillFilterLists();
    if (m_oPricesExt) m_oPricesExt->AddButton(kCmdSupplier, "");
    if (m_oStoreExt) m_oStoreExt->AddButton(kCmdRefreshStock, "");
}

// The lists of the filters, from the reference sets of the last fetch.
void ctxItems::pvFillFilterLists() {
    // Yields a null Ref when the cache holds no recordset under the name, and AddList and
    // SetFieldList receive that as it is.
    auto set = [this](const char* name) {
        return pelta::Ref<pelta::Recordset>(
            pelta::query<pelta::Recordset>(m_oCacheDef->Item(name).object()));
    };
    if (m_oPricesExt) {
        RecordsetRef active;
        if (auto types = set("PriceListType")) {
            // The filter goes on a clone, so only active price-list types are offered while the
            // cached set stays whole.
            active = types->clone();
            active->setFilter("IsActive = True");
        }
        m_oPricesExt->AddList(kFltPriceListType, "Ценова листа", active, "ID", "Name",
                              "(Подразбиране)");
        m_oPricesExt->AddList(kFltCurrency, "Валута", set("Currencies"), "ID", "Code", "");
        m_oPricesExt->AddList(kFltMeasure, "Мярка", set("Measures"), "ID", "Code", "");
    }
    if (m_oStoreExt)
        m_oStoreExt->AddList(kFltStore, "Склад", set("Store"), "ID", "Name", "(Всички)");
    if (m_oDiscountsExt)
        m_oDiscountsExt->AddList(kFltDiscount, "Отстъпки", set("DiscountSchema"), "ID", "Name",
                                 "(Няма)");
    if (m_oQuickFilterExt) {
        m_oQuickFilterExt->SetFieldList(kFltType, set("Type"), "ID", "Name", "(Всички)");
        m_oQuickFilterExt->SetFieldList(kFltCategory, set("DimValues"), "ID", "FullName", "");
    }
}

void ctxItems::pvReinit(IClientSite* Site) {
    if (Site) m_oSite = Site;
    // Without a site, every parameter reads as Empty.
    auto param = [&](const char* name) {
        return m_oSite ? m_oSite->Parameter(name) : pelta::Variant();
    };
    const pelta::Variant multi = param("MultiSelect");
    // The grid's multi-select mode changes only when the host passes MultiSelect.
    if (!multi.isEmpty()) m_oGridExt->SetMultiSelect(C2Bool(multi));
    const std::string text = C2Str(param("QuickFindText"));
    // A quick-find text is set before the refresh and applied after it; a GUID is not taken as a
    // search text.
    if (m_oQuickFilterExt && !text.empty() && !IsGuid(text))
        m_oQuickFilterExt->SetText(kFltQuickFind, text);
    const std::string supplier = C2Str(param("SupplPriceList_ID"));
    if (IsGuid(supplier) && supplier != m_oSel.Supplier) {
        m_oSel.Supplier = supplier;
        // Prices read for another supplier no longer hold.
        pvDropPrices();
    }
    if (m_bMediaChanged) {
        // The extra dimension columns follow the pairs given: read again.
        m_oCacheDef->Drop("Dimensions");
        m_bMediaChanged = false;
    }
    // The refresh fetches the sets that the drops above left missing.
    m_oForm->Refresh();
    if (m_oQuickFilterExt && !text.empty() && !IsGuid(text)) m_oQuickFilterExt->Apply();
    const std::string current = C2Str(param("CurrentValue"));
    // A GUID in CurrentValue moves the grid to that item once the rows are bound.
    if (IsGuid(current)) m_oGridExt->MoveToRow(FilterEquals("ID", current));
}

void ctxItems::QueryTerminate(bool& Cancel) {
    try {
        // Saving the preview flag never blocks termination: an error is printed and the base class
        // still decides Cancel.
        if (m_oForm) m_oForm->SaveSetting("PreviewPane", pelta::Variant(m_bPreviewPane ? 1 : 0));
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", kObject);
    }
    cListFrame::QueryTerminate(Cancel);
}

void ctxItems::Terminate() {
    // The handlers capture this. Clearing them before the extenders are released keeps any of them
    // from running against members that were already reset.
    for (auto* band : {m_oPricesExt.get(), m_oStoreExt.get(), m_oDiscountsExt.get()})
        if (band) band->Events() = {};
    if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
    if (m_oNoteExt) m_oNoteExt->Events() = {};
    m_oPricesExt.reset();
    m_oStoreExt.reset();
    m_oDiscountsExt.reset();
    m_oQuickFilterExt.reset();
    m_oNoteExt.reset();
    m_oSplitterExt.reset();
    m_oPricing.reset();
    m_oCacheDef.reset();
    m_rsSelection.reset();
    m_rsReader.reset();
    m_oQuickFind->Invalidate();
    TerminateRefs(m_oSupplierSelector);
    m_oFilter.Terminate();
    cListFrame::Terminate();
}

// ---- fetch ------------------------------------------------------------------------------

void ctxItems::pvWriteSelection(pelta::PropertyBag& Request) {
    // Shared by the list fetch and pvFetchItemSets, so per-item sets are read for the same price
    // list, supplier, store and discount schema.
    Request.writeProperty("PriceList", pelta::Variant(m_oSel.PriceListType));
    Request.writeProperty("CgOwner", pelta::Variant(m_oSel.Supplier));
    Request.writeProperty("StoreSaldoCgStore", pelta::Variant(m_oSel.Store));
    Request.writeProperty("Discount_ID", pelta::Variant(m_oSel.DiscountSchema));
}

void ctxItems::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    pvWriteSelection(Request);
    // Set by pvRefresh(true) and cleared by pvReadFetchResponse once a response is read.
    if (m_bFullRefresh) Request.writeProperty("FlushCache", pelta::Variant(true));
    m_oFilter.WriteRequest(Request);
    const auto missing = m_oCacheDef->Missing();
    // The list comes with a column per dimension of items; its first page
    // comes first, unless the rest is what is read.
    if (std::find(missing.begin(), missing.end(), itemsets::List) != missing.end()) {
        Request.writeProperty("FetchDimensions", pelta::Variant(true));
        if (!m_bWholeList) Request.writeProperty("First", pelta::Variant(kFirstRows));
    }
    // The sets of a row or more per item are read for the rows the list
    // draws (cItemsPricing), never whole with the list.
    std::vector<std::string> sets;
    // A name listed in itemsets::PerItem is left out; e.g. with List and Type missing and neither
    // of them in PerItem, Sets becomes "List;Type".
    for (const auto& name : missing)
        if (std::find(std::begin(itemsets::PerItem), std::end(itemsets::PerItem), name) ==
            std::end(itemsets::PerItem))
            sets.push_back(name);
    Request.writeProperty("Sets", pelta::Variant(JoinTexts(sets, ";")));
}

std::vector<std::pair<std::string, RecordsetRef>> ctxItems::pvFetchItemSets(
    const std::vector<std::string>& Items, const std::vector<std::string>& Sets) {
    std::vector<std::pair<std::string, RecordsetRef>> out;
    // An empty result (no request, no response, or a BLL error, which is shown) leaves pricing
    // without those sets.
    auto request = CreatePropertyBag(m_oForm.get());
    if (!request) return out;
    pvWriteSelection(*request);
    request->writeProperty("Sets", pelta::Variant(JoinTexts(Sets, ";")));
    // The item IDs travel as one text joined by a control character, while the sets are joined by
    // ";".
    request->writeProperty("Items", pelta::Variant(JoinTexts(Items, "\x01")));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.ReadOperation, request.get());
    if (!response) return out;
    if (C2Lng(response->readProperty("BllError")) != 0) {
        ShowBllError(m_oForm.get(), response.get());
        return out;
    }
    // Only sets the response holds as recordsets are returned; a requested set that is absent is
    // left out.
    for (const auto& name : Sets)
        if (auto rs = RecordsetProperty(response.get(), name)) out.emplace_back(name, rs);
    return out;
}

bool ctxItems::pvReadFetchResponse(pelta::PropertyBag& Response) {
    if (!pvStoreSets(Response)) return false;
    m_rsList = pelta::Ref<pelta::Recordset>(
        pelta::query<pelta::Recordset>(m_oCacheDef->Item(itemsets::List).object()));
    if (!m_rsList) return false;
    // A full refresh ends with the first successful read.
    m_bFullRefresh = false;
    // Clears the note that an earlier read without rights may have set.
    m_oForm->SetControlValue("lblInfo", pelta::Variant(""));
    pvShowPanes(true);
    return true;
}

bool ctxItems::pvStoreSets(pelta::PropertyBag& Response) {
    // Code 24 hides the list and the New command, and any other error is shown; in either case
    // nothing is stored.
    if (const int32_t code = C2Lng(Response.readProperty("BllError")); code != 0) {
        if (code == 24) {
            // No right to the list: neither rows nor preview, only the note.
            m_oForm->SetControlValue("lblInfo", pelta::Variant(kNoRights));
            m_oForm->SetControlValue("nvPreview", pelta::Variant(""));
            m_oForm->SetControlValue("lblPreviewSubtitle", pelta::Variant(""));
            m_oForm->ShowCommand(kCmdNew, false);
            pvShowPanes(false);
        } else {
            ShowBllError(m_oForm.get(), &Response);
        }
        return false;
    }
    bool references = false;
    // The price list the operation used is kept apart from the chosen m_oSel.PriceListType.
    if (Response.hasProperty("PriceList_ID"))
        m_oSel.PriceListInUse = C2Str(Response.readProperty("PriceList_ID"));
    for (const auto& name : Response.names()) {
        // Properties that are not recordsets are skipped.
        auto rs = RecordsetProperty(&Response, name);
        if (!rs) continue;
        try {
            m_oCacheDef->SetItem(name, pelta::Variant(pelta::ObjectRef(rs)));
        } catch (const pelta::Error&) {
            continue;  // a set the list does not use
        }
        if (name == itemsets::List) {
            // A new list invalidates what was built on its rows: More is read again, the currency
            // and measure set derived from the list is dropped, the reader and the quick-find
            // index are reset, and the last bookmark is cleared.
            m_bMoreRows = C2Bool(Response.readProperty("More"));
            m_oCacheDef->Drop(itemsets::ItemsCurrencyMeasure);
            m_rsReader.reset();
            m_oQuickFind->Invalidate();
            m_vLastBookmark.clear();
        } else if (name == itemsets::PriceList || name == itemsets::MeasureRatios ||
                   name == itemsets::CurrencyRatios || name == itemsets::StoreSaldo ||
                   name == itemsets::DiscountItems) {
            // The per-item data changed, so m_vLastBookmark is cleared as it is for a new list.
            m_vLastBookmark.clear();
        } else {
            // Any other stored set is a reference set behind a filter list; those lists are
            // refilled once after the loop.
            references = true;
        }
    }
    if (references) pvFillFilterLists();
    if (Response.hasProperty("Dimensions")) pvDeclareDimColumns();
    return true;
}

// A column per dimension of items after the list's own, named by the field
// that "Dimensions" gives it; the group's values are the column "Група".
void ctxItems::pvDeclareDimColumns() {
    m_vDimColumns.clear();
    auto columns = ItemColumns();
    // m_vDimColumns is rebuilt in the same order as the columns appended below, and this is the
    // order GetColumnName indexes.
    auto dims = pelta::Ref<pelta::Recordset>(
        pelta::query<pelta::Recordset>(m_oCacheDef->Item("Dimensions").object()));
    // With no rows, or without a FieldName field, only the list's own columns are declared.
    if (dims && dims->recordCount() > 0 && dims->fieldIndex("FieldName") >= 0) {
        auto d = dims->clone();
        for (d->moveFirst(); !d->eof(); d->moveNext()) {
            const std::string field = C2Str(d->value("FieldName"));
            if (field.empty() || field == kGroupColumn) continue;
            m_vDimColumns.push_back(field);
            columns.push_back(Bound(field, C2Str(d->value("Name"))));
        }
    }
    m_oGridExt->DeclareColumns(columns);
}

void ctxItems::pvShowPanes(bool Allowed) {
    m_bListAllowed = Allowed;
    m_oForm->ShowControl("geCtl", Allowed);
    // The preview shows only when the list is allowed and the pane is switched on.
    m_oForm->ShowControl("nvPreview", Allowed && m_bPreviewPane);
    m_oForm->ShowControl("lblPreviewSubtitle", Allowed && m_bPreviewPane);
}

void ctxItems::pvBindList() {
    if (!m_rsList) return;
    // Compares references: a new m_rsList from pvReadFetchResponse goes through the frame's own
    // binding.
    if (m_oGridExt->Rows() == m_rsList)
        m_oGridExt->Refresh();  // the same rows: keep the current row and the marks
    else
        cListFrame::pvBindList();
    // Tells the grid whether rows past the first page remain, as the last response's More said.
    m_oGridExt->SetMoreRows(m_bMoreRows);
    pvUpdateCommands();
}

// The rest of the list after its first rows: read and bound, the grid
// standing on the item it stood on.
void ctxItems::pvWholeList() {
    if (!m_bMoreRows) return;
    // Cleared before the refresh, so a CompleteRows that arrives during it returns at once.
    m_bMoreRows = false;
    m_oGridExt->SetMoreRows(false);
    const std::string current =
        m_oGridExt->HasCurrentRow() ? C2Str(m_oGridExt->CurrentValue("ID")) : std::string();
    // Dropping List makes the refresh request it again, and m_bWholeList keeps "First" out of that
    // request.
    m_oCacheDef->Drop(itemsets::List);
    m_bWholeList = true;
    try {
        m_oForm->Refresh();
    } catch (...) {
        // Restored before rethrowing, so a later fetch asks for the first page again.
        m_bWholeList = false;
        throw;
    }
    m_bWholeList = false;
    // The current item is found again by its ID in the rows just read.
    if (IsGuid(current)) m_oGridExt->MoveToRow(FilterEquals("ID", current));
}

void ctxItems::DetailSaved(RecordsetRef ListRow) {
    try {
        pvWholeList();  // the item saved may be past the first rows
        // Pricing forgets each saved row's item, so its prices are read again; rows without an ID
        // field skip this.
        if (ListRow && m_oPricing && ListRow->fieldIndex("ID") >= 0) {
            auto rows = ListRow->clone();
            for (rows->moveFirst(); !rows->eof(); rows->moveNext())
                m_oPricing->Forget(C2Str(rows->value("ID")));
            // The rows' base measure, currency and VAT are read again too.
            m_oCacheDef->Drop(itemsets::ItemsCurrencyMeasure);
            m_vLastBookmark.clear();
        }
    } catch (...) {
        PrintError("IZonListControl_DetailSaved", kObject);
    }
    // The base class runs even when the steps above failed.
    cListFrame::DetailSaved(std::move(ListRow));
}

// ---- dropping cached sets ---------------------------------------------------------------

void ctxItems::pvDropComputedPrices() {
    // These are the sets computed from the price list and the selection. A change of currency or
    // measure drops only these, and the price list itself stays.
    m_oCacheDef->Drop(itemsets::PriceListBmks);
    m_oCacheDef->Drop(itemsets::PriceAdditional);
    m_oCacheDef->Drop(itemsets::ItemsPrices);
    m_vLastBookmark.clear();
}

void ctxItems::pvDropPrices() {
    // A change of price-list type or supplier invalidates the price list that was read, and with
    // it the computed prices.
    m_oCacheDef->Drop(itemsets::PriceList);
    pvDropComputedPrices();
}

void ctxItems::pvDropStore() {
    m_oCacheDef->Drop(itemsets::StoreSaldo);
    m_oCacheDef->Drop(itemsets::StoreSaldoBmks);
    m_vLastBookmark.clear();
}

void ctxItems::pvDropDiscounts() {
    m_oCacheDef->Drop(itemsets::DiscountItems);
    m_oCacheDef->Drop(itemsets::Discounts);
    m_vLastBookmark.clear();
}

void ctxItems::pvDropAll() {
    // Drops every set the cache declares; the per-item sets go through the three drops below.
    for (const auto& name :
         {itemsets::List, itemsets::ItemsCurrencyMeasure, itemsets::MeasureRatios,
          itemsets::MeasureRatiosBmks, itemsets::CurrencyRatios, "Type", "DimValues",
          "PriceListType", "Currencies", "Measures", "Store", "DiscountSchema", "Dimensions",
          "CustomFormats"})
        m_oCacheDef->Drop(name);
    pvDropPrices();
    pvDropStore();
    pvDropDiscounts();
}

void ctxItems::pvRefresh(bool Full) {
    // Full drops every cached set and also asks the operation to flush its cache. Otherwise the
    // next request asks only for the sets that are already missing.
    if (Full) {
        pvDropAll();
        m_bFullRefresh = true;
    }
    m_oForm->Refresh();
}

// ---- filters ----------------------------------------------------------------------------

void ctxItems::m_oQuickFilterExt_FilterClause(int32_t FilterID, const std::string& Text,
                                              std::string& Clause, bool& Handled) {
    // The three filters below are built here; any other filter id ends with Handled false.
    Handled = true;
    Clause.clear();
    const bool begins = [] {
        auto host = HostApplication();
        // begins is true only with a host whose MatchMode option is 1, and it is passed to every
        // LikeClause below.
        return host && C2Lng(host->Option("MatchMode")) == 1;
    }();
    switch (FilterID) {
        case kFltQuickFind: {
            std::vector<std::string> parts;
            // The longest prefix is tested first so that "//" is not read as "/": "//590" searches
            // BarCodes for "590" and "/A1" searches Code for "A1". A bare prefix adds no part and
            // leaves the clause empty.
            if (Text.rfind("///", 0) == 0) {
                if (Text.size() > 3)
                    parts.push_back(LikeClause("SupplCodes", Text.substr(3), begins));
            } else if (Text.rfind("//", 0) == 0) {
                if (Text.size() > 2)
                    parts.push_back(LikeClause("BarCodes", Text.substr(2), begins));
            } else if (Text.rfind("/", 0) == 0) {
                if (Text.size() > 1) parts.push_back(LikeClause("Code", Text.substr(1), begins));
            } else {
                // A text without a prefix is searched for in the five fields, joined by OR.
                for (const char* f : {"Name", "Code", "BarCodes", "SupplCodes", "Name2"})
                    parts.push_back(LikeClause(f, Text, begins));
            }
            Clause = JoinTexts(parts, " OR ");
            break;
        }
        case kFltType:
            // A text that is not a GUID leaves the clause empty.
            if (IsGuid(Text)) Clause = FilterEquals("ItmType_ID", Text);
            break;
        case kFltCategory: {
            // A value by its ID, or by the last segment of its path.
            std::string id = IsGuid(Text) ? Text : std::string();
            if (id.empty()) {
                // E.g. "Materials\Metal" looks up the value named "Metal"; a text without a
                // backslash is taken whole.
                const std::string name = Text.substr(
                    Text.find_last_of('\\') == std::string::npos ? 0 : Text.find_last_of('\\') + 1);
                auto values = pelta::Ref<pelta::Recordset>(
                    pelta::query<pelta::Recordset>(m_oCacheDef->Item("DimValues").object()));
                if (values && !name.empty()) {
                    auto rs = values->clone();
                    // The lookup runs on a clone of the cached DimValues set.
                    if (rs->recordCount() > 0 && rs->find(FilterEquals("Name", name)))
                        id = C2Str(rs->value("ID"));
                }
            }
            // With no ID, the clause can match no row, since no value is both NULL and not NULL.
            // Otherwise it matches the escaped ID framed by separator characters anywhere in
            // Categories.
            Clause = id.empty() ? "Categories = NULL AND Categories <> NULL"
                                : "Categories LIKE '*\x7F" + pelta::likeEscape(id) + "\x7F*'";
            break;
        }
        default:
            // Filters other than these three are not built here.
            Handled = false;
            break;
    }
}

void ctxItems::m_oBand_Change(int32_t FilterID, const pelta::Variant& Value) {
    const std::string v = C2Str(Value);
    switch (FilterID) {
        case kFltPriceListType:
            // An unchanged value does nothing.
            if (v == m_oSel.PriceListType) return;
            m_oSel.PriceListType = v;
            pvDropPrices();
            // Price list, store and discount schema need a new read, while currency and measure
            // are applied to the cached prices by redrawing the grid.
            pvRefresh(false);
            break;
        case kFltCurrency:
            if (v == m_oSel.Currency) return;
            m_oSel.Currency = v;
            pvDropComputedPrices();
            m_oGridExt->Refresh();
            break;
        case kFltMeasure:
            if (v == m_oSel.Measure) return;
            m_oSel.Measure = v;
            m_oCacheDef->Drop(itemsets::MeasureRatiosBmks);
            pvDropComputedPrices();
            m_oGridExt->Refresh();
            break;
        case kFltStore:
            if (v == m_oSel.Store) return;
            m_oSel.Store = v;
            pvDropStore();
            pvRefresh(false);
            break;
        case kFltDiscount:
            if (v == m_oSel.DiscountSchema) return;
            m_oSel.DiscountSchema = v;
            pvDropDiscounts();
            pvRefresh(false);
            break;
        default:
            break;
    }
}

void ctxItems::m_oBand_Click(int32_t FilterID) {
    // Band buttons carry command ids (kCmdSupplier, kCmdRefreshStock), so a click runs that
    // command on the form.
    m_oForm->Execute(FilterID);
}

// ---- selector: InitFilter and the rest of IZonItemsSelector -----------------------------

void ctxItems::InitFilter(const std::string& PriceListType, const std::string& Currency,
                          const std::string& Measure, const std::string& Supplier,
                          const std::string& DiscountSchema, const std::string& Store) {
    // Each argument that equals the null GUID or the value in use changes nothing.
    try {
        bool fetch = false;
        if (TakeFilter(PriceListType, m_oSel.PriceListType)) {
            pvDropPrices();
            fetch = true;
        }
        if (TakeFilter(Supplier, m_oSel.Supplier)) {
            pvDropPrices();
            fetch = true;
        }
        // Prices computed in the old currency or measure go as well.
        if (TakeFilter(Currency, m_oSel.Currency)) pvDropComputedPrices();
        if (TakeFilter(Measure, m_oSel.Measure)) {
            m_oCacheDef->Drop(itemsets::MeasureRatiosBmks);
            pvDropComputedPrices();
        }
        if (TakeFilter(DiscountSchema, m_oSel.DiscountSchema)) {
            pvDropDiscounts();
            fetch = true;
        }
        if (TakeFilter(Store, m_oSel.Store)) {
            pvDropStore();
            fetch = true;
        }
        // The bands show the selection afterwards, whether or not anything changed.
        if (m_oPricesExt) {
            m_oPricesExt->SetValue(kFltPriceListType, pelta::Variant(m_oSel.PriceListType));
            m_oPricesExt->SetValue(kFltCurrency, pelta::Variant(m_oSel.Currency));
            m_oPricesExt->SetValue(kFltMeasure, pelta::Variant(m_oSel.Measure));
        }
        if (m_oStoreExt) m_oStoreExt->SetValue(kFltStore, pelta::Variant(m_oSel.Store));
        if (m_oDiscountsExt)
            m_oDiscountsExt->SetValue(kFltDiscount, pelta::Variant(m_oSel.DiscountSchema));
        // A read is needed only for the price list, supplier, discount schema or store, and only
        // once a list exists; before that, the first fetch carries the new selection.
        if (fetch && m_rsList) m_oForm->Refresh();
    } catch (...) {
        // Errors reach the caller through RaiseError.
        RaiseError("IZonItemsSelector_InitFilter", kObject);
    }
}

bool ctxItems::InitMedia(const std::string& Type, const std::string& Value) {
    // Marks a change for pvReinit, which then drops Dimensions; setting the same values again
    // marks nothing.
    if (Type != m_sMediaType || Value != m_sMediaValue) m_bMediaChanged = true;
    m_sMediaType = Type;
    m_sMediaValue = Value;
    return true;
}

bool ctxItems::InitDimValue(const std::string& Dimension, const std::string& Value) {
    // Shares the change flag with InitMedia.
    if (Dimension != m_sDimension || Value != m_sDimValue) m_bMediaChanged = true;
    m_sDimension = Dimension;
    m_sDimValue = Value;
    return true;
}

std::string ctxItems::DiscountSchema() {
    return m_oSel.DiscountSchema;
}

std::string ctxItems::PriceListType() {
    return m_oSel.PriceListType;
}

// 0 is the group's column, 1... the columns of the other dimensions.
std::string ctxItems::GetColumnName(int32_t Index) {
    if (Index == 0) return kGroupColumn;
    // E.g. with dimension columns {"A", "B"}, 1 gives "A" and 2 gives "B", while 3 and any
    // negative index give "".
    if (Index < 0 || static_cast<size_t>(Index) > m_vDimColumns.size()) return {};
    return m_vDimColumns[static_cast<size_t>(Index) - 1];
}

}  // namespace PeltaNom15
