#include "library/pricelists/frmPriceListsDetails.h"
#include "library/reports/arPriceList.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/mdPriceLists.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmPriceListsDetails";
constexpr const char* kPriceFormat = "#,##0.00######";

DetailDefinition PriceListDetails() {
    DetailDefinition d;
    d.Caption = "Ценова листа";
    d.ObjectName = kObjectName;
    d.HelpID = 2410;
    d.LayoutKey = "{8D0C56A1-5B7E-4E0B-9C1F-3A2E6D4B7C11}";
    d.ListName = "ctxPriceLists";
    d.ReadOperation = "GetNomPriceListsDetails";
    d.UpdateOperation = "UpdNomPriceListsDetails";
    d.DeleteOperation = "DelNomPriceLists";
    d.Controls = {
        [] {
            ControlDecl c = Control("selContragents", ControlKind::Combo, "Контрагент:", "Cg_ID");
            c.Prompt = "Изберете контрагент";
            return c;
        }(),
        Control("cobPriceListType", ControlKind::Combo, "Ценова листа:", "PriceListType_ID"),
        Control("cobPriceFormType", ControlKind::Combo, "На база:", {}, "Ценообразуване"),
        Control("cobCgStore", ControlKind::Combo, "Среднопрет. от склад:", {}, "Ценообразуване"),
        Control("cobParentPlType", ControlKind::Combo, "Осн. ценова листа:", {}, "Ценообразуване"),
        Control("cobRoundType", ControlKind::Combo, "Закръгляване:", {}, "Ценообразуване"),
        Control("geCtl", ControlKind::Grid, "Цени"),
        Control("geItems", ControlKind::Grid, "Ценообразуване по продукти"),
        Control("geDimValues", ControlKind::Grid, "Ценообразуване по групи"),
        Control("gePromos", ControlKind::Grid, "Промоции"),
    };
    return d;
}

ColumnDecl ReadOnly(const char* Field, const char* Caption, const char* Format = "") {
    return Column(Field, Caption, EditorKind::None, true, Format);
}
ColumnDecl Hidden(const char* Field) {
    return Column(Field, Field, EditorKind::None, false);
}
ColumnDecl Shown(const char* Key, const char* Caption, const char* Format = kPriceFormat) {
    return Computed(Key, Caption, true, Format);
}

std::vector<ColumnDecl> RowColumns() {
    return {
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
}

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmPriceListsDetails>()); });

}  // namespace

frmPriceListsDetails::frmPriceListsDetails() : cDetailFrame(PriceListDetails()) {}

