// The checks a row of the item's lists passes before the grid accepts it:
// the values each list needs, the pairs and triples a list holds once, and
// the barcodes (the leading zero of (Auto), the check digit of the type with
// the offer to correct it, the characters of a weight template, a code
// twice). The first failing check refuses the row, which stays in edit.
#include <initializer_list>
#include <string_view>

#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/items/frmItemsDetails.h"
#include "library/items/mdBarcodeImage.h"
#include "platform/automation/decimal.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsDetails";
constexpr const char* kCaption = "Продукт/материал";

constexpr const char* kPriceTwice =
    "Този тип ценова листа, доставчик и мярка вече са въведени в списъка.";
constexpr const char* kPriceTwiceTitle = "Дублиране на запис в ценови листи";
constexpr const char* kPriceTwiceHint =
    "Използвайте селектора на доставчик или падащите списъци за избор на тип ценова листа или "
    "мярка, за да изберете различни стойности.";

bool Blank(const pelta::Variant& Value) {
    if (Value.isEmpty() || Value.isNull()) return true;
    return Value.isString() && Value.str().find_first_not_of(" \t") == std::string::npos;
}

// Whether a number cell holds a value above zero; a text that is no number
// is not.
bool Positive(const pelta::Variant& Value) {
    try {
        return Value.toDecimal() > pelta::Decimal(0);
    } catch (const pelta::Error&) {
        return false;
    }
}

// The weight template's characters: digits, ".", "w", "l", "d" and "c".
bool WeightTemplateCharacters(std::string_view Code) {
    for (const char c : Code)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'w' || c == 'l' || c == 'd' || c == 'c'))
            return false;
    return true;
}

// The type (Auto) takes a code of digits for, by its length.
int32_t AutoType(int32_t Type, const std::string& Code) {
    if (Type != bctAuto) return Type;
    return Code.size() == 13 ? bctEan13 : Code.size() == 12 ? bctUpcA : bctEan8;
}

}  // namespace

void frmItemsDetails::pvCreateRowRules() {
    static const char* const kGrids[] = {
        "gePriceList",  "geSupplPrice",  "geMeasures",     "geMinQuo",    "geParts",
        "geRatePrices", "geBarCodes",    "geItemsCodes",   "gePrefSuppl", "gePermissions",
        "geSimilar",    "geBomsDetails", "geMaterialBoms", "geShelves",   "geVariantDef"};
    for (const char* name : kGrids) {
        const std::string grid = name;
        m_oGrids[grid]->Events().BeforeUpdate = [this, grid](bool& Cancel) {
            try {
                if (!pvRowAccepted(grid)) Cancel = true;
            } catch (...) {
                Cancel = true;
                ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
            }
        };
    }
    // Partners and items of the rows are chosen in their lists.
    for (const char* name : {"gePriceList", "geSupplPrice", "geRatePrices", "geItemsCodes",
                             "gePrefSuppl", "geParts", "geSimilar", "geBomsDetails"}) {
        const std::string grid = name;
        m_oGrids[grid]->Events().BeforeShowSelector = [this, grid](const std::string& Column,
                                                                   bool& Cancel) {
            Cancel = true;
            try {
                pvPickForRow(grid, Column);
            } catch (...) {
                ShowError("m_oGridExt_BeforeShowSelector", kObjectName, kCaption);
            }
        };
    }
    // The stock of the lots is only shown.
    m_oGrids["geLotsSaldo"]->SetAllowEdit(false);
}

// The first of `Cells` left blank refuses the row with its message.
bool frmItemsDetails::pvRowFilled(const std::string& Grid, std::initializer_list<Needed> Cells) {
    IGridExtender* g = m_oGrids[Grid].get();
    for (const auto& [column, message] : Cells)
        if (Blank(g->CurrentValue(column))) {
            m_oForm->ShowMessage(Grid, message);
            return false;
        }
    return true;
}

