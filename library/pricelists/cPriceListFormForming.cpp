// How the price list form forms its prices: the cost base of a row, the
// forming price and the columns computed from them, the coefficients in
// force, the price with VAT entered either way, and the weighted averages.
#include "library/contracts/Constants.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/pricelists/cPriceListForm.h"
#include "library/pricelists/mdPriceLists.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {
namespace rules = pelta::rules;

namespace {

using pelta::Decimal;

// The object name given to PrintError and ShowError, so a reported failure names this class along
// with the method.
constexpr const char* kObjectName = "cPriceListForm";

// Turns an optional decimal into a cell value, with null standing for no value; the average column
// uses it.
pelta::Variant Dec(const std::optional<Decimal>& d) {
    return d ? pelta::Variant(*d) : pelta::Variant::null();
}

// "N/A" where the grid shows a value, empty where a caller asks for it.
pelta::Variant NotAvailable(bool Shown) {
    return Shown ? pelta::Variant(std::string("N/A")) : pelta::Variant::null();
}

}  // namespace

// Read once per fetch: every computed cell asks for it.
int64_t cPriceListForm::pvDefaultScale() {
    // The parameter is read only while m_lDefaultScale is empty. A blank parameter gives 2, so a
    // missing setting reads as two decimals.
    if (!m_lDefaultScale) {
        const pelta::Variant p = pvParameter("DefVatPriceScale");
        m_lDefaultScale = IsBlank(p) ? 2 : C2Lng(p);
    }
    return *m_lDefaultScale;
}

// Looked up again only when another rounding is chosen or the lists are
// fetched again.
pelta::rules::RoundType cPriceListForm::pvRoundType() {
    // The rounding id is read again on every call; the cached rounding is reused only while that
    // id stays the same.
    const std::string id = C2Str(pvFormingSetting("RoundType_ID"));
    if (m_oRoundType && id == m_sRoundTypeId) return *m_oRoundType;
    // An empty id, an empty reference or an id that is not found leaves r default-constructed.
    // That default is cached too, so the same id is not looked up again.
    rules::RoundType r;
    auto rounds = Reference("RoundTypes");
    if (!id.empty() && rounds && rounds->recordCount() > 0) {
        // The search runs on a clone rather than on the shared reference itself.
        auto row = rounds->clone();
        if (row->find(FilterEquals("ID", id))) {
            r.modulo = C2Lng(row->value("Modulo"));
            r.reminder = C2Lng(row->value("Reminder"));
            r.direction = C2Lng(row->value("Direction"));
            r.vatIncluded = C2Bool(row->value("IsVatIncluded"));
        }
    }
    m_sRoundTypeId = id;
    m_oRoundType = r;
    return r;
}

bool cPriceListForm::pvRetailStore() {
    // False when there is no store id or no store reference, and when the store is not found; true
    // only for a store found with IsRetail set. Nothing is cached, so each call looks it up again.
    const std::string id = C2Str(pvFormingSetting("CgStore_ID"));
    auto stores = Reference("Store");
    if (id.empty() || !stores || stores->recordCount() == 0) return false;
    auto row = stores->clone();
    return row->find(FilterEquals("ID", id)) && C2Bool(row->value("IsRetail"));
}