bool frmPriceListsDetails::pvInitForm() {
    m_oForm->SetCaption("Ценови листи");
    const GridDecl grids[] = {
        {"geCtl", 2411, RowColumns()},
        {"geItems",
         2412,
         {Column("Itm_ID", "Продукт/материал", EditorKind::Combo),
          ReadOnly("ItemCode", "Код продукт/материал"),
          Column("Measure_ID", "Мярка", EditorKind::Combo),
          Column("CoefficientA", "Надценка%", EditorKind::Number, true, kPriceFormat),
          Column("CoefficientB", "Добавка", EditorKind::Number, true, kPriceFormat),
          ReadOnly("DimValueName", "Група"), ReadOnly("ItemCategories", "Категории"),
          Hidden("ItemName"), Hidden("ID"), Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"),
          Hidden("LU"), Hidden("LD")}},
        {"geDimValues",
         2413,
         {Column("ListValue_ID", "Стойност", EditorKind::Combo),
          ReadOnly("ParentFullName", "Пълно име"),
          Column("CoefficientA", "Надценка%", EditorKind::Number, true, kPriceFormat),
          Column("CoefficientB", "Добавка", EditorKind::Number, true, kPriceFormat),
          Column("IsActive", "Активна", EditorKind::CheckBox), Hidden("ID"),
          Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"), Hidden("LU"), Hidden("LD")}},
        {"gePromos",
         2414,
         {Column("SeqNo", "№", EditorKind::Number, true, "#,##0"),
          Column("PromoPlType_ID", "Промоционална ценова листа", EditorKind::Combo),
          Column("FD", "От дата", EditorKind::Date), Column("TD", "До дата", EditorKind::Date),
          Column("IsDiscountActive", "Отстъпки", EditorKind::CheckBox),
          Column("IsActive", "Активна", EditorKind::CheckBox), Hidden("ID"),
          Hidden("PriceListType_ID"), Hidden("CU"), Hidden("CD"), Hidden("LU"), Hidden("LD")}},
    };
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
    g.AfterColUpdate = [this](const std::string& Column) { pvPriceWithVat(Column); };
    g.BeforeInitComboColumn = [this](const std::string& Column) {
        m_oGridExt_BeforeInitComboColumn(Column);
    };
    g.RowColChange = [this](const pelta::Variant&, const std::string&) {
        m_oGridExt_BeforeInitComboColumn("Measure_ID");
    };
    // A row's product is chosen in the items' list shown as its cell's selector.
    g.BeforeShowSelector = [this](const std::string& Column, bool& Cancel) {
        Cancel = true;
        try {
            if (Column == "ItemName") pvAddFromSelector();
        } catch (...) {
            ShowError("m_oGridExt_BeforeShowSelector", kObjectName, m_oDef.Caption);
        }
    };
    // A changed coefficient changes the rows' coefficients in force.
    for (IGridExtender* coefficients : {m_oItemsExt.get(), m_oDimValuesExt.get()}) {
        auto& e = coefficients->Events();
        e.AfterUpdate = [this] {
            if (pvApplyCoefficients()) m_oGridExt->Refresh();
        };
        e.AfterDelete = e.AfterUpdate;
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
    m_oItemsExt->Events().AfterColUpdate = [this](const std::string& Column) {
        if (Column != "Itm_ID") return;
        // The product's names and its base measure come from its price row.
        auto row = m_rsRows ? m_rsRows->clone() : RecordsetRef();
        if (!row || !row->find(FilterEquals("Itm_ID", C2Str(m_oItemsExt->CurrentValue("Itm_ID")))))
            return;
        for (const char* f : {"ItemCode", "ItemName", "DimValueName", "ItemCategories"})
            m_oItemsExt->SetCurrentValue(f, row->value(f));
        if (IsBlank(m_oItemsExt->CurrentValue("Measure_ID")))
            m_oItemsExt->SetCurrentValue("Measure_ID", row->value("ItemMeasure_ID"));
    };
    m_oPromosExt->Events().BeforeUpdate = [this](bool& Cancel) {
        if (IsBlank(m_oPromosExt->CurrentValue("PromoPlType_ID"))) {
            m_oForm->ShowMessage("gePromos", "Невалидна ценова листа");
            Cancel = true;
            return;
        }
        if (IsBlank(m_oPromosExt->CurrentValue("ID")))
            m_oPromosExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
    };

    m_oForm->AddCommand(kCmdCopy, "Копиране като нова ценова листа", "edit");
    m_oForm->AddCommand(kCmdAverages, "Зареждане среднопретеглени цени", "tools");
    m_oForm->AddCommand(kCmdCopyForming, "Копиране цени от ценообразуване", "tools");
    m_oForm->AddCommand(kCmdGenerate, "Ценообразуване на подчинени ценови листи", "tools");
    m_oForm->AddCommand(kCmdPrintList, "Печат на ценовата листа (PDF)", "tools");
    m_oForm->AddCommand(kCmdPreviewList, "Преглед на ценовата листа (PDF)", "tools");
    m_oForm->SetCommandTooltip(kCmdGenerate, "Ценообразуване на цени на подчинени ценови листи");
    m_oForm->AddCommand(kCmdSupplier, Printf("Вендор кодове/имена на доставчик: %1", "(Няма)"),
                        "tools");
    m_oForm->SetCommandTooltip(
        kCmdSupplier,
        "Доставчик, чиито вендор кодове и имена на продукти/материали се показват в редовете");

    m_oForm->SetControlList("cobPriceFormType", FormKinds(), "ID", {"Name"});
    m_oPriceListTypeExt = CreateFieldExtender(m_oForm.get(), "cobPriceListType");
    m_oPriceFormTypeExt = CreateFieldExtender(m_oForm.get(), "cobPriceFormType");
    m_oCgStoreExt = CreateFieldExtender(m_oForm.get(), "cobCgStore");
    m_oParentPlTypeExt = CreateFieldExtender(m_oForm.get(), "cobParentPlType");
    m_oRoundTypeExt = CreateFieldExtender(m_oForm.get(), "cobRoundType");
    if (!m_oPriceListTypeExt || !m_oPriceFormTypeExt || !m_oCgStoreExt || !m_oParentPlTypeExt ||
        !m_oRoundTypeExt)
        return false;
    m_oPriceListTypeExt->Events().Change = [this] {
        if (!m_bFilling) pvTypeChanged();
    };
    m_oPriceFormTypeExt->Events().Change = [this] {
        pvFormingChanged("PriceFormType", "cobPriceFormType");
    };
    m_oCgStoreExt->Events().Change = [this] { pvFormingChanged("CgStore_ID", "cobCgStore"); };
    m_oParentPlTypeExt->Events().Change = [this] {
        pvFormingChanged("ParentPlType_ID", "cobParentPlType");
    };
    m_oRoundTypeExt->Events().Change = [this] { pvFormingChanged("RoundType_ID", "cobRoundType"); };
    return true;
}

void frmPriceListsDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    m_lDefaultScale.reset();
    m_oRoundType.reset();
    m_oFormingMemo.reset();
    m_oFormingIndex[0] = -1;
    for (const char* name : {"Measures", "Currencies", "ItmDimensions", "ItmDimValues", "Store",
                             "RoundTypes", "Contragents"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    m_rsRows = RecordsetProperty(&Response, "Rows");
    m_rsItems = RecordsetProperty(&Response, "PriceListItem");
    m_rsDimValues = RecordsetProperty(&Response, "PriceListDimValues");
    m_rsPromos = RecordsetProperty(&Response, "PriceListPromos");
    m_rsTypes = RecordsetProperty(&Response, "PriceListType");
    m_rsRatios = RecordsetProperty(&Response, "ValidMeaRatios");
    m_oRows["Rows"] = m_rsRows;
    m_oRows["PriceListItem"] = m_rsItems;
    m_oRows["PriceListDimValues"] = m_rsDimValues;
    m_oRows["PriceListPromos"] = m_rsPromos;
    m_oRows["PriceListType"] = m_rsTypes;
    m_rsCursor = m_rsRows ? m_rsRows->clone() : RecordsetRef();
    m_oNoAverage.clear();
    if (Fetched) {
        // The averages of command 337 hold until the next fetch.
        m_oAvgCache.clear();
        m_oAvgByItem.clear();
    }
    pvBindLists();
    // The coefficients in force as read are what the rows hold.
    if (m_rsRows && pvApplyCoefficients()) m_rsRows->updateBatch();
    if (!Fetched) pvFillControls();
}

void frmPriceListsDetails::pvBindLists() {
    if (auto r = Reference("Contragents"))
        m_oForm->SetControlList("selContragents", r, "ID", {"Name"});
    if (m_rsTypes) {
        m_oForm->SetControlList("cobPriceListType", m_rsTypes, "ID", {"Name"});
        m_oForm->SetControlList("cobParentPlType", m_rsTypes, "ID", {"Name"});
        m_oPromosExt->SetColumnList("PromoPlType_ID", m_rsTypes, "ID", {"Name"});
    }
    if (auto r = Reference("Store")) m_oForm->SetControlList("cobCgStore", r, "ID", {"Name"});
    if (auto r = Reference("RoundTypes"))
        m_oForm->SetControlList("cobRoundType", r, "ID", {"Name"});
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
        auto items = pelta::makeRef<pelta::Recordset>();
        items->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
        items->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 250});
        items->open();
        std::unordered_set<std::string> seen;
        auto rows = m_rsRows->clone();
        if (rows->recordCount() > 0)
            for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
                const std::string id = C2Str(rows->value("Itm_ID"));
                if (id.empty() || !seen.insert(id).second) continue;
                items->addNew();
                items->setValue("ID", pelta::Variant(id));
                items->setValue("Name", rows->value("ItemName"));
                items->update();
            }
        items->updateBatch();
        m_oItemsExt->SetColumnList("Itm_ID", items, "ID", {"Name"});
    }
}

