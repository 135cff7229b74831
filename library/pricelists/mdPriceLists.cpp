/*
 * Free helpers shared by the price list screens: a fixed list of forming kinds, tests and
 * conversions of Variant values, and work over a recordset's pending rows and its measure codes.
 */
#include "library/pricelists/mdPriceLists.h"

#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

RecordsetRef FormKinds() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField(pelta::FieldDef{"ID", pelta::FieldType::Long});
    rs->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 50});
    rs->open();
    const char* names[] = {"Последна доставна цена", "Среднопретеглена цена",
                           "Основна ценова листа"};
    // IDs run 1 to 3 in the order of the names.
    for (int32_t i = 0; i < 3; ++i) {
        rs->addNew();
        rs->setValue("ID", pelta::Variant(i + 1));
        rs->setValue("Name", pelta::Variant(std::string(names[i])));
        rs->update();
    }
    rs->updateBatch();
    return rs;
}

bool IsBlank(const pelta::Variant& Value) {
    if (Value.isEmpty() || Value.isNull()) return true;
    // Only spaces and tabs count as blank text; a number 0 or a false value is not blank.
    return Value.isString() && Value.str().find_first_not_of(" \t") == std::string::npos;
}

std::optional<pelta::Decimal> OptDecimal(const pelta::Variant& Value) {
    if (IsBlank(Value)) return std::nullopt;
    try {
        // A value that cannot be converted, such as non-numeric text, yields nothing instead of an
        // exception.
        return Value.toDecimal();
    } catch (...) {
        return std::nullopt;
    }
}

bool HasPending(const RecordsetRef& Rows) {
    if (!Rows) return false;
    auto view = Rows->clone();
    // The Pending filter is set on a clone rather than on Rows itself.
    view->setFilter(pelta::FilterGroup::Pending);
    return view->recordCount() > 0;
}

void StampPending(const RecordsetRef& Rows, const pelta::Variant& User, const pelta::Variant& Now) {
    // A recordset without an LU field is left alone, and deleted pending rows are skipped.
    if (!Rows || Rows->fieldIndex("LU") < 0) return;
    auto view = Rows->clone();
    view->setFilter(pelta::FilterGroup::Pending);
    if (view->recordCount() == 0) return;
    for (view->moveFirst(); !view->eof(); view->moveNext()) {
        if (view->status() == pelta::RowStatus::Deleted) continue;
        view->setValue("LU", User);
        view->setValue("LD", Now);
        view->update();
    }
}

std::string MeasureCode(const RecordsetRef& Measures, const std::string& ID) {
    // Falls back to the ID itself when the measures are missing or empty, or do not hold it.
    if (!Measures || Measures->recordCount() == 0) return ID;
    auto m = Measures->clone();
    return m->find(FilterEquals("ID", ID)) ? C2Str(m->value("Code")) : ID;
}

}  // namespace PeltaNom15