// The row's weighted average: its own, else the one command 337 brought for
// the product in the row's measure, or for its base measure times the row
// measure's ratio. What is found is kept in the row, so the lookup is made
// once; a row without one is remembered here and never carries a marker.
std::optional<Decimal> cPriceListForm::pvAverage(pelta::Recordset& Row) {
    if (auto own = OptDecimal(Row.value("AvgPrice"))) return own;
    // The bookmark, as a double, is the key under which a row with no average is remembered.
    const double bookmark = Row.bookmark().toDouble();
    // Before command 337 has brought any averages, nothing is found and the row is not remembered,
    // so it is looked up again once averages arrive.
    if (m_oAvgCache.empty() || m_oNoAverage.count(bookmark)) return std::nullopt;
    const std::string item = C2Str(Row.value("Itm_ID"));
    const std::string measure = C2Str(Row.value("Measure_ID"));
    std::optional<Decimal> found;
    // An average in the row's own measure comes first.
    if (auto it = m_oAvgCache.find(item + "|" + measure); it != m_oAvgCache.end()) {
        found = it->second;
    } else if (auto base = m_oAvgByItem.find(item); base != m_oAvgByItem.end()) {
        // Otherwise the product's average is multiplied by the ratio of the row's measure, to 8
        // decimals. For example, an average of 2.50 and a ratio of 12 give 30.00. When the measure
        // has no ratio, nothing is found.
        if (auto r = pvRatio(item, measure)) found = (base->second * *r).round(8);
    }
    if (!found) {
        // The row is remembered until the next 337, which clears m_oNoAverage before it refills
        // the averages.
        m_oNoAverage.insert(bookmark);
        return std::nullopt;
    }
    Row.setValue("AvgPrice", pelta::Variant(*found));
    // Written and updated in the row, so the next call returns at once through the row's own
    // AvgPrice.
    Row.update();
    return found;
}

std::optional<Decimal> cPriceListForm::pvRatio(const std::string& Item,
                                               const std::string& Measure) {
    // The map is filled once, on a call that finds it empty. Ratios with a blank value are left
    // out, so their measure gives nothing, and for a repeated product and measure the first ratio
    // is kept.
    if (m_oRatios.empty() && m_rsRatios && m_rsRatios->recordCount() > 0) {
        auto r = m_rsRatios->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext())
            if (auto ratio = OptDecimal(r->value("Ratio")))
                m_oRatios.emplace(C2Str(r->value("Itm_ID")) + "|" + C2Str(r->value("Measure_ID")),
                                  *ratio);
    }
    auto it = m_oRatios.find(Item + "|" + Measure);
    if (it == m_oRatios.end()) return std::nullopt;
    return it->second;
}

cPriceListForm::Forming cPriceListForm::pvForming(pelta::Recordset& Row) {
    Forming f;
    // A blank price or VAT rate counts as 0.
    f.BasePrice = OptDecimal(Row.value("BasePrice")).value_or(Decimal(0));
    f.ItemVat = OptDecimal(Row.value("ItemVat")).value_or(Decimal(0));
    f.IsVat = C2Bool(Row.value("IsVat"));
    const pelta::Variant scale = Row.value("ItemVatPriceScale");
    // The row's own precision is passed when it has one; otherwise nothing is passed, along with
    // the default precision.
    f.Scale = rules::priceScale(
        IsBlank(scale) ? std::nullopt : std::optional<int64_t>(C2Lng(scale)), pvDefaultScale());
    const int32_t kind = C2Lng(pvFormingSetting("PriceFormType"));
    rules::CostInputs in;
    in.rate = OptDecimal(Row.value("Rate"));
    in.supplPrice = OptDecimal(Row.value("SupplPlPrice"));
    in.supplRate = OptDecimal(Row.value("SupplPlRate"));
    in.parentPrice = OptDecimal(Row.value("ParentPlPrice"));
    in.parentRate = OptDecimal(Row.value("ParentPlRate"));
    // The average is looked up only for the weighted-average kind. Other kinds never touch the
    // average caches and never write AvgPrice into the row.
    if (kind == static_cast<int32_t>(rules::FormKind::WeightedAverage))
        in.avgPrice = pvAverage(Row);
    f.Cost = rules::costBase(kind, in);
    // The base is what pvFormedOn returns, which may differ from the cost base in a derived form.
    // The VAT rate is passed as zero for a row whose IsVat is set, and as the product's rate
    // otherwise.
    f.Final = rules::formingPrice(pvFormedOn(Row, f.Cost), OptDecimal(Row.value("CoefficientA")),
                                  OptDecimal(Row.value("CoefficientB")), pvRoundType(),
                                  f.IsVat ? Decimal(0) : f.ItemVat, f.Scale);
    return f;
}