void frmPriceListsDetails::pvNewRecord() {
    const std::string id = pelta::newGuidString();
    m_rsHead->setValue("ID", pelta::Variant(id));
    if (!m_oCopy) return;
    m_rsHead->setValue("Cg_ID", pelta::Variant(m_oCopy->Contragent));
    m_rsHead->setValue("PriceListType_ID", pelta::Variant(m_oCopy->Type));
    if (!m_rsRows) return;
    for (const auto& row : m_oCopy->Rows) {
        m_rsRows->addNew();
        for (const auto& [field, value] : row)
            if (m_rsRows->fieldIndex(field) >= 0) m_rsRows->setValue(field, value);
        m_rsRows->setValue("ID", pelta::Variant(pelta::newGuidString()));
        m_rsRows->setValue("PriceList_ID", pelta::Variant(id));
        m_rsRows->update();
    }
}

void frmPriceListsDetails::pvFillControls() {
    m_bFilling = true;
    if (m_rsHead && m_rsHead->recordCount() > 0) {
        m_rsHead->moveFirst();
        m_oForm->SetControlValue("selContragents", m_rsHead->value("Cg_ID"));
        m_oForm->SetControlValue("cobPriceListType", m_rsHead->value("PriceListType_ID"));
    }
    m_bFilling = false;
    pvShowForming();
    if (m_rsRows) m_oGridExt->Bind(m_rsRows);
    if (m_rsItems) m_oItemsExt->Bind(m_rsItems);
    if (m_rsDimValues) m_oDimValuesExt->Bind(m_rsDimValues);
    if (m_rsPromos) m_oPromosExt->Bind(m_rsPromos);
    const bool saved = !m_sKey.empty();
    m_oForm->EnableCommand(kCmdDelete, saved);
    m_oForm->EnableCommand(kCmdCopy, saved);
    m_oForm->EnableCommand(kCmdGenerate, saved);
}

