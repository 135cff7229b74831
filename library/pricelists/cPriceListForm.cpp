/*
 * Drives the price-list detail screen on top of cDetailFrame: a grid of price rows, two grids of
 * mark-up coefficients (by product and by group value), and a grid of promotional price lists.
 * pvInitLists creates the four grids and wires their events. It must run before pvTakeLists,
 * because the list binding that pvTakeLists triggers uses those grids without checking them. A
 * service response flows through pvTakeLists and pvTakeRows into the recordsets, reference lists
 * and caches, and pvBindGrids then shows them. Before saving, the lists are checked, stamped and
 * written into the request; a refusal for duplicates selects the repeated row, and pvExecuteShared
 * dispatches the form's extra commands.
 */
#include "library/pricelists/cPriceListForm.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/mdPriceLists.h"
#include "library/reports/arPriceList.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// This is the name under which ShowError reports this class's errors.
constexpr const char* kObjectName = "cPriceListForm";
// Prices show two decimals and up to eight when present; margins show up to seven.
constexpr const char* kPriceFormat = "#,##0.00######";
constexpr const char* kMarginFormat = "#,##0.00#####";

// ReadOnly columns have no editor. Hidden ones differ by passing false where ReadOnly passes true,
// and use the field name as their caption. Shown columns go through Computed and default to the
// price format.
ColumnDecl ReadOnly(const char* Field, const char* Caption, const char* Format = "") {
    return Column(Field, Caption, EditorKind::None, true, Format);
}
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}
ColumnDecl Shown(const char* Key, const char* Caption, const char* Format = kPriceFormat) {
    return Computed(Key, Caption, true, Format);
}

// The order of the list is the order of the columns. The margin option adds two columns and
// renames one.
std::vector<ColumnDecl> RowColumns(bool Margins) {
    std::vector<ColumnDecl> c = {
        Computed("Icon", "Икона"),
        ReadOnly("ItemCode", "Код продукт/материал"),
        ReadOnly("ItemBarCode", "Баркод продукт/материал"),
        Shown("SupplItemCode", "Вендор код на продукт/материал", ""),
        Shown("SupplItemName", "Вендор име на продукт/материал", ""),
        Column("ItemName", "Продукт/материал", EditorKind::Selector),
        Column("Measure_ID", "Мярка", EditorKind::Combo),
        Column("BasePrice", "Цена", EditorKind::Number, true, kPriceFormat),
        Column("BasePriceWithVat", "Цена с ДДС", EditorKind::Number, true, kPriceFormat),
        Column("Currency_ID", "Валута", EditorKind::Combo),
        Column("Rate", "Курс", EditorKind::Number, true, "#,##0.0#######"),
        Column("IsVat", "ДДС вкл. в цената", EditorKind::CheckBox),
        Column("Note", "Забележка", EditorKind::Text),
        ReadOnly("DimValueName", "Група"),
        ReadOnly("PltDimValueName", "Група 2"),
        ReadOnly("SupplPlPrice", "Последна доставна", kPriceFormat),
        Column("SupplPlCurrency_ID", "Валута последна доставна", EditorKind::None),
        Shown("AvgPriceShown", "Среднопретеглена"),
        ReadOnly("ParentPlPrice", "Осн. ценова листа", kPriceFormat),
        ReadOnly("ParentPlPriceWithVat", "Осн. ценова листа с ДДС", kPriceFormat),
        Column("ParentPlCurrency_ID", "Валута осн. ценова листа", EditorKind::None),
        Shown("DiffSum", "Разлика"),
        Shown("DiffPrc", "Разлика%", "#,##0.00"),
        ReadOnly("CoefficientA", "Надценка%", kPriceFormat),
        ReadOnly("CoefficientB", "Добавка", kPriceFormat),
        Shown("FinalPrice", "Цена"),
        Shown("FinalPriceWithVat", "Цена с ДДС"),
        Shown("CurrentDiffSum", "Разлика"),
        Shown("CurrentDiffPrc", "Разлика%", "#,##0.00"),
        Shown("ParentDiffSum", "Базова разлика"),
        Shown("ParentDiffPrc", "Базова разлика%", "#,##0.00"),
        ReadOnly("ItemVat", "ДДС на продукт/материал", "#,##0.00"),
        ReadOnly("ItemVatPriceScale", "Прецизност цена с ДДС", "#,##0"),
        Hidden("CU"),
        Hidden("CD"),
        Hidden("LU"),
        Hidden("LD"),
        Hidden("ID"),
        Hidden("Itm_ID"),
        Hidden("AvgPrice"),
        Hidden("DimValue_ID"),
        Hidden("ItemMeasure_ID"),
        Hidden("PltDimValue_ID"),
        Hidden("PriceList_ID"),
        Hidden("Cg_ID"),
        Hidden("ItemCategories"),
    };
    if (!Margins) return c;
    // The margin beside the mark-up; the VAT and duty rates named as rates.
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i].Key == "CoefficientA") {
            c.insert(c.begin() + static_cast<std::ptrdiff_t>(i),
                     Shown("CoefficientMarge", "Марж%", kMarginFormat));
            ++i;
        } else if (c[i].Key == "ItemVat") {
            c[i].Caption = "ДДС ставка на продукт/материал";
        } else if (c[i].Key == "ItemVatPriceScale") {
            c.insert(c.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     ReadOnly("DutyTariffPrc", "Мито ставка на продукт/материал", "#,##0.00"));
            // The duty rate goes right after the VAT price scale. Only hidden columns follow, so
            // the loop stops here.
            break;
        }
    }
    return c;
}