pelta::Variant cPriceListForm::pvComputed(const pelta::Variant& Bookmark, const std::string& Column,
                                          bool Shown) {
    // With no cursor, every column gives an empty value.
    if (!m_rsCursor) return {};
    // The shared cursor m_rsCursor is moved to the asked row, so each call leaves it standing
    // there.
    m_rsCursor->setBookmark(Bookmark);
    pelta::Recordset& row = *m_rsCursor;
    if (Column == "SupplItemCode" || Column == "SupplItemName") {
        // Until a supplier's codes are taken, the row's own column is shown. Afterwards, a product
        // with no code from that supplier shows nothing.
        if (!m_bSupplCodes) return row.value(Column);
        auto it = m_oSupplCodes.find(C2Str(row.value("Itm_ID")));
        if (it == m_oSupplCodes.end()) return pelta::Variant::null();
        return pelta::Variant(Column == "SupplItemCode" ? it->second.first : it->second.second);
    }
    if (Column == "CoefficientMarge") {
        auto a = OptDecimal(row.value("CoefficientA"));
        return a ? pelta::Variant(rules::marginOfMarkup(*a)) : pelta::Variant::null();
    }
    if (Column == "AvgPriceShown") {
        // For forming kind 2 the average is looked up, and it may be written into the row. Any
        // other kind shows only what the row holds.
        if (C2Lng(pvFormingSetting("PriceFormType")) == 2) return Dec(pvAverage(row));
        return row.value("AvgPrice");
    }
    const Forming f = pvForming(row);
    // Without a cost base, every column below is null.
    if (!f.Cost) return pelta::Variant::null();
    const Decimal& c = *f.Cost;
    // For example, a price of 12 on a cost base of 10 gives 2.
    if (Column == "DiffSum") return pelta::Variant((f.BasePrice - c).round(8));
    if (Column == "DiffPrc") {
        auto p = rules::percentOf(f.BasePrice - c, c);
        // When percentOf gives nothing, the grid shows "N/A" and RawValue gets null.
        return p ? pelta::Variant(*p) : NotAvailable(Shown);
    }
    // Without a forming price, the columns that follow are null, while DiffSum and DiffPrc above
    // still have values.
    if (!f.Final) return pelta::Variant::null();
    const Decimal& final = *f.Final;
    if (Column == "FinalPrice") return pelta::Variant(final);
    if (Column == "FinalPriceWithVat")
        return pelta::Variant((final * rules::vatFactor(f.IsVat, f.ItemVat)).round(f.Scale));
    // The row's price is compared with the forming price, and the parent columns below compare the
    // forming price with the cost base.
    if (Column == "CurrentDiffSum") return pelta::Variant((f.BasePrice - final).round(8));
    if (Column == "CurrentDiffPrc") {
        auto p = rules::percentOf(f.BasePrice - final, final);
        return p ? pelta::Variant(*p) : NotAvailable(Shown);
    }
    if (Column == "ParentDiffSum") return pelta::Variant((final - c).round(8));
    if (Column == "ParentDiffPrc") {
        auto p = rules::percentOf(final - c, c);
        return p ? pelta::Variant(*p) : NotAvailable(Shown);
    }
    // A column not named here gets an empty value, just as it does when there is no cursor.
    return {};
}

pelta::Variant cPriceListForm::RawValue(const pelta::Variant& Bookmark, const std::string& Column) {
    // Shown is false, so where the grid would show "N/A" a caller gets null. pvCopyForming skips a
    // row on that null.
    return pvComputed(Bookmark, Column, false);
}

void cPriceListForm::m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                                          pelta::Variant& Value) {
    try {
        // The icon column is not computed, and Value is left as the grid passed it.
        if (Column == "Icon") return;
        Value = pvComputed(Bookmark, Column, true);
    } catch (...) {
        Value = pelta::Variant::null();
        PrintError("m_oGridExt_FetchData", kObjectName);
    }
}

