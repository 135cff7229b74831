// The price rows as a person edits them: products added from the items
// selector, the row checks, the measures a product may take; and the form's
// commands over its record: a copy as a new price list, the vendor codes of
// a supplier, the generation of child price lists, another type chosen.
#include "library/contracts/Constants.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/cPriceListForm.h"
#include "library/pricelists/frmPriceListsGener.h"
#include "library/pricelists/mdPriceLists.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {
namespace rules = pelta::rules;

namespace {

// Passed as the object name to every ShowError and PrintError call in this file, so error reports
// name the form class.
constexpr const char* kObjectName = "cPriceListForm";
// One message, with its title and hint, shared by the row check in m_oGridExt_BeforeUpdate and the
// duplicate skip in AddItems.
constexpr const char* kDuplicate =
    "Този продукт/материал, в тази мерна единица вече са въведени в списъка.";
constexpr const char* kDuplicateTitle = "Дублиране на продукт/материал";
constexpr const char* kDuplicateHint =
    "Използвайте форма за избор на колона 'Продукт/материал' или падащ списък на колона 'Мярка', "
    "за да модифицирате стойностите.";

// Matches the four audit fields that AddItems stamps with the current user and time; pvCopy leaves
// them out so the new price list gets its own stamps.
bool IsAudit(const std::string& f) {
    return f == "CU" || f == "CD" || f == "LU" || f == "LD";
}

}  // namespace

// Returns the grid's selected bookmarks, or the current row's bookmark when nothing is selected.
// For example, one focused row and no selection gives a vector of one. The result is empty only
// when there is neither a selection nor a current row.
std::vector<pelta::Variant> cPriceListForm::pvChosenRows() {
    std::vector<pelta::Variant> chosen = m_oGridExt->SelectedBookmarks();
    if (chosen.empty() && m_oGridExt->HasCurrentRow())
        chosen.push_back(m_oGridExt->CurrentBookmark());
    return chosen;
}

// The checks run in order: head complete, product, measure, duplicates. The first failure sets
// Cancel and returns, so the row is not written. Only a row that passes every check gets its
// missing ID and prices filled in.
void cPriceListForm::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        if (!pvHeadComplete()) {
            Cancel = true;
            return;
        }
        const pelta::Variant item = m_oGridExt->CurrentValue("Itm_ID");
        // A blank product and the literal zero GUID string are both rejected.
        if (IsBlank(item) || C2Str(item) == "{00000000-0000-0000-0000-000000000000}") {
            m_oForm->ShowMessage("geCtl", "Невалиден продукт");
            Cancel = true;
            return;
        }
        const pelta::Variant measure = m_oGridExt->CurrentValue("Measure_ID");
        if (IsBlank(measure)) {
            m_oForm->ShowMessage("geCtl", "Моля изберете мярка");
            Cancel = true;
            return;
        }
        // A product may have a price in each currency of the list.
        const pelta::Variant self = m_oGridExt->CurrentBookmark();
        const pelta::Variant currency = m_oGridExt->CurrentValue("Currency_ID");
        // The duplicate search filters a clone, so the filter and cursor of m_rsRows behind the
        // grid stay as they were.
        auto others = m_rsRows->clone();
        // The filter is the same product and measure, plus the same currency when the row has one.
        // A row with a blank currency therefore clashes with any row of that product and measure,
        // whatever that row's currency.
        others->setFilter(FilterEquals("Itm_ID", C2Str(item)) + " AND " +
                          FilterEquals("Measure_ID", C2Str(measure)) +
                          (IsBlank(currency)
                               ? std::string()
                               : " AND " + FilterEquals("Currency_ID", C2Str(currency))));
        for (others->moveFirst(); !others->eof(); others->moveNext()) {
            // Once stored, the edited row is itself in the clone, so its own bookmark is skipped.
            // When the bookmark is empty, as for a row not yet stored, every match counts as a
            // duplicate.
            if (!self.isEmpty() && others->compareBookmarks(others->bookmark(), self) == 0)
                continue;
            m_oForm->ShowMessage("geCtl", kDuplicate, kDuplicateTitle, kDuplicateHint);
            Cancel = true;
            return;
        }
        // A row without a key gets a new GUID string, and blank prices become zero, so a row that
        // passes the checks is never saved with an empty price.
        if (IsBlank(m_oGridExt->CurrentValue("ID")))
            m_oGridExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
        if (IsBlank(m_oGridExt->CurrentValue("BasePrice")))
            m_oGridExt->SetCurrentValue("BasePrice", pelta::Variant(pelta::Decimal(0)));
        if (IsBlank(m_oGridExt->CurrentValue("BasePriceWithVat")))
            m_oGridExt->SetCurrentValue("BasePriceWithVat", pelta::Variant(pelta::Decimal(0)));
    } catch (...) {
        // Cancel is set before the error is shown, so an exception in any check keeps the row from
        // being written.
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, m_oDef.Caption);
    }
}