// A margin typed into a coefficients' row, beside its mark-up.
ColumnDecl Margin() {
    ColumnDecl c = Computed("CoefficientMarge", "Марж%", true, kMarginFormat);
    c.Editor = EditorKind::Number;
    return c;
}

// When margins are shown, the margin comes right before the mark-up, as in the rows grid.
std::vector<ColumnDecl> ItemColumns(bool Margins) {
    std::vector<ColumnDecl> c = {Column("Itm_ID", "Продукт/материал", EditorKind::Combo),
                                 ReadOnly("ItemCode", "Код продукт/материал"),
                                 Column("Measure_ID", "Мярка", EditorKind::Combo)};
    if (Margins) c.push_back(Margin());
    // Each declaration is copied out of the initializer list and then moved into c.
    for (ColumnDecl d :
         {Column("CoefficientA", "Надценка%", EditorKind::Number, true, kPriceFormat),
          Column("CoefficientB", "Добавка", EditorKind::Number, true, kPriceFormat),
          ReadOnly("DimValueName", "Група"), ReadOnly("ItemCategories", "Категории"),
          Hidden("ItemName"), Hidden("ID"), Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"),
          Hidden("LU"), Hidden("LD")})
        c.push_back(std::move(d));
    return c;
}

std::vector<ColumnDecl> DimValueColumns(bool Margins) {
    std::vector<ColumnDecl> c = {Column("ListValue_ID", "Стойност", EditorKind::Combo),
                                 ReadOnly("ParentFullName", "Пълно име")};
    // The margin is placed just before the mark-up here as well.
    if (Margins) c.push_back(Margin());
    for (ColumnDecl d :
         {Column("CoefficientA", "Надценка%", EditorKind::Number, true, kPriceFormat),
          Column("CoefficientB", "Добавка", EditorKind::Number, true, kPriceFormat),
          Column("IsActive", "Активна", EditorKind::CheckBox), Hidden("ID"),
          Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"), Hidden("LU"), Hidden("LD")})
        c.push_back(std::move(d));
    return c;
}

}  // namespace

// m_bMargins decides which column sets pvInitLists builds.
cPriceListForm::cPriceListForm(DetailDefinition Def, bool Margins)
    : cDetailFrame(std::move(Def)), m_bMargins(Margins) {}

bool cPriceListForm::pvInitLists() {
    const GridDecl grids[] = {
        {"geCtl", 2411, RowColumns(m_bMargins)},
        {"geItems", 2412, ItemColumns(m_bMargins)},
        {"geDimValues", 2413, DimValueColumns(m_bMargins)},
        {"gePromos",
         2414,
         {Column("SeqNo", "№", EditorKind::Number, true, "#,##0"),
          Column("PromoPlType_ID", "Промоционална ценова листа", EditorKind::Combo),
          Column("FD", "От дата", EditorKind::Date), Column("TD", "До дата", EditorKind::Date),
          Column("IsDiscountActive", "Отстъпки", EditorKind::CheckBox),
          Column("IsActive", "Активна", EditorKind::CheckBox), Hidden("ID"),
          Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"), Hidden("LU"), Hidden("LD")}},
    };
    // If the grids cannot be created, no event is wired and the caller gets false.
    if (!pvCreateGrids(grids)) return false;
    m_oGridExt = Grid("geCtl");
    m_oItemsExt = Grid("geItems");
    m_oDimValuesExt = Grid("geDimValues");
    m_oPromosExt = Grid("gePromos");
    m_oGridExt->SetMultiSelect(true);

    auto& g = m_oGridExt->Events();
    g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                         pelta::Variant& Value) { m_oGridExt_FetchData(Bookmark, Column, Value); };
    g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    // Errors are reported here rather than passed back into the grid.
    g.CompleteRows = [this] {
        try {
            pvWholeRows();
        } catch (...) {
            ShowError("m_oGridExt_CompleteRows", kObjectName, m_oDef.Caption);
        }
    };
    // A new currency takes its rate first, and only then does pvPriceWithVat run for the changed
    // column.
    g.AfterColUpdate = [this](const std::string& Column) {
        if (Column == "Currency_ID") pvTakeCurrencyRate();
        pvPriceWithVat(Column);
    };
    g.BeforeInitComboColumn = [this](const std::string& Column) {
        m_oGridExt_BeforeInitComboColumn(Column);
    };
    // Entering any row sets up the measure column's list again, for the row just entered.
    g.RowColChange = [this](const pelta::Variant&, const std::string&) {
        m_oGridExt_BeforeInitComboColumn("Measure_ID");
    };
    // A row's product is chosen in the items' list shown as its cell's selector.
    g.BeforeShowSelector = [this](const std::string& Column, bool& Cancel) {
        // Cancel is set before anything can throw, so the grid never opens its own selector, even
        // after an error. Only ItemName opens the items' selector instead.
        Cancel = true;
        try {
            if (Column == "ItemName") pvAddFromSelector();
        } catch (...) {
            ShowError("m_oGridExt_BeforeShowSelector", kObjectName, m_oDef.Caption);
        }
    };
    // A changed coefficient changes the rows' coefficients in force, as soon
    // as it is typed: the rows' forming prices follow the row being edited.
    for (IGridExtender* coefficients : {m_oItemsExt.get(), m_oDimValuesExt.get()}) {
        auto& e = coefficients->Events();
        e.AfterUpdate = [this] {
            if (pvApplyCoefficients()) m_oGridExt->Refresh();
        };
        // Deleting a coefficients row applies the coefficients again, just as saving one does.
        e.AfterDelete = e.AfterUpdate;
        e.AfterColUpdate = [this](const std::string&) {
            if (pvApplyCoefficients()) m_oGridExt->Refresh();
        };
        // coefficients is captured so one handler serves both grids. Each new row gets a fresh
        // GUID, and only the items grid requires a product and a measure before a row is kept.
        e.BeforeUpdate = [this, coefficients](bool& Cancel) {
            if (IsBlank(coefficients->CurrentValue("ID")))
                coefficients->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
            if (coefficients == m_oItemsExt.get() &&
                (IsBlank(m_oItemsExt->CurrentValue("Itm_ID")) ||
                 IsBlank(m_oItemsExt->CurrentValue("Measure_ID")))) {
                m_oForm->ShowMessage("geItems", "Невалиден продукт");
                Cancel = true;
            }
        };
    }
    // The handler just set for the items grid is moved into this wrapper and called last. The
    // product's code, name, group and categories are therefore filled in before the coefficients
    // are applied.
    auto follow = std::move(m_oItemsExt->Events().AfterColUpdate);
    m_oItemsExt->Events().AfterColUpdate = [this, follow](const std::string& Column) {
        if (Column == "Itm_ID") {
            // The product's names and its base measure come from its price row.
            auto row = m_rsRows ? m_rsRows->clone() : RecordsetRef();
            if (row &&
                row->find(FilterEquals("Itm_ID", C2Str(m_oItemsExt->CurrentValue("Itm_ID"))))) {
                for (const char* f : {"ItemCode", "ItemName", "DimValueName", "ItemCategories"})
                    m_oItemsExt->SetCurrentValue(f, row->value(f));
                // A measure already chosen is kept; the product's base measure only fills an empty
                // one.
                if (IsBlank(m_oItemsExt->CurrentValue("Measure_ID")))
                    m_oItemsExt->SetCurrentValue("Measure_ID", row->value("ItemMeasure_ID"));
            }
        }
        follow(Column);
    };
    m_oPromosExt->Events().BeforeUpdate = [this](bool& Cancel) {
        if (IsBlank(m_oPromosExt->CurrentValue("PromoPlType_ID"))) {
            m_oForm->ShowMessage("gePromos", "Невалидна ценова листа");
            Cancel = true;
            return;
        }
        // The ID is assigned only after the check passes, so a refused row gets none.
        if (IsBlank(m_oPromosExt->CurrentValue("ID")))
            m_oPromosExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
    };

    // The margin of a coefficients' row is its mark-up's, and a margin typed
    // sets the mark-up.
    if (m_bMargins)
        for (auto [grid, rows] : {std::pair{m_oItemsExt.get(), &m_rsItems},
                                  std::pair{m_oDimValuesExt.get(), &m_rsDimValues}}) {
            auto& e = grid->Events();
            e.FetchData = [this, grid, rows](const pelta::Variant& Bookmark,
                                             const std::string& Column, pelta::Variant& Value) {
                pvMarginOf(grid, *rows, Bookmark, Column, Value);
            };
            // For the items grid, previous is the product wrapper above. A typed margin is turned
            // into its mark-up first; the product fill and the coefficients follow.
            auto previous = std::move(e.AfterColUpdate);
            e.AfterColUpdate = [this, grid, previous](const std::string& Column) {
                pvMarginTyped(grid, Column);
                if (previous) previous(Column);
            };
        }

    m_oForm->AddCommand(kCmdCopy, "Копиране като нова ценова листа", "edit");
    m_oForm->AddCommand(kCmdAverages, "Зареждане среднопретеглени цени", "tools");
    m_oForm->AddCommand(kCmdCopyForming, "Копиране цени от ценообразуване", "tools");
    m_oForm->AddCommand(kCmdGenerate, "Ценообразуване на подчинени ценови листи", "tools");
    m_oForm->AddCommand(kCmdPrintList, "Печат на ценовата листа (PDF)", "tools");
    m_oForm->AddCommand(kCmdPreviewList, "Преглед на ценовата листа (PDF)", "tools");
    m_oForm->SetCommandTooltip(kCmdGenerate, "Ценообразуване на цени на подчинени ценови листи");
    // The supplier command's caption starts with "(Няма)".
    m_oForm->AddCommand(kCmdSupplier, Printf("Вендор кодове/имена на доставчик: %1", "(Няма)"),
                        "tools");
    m_oForm->SetCommandTooltip(
        kCmdSupplier,
        "Доставчик, чиито вендор кодове и имена на продукти/материали се показват в редовете");
    return true;
}

void cPriceListForm::pvTakeLists(pelta::PropertyBag& Response, bool Fetched) {
    // The cached default scale and round type are dropped, so they are read again from the new
    // lists.
    m_lDefaultScale.reset();
    m_oRoundType.reset();
    for (const char* name : {"Measures", "Currencies", "CurrencyRatios", "ItmDimensions",
                             "ItmDimValues", "Store", "RoundTypes", "Contragents"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    m_rsItems = RecordsetProperty(&Response, "PriceListItem");
    m_rsDimValues = RecordsetProperty(&Response, "PriceListDimValues");
    m_rsPromos = RecordsetProperty(&Response, "PriceListPromos");
    m_rsTypes = RecordsetProperty(&Response, "PriceListType");
    m_oRows["PriceListItem"] = m_rsItems;
    m_oRows["PriceListDimValues"] = m_rsDimValues;
    m_oRows["PriceListPromos"] = m_rsPromos;
    m_oRows["PriceListType"] = m_rsTypes;
    // A response without "More" means every row has come.
    m_bMoreRows = Response.readProperty("More", pelta::Variant(false)).toBool();
    // Only a fetch clears the averages. Other responses keep the averages already loaded.
    if (Fetched) {
        // The averages of command 337 hold until the next fetch.
        m_oAvgCache.clear();
        m_oAvgByItem.clear();
    }
    pvTakeRows(RecordsetProperty(&Response, "Rows"),
               RecordsetProperty(&Response, "ValidMeaRatios"));
}

void cPriceListForm::pvTakeRows(const RecordsetRef& Rows, const RecordsetRef& Ratios) {
    m_rsRows = Rows;
    m_rsRatios = Ratios;
    m_oRows["Rows"] = m_rsRows;
    // The ratio and no-average caches belong to the old rows, so they are emptied along with them.
    // m_rsCursor is a second cursor over the new rows.
    m_rsCursor = m_rsRows ? m_rsRows->clone() : RecordsetRef();
    m_oRatios.clear();
    m_oNoAverage.clear();
    pvBindLists();
    // The coefficients in force as read are what the rows hold.
    if (m_rsRows && pvApplyCoefficients()) m_rsRows->updateBatch();
}

void cPriceListForm::pvBindLists() {
    // Each combo list is set only when its reference list is present.
    if (m_rsTypes) m_oPromosExt->SetColumnList("PromoPlType_ID", m_rsTypes, "ID", {"Name"});
    if (auto r = Reference("Measures")) {
        m_oGridExt->SetColumnList("Measure_ID", r, "ID", {"Code"});
        m_oItemsExt->SetColumnList("Measure_ID", r, "ID", {"Code"});
    }
    if (auto r = Reference("Currencies")) {
        m_oGridExt->SetColumnList("Currency_ID", r, "ID", {"Code"});
        m_oGridExt->SetColumnList("SupplPlCurrency_ID", r, "ID", {"Code"});
        m_oGridExt->SetColumnList("ParentPlCurrency_ID", r, "ID", {"Code"});
    }
    if (auto r = Reference("ItmDimValues"))
        m_oDimValuesExt->SetColumnList("ListValue_ID", r, "ID", {"FullName"});
    // The products of the coefficients are those of the price list.
    if (m_rsRows) {
        // This list holds each product once, by ID and name, for the items grid's product combo.
        auto items = pelta::makeRef<pelta::Recordset>();
        items->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
        items->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 250});
        items->open();
        auto rows = m_rsRows->clone();
        const int item = rows->fieldIndex("Itm_ID"), name = rows->fieldIndex("ItemName");
        if (rows->recordCount() > 0 && item >= 0 && name >= 0) {
            // The rows come in the order of their products' codes: a
            // product's rows (its measures, its currencies) one after another.
            pelta::Variant last;
            for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
                pelta::Variant id = rows->value(static_cast<size_t>(item));
                // Only a repeat of the product just before is skipped, so rows A (kg), A (pcs), B
                // give items A and B. A row without a product adds nothing. With no rows, or
                // without an Itm_ID or ItemName field, the combo gets an empty list.
                if (id.isNull() || SameValue(id, last)) continue;
                last = id;
                items->addNew();
                items->setValue(0, id);
                items->setValue(1, rows->value(static_cast<size_t>(name)));
                items->update();
            }
        }
        items->updateBatch();
        m_oItemsExt->SetColumnList("Itm_ID", items, "ID", {"Name"});
    }
}

void cPriceListForm::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    // The first fetch asks for only kFirstRows rows; pvWholeRows fetches the rest.
    Request.writeProperty("First", pelta::Variant(kFirstRows));
}

