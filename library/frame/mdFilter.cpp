/*
 * Builds recordset filter criteria from field names and values, and runs them against recordsets.
 * Quoting and escaping are left to pelta's criteria helpers. Both functions that filter set the
 * filter on a clone and never on the caller's recordset. RowsWhere copies the matching rows into a
 * recordset of their own, OtherRowMeets answers duplicate checks, CellEquals turns a cell value
 * into an equality criterion, and CharCount measures UTF-8 text in characters.
 */
#include "library/frame/mdFilter.h"

#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

std::string FilterEquals(std::string_view Field, std::string_view Text) {
    return pelta::criteriaEquals(Field, Text);
}

std::string FilterLike(std::string_view Field, std::string_view Text, bool Anywhere) {
    return pelta::criteriaLike(Field, Text, Anywhere);
}

pelta::Ref<pelta::Recordset> RowsWhere(const pelta::Ref<pelta::Recordset>& Rows,
                                       std::string_view Criteria) {
    auto out = pelta::makeRef<pelta::Recordset>();
    // A null source yields a recordset with no fields that was never opened.
    if (!Rows) return out;
    for (size_t i = 0; i < Rows->fieldCount(); ++i)
        out->appendField(Rows->fieldDef(i));
    out->open();
    // The filter goes on a clone; setFilter is never called on Rows.
    auto r = Rows->clone();
    r->setFilter(Criteria);
    // Only rows that pass the filter are walked. Each is copied field by field by index, which
    // matches because the field definitions were appended in the same order.
    if (r->recordCount() > 0) {
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            out->addNew();
            for (size_t i = 0; i < r->fieldCount(); ++i)
                out->setValue(i, r->value(i));
            out->update();
        }
    }
    out->updateBatch();
    return out;
}

bool OtherRowMeets(const pelta::Ref<pelta::Recordset>& Rows, const std::string& Criteria,
                   const pelta::Variant& Self) {
    if (!Rows || Rows->recordCount() == 0) return false;
    auto r = Rows->clone();
    r->setFilter(Criteria);
    if (r->recordCount() == 0) return false;
    for (r->moveFirst(); !r->eof(); r->moveNext()) {
        if (r->status() == pelta::RowStatus::Deleted) continue;
        // An Empty Self skips no row by bookmark, so any match that is not deleted counts.
        if (!Self.isEmpty() && r->bookmark() == Self) continue;
        return true;
    }
    return false;
}

std::string CellEquals(std::string_view Field, const pelta::Variant& Value) {
    std::string text;
    try {
        // A Null, Empty or unconvertible value leaves text empty, and so does a value whose text
        // is only spaces or tabs; e.g. "  " gives "[Code] = NULL".
        if (!Value.isNull() && !Value.isEmpty()) text = Value.toString();
    } catch (const pelta::Error&) {
    }
    if (text.find_first_not_of(" \t") == std::string::npos)
        return "[" + std::string(Field) + "] = NULL";
    return FilterEquals(Field, text);
}

size_t CharCount(std::string_view Text) {
    size_t n = 0;
    for (char c : Text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace PeltaNom15