// Finds Currency in the CurrencyRatios reference and returns Rate / Units rounded to 8 places. For
// example, Rate 25 for Units 100 gives 0.25. When the reference has no Units column, Units is 1.
// The result is nullopt for an empty currency, a missing or empty reference, an unknown currency,
// a blank rate or units, or units near zero, which keeps the division from running.
std::optional<pelta::Decimal> cPriceListForm::pvCurrencyRate(const std::string& Currency) {
    auto rates = Reference("CurrencyRatios");
    if (Currency.empty() || !rates || rates->recordCount() == 0) return std::nullopt;
    auto row = rates->clone();
    // The lookup runs on a clone, so the shared reference keeps its own cursor.
    if (!row->find(FilterEquals("Currency_ID", Currency))) return std::nullopt;
    auto rate = OptDecimal(row->value("Rate"));
    auto units = row->fieldIndex("Units") >= 0 ? OptDecimal(row->value("Units"))
                                               : std::optional<pelta::Decimal>(1);
    if (!rate || !units || rules::isNearZero(*units)) return std::nullopt;
    return (*rate / *units).round(8);
}

// Writes the current row's currency rate into its Rate cell. When no rate is found, the cell keeps
// its old value. Errors are only printed, not shown to the user.
void cPriceListForm::pvTakeCurrencyRate() {
    try {
        if (auto rate = pvCurrencyRate(C2Str(m_oGridExt->CurrentValue("Currency_ID"))))
            m_oGridExt->SetCurrentValue("Rate", pelta::Variant(*rate));
    } catch (...) {
        PrintError("pvTakeCurrencyRate", kObjectName);
    }
}

// A row's measure is one of its product's valid measures.
void cPriceListForm::m_oGridExt_BeforeInitComboColumn(const std::string& Column) {
    try {
        // Only the measure column's drop-down is narrowed. Every other combo column keeps the list
        // it was given.
        if (Column != "Measure_ID") return;
        auto measures = Reference("Measures");
        if (!measures) return;
        // With no current row or no product ratios loaded, every measure is offered.
        if (!m_oGridExt->HasCurrentRow() || !m_rsRatios || m_rsRatios->recordCount() == 0) {
            m_oGridExt->SetColumnList("Measure_ID", measures, "ID", {"Code"});
            return;
        }
        // The product's rows in m_rsRatios name its valid measures. A product with no ratio rows
        // also falls back to the full measure list.
        auto valid = RowsWhere(m_rsRatios,
                               FilterEquals("Itm_ID", C2Str(m_oGridExt->CurrentValue("Itm_ID"))));
        if (valid->recordCount() == 0) {
            m_oGridExt->SetColumnList("Measure_ID", measures, "ID", {"Code"});
            return;
        }
        // One FilterEquals on ID per valid measure, joined with OR. Measures A and B give an
        // A-clause OR a B-clause, which picks just those two rows from the reference.
        std::string criteria;
        for (valid->moveFirst(); !valid->eof(); valid->moveNext())
            criteria += (criteria.empty() ? "" : " OR ") +
                        FilterEquals("ID", C2Str(valid->value("Measure_ID")));
        m_oGridExt->SetColumnList("Measure_ID", RowsWhere(measures, criteria), "ID", {"Code"});
    } catch (...) {
        PrintError("m_oGridExt_BeforeInitComboColumn", kObjectName);
    }
}

