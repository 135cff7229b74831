/*
 * Backs a date-offset editor built from three form controls, and turns masks of document
 * operations into text. DateOffsetExtender binds to a form and a base control name. Init must run
 * first, because every other method reads form_ and name_. The value lives in the control
 * "<name>", the current-date flag in "<name>CurrentDate" and the type in "<name>Type", each read
 * and written through the form. PermissionFormatter maps bit i of a mask to the i-th operation
 * name, starting at bit 0.
 */
#include "framework/date_offset.h"

#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

namespace {

// Indexed by offset type 0 to 4: Init stores each index as the ID of its list row, so the order
// here fixes which type each stored number means.
const char* const kOffsetTypes[] = {"Без ограничение", "Дата", "Дни", "Месеци", "Години"};

// Bit i of a permission mask names entry i; the 13 entries match the 8191 (the 13 low bits) mask
// and the loop bound in Format.
const char* const kOperations[13] = {
    "Създаване", "Редакция", "Изтриване", "Приключване", "Връщане в редакция", "Анулиране", "Печат",
    "Експорт",   "Копиране", "Свързване", "Плащане",     "Осчетоводяване",     "Преглед",
};

}  // namespace

void DateOffsetExtender::Init(PeltaNom15::IFormExtender* Form, const std::string& ControlName) {
    // A null form raises before anything is stored, so a failed Init leaves the earlier form and
    // name in place.
    if (!Form)
        pelta::raise(pelta::errc::InvalidProcedureCall, "A date offset needs its form",
                     "DateOffsetExtender.Init");
    form_ = Form;
    name_ = ControlName;
    auto types = pelta::makeRef<pelta::Recordset>();
    types->appendField(pelta::FieldDef{"ID", pelta::FieldType::Long, 0});
    types->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 50});
    types->open();
    // The bound 5 must match the number of entries in kOffsetTypes.
    for (int32_t i = 0; i < 5; ++i) {
        types->addNew();
        types->setValue("ID", pelta::Variant(i));
        types->setValue("Name", pelta::Variant(std::string(kOffsetTypes[i])));
        types->update();
    }
    types->updateBatch();
    // The form raises InvalidProcedureCall for a control it does not have.
    form_->ControlValue(name_);
    // Together with the read above, this probes that the value and flag controls exist before the
    // list is set; the values read are discarded.
    form_->ControlValue(name_ + "CurrentDate");
    form_->SetControlList(name_ + "Type", types, "ID", {"Name"});
}

pelta::Variant DateOffsetExtender::OffsetType() {
    pelta::Variant v = form_->ControlValue(name_ + "Type");
    // An unset, null or blank type reads as 0, the first type; any other value goes through
    // toLong, so the text "3" gives 3.
    if (v.isEmpty() || v.isNull() || (v.isString() && v.str().empty())) return pelta::Variant(0);
    return pelta::Variant(static_cast<int32_t>(v.toLong()));
}

pelta::Variant DateOffsetExtender::OffsetValue() {
    pelta::Variant v = form_->ControlValue(name_);
    // An empty variant or blank text reads as null, so a caller can tell "no value" apart from a
    // value; anything else comes back as text.
    if (v.isEmpty() || (v.isString() && v.str().empty())) return pelta::Variant::null();
    return pelta::Variant(v.toString());
}

pelta::Variant DateOffsetExtender::OffsetCurrentDate() {
    pelta::Variant v = form_->ControlValue(name_ + "CurrentDate");
    // Empty and null both read as false; otherwise toBool decides.
    return pelta::Variant(!(v.isEmpty() || v.isNull()) && v.toBool());
}

void DateOffsetExtender::SetOffset(const pelta::Variant& Type, const pelta::Variant& Value,
                                   const pelta::Variant& CurrentDate) {
    // Null or empty is stored as 0, the same value OffsetType reports for an unset type.
    form_->SetControlValue(name_ + "Type",
                           Type.isNull() || Type.isEmpty() ? pelta::Variant(0) : Type);
    // A null value is written as empty text, which OffsetValue reads back as null.
    form_->SetControlValue(name_, Value.isNull() ? pelta::Variant(std::string()) : Value);
    form_->SetControlValue(
        name_ + "CurrentDate",
        pelta::Variant(!(CurrentDate.isEmpty() || CurrentDate.isNull()) && CurrentDate.toBool()));
}

const char* const* PermissionFormatter::operationNames() {
    return kOperations;
}

std::string PermissionFormatter::Format(int32_t AllowPerm, int32_t DenyPerm, int32_t Mask) {
    auto list = [&](int32_t bits) {
        // Keeps only the 13 operation bits that the mask allows: Mask 7 with AllowPerm 5 leaves 5,
        // that is operations 0 and 2.
        bits &= Mask & 8191;
        if (bits == 0) return std::string();
        // Bits that cover every operation the mask allows are shown as one word instead of the
        // list: with Mask 7, bits 7 give that word.
        if (bits == (Mask & 8191)) return std::string("всички");
        std::string out;
        for (int i = 0; i < 13; ++i)
            if (bits & (1 << i)) out += (out.empty() ? "" : ", ") + std::string(kOperations[i]);
        return out;
    };
    const std::string allowed = list(AllowPerm), denied = list(DenyPerm);
    std::string out;
    if (!allowed.empty()) out = "Разрешени: " + allowed;
    // The denied part is preceded by "; " only when an allowed part exists; with no bits on either
    // side the result is empty.
    if (!denied.empty()) out += (out.empty() ? "" : "; ") + std::string("Забранени: ") + denied;
    return out;
}

}  // namespace pelta::fw