void cPriceListForm::pvWholeRows() {
    if (!m_bMoreRows) return;
    // The flag is cleared before the call, so the rows are asked for at most once, even when the
    // call fails or returns no rows.
    m_bMoreRows = false;
    m_oGridExt->SetMoreRows(false);
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(m_sKey));
    pvWriteFetchRequest(*request);
    // 0 is written after the shared request fields, in place of the kFirstRows written by
    // pvWriteFetchRequest.
    request->writeProperty("First", pelta::Variant(0));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.ReadOperation, request.get());
    auto rows = response ? RecordsetProperty(response.get(), "Rows") : RecordsetRef();
    if (!rows) return;
    // The current row's ID is kept so the same row can be selected again after rebinding. A value
    // that is not a GUID selects nothing.
    const std::string current =
        m_oGridExt->HasCurrentRow() ? C2Str(m_oGridExt->CurrentValue("ID")) : std::string();
    // Only the rows and their products' measures: the coefficients, the
    // promotions and the head stay as the form holds them.
    auto ratios = RecordsetProperty(response.get(), "ValidMeaRatios");
    // When the response has no ratios, the earlier ones are kept.
    pvTakeRows(rows, ratios ? ratios : m_rsRatios);
    m_oGridExt->Bind(m_rsRows);
    if (IsGuid(current)) m_oGridExt->MoveToRow(FilterEquals("ID", current));
}