// The forming controls show the settings of the type chosen.
void frmPriceListsDetails::pvShowForming() {
    m_bFilling = true;
    auto type = pvTypeRow();
    auto value = [&](const char* f) { return type ? type->value(f) : pelta::Variant::null(); };
    m_oForm->SetControlValue("cobPriceFormType", value("PriceFormType"));
    m_oForm->SetControlValue("cobCgStore", value("CgStore_ID"));
    m_oForm->SetControlValue("cobParentPlType", value("ParentPlType_ID"));
    m_oForm->SetControlValue("cobRoundType", value("RoundType_ID"));
    m_bFilling = false;
}

RecordsetRef frmPriceListsDetails::pvTypeRow() {
    const std::string type = pvType();
    if (!m_rsTypes || type.empty()) return {};
    auto row = m_rsTypes->clone();
    if (row->recordCount() == 0 || !row->find(FilterEquals("ID", type))) return {};
    return row;
}

bool frmPriceListsDetails::pvIsModified() {
    for (const auto& rs : {m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes})
        if (HasPending(rs)) return true;
    for (IGridExtender* g :
         {m_oGridExt.get(), m_oItemsExt.get(), m_oDimValuesExt.get(), m_oPromosExt.get()})
        if (g->EditState()) return true;
    return false;
}