// Products chosen in the items list shown as a selector.
void cPriceListForm::pvAddFromSelector() {
    // Products cannot be added until the head is complete.
    if (!pvHeadComplete()) return;
    // MakeSelector fills m_oItemsSelector through the factory lambda. When it fails, the message
    // names the selector class and nothing is added.
    if (!MakeSelector(m_oSite.get(), m_oItemsSelector,
                      [this] { return CreateItemsSelector(this); })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", "ctxItems"), vbExclamation);
        return;
    }
    // Text typed into a row's product cell is found directly when it names one product.
    RecordsetRef chosen;
    for (const CellChoice& c :
         ChooseForCell(*m_oGridExt, m_oItemsSelector.get(), "Продукти/материали")) {
        const RecordsetRef& row = c.Row;
        if (!row) continue;
        // The first non-null chosen row decides the columns of the local recordset. Every later
        // row is copied into it field by field, by that row's own field names.
        if (!chosen) {
            chosen = pelta::makeRef<pelta::Recordset>();
            for (size_t i = 0; i < row->fieldCount(); ++i)
                chosen->appendField(row->fieldDef(i));
            chosen->open();
        }
        chosen->addNew();
        for (size_t i = 0; i < row->fieldCount(); ++i)
            chosen->setValue(row->fieldDef(i).name, row->value(i));
        chosen->update();
    }
    // When nothing was chosen, the grid is left untouched.
    if (!chosen) return;
    // A new row still without a product gives its place to the products chosen.
    if (m_oGridExt->HasCurrentRow() && IsBlank(m_oGridExt->CurrentValue("Itm_ID"))) {
        // The selection is emptied before the delete, and the blank current row is deleted, so the
        // chosen products take its place instead of sitting beside an empty row.
        m_oGridExt->SetSelectedBookmarks({});
        m_oGridExt->DeleteRows();
    }
    AddItems(chosen);
}

// Each chosen product becomes a row in its base measure with its price,
// names, VAT, group and the coefficients in force for it.
void cPriceListForm::AddItems(const RecordsetRef& Chosen) {
    try {
        // Nothing happens without a rows recordset, with no chosen rows, or while the head is
        // incomplete.
        if (!m_rsRows || !Chosen || Chosen->recordCount() == 0) return;
        if (!pvHeadComplete()) return;
        // The user and time are read once, so every row added in one call carries the same audit
        // stamp.
        const pelta::Variant user(m_oConnection->CurrentUserID());
        const pelta::Variant now(pelta::now());
        const std::string headId = m_rsHead ? C2Str(m_rsHead->value("ID")) : std::string();
        // get returns null for any field the chosen recordset lacks, so selectors with fewer
        // columns still work. The set lambda below then skips those blank values.
        auto get = [&](const char* f) {
            return Chosen->fieldIndex(f) >= 0 ? Chosen->value(f) : pelta::Variant::null();
        };
        pelta::Variant last;
        for (Chosen->moveFirst(); !Chosen->eof(); Chosen->moveNext()) {
            const std::string item = C2Str(get("ID"));
            const std::string measure = C2Str(get("Measure_ID"));
            // Chosen rows without an ID are skipped without a message.
            if (item.empty()) continue;
            // A product already present in the same measure is reported and skipped. The rest of
            // the chosen products are still added, so one call can show the message several times.
            if (RowsWhere(m_rsRows, FilterEquals("Itm_ID", item) + " AND " +
                                        FilterEquals("Measure_ID", measure))
                    ->recordCount() > 0) {
                m_oForm->ShowMessage("geCtl", kDuplicate, kDuplicateTitle, kDuplicateHint);
                continue;
            }
            const bool isVat = C2Bool(get("IsVat"));
            const auto vat = OptDecimal(get("Vat")).value_or(pelta::Decimal(0));
            const auto price = OptDecimal(get("BasePrice")).value_or(pelta::Decimal(0));
            auto withVat = OptDecimal(get("BasePriceWithVat"));
            // When the selector gives no price with VAT, it is computed as the base price times
            // rules::vatFactor(isVat, vat), rounded to 8 places.
            if (!withVat) withVat = (price * rules::vatFactor(isVat, vat)).round(8);
            std::string currency = C2Str(get("Currency_ID"));
            // A chosen row without a currency takes the form's DefCurrency_ID parameter.
            if (currency.empty()) currency = C2Str(pvParameter("DefCurrency_ID"));
            m_rsRows->addNew();
            // Writes only fields that m_rsRows has, and only non-blank values, so a missing or
            // blank source value leaves the new row's default in place.
            auto set = [&](const char* f, const pelta::Variant& v) {
                if (m_rsRows->fieldIndex(f) >= 0 && !IsBlank(v)) m_rsRows->setValue(f, v);
            };
            set("ID", pelta::Variant(pelta::newGuidString()));
            set("Itm_ID", pelta::Variant(item));
            set("Measure_ID", pelta::Variant(measure));
            set("ItemMeasure_ID", pelta::Variant(measure));
            set("BasePrice", pelta::Variant(price));
            set("BasePriceWithVat", pelta::Variant(*withVat));
            set("IsVat", pelta::Variant(isVat));
            set("Currency_ID", pelta::Variant(currency));
            // The rate comes from the chosen row when present, otherwise from pvCurrencyRate for
            // the currency, otherwise 1.
            const pelta::Variant rate = get("Rate");
            set("Rate", !IsBlank(rate)
                            ? rate
                            : pelta::Variant(pvCurrencyRate(currency).value_or(pelta::Decimal(1))));
            set("ItemCode", get("Code"));
            set("ItemName", get("Name"));
            set("ItemCategories", get("Categories"));
            set("ItemVat", pelta::Variant(vat));
            set("ItemVatPriceScale", get("VatPriceScale"));
            set("DimValue_ID", get("DimValue_ID"));
            set("DimValueName", get("DimValueName"));
            set("Cg_ID", pelta::Variant(pvContragent()));
            set("PriceList_ID", pelta::Variant(headId));
            set("CU", user);
            set("CD", now);
            set("LU", user);
            set("LD", now);
            m_rsRows->update();
            // The last added row's bookmark is kept, so after the refresh the grid lands on it.
            last = m_rsRows->bookmark();
        }
        // Coefficients are applied once, after all rows are in, then the lists are rebound and the
        // grid redrawn.
        pvApplyCoefficients();
        pvBindLists();
        m_oGridExt->Refresh();
        if (!last.isEmpty()) m_oGridExt->SetCurrentBookmark(last);
    } catch (...) {
        ShowError("AddItems", kObjectName, m_oDef.Caption);
    }
}