// Whether another row of the grid holds the same values in `Columns`; text
// values are quoted, a blank one matches blanks, and the row is never its
// own duplicate.
bool frmItemsDetails::pvRowTwice(const std::string& Grid,
                                 std::initializer_list<const char*> Columns) {
    IGridExtender* g = m_oGrids[Grid].get();
    auto rows = g->Rows();
    if (!rows) return false;
    std::string criteria;
    for (const char* column : Columns) {
        if (rows->fieldIndex(column) < 0) continue;
        if (!criteria.empty()) criteria += " AND ";
        criteria += CellEquals(column, g->CurrentValue(column));
    }
    return !criteria.empty() && OtherRowMeets(rows, criteria, g->CurrentBookmark());
}

// Whether the current row's price-list type is one a sale price may take.
bool frmItemsDetails::pvSaleType(IGridExtender& Grid) {
    const std::string criteria = pvSaleTypes();
    auto types = Reference("PriceListType");
    if (criteria.empty() || !types) return true;
    return RowsWhere(types,
                     CellEquals("ID", Grid.CurrentValue("PriceList_ID")) + " AND " + criteria)
               ->recordCount() > 0;
}

bool frmItemsDetails::pvRowAccepted(const std::string& Grid) {
    IGridExtender* g = m_oGrids[Grid].get();
    if (!g->HasCurrentRow()) return true;
    if (Grid == "geMeasures") {
        if (!pvRowFilled(Grid, {{"RatioPerUnits", "Моля въведете количество"},
                                {"RatioCoeff", "Моля въведете отношение"}}))
            return false;
        if (!Positive(g->CurrentValue("RatioPerUnits"))) {
            m_oForm->ShowMessage(Grid, "Количеството трябва да е положителна стойност.",
                                 "Невалидно количество");
            return false;
        }
        if (!Positive(g->CurrentValue("RatioCoeff"))) {
            m_oForm->ShowMessage(Grid,
                                 "Стойността на коефициента трябва да е положителна стойност.",
                                 "Невалиден коефициент");
            return false;
        }
        if (!pvRowFilled(Grid, {{"Measure_ID", "Моля изберете мярка"}})) return false;
        // One facet per measure: the database holds no second.
        if (pvRowTwice(Grid, {"Measure_ID"})) {
            m_oForm->ShowMessage(Grid, "Тази мярка вече е въведена в списъка.",
                                 "Дублиране на запис във фасети на мерки",
                                 "Използвайте падащия списък за избор на мярка, за да изберете "
                                 "различна стойност.");
            return false;
        }
        return true;
    }
    if (Grid == "geMinQuo")
        return pvRowFilled(Grid, {{"CgStore_ID", "Моля изберете склад"},
                                  {"MinQuantity", "Моля въведете количество"},
                                  {"MaxQuantity", "Моля въведете количество"}});
    if (Grid == "geParts")
        return pvRowFilled(Grid, {{"PartItm_ID", "Моля изберете продукт/материал"},
                                  {"Measure_ID", "Моля изберете мярка"},
                                  {"Quantity", "Моля въведете количество"}});
    if (Grid == "geRatePrices")
        return pvRowFilled(Grid, {{"Cg_ID", "Моля изберете контрагент"},
                                  {"RatePrice", "Моля въведете нормативна цена"}});
    if (Grid == "gePermissions") return pvRowFilled(Grid, {{"Group_ID", "Моля изберете група"}});
    // What the database holds no row without.
    if (Grid == "geShelves") return pvRowFilled(Grid, {{"Shelf_ID", "Моля изберете стелаж"}});
    if (Grid == "geVariantDef") {
        if (Blank(g->CurrentValue("DimensionView")))
            g->SetCurrentValue("DimensionView", pelta::Variant(int32_t{1}));
        return pvRowFilled(Grid, {{"Dimension_ID", "Моля изберете дименсия"}});
    }
    if (Grid == "geBomsDetails" || Grid == "geMaterialBoms")
        return pvRowFilled(
            Grid, {{"Price", "Моля въведете цена"}, {"Quantity", "Моля въведете количество"}});
    if (Grid == "geItemsCodes") {
        if (!pvRowFilled(Grid, {{"Cg_ID", "Моля изберете контрагент"},
                                {"Measure_ID", "Моля изберете мярка"}}))
            return false;
        if (pvRowTwice(Grid, {"Measure_ID", "Cg_ID"})) {
            m_oForm->ShowMessage(Grid, "Този контрагент и тази мярка вече са въведени в списъка.",
                                 "Дублиране на запис в кодове на доставчици",
                                 "Използвайте селектора на контрагент или падащия списък за избор "
                                 "на мярка, за да изберете различни стойности.");
            return false;
        }
        // The code is what the row is for; the database holds no row without it.
        return pvRowFilled(Grid, {{"Code", "Моля въведете код"}});
    }
    if (Grid == "gePrefSuppl") {
        if (!pvRowFilled(Grid, {{"Cg_ID", "Моля изберете контрагент"},
                                {"Measure_ID", "Моля изберете мярка"}}))
            return false;
        if (pvRowTwice(Grid, {"Cg_ID", "Measure_ID"})) {
            m_oForm->ShowMessage(Grid, "Този доставчик и мярка вече са въведени в списъка.",
                                 "Дублиране на запис в предпочитани доставчици",
                                 "Използвайте селектора на доставчик или падащия списък за избор "
                                 "на мярка за да изберете различна стойност.");
            return false;
        }
        return true;
    }
    if (Grid == "gePriceList" || Grid == "geSupplPrice") {
        const bool supplier = Grid == "geSupplPrice";
        if (supplier) {
            // The supplier prices are of the site's supplier price-list type.
            if (Blank(g->CurrentValue("PriceList_ID")))
                g->SetCurrentValue("PriceList_ID", pvParameter("SupplPriceList_ID"));
            if (!pvRowFilled(Grid, {{"Currency_ID", "Моля изберете валута"},
                                    {"Measure_ID", "Моля изберете мярка"},
                                    {"Cg_ID", "Моля изберете контрагент"}}))
                return false;
        } else if (!pvRowFilled(Grid, {{"PriceList_ID", "Моля изберете тип ценова листа"},
                                       {"Currency_ID", "Моля изберете валута"},
                                       {"Measure_ID", "Моля изберете мярка"}})) {
            return false;
        } else if (!C2Bool(g->CurrentValue("IsAutoGener")) && !pvSaleType(*g)) {
            // A type the drop-down does not offer is no choice.
            g->SetCurrentValue("PriceList_ID", pelta::Variant());
            return pvRowFilled(Grid, {{"PriceList_ID", "Моля изберете тип ценова листа"}});
        }
        // A type holds one price per supplier and measure in each currency,
        // as the database keeps them.
        if (pvRowTwice(Grid, {"PriceList_ID", "Cg_ID", "Measure_ID", "Currency_ID"})) {
            m_oForm->ShowMessage(Grid, kPriceTwice, kPriceTwiceTitle, kPriceTwiceHint);
            return false;
        }
        return true;
    }
    if (Grid == "geSimilar") {
        if (!pvRowFilled(Grid, {{"LnkItm_ID", "Моля изберете продукт/материал"},
                                {"LnkType", "Моля изберете тип"}}))
            return false;
        if (pvRowTwice(Grid, {"LnkItm_ID", "LnkType"})) {
            m_oForm->ShowMessage(Grid, "Този продукт/материал и тип вече са въведени в списъка.",
                                 "Дублиране на запис в свързани продукти",
                                 "Използвайте селектора на продукт/материал или падащия списък "
                                 "за избор на тип, за да изберете различни стойности.");
            return false;
        }
        return true;
    }
    if (Grid == "geBarCodes") return pvBarCodeAccepted();
    return true;
}