bool frmPriceListsDetails::pvIsCorrect() {
    if (pvType().empty()) {
        m_oForm->ShowMessage("cobPriceListType", "Невалидна ценова листа");
        return false;
    }
    if (pvContragent().empty()) {
        m_oForm->ShowMessage("selContragents", "Моля изберете контрагент");
        return false;
    }
    if (!m_oGridExt->ValidateRows() || !m_oItemsExt->ValidateRows()) return false;
    if (IsBlank(m_oForm->ControlValue("cobPriceFormType"))) {
        m_oForm->ShowMessage("cobPriceFormType", "Моля изберете тип");
        return false;
    }
    if (!m_oDimValuesExt->ValidateRows() || !m_oPromosExt->ValidateRows()) return false;
    // A product in one measure once.
    if (m_rsRows && m_rsRows->recordCount() > 0) {
        std::unordered_set<std::string> seen;
        auto rows = m_rsRows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            const std::string key =
                C2Str(rows->value("Itm_ID")) + "|" + C2Str(rows->value("Measure_ID"));
            if (seen.insert(key).second) continue;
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
void frmPriceListsDetails::pvUpload() {
    const pelta::Variant user(m_oConnection->CurrentUserID());
    const pelta::Variant now(pelta::now());
    for (const auto& rs : {m_rsRows, m_rsItems, m_rsDimValues, m_rsPromos, m_rsTypes})
        StampPending(rs, user, now);
}

void frmPriceListsDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Contragents", pelta::Variant(pvContragent()));
    Request.writeProperty("PriceList", pelta::Variant(pvType()));
    auto put = [&](const char* name, const RecordsetRef& rs) {
        if (rs) Request.writeProperty(name, pelta::Variant(pelta::ObjectRef(rs)));
    };
    put("Rows", m_rsRows);
    put("PriceListDimValues", m_rsDimValues);
    put("PriceListItem", m_rsItems);
    put("PriceListType", m_rsTypes);
    put("PriceListPromos", m_rsPromos);
    if (!m_sSupplCg.empty()) Request.writeProperty("SupplCg_ID", pelta::Variant(m_sSupplCg));
}

// The service names the row that repeats a product, a product's
// coefficients or a value's coefficients.
cDetailFrame::SaveRefusal frmPriceListsDetails::pvSaveRefused(pelta::PropertyBag& Response,
                                                              pelta::PropertyBag&, int32_t) {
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

void frmPriceListsDetails::pvShowDuplicate(IGridExtender* Grid, const RecordsetRef& Rows,
                                           const RecordsetRef& Dup, const std::string& Text,
                                           const std::string& Title) {
    if (Rows && Rows->recordCount() > 0) {
        auto row = Rows->clone();
        if (row->find(FilterEquals("ID", C2Str(Dup->value("ID")))))
            Grid->SetCurrentBookmark(row->bookmark());
    }
    m_oForm->ShowMessage(Grid->GridName(), Text, Title);
}

// The saved price list printed to a file the person chooses.
void frmPriceListsDetails::pvPrintList() {
    try {
        if (!m_rsHead || m_rsHead->recordCount() == 0) return;
        m_rsHead->moveFirst();
        std::string file = "Ценова листа.pdf";
        if (!m_oForm->SaveFileDialog("Ценови листи", "PDF документ|*.pdf", {}, file)) return;
        PrintPriceList(m_oForm.get(), m_oConnection.get(), C2Str(m_rsHead->value("ID")), pvType(),
                       file);
    } catch (...) {
        ShowError("pvPrintList", kObjectName, m_oDef.Caption);
    }
}

bool frmPriceListsDetails::pvExecute(int32_t CommandID) {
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
        case kCmdPreviewList:
            pvPrintList();
            return true;
        default:
            return false;
    }
}

void frmPriceListsDetails::Terminate() {
    for (IGridExtender* g :
         {m_oGridExt.get(), m_oItemsExt.get(), m_oDimValuesExt.get(), m_oPromosExt.get()})
        if (g) g->Events() = {};
    for (auto* f : {&m_oPriceListTypeExt, &m_oPriceFormTypeExt, &m_oCgStoreExt, &m_oParentPlTypeExt,
                    &m_oRoundTypeExt}) {
        if (*f) (*f)->Events() = {};
        f->reset();
    }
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
    TerminateRefs(m_oItemsSelector, m_oSupplierSelector);
    m_oCopy.reset();
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