void cPriceListForm::pvBindGrids() {
    // A list missing from the response leaves its grid as it was.
    if (m_rsRows) {
        m_oGridExt->Bind(m_rsRows);
        m_oGridExt->SetMoreRows(m_bMoreRows);
    }
    if (m_rsItems) m_oItemsExt->Bind(m_rsItems);
    if (m_rsDimValues) m_oDimValuesExt->Bind(m_rsDimValues);
    if (m_rsPromos) m_oPromosExt->Bind(m_rsPromos);
}

bool cPriceListForm::pvListsModified() {
    // Any pending change in a recordset, or any grid still in edit, counts as a modification.
    for (const auto& rs : {m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes})
        if (HasPending(rs)) return true;
    for (IGridExtender* g :
         {m_oGridExt.get(), m_oItemsExt.get(), m_oDimValuesExt.get(), m_oPromosExt.get()})
        if (g->EditState()) return true;
    return false;
}

bool cPriceListForm::pvRowsCorrect() {
    // A product in one measure once.
    if (m_rsRows && m_rsRows->recordCount() > 0) {
        // The key is product and measure only, so the same product and measure in another currency
        // also counts as a repeat. Example: rows (A, kg), (B, kg), (A, kg) select and report the
        // third row.
        std::unordered_set<std::string> seen;
        auto rows = m_rsRows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string key =
                C2Str(rows->value("Itm_ID")) + "|" + C2Str(rows->value("Measure_ID"));
            if (seen.insert(key).second) continue;
            // The grid moves to the second occurrence, so the person sees which row to change.
            m_oGridExt->SetCurrentBookmark(rows->bookmark());
            m_oForm->ShowMessage(
                "geCtl",
                Printf("За продукт '%1' в мярка '%2' вече има ред в тази ценова "
                       "листа.",
                       C2Str(rows->value("ItemName")),
                       MeasureCode(Reference("Measures"), C2Str(rows->value("Measure_ID")))),
                "Дублиране на продукт");
            return false;
        }
    }
    return true;
}