// The partner or the item of a row, chosen in the partners' or the items'
// list shown as a selector (text typed in the cell finds it directly). An
// item brings what the row shows of it: its code, its base measure when the
// row has none, and for a bill's row its price; a related item its barcode,
// group and categories.
void frmItemsDetails::pvPickForRow(const std::string& Grid, const std::string& Column) {
    IGridExtender* g = m_oGrids[Grid].get();
    if (!g->HasCurrentRow()) return;
    const bool partner = Column == "CgName";
    if (!partner && Column != "ItemName") return;
    pelta::ObjectRef& selector = partner ? m_oPartnersSelector : m_oItemsSelector;
    if (!MakeSelector(m_oSite.get(), selector, [this, partner] {
            return partner ? CreateContragentsSelector(this) : CreateItemsSelector(this);
        })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1",
                               std::string(partner ? "ctxContragents" : "ctxItems")),
                        vbExclamation);
        return;
    }
    if (auto* list = pelta::query<cListFrame>(selector.get()))
        if (list->GridExtender()) list->GridExtender()->SetMultiSelect(false);
    const std::vector<CellChoice> chosen =
        ChooseForCell(*g, selector.get(), partner ? "Контрагенти" : "Продукти");
    if (chosen.empty()) return;
    const CellChoice& c = chosen.front();
    auto field = [&](const char* f) {
        return c.Row && c.Row->fieldIndex(f) >= 0 ? c.Row->value(f) : pelta::Variant::null();
    };
    auto set = [&](const char* column, const pelta::Variant& value) {
        if (auto rows = g->Rows(); rows && rows->fieldIndex(column) >= 0)
            g->SetCurrentValue(column, value);
    };
    if (partner) {
        set("Cg_ID", c.ID);
        set("CgName", c.Name);
        return;
    }
    set(Grid == "geParts" ? "PartItm_ID" : Grid == "geSimilar" ? "LnkItm_ID" : "Itm_ID", c.ID);
    set("ItemName", c.Name);
    set("ItemCode", field("Code"));
    if (auto rows = g->Rows();
        rows && rows->fieldIndex("Measure_ID") >= 0 && Blank(g->CurrentValue("Measure_ID")))
        set("Measure_ID", field("Measure_ID"));
    if (Grid == "geBomsDetails") set("Price", field("BasePrice"));
    if (Grid == "geSimilar") {
        set("ItemBarcode", field("BarCode1"));
        set("DimValueName", field("DimValueName"));
        set("ItemCategories", field("Categories"));
    }
}