// 335: the supplier whose vendor codes and names the rows show.
void cPriceListForm::pvChooseSupplier() {
    if (!MakeSelector(m_oSite.get(), m_oSupplierSelector,
                      [this] { return CreateContragentsSelector(this); })) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", "ctxContragents"),
                        vbExclamation);
        return;
    }
    pelta::Variant id, name;
    // A cancelled choice returns here, leaving the previous supplier, caption and codes unchanged.
    if (!ChooseInSelector(m_oSupplierSelector.get(), "Доставчик", id, name)) return;
    m_sSupplCg = C2Str(id);
    m_sSupplName = C2Str(name);
    // The command caption shows the supplier's name, or the placeholder that Nz gives when the
    // name is empty.
    m_oForm->SetCommandCaption(
        kCmdSupplier, Printf("Вендор кодове/имена на доставчик: %1", Nz(m_sSupplName, "(Няма)")));
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("SupplCg_ID", pelta::Variant(m_sSupplCg));
    // Itm_ID is sent empty. The response's SupplCodes rows carry their own Itm_ID, by which they
    // are stored.
    request->writeProperty("Itm_ID", pelta::Variant(std::string()));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemsSupplCodes", request.get());
    // Without a response, the old codes and the m_bSupplCodes flag stay as they were.
    if (!response) return;
    // The codes are rebuilt from scratch, keyed by item ID, with each value a pair of code and
    // name for the grid to show.
    m_oSupplCodes.clear();
    if (auto codes = RecordsetProperty(response.get(), "SupplCodes");
        codes && codes->recordCount() > 0)
        for (codes->moveFirst(); !codes->eof(); codes->moveNext())
            m_oSupplCodes.emplace(
                C2Str(codes->value("Itm_ID")),
                std::pair{C2Str(codes->value("Code")), C2Str(codes->value("Name"))});
    // The flag is set even when the supplier has no codes, and the refresh makes the grid show the
    // new codes.
    m_bSupplCodes = true;
    m_oGridExt->Refresh();
}