// Every changed row of every list is stamped.
void cPriceListForm::pvStampLists() {
    // Every changed row gets the same user and the same time.
    const pelta::Variant user(m_oConnection->CurrentUserID());
    const pelta::Variant now(pelta::now());
    for (const auto& rs : {m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes})
        StampPending(rs, user, now);
}

// The price-list types are read but not written back. The supplier is sent only when one is set.
void cPriceListForm::pvWriteLists(pelta::PropertyBag& Request) {
    auto put = [&](const char* name, const RecordsetRef& rs) {
        if (rs) Request.writeProperty(name, pelta::Variant(pelta::ObjectRef(rs)));
    };
    put("Rows", m_rsRows);
    put("PriceListDimValues", m_rsDimValues);
    put("PriceListItem", m_rsItems);
    put("PriceListPromos", m_rsPromos);
    if (!m_sSupplCg.empty()) Request.writeProperty("SupplCg_ID", pelta::Variant(m_sSupplCg));
}

// The service names the row that repeats a product, a product's
// coefficients or a value's coefficients.
cDetailFrame::SaveRefusal cPriceListForm::pvDuplicatesRefused(pelta::PropertyBag& Response) {
    // The three kinds are checked in this order, and only the first one found is shown. Handled
    // tells the caller the refusal is already explained; Show leaves it to the caller.
    if (auto dup = RecordsetProperty(&Response, "DupValues"); dup && dup->recordCount() > 0) {
        dup->moveFirst();
        pvShowDuplicate(m_oDimValuesExt.get(), m_rsDimValues, dup,
                        Printf("За стойност '%1' вече има дефиниция в тази ценова листа.",
                               C2Str(dup->value("ListValueName"))),
                        "Дублиране на стойност");
        return SaveRefusal::Handled;
    }
    if (auto dup = RecordsetProperty(&Response, "DupItems"); dup && dup->recordCount() > 0) {
        dup->moveFirst();
        pvShowDuplicate(m_oItemsExt.get(), m_rsItems, dup,
                        Printf("За продукт '%1' в мярка '%2' вече има дефиниция в тази ценова "
                               "листа.",
                               C2Str(dup->value("ItemName")), C2Str(dup->value("MeasureCode"))),
                        "Дублиране на продукт");
        return SaveRefusal::Handled;
    }
    if (auto dup = RecordsetProperty(&Response, "DupRows"); dup && dup->recordCount() > 0) {
        dup->moveFirst();
        pvShowDuplicate(m_oGridExt.get(), m_rsRows, dup,
                        Printf("За продукт '%1' в мярка '%2' вече има ред в тази ценова листа.",
                               C2Str(dup->value("ItemName")), C2Str(dup->value("MeasureCode"))),
                        "Дублиране на продукт");
        return SaveRefusal::Handled;
    }
    return SaveRefusal::Show;
}