bool frmItemsDetails::pvBarCodeAccepted() {
    const std::string grid = "geBarCodes";
    IGridExtender* g = m_oGrids[grid].get();
    if (!pvRowFilled(grid, {{"Code", "Моля въведете баркод"}})) return false;
    const pelta::Variant typeValue = g->CurrentValue("Type");
    const int32_t type = Blank(typeValue) ? bctAuto : C2Lng(typeValue);
    std::string code = C2Str(g->CurrentValue("Code"));
    // A code accepted once (corrected, or kept as typed after the question)
    // is not checked again when the row is validated anew: the leading zero
    // is taken once and nothing is asked twice.
    const double row = g->CurrentBookmark().isEmpty() ? 0 : g->CurrentBookmark().toDouble();
    const std::string typed = std::to_string(type) + "|" + code;
    if (auto a = m_oAcceptedBarCodes.find(row);
        a == m_oAcceptedBarCodes.end() || a->second != typed) {
        // (Auto) takes a code of up to thirteen characters without its leading zero.
        if (type == bctAuto && !code.empty() && code.size() <= 13 && code[0] == '0') {
            code.erase(0, 1);
            g->SetCurrentValue("Code", pelta::Variant(code));
        }
        if (type == bctWeight) {
            if (!WeightTemplateCharacters(code) &&
                m_oForm->MsgBox("Некоректни символи за теглови баркод. Допустими символи са само "
                                "цифри или '.', 'w', 'l', 'd' и 'c'.\r\n\r\nЖелаете ли да "
                                "продължите?",
                                vbYesNo | vbQuestion) != vbYes)
                return false;
        } else if (std::string corrected; !BarCodeCheckDigit(type, code, corrected)) {
            // Yes replaces the code with the corrected one, No keeps it as typed.
            if (m_oForm->MsgBox(Printf("Некоректна %1 контролна цифра.\r\n\r\nЖелаете ли "
                                       "автоматична корекция?",
                                       BarCodeTypeName(AutoType(type, code))),
                                vbYesNo | vbQuestion) == vbYes) {
                code = corrected;
                g->SetCurrentValue("Code", pelta::Variant(code));
            }
        }
    }
    m_oAcceptedBarCodes[row] = std::to_string(type) + "|" + code;
    if (pvRowTwice(grid, {"Code"})) {
        m_oForm->ShowMessage(grid, Printf("Баркод '%1' вече е въведен в списъка.", code),
                             "Дублиране на код",
                             "Използвайте текстовото поле, за да модифицирате кода");
        return false;
    }
    return true;
}

}  // namespace PeltaNom15