// 319: the child price lists formed on this one, generated as chosen.
void cPriceListForm::pvGenerate() {
    // Only a price list that has been stored, and so has a key, can have children generated.
    if (m_sKey.empty()) return;
    // Unsaved changes are saved first. If the save fails, generation stops.
    if (pvModified() && !m_oForm->SaveDocument()) return;
    // The candidate child types are the m_rsTypes rows with PriceFormType 3 whose parent type is
    // this list's type. Without m_rsTypes, a null recordset goes to the dialog.
    auto children =
        m_rsTypes ? RowsWhere(m_rsTypes,
                              Printf("PriceFormType=%1 AND ParentPlType_ID='%2'", "3", pvType()))
                  : RecordsetRef();
    auto dialog = pelta::queryRef<frmPriceListsGener>(CreateRegisteredClass("frmPriceListsGener"));
    if (!dialog) return;
    std::string types;
    int32_t operations = 0;
    // The dialog returns the chosen types and operations through its out parameters. It is
    // terminated before the choice is checked, so it is released whether or not the user
    // confirmed.
    const bool chosen = dialog->Choose(children, types, operations);
    TerminateObject(dialog.get());
    if (!chosen) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("ID", pelta::Variant(pvPriceListID()));
    request->writeProperty("PriceListType", pelta::Variant(types));
    request->writeProperty("Type", pelta::Variant(operations));
    // The response is not read. The BLL call does the generation from the list ID, the chosen
    // types and the operations.
    CallBll(m_oForm.get(), m_oConnection.get(), "GenerNomPriceListsChildren", request.get());
}

// 318: the form goes on with a new price list that starts with this one's
// head values and rows, each row under a key of its own.
void cPriceListForm::pvCopy() {
    // A list with no head row or no key has nothing to copy.
    if (!m_rsHead || m_rsHead->recordCount() == 0 || m_sKey.empty()) return;
    // The copy is taken from saved data, so pending edits are saved first. A refused save stops
    // the copy.
    if (pvModified() && !m_oForm->SaveDocument()) return;
    CopySource source;
    m_rsHead->moveFirst();
    for (size_t i = 0; i < m_rsHead->fieldCount(); ++i) {
        const std::string& name = m_rsHead->fieldDef(i).name;
        // The head's ID and audit fields are left out, so the new head gets its own key and
        // stamps.
        if (name == "ID" || IsAudit(name)) continue;
        source.Head.emplace_back(name, m_rsHead->value(i));
    }
    // For each row, the lambda drops the row key, the keys linking it to the price list or its
    // type, and the audit fields. It reads a clone, so the source recordset keeps its position.
    auto copy = [](const RecordsetRef& From, CopiedRows& To) {
        if (!From || From->recordCount() == 0) return;
        auto rows = From->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            std::vector<std::pair<std::string, pelta::Variant>> row;
            for (size_t i = 0; i < rows->fieldCount(); ++i) {
                const std::string& name = rows->fieldDef(i).name;
                if (name == "ID" || name == "PriceList_ID" || name == "PriceListType_ID" ||
                    IsAudit(name))
                    continue;
                row.emplace_back(name, rows->value(i));
            }
            To.push_back(std::move(row));
        }
    };
    copy(m_rsRows, source.Rows);
    copy(m_rsItems, source.Items);
    copy(m_rsDimValues, source.DimValues);
    copy(m_rsPromos, source.Promos);
    // m_oCopy holds the values only while kCmdNew runs. The new document's setup reads them
    // through pvTakeCopiedRows. The reset afterwards makes later new lists start empty.
    m_oCopy = std::move(source);
    m_oForm->Execute(kCmdNew);
    m_oCopy.reset();
}

// Does nothing unless a pvCopy is in progress. Each copied row is added with a new GUID as its ID,
// and PriceList_ID and PriceListType_ID are set to HeadID where those fields exist. Fields the
// target lacks are skipped. When Lists is false, only the price rows are taken.
void cPriceListForm::pvTakeCopiedRows(const std::string& HeadID, bool Lists) {
    if (!m_oCopy) return;
    auto take = [&](const RecordsetRef& Into, const CopiedRows& Rows) {
        if (!Into) return;
        for (const auto& row : Rows) {
            Into->addNew();
            for (const auto& [field, value] : row)
                if (Into->fieldIndex(field) >= 0) Into->setValue(field, value);
            // ID is written without a field check, so every target recordset must have an ID
            // field.
            Into->setValue("ID", pelta::Variant(pelta::newGuidString()));
            if (Into->fieldIndex("PriceList_ID") >= 0)
                Into->setValue("PriceList_ID", pelta::Variant(HeadID));
            if (Into->fieldIndex("PriceListType_ID") >= 0)
                Into->setValue("PriceListType_ID", pelta::Variant(HeadID));
            Into->update();
        }
    };
    take(m_rsRows, m_oCopy->Rows);
    if (!Lists) return;
    take(m_rsItems, m_oCopy->Items);
    take(m_rsDimValues, m_oCopy->DimValues);
    take(m_rsPromos, m_oCopy->Promos);
}

}  // namespace PeltaNom15