void cPriceListForm::pvShowDuplicate(IGridExtender* Grid, const RecordsetRef& Rows,
                                     const RecordsetRef& Dup, const std::string& Text,
                                     const std::string& Title) {
    // When the named row cannot be found, the message still appears, without moving the grid.
    if (Rows && Rows->recordCount() > 0) {
        auto row = Rows->clone();
        if (row->find(FilterEquals("ID", C2Str(Dup->value("ID")))))
            Grid->SetCurrentBookmark(row->bookmark());
    }
    m_oForm->ShowMessage(Grid->GridName(), Text, Title);
}

bool cPriceListForm::pvExecuteShared(int32_t CommandID) {
    // Commands not listed return false, so the caller handles them.
    switch (CommandID) {
        case kCmdCopy:
            pvCopy();
            return true;
        case kCmdGenerate:
            pvGenerate();
            return true;
        case kCmdSupplier:
            pvChooseSupplier();
            return true;
        case kCmdAverages:
            pvLoadAverages();
            return true;
        case kCmdCopyForming:
            pvCopyForming();
            return true;
        case kCmdPrintList:
            pvPrintList();
            return true;
        case kCmdPreviewList:
            pvShowList();
            return true;
        default:
            return false;
    }
}

// The price list printed to a file the person chooses.
void cPriceListForm::pvPrintList() {
    try {
        // Nothing is printed without a loaded head row, or when the file dialog is cancelled.
        if (!m_rsHead || m_rsHead->recordCount() == 0) return;
        std::string file = "Ценова листа.pdf";
        if (!m_oForm->SaveFileDialog("Ценови листи", "PDF документ|*.pdf", {}, file)) return;
        PrintPriceList(m_oForm.get(), m_oConnection.get(), pvPriceListID(), pvType(), file);
    } catch (...) {
        ShowError("pvPrintList", kObjectName, m_oDef.Caption);
    }
}