// The margin a coefficients' row gives with its mark-up.
void cPriceListForm::pvMarginOf(IGridExtender* Grid, const RecordsetRef& Rows,
                                const pelta::Variant& Bookmark, const std::string& Column,
                                pelta::Variant& Value) {
    try {
        // Any other column, or a missing list, leaves Value as the grid gave it.
        if (Column != "CoefficientMarge" || !Rows) return;
        // The row being typed into shows what it holds now.
        if (Grid->HasCurrentRow() &&
            Rows->compareBookmarks(Grid->CurrentBookmark(), Bookmark) == 0) {
            auto a = OptDecimal(Grid->CurrentValue("CoefficientA"));
            Value = a ? pelta::Variant(rules::marginOfMarkup(*a)) : pelta::Variant::null();
            return;
        }
        // Other rows are read through a clone, so the position of Rows is left as it is.
        auto row = Rows->clone();
        row->setBookmark(Bookmark);
        auto a = OptDecimal(row->value("CoefficientA"));
        Value = a ? pelta::Variant(rules::marginOfMarkup(*a)) : pelta::Variant::null();
    } catch (...) {
        Value = pelta::Variant::null();
        PrintError("pvMarginOf", kObjectName);
    }
}

// A margin typed sets the mark-up that gives it; an empty one clears it.
void cPriceListForm::pvMarginTyped(IGridExtender* Grid, const std::string& Column) {
    if (Column != "CoefficientMarge") return;
    try {
        pelta::Variant typed = Grid->CurrentValue("CoefficientMarge");
        if (typed.isString()) {
            // A decimal comma becomes a point, so "12,5" reads as 12.5.
            std::string text = typed.str();
            for (char& c : text)
                if (c == ',') c = '.';
            typed = pelta::Variant(text);
        }
        if (IsBlank(typed)) {
            Grid->SetCurrentValue("CoefficientA", pelta::Variant::null());
            return;
        }
        auto margin = OptDecimal(typed);
        // A value that is not a number keeps the old mark-up and tells the user so.
        if (!margin) {
            m_oForm->ShowMessage(Grid->GridName(), "Невалидна стойност");
            return;
        }
        Grid->SetCurrentValue("CoefficientA", pelta::Variant(rules::markupOfMargin(*margin)));
    } catch (...) {
        ShowError("pvMarginTyped", kObjectName, m_oDef.Caption);
    }
}

// Each row takes the coefficients in force for it.
bool cPriceListForm::pvApplyCoefficients() {
    // With no rows there is nothing to apply, and false is returned.
    if (!m_rsRows || m_rsRows->recordCount() == 0) return false;
    rules::CoefficientsInForce force;
    auto pair = [](pelta::Recordset& r) {
        // A blank coefficient counts as 0 in the pair given to the rules.
        return rules::Coefficients{OptDecimal(r.value("CoefficientA")).value_or(Decimal(0)),
                                   OptDecimal(r.value("CoefficientB")).value_or(Decimal(0))};
    };
    bool byItem = false;
    if (m_rsItems && m_rsItems->recordCount() > 0) {
        auto r = m_rsItems->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            force.addItem(C2Str(r->value("Itm_ID")), C2Str(r->value("Measure_ID")), pair(*r));
            // byItem is set only when at least one product coefficient exists.
            byItem = true;
        }
    }
    if (m_rsDimValues && m_rsDimValues->recordCount() > 0) {
        auto r = m_rsDimValues->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext())
            force.addValue(C2Str(r->value("ListValue_ID")), pair(*r));
    }
    // A value's parent is the value whose full name its own continues.
    if (auto values = Reference("ItmDimValues"); values && values->recordCount() > 0) {
        // The key joins the dimension and the full name, so the same name in two dimensions gives
        // two entries.
        std::unordered_map<std::string, std::string> byFullName;
        auto v = values->clone();
        for (v->moveFirst(); !v->eof(); v->moveNext())
            byFullName[C2Str(v->value("Dimension_ID")) + "|" + C2Str(v->value("FullName"))] =
                C2Str(v->value("ID"));
        for (v->moveFirst(); !v->eof(); v->moveNext()) {
            const std::string full = C2Str(v->value("FullName"));
            // The parent's full name is everything before the last backslash, so "A\B\C" has the
            // parent "A\B". A name with no backslash gets no parent.
            const size_t cut = full.rfind('\\');
            if (cut == std::string::npos) continue;
            auto parent =
                byFullName.find(C2Str(v->value("Dimension_ID")) + "|" + full.substr(0, cut));
            if (parent != byFullName.end()) force.setParent(C2Str(v->value("ID")), parent->second);
        }
    }
    bool changed = false;
    auto rows = m_rsRows->clone();
    // Every row is visited: its fields are found once, by position.
    const int item = rows->fieldIndex("Itm_ID"), measure = rows->fieldIndex("Measure_ID"),
              listValue = rows->fieldIndex("PltDimValue_ID"),
              group = rows->fieldIndex("DimValue_ID"), fa = rows->fieldIndex("CoefficientA"),
              fb = rows->fieldIndex("CoefficientB");
    // When the rows lack any of these fields, nothing is changed and false is returned.
    if (item < 0 || measure < 0 || listValue < 0 || group < 0 || fa < 0 || fb < 0) return false;
    auto at = [&](int field) { return static_cast<size_t>(field); };
    // Without coefficients per product a row's product and measure decide
    // nothing: they are not read (a key read is a text made).
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        auto c = force.find(byItem ? C2Str(rows->value(at(item))) : std::string(),
                            byItem ? C2Str(rows->value(at(measure))) : std::string(),
                            C2Str(rows->value(at(listValue))), C2Str(rows->value(at(group))));
        // A row with no coefficients in force gets both cleared to null.
        const pelta::Variant a = c ? pelta::Variant(c->a) : pelta::Variant::null();
        const pelta::Variant b = c ? pelta::Variant(c->b) : pelta::Variant::null();
        // Rows that already hold the pair are not updated, so true means that some row really
        // changed.
        if (SameValue(a, rows->value(at(fa))) && SameValue(b, rows->value(at(fb)))) continue;
        rows->setValue(at(fa), a);
        rows->setValue(at(fb), b);
        rows->update();
        changed = true;
    }
    return changed;
}