// The price list on screen, one at a time.
void cPriceListForm::pvShowList() {
    try {
        if (!m_rsHead || m_rsHead->recordCount() == 0) return;
        // The report shown before is ended first, so only one is open at a time.
        TerminateRefs(m_oListReport);
        m_oListReport = ShowPriceList(m_oSite.get(), pvPriceListID(), pvType());
    } catch (...) {
        ShowError("pvShowList", kObjectName, m_oDef.Caption);
    }
}

void cPriceListForm::Terminate() {
    // The handlers are cleared first because they capture this. A grid event after this point
    // would otherwise run code of a form that is ending.
    for (IGridExtender* g :
         {m_oGridExt.get(), m_oItemsExt.get(), m_oDimValuesExt.get(), m_oPromosExt.get()})
        if (g) g->Events() = {};
    m_oGridExt.reset();
    m_oItemsExt.reset();
    m_oDimValuesExt.reset();
    m_oPromosExt.reset();
    m_rsRows.reset();
    m_rsItems.reset();
    m_rsDimValues.reset();
    m_rsPromos.reset();
    m_rsTypes.reset();
    m_rsRatios.reset();
    m_rsCursor.reset();
    TerminateRefs(m_oItemsSelector, m_oSupplierSelector, m_oListReport);
    m_oCopy.reset();
    // The base class ends last, after this class's grids, lists and selectors are dropped.
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