// The price and the price with VAT follow each other: the price with VAT
// at the product's precision for a retail store (then the price back from
// it), at 8 decimals otherwise.
void cPriceListForm::pvPriceWithVat(const std::string& Column) {
    // A call made while one is running returns at once, so setting BasePrice and BasePriceWithVat
    // below cannot start the computation over.
    if (m_bInVatEntry) return;
    if (Column != "BasePrice" && Column != "IsVat" && Column != "BasePriceWithVat") return;
    m_bInVatEntry = true;
    try {
        const bool isVat = C2Bool(m_oGridExt->CurrentValue("IsVat"));
        const Decimal vat = OptDecimal(m_oGridExt->CurrentValue("ItemVat")).value_or(Decimal(0));
        Decimal factor = rules::vatFactor(isVat, vat);
        // A factor near zero is taken as 1, so the division below never divides by it.
        if (rules::isNearZero(factor)) factor = Decimal(1);
        const bool retail = pvRetailStore();
        const pelta::Variant scale = m_oGridExt->CurrentValue("ItemVatPriceScale");
        const int s = retail
                          ? rules::priceScale(IsBlank(scale) ? std::nullopt
                                                             : std::optional<int64_t>(C2Lng(scale)),
                                              pvDefaultScale())
                          : 8;
        Decimal withVat;
        // A typed price with VAT is only rounded to the precision; the price itself is worked back
        // from it below.
        if (Column == "BasePriceWithVat") {
            withVat = OptDecimal(m_oGridExt->CurrentValue("BasePriceWithVat"))
                          .value_or(Decimal(0))
                          .round(s);
        } else {
            const Decimal price =
                OptDecimal(m_oGridExt->CurrentValue("BasePrice")).value_or(Decimal(0));
            withVat = (price * factor).round(s);
        }
        m_oGridExt->SetCurrentValue("BasePriceWithVat", pelta::Variant(withVat));
        // For example, in a retail store with precision 2 and a factor of 1.2, a price of 10.004
        // gives 12.0048, rounded to 12.00, and the price becomes 10.00000000. Outside retail, an
        // edited price is left as typed.
        if (Column == "BasePriceWithVat" || retail)
            m_oGridExt->SetCurrentValue("BasePrice", pelta::Variant((withVat / factor).round(8)));
    } catch (...) {
        ShowError("m_oGridExt_AfterColUpdate", kObjectName, m_oDef.Caption);
    }
    // The flag is cleared after the catch, so a failure does not leave it set and block every
    // later entry.
    m_bInVatEntry = false;
}

// 337: the weighted averages of the store of the forming settings.
void cPriceListForm::pvLoadAverages() {
    // With no rows chosen, nothing is asked. Otherwise the request names only the type, the
    // partner and the store, not the chosen rows.
    if (pvChosenRows().empty()) return;
    auto request = CreatePropertyBag(m_oForm.get());
    request->writeProperty("PriceList", pelta::Variant(pvType()));
    request->writeProperty("Contragents", pelta::Variant(pvContragent()));
    request->writeProperty("CgStore", pelta::Variant(C2Str(pvFormingSetting("CgStore_ID"))));
    auto response =
        CallBll(m_oForm.get(), m_oConnection.get(), "GetNomPriceListsAvgPrice", request.get());
    // When the call fails, the averages held before stay as they were.
    if (!response) return;
    auto prices = RecordsetProperty(response.get(), "Price");
    m_oAvgCache.clear();
    m_oAvgByItem.clear();
    // The old averages, and the rows remembered as having none, are dropped only once a response
    // has come.
    m_oNoAverage.clear();
    if (prices && prices->recordCount() > 0) {
        auto p = prices->clone();
        for (p->moveFirst(); !p->eof(); p->moveNext()) {
            auto avg = OptDecimal(p->value("AvgPrice"));
            if (!avg) continue;
            const std::string item = C2Str(p->value("Itm_ID"));
            m_oAvgCache[item + "|" + C2Str(p->value("Measure_ID"))] = *avg;
            // emplace keeps the first average the response lists for a product, and a later one in
            // another measure does not replace it.
            m_oAvgByItem.emplace(item, *avg);
        }
    }
    // Only rows whose product and measure have a new average, different from the one they hold,
    // are updated. Others keep their AvgPrice.
    if (m_rsRows && m_rsRows->recordCount() > 0) {
        auto rows = m_rsRows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            auto it = m_oAvgCache.find(C2Str(rows->value("Itm_ID")) + "|" +
                                       C2Str(rows->value("Measure_ID")));
            if (it == m_oAvgCache.end() ||
                SameValue(rows->value("AvgPrice"), pelta::Variant(it->second)))
                continue;
            rows->setValue("AvgPrice", pelta::Variant(it->second));
            rows->update();
        }
    }
    m_oGridExt->Refresh();
}

// 338: the forming price becomes the price of the chosen rows, and the
// price with VAT follows it.
void cPriceListForm::pvCopyForming() {
    const auto chosen = pvChosenRows();
    if (chosen.empty()) return;
    if (m_oForm->AskYesNo("Желаете ли за избраните редове да копирате в колона [i]Цена[/i] "
                          "стойностите на колона [i]Ценообразуване: Цена[/i]?") != vbYes)
        return;
    // All copied rows get the same user and the same time.
    const pelta::Variant user(m_oConnection->CurrentUserID());
    const pelta::Variant now(pelta::now());
    for (const pelta::Variant& bookmark : chosen) {
        // The forming price is read through RawValue before the grid moves. A row without one,
        // lacking a cost base or a forming price, is skipped.
        const pelta::Variant final = RawValue(bookmark, "FinalPrice");
        if (IsBlank(final)) continue;
        if (!m_oGridExt->SetCurrentBookmark(bookmark)) continue;
        m_oGridExt->SetCurrentValue("BasePrice", final);
        // pvPriceWithVat reads the grid's current row, so it follows the grid's move to this row
        // and the new price.
        pvPriceWithVat("BasePrice");
        m_oGridExt->SetCurrentValue("LU", user);
        m_oGridExt->SetCurrentValue("LD", now);
    }
    m_oGridExt->Refresh();
}

}  // namespace PeltaNom15
