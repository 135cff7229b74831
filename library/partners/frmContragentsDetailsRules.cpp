// The partner editor's rules: the default person of natural persons and
// employees, the checks before a save in their order, the copy of a partner
// and the duplicate codes a save is refused for.
#include <set>

#include "library/contracts/Constants.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/frmContragentsDetails.h"
#include "library/partners/mdCgChecks.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Keeps a natural person's or employee's default person in step with the partner's name, runs the
// checks a save must pass, copies a partner into a new one and reports a save refused for a
// duplicate code. The checks stop at the first failure, in a fixed order: the head fields, the
// dimension, the required person and department, the partner's own grids, then the other grids. A
// copy takes two calls. pvCaptureCopy stores the head values and sub-lists in m_oCopy. pvTakeCopy
// needs m_oCopy set, writes it back under new keys and sets m_bFromCopy.
constexpr const char* kObjectName = "frmContragentsDetails";
constexpr const char* kCaption = "Контрагент";
constexpr const char* kCodeHint =
    "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за автоматична "
    "генерация на пореден уникален номер.";

// Strips only spaces and tabs from both ends; empty or all-blank text gives an empty string. For "
// ab\t", b is 2 and the last kept index is 3, so two characters are kept.
std::string Trim(const std::string& Text) {
    const auto b = Text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return Text.substr(b, Text.find_last_not_of(" \t") - b + 1);
}

// Only ASCII digits count, and empty text never starts with one, so pvCheckHead treats an empty
// field as not numeric.
bool StartsWithDigit(const std::string& Text) {
    return !Text.empty() && Text[0] >= '0' && Text[0] <= '9';
}

// Rows that are not deleted, counted.
int64_t LiveRows(const RecordsetRef& Rows) {
    // A null or empty recordset counts as zero without cloning; otherwise the count walks a clone,
    // not Rows itself, and skips rows marked deleted.
    if (!Rows || Rows->recordCount() == 0) return 0;
    int64_t n = 0;
    auto r = Rows->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext())
        if (r->status() != pelta::RowStatus::Deleted) ++n;
    return n;
}

// Any live row with the flag set.
bool AnyFlag(const RecordsetRef& Rows, const char* Field) {
    // A missing recordset, no rows or a recordset without the column all give false, so a list
    // lacking the flag column counts as having nobody flagged.
    if (!Rows || Rows->recordCount() == 0 || Rows->fieldIndex(Field) < 0) return false;
    auto r = Rows->clone();
    for (r->moveFirst(); !r->eof(); r->moveNext())
        if (r->status() != pelta::RowStatus::Deleted && C2Bool(r->value(Field))) return true;
    return false;
}

// The four audit columns: pvTakeCopy keeps the head's own values for them and stamps copied rows
// with the current user and time.
bool IsAudit(const std::string& Field) {
    return Field == "CU" || Field == "CD" || Field == "LU" || Field == "LD";
}

// A column is a link when its name is longer than three characters and ends in _ID, so "_ID" alone
// is not one. Cg_ID is left out because pvTakeCopy points it at the new partner's key instead of
// remapping it.
bool IsLink(const std::string& Field) {
    return Field.size() > 3 && Field.compare(Field.size() - 3, 3, "_ID") == 0 && Field != "Cg_ID";
}

}  // namespace

// True only when TypeID equals the natural-person or the employee type parameter; an empty TypeID
// is refused first, so it never matches a parameter that is empty too.
bool frmContragentsDetails::pvIsNaturalPersonType(const std::string& TypeID) {
    if (TypeID.empty()) return false;
    for (const char* p : {"CgTypeNaturalPerson_ID", "CgTypeEmployee_ID"})
        if (C2Str(pvParameter(p)) == TypeID) return true;
    return false;
}

// ---- the default person -----------------------------------------------------------

void frmContragentsDetails::pvSyncDefaultPerson() {
    // Only natural persons and employees with a loaded head get a default person. The first live
    // row flagged IsDefMol is renamed when the trimmed partner name differs, and that row ends the
    // search; with no such row, a new default person is added unless the name is empty. Any
    // exception is reported through ShowError and not passed on.
    try {
        if (!m_rsHead || !pvIsNaturalPersonType(pvText("cboCgType"))) return;
        auto persons = Rows("Person");
        if (!persons) return;
        const std::string name = Trim(pvText("txtName"));
        const pelta::Variant user(m_oConnection->CurrentUserID());
        const pelta::Variant now(pelta::now());
        auto p = persons->clone();
        if (p->recordCount() > 0) {
            for (p->moveFirst(); !p->eof(); p->moveNext()) {
                if (p->status() == pelta::RowStatus::Deleted || !C2Bool(p->value("IsDefMol")))
                    continue;
                // The person mirrors the partner's name.
                if (!name.empty() && C2Str(p->value("Name")) != name) {
                    p->setValue("Name", pelta::Variant(name));
                    p->setValue("LU", user);
                    p->setValue("LD", now);
                    p->update();
                    m_oGrids["gePersons"]->Refresh();
                }
                // Only the first default person is looked at, renamed or not; any later one is
                // left as it is.
                return;
            }
        }
        if (name.empty()) return;
        // The flags are read before the new row is added, so the new person takes IsDefOsp and
        // IsContact only when no live person holds them yet, and an existing holder keeps them.
        const bool defOsp = AnyFlag(persons, "IsDefOsp");
        const bool contact = AnyFlag(persons, "IsContact");
        p->addNew();
        // The new person gets a fresh key and the head's ID, and its creation and last-change
        // stamps carry the same user and time.
        p->setValue("ID", pelta::Variant(pelta::newGuidString()));
        p->setValue("Cg_ID", m_rsHead->value("ID"));
        p->setValue("Name", pelta::Variant(name));
        for (const char* flag : {"IsActive", "IsMol", "IsOsp", "IsDefMol"})
            p->setValue(flag, pelta::Variant(true));
        p->setValue("IsDefOsp", pelta::Variant(!defOsp));
        p->setValue("IsContact", pelta::Variant(!contact));
        p->setValue("CU", user);
        p->setValue("CD", now);
        p->setValue("LU", user);
        p->setValue("LD", now);
        p->update();
        m_oGrids["gePersons"]->Refresh();
    } catch (...) {
        ShowError("pvSyncDefaultPerson", kObjectName, kCaption);
    }
}

// ---- the checks before a save -------------------------------------------------------

bool frmContragentsDetails::pvCheckHead() {
    // Each check shows its message at the failing control and returns at once, so later checks run
    // only after earlier ones pass; the name and address count as empty when they hold only spaces
    // or tabs.
    if (Trim(pvText("txtName")).empty()) {
        m_oForm->ShowMessage("txtName", "Невалидно име");
        return false;
    }
    if (Trim(pvText("txtAddress")).empty()) {
        m_oForm->ShowMessage("txtAddress", "Невалиден адрес");
        return false;
    }
    // A number without country letters belongs in the identification number.
    if (m_sKey.empty() && StartsWithDigit(Trim(pvText("txtTaxNo"))) &&
        !StartsWithDigit(Trim(pvText("txtBulstat")))) {
        // For a new partner (m_sKey empty) whose tax number starts with a digit while the
        // identification number does not, the two control values swap before validation. With a
        // tax number of 123456789 and an empty identification number, the digits move to the
        // identification number and are validated there, and the tax number takes the empty value.
        const pelta::Variant taxNo = m_oForm->ControlValue("txtTaxNo");
        m_oForm->SetControlValue("txtTaxNo", m_oForm->ControlValue("txtBulstat"));
        m_oForm->SetControlValue("txtBulstat", taxNo);
    }
    // The text is passed untrimmed; a non-empty reason from CheckIdentNumber refuses the save and
    // is shown as the message.
    const std::string reason = CheckIdentNumber(pvText("txtBulstat"));
    if (!reason.empty()) {
        m_oForm->ShowMessage("txtBulstat", reason, "Невалиден Идент. No.",
                             "Ако желаете номерът да не се валидира въведете интервал в началото.");
        return false;
    }
    // Checked last, so a missing type is reported only after the name, address and identification
    // number are all accepted.
    if (pvText("cboCgType").empty()) {
        m_oForm->ShowMessage("cboCgType", "Невалиден тип на контрагент");
        return false;
    }
    return true;
}

bool frmContragentsDetails::pvIsCorrect() {
    // After the head and dimension checks, a partner of any type other than the store parameter
    // must keep at least one live person, and a partner whose IsDepRequired attribute is set must
    // keep at least one live department.
    if (!pvCheckHead() || !pvCheckDimension()) return false;
    const std::string store = C2Str(pvParameter("CgTypeStore_ID"));
    if (pvText("cboCgType") != store && LiveRows(Rows("Person")) == 0) {
        m_oForm->ShowMessage(
            "gePersons",
            "За потвърждаване на данните на контрагента, задължително трябва да бъде въведена "
            "поне една персона.",
            "Липсва персона.",
            "Персоната е задължителен реквизит на всички документи. Лицето което е посочено по "
            "подразбиране ще излиза автоматично на всички документи при избор на контрагента.");
        return false;
    }
    if (C2Bool(m_oAttribExt->Value("IsDepRequired")) && LiveRows(Rows("Departments")) == 0) {
        pvShowAttribMessage("IsDepRequired",
                            "Невъзможно изискване на задължително поделение при продажба, защото "
                            "липсват поделения на контрагента.",
                            "Невалидна стойност",
                            "Използвайте списък Поделения за да добавите поне едно поделение на "
                            "контрагента.");
        return false;
    }
    // The partner's own lists first, then the trade lists.
    static const std::set<std::string> kOwn = {"gePersons", "geAddresses", "geBankAcc",
                                               "geDepartments"};
    // kOwn names the same four grids as this loop, so the second loop skips them instead of
    // validating them twice; a grid added to one list must be added to the other. The first grid
    // whose rows fail ends the check.
    for (const char* grid : {"gePersons", "geAddresses", "geBankAcc", "geDepartments"})
        if (!m_oGrids[grid]->ValidateRows()) return false;
    // Every remaining grid except geCgDimension is validated here, in the order m_oGrids yields
    // them; the dimension grid is left to pvCheckDimension above.
    for (const auto& [name, grid] : m_oGrids)
        if (name != "geCgDimension" && !kOwn.count(name) && !grid->ValidateRows()) return false;
    return true;
}

// ---- the copy of a partner (318) ------------------------------------------------------

void frmContragentsDetails::pvCaptureCopy() {
    // Nothing is captured when the head is missing or empty, and m_oCopy then keeps whatever it
    // held. pvUploadDimension runs before the head's fields are read.
    if (!m_rsHead || m_rsHead->recordCount() == 0) return;
    pvUploadDimension();
    CopySource source;
    m_rsHead->moveFirst();
    for (size_t i = 0; i < m_rsHead->fieldCount(); ++i) {
        const std::string& field = m_rsHead->fieldDef(i).name;
        // Each head field starts from the recordset value and is replaced by the value of every
        // editable control bound to it, so with two such controls the later one in m_oDef.Controls
        // wins; read-only controls never override it.
        pelta::Variant value = m_rsHead->value(i);
        // What is on screen, edited or not.
        for (const auto& c : m_oDef.Controls)
            if (c.Field == field && !c.ReadOnly) value = pvControlField(c.Name);
        source.Head.emplace_back(field, std::move(value));
    }
    // Only sub-lists for which Rows returns a recordset are kept; pvTakeCopy later finds its
    // targets under the same names.
    for (const std::string& name : SubLists())
        if (auto rows = Rows(name)) source.Rows[name] = rows;
    m_oCopy = std::move(source);
}

// Needs m_oCopy set by pvCaptureCopy, since it is dereferenced without a check. The head gets a
// fresh key, and each live sub-list row is added again with a new key, the new partner's key in
// Cg_ID, the current user and time in its audit columns and no Code.
void frmContragentsDetails::pvTakeCopy() {
    const std::string id = pelta::newGuidString();
    const pelta::Variant user(m_oConnection->CurrentUserID());
    const pelta::Variant now(pelta::now());
    // Every row of the source gets a key of its own; links between the rows
    // follow their rows.
    std::map<std::string, std::string> keys;
    // The map is filled from all sub-lists before any row is written, so a link to a row of a
    // later list is remapped too; deleted rows and lists without an ID column get no entries.
    for (const auto& [name, rows] : m_oCopy->Rows) {
        if (rows->fieldIndex("ID") < 0 || rows->recordCount() == 0) continue;
        auto r = rows->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext())
            if (r->status() != pelta::RowStatus::Deleted)
                keys[C2Str(r->value("ID"))] = pelta::newGuidString();
    }
    // Only link columns are remapped, and only when their value is the key of a copied row. A
    // department copied from key A to key B turns a dealer row's Dep_ID of A into B, while a
    // Dep_ID pointing outside the copied rows stays as it was.
    auto remap = [&](const std::string& field, const pelta::Variant& value) {
        if (!IsLink(field)) return value;
        auto it = keys.find(C2Str(value));
        return it == keys.end() ? value : pelta::Variant(it->second);
    };
    // The head keeps its own ID, Code and audit values, fields the head lacks are skipped, and the
    // new ID is written after the loop.
    for (const auto& [field, value] : m_oCopy->Head) {
        if (field == "ID" || field == "Code" || IsAudit(field) || m_rsHead->fieldIndex(field) < 0)
            continue;
        m_rsHead->setValue(field, remap(field, value));
    }
    m_rsHead->setValue("ID", pelta::Variant(id));
    for (const auto& [name, source] : m_oCopy->Rows) {
        auto target = Rows(name);
        if (!target || source->recordCount() == 0) continue;
        auto r = source->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext()) {
            if (r->status() == pelta::RowStatus::Deleted) continue;
            target->addNew();
            // Columns are walked in the target's order, and only those present in the source are
            // set; columns the source lacks keep what addNew gave them.
            for (size_t i = 0; i < target->fieldCount(); ++i) {
                const std::string& field = target->fieldDef(i).name;
                if (r->fieldIndex(field) < 0) continue;
                pelta::Variant v = r->value(field);
                // The lookup finds this row's key, because the map was filled from the same live
                // rows of the same source.
                if (field == "ID")
                    v = pelta::Variant(keys[C2Str(v)]);
                else if (field == "Cg_ID")
                    v = pelta::Variant(id);
                else if (field == "CU" || field == "LU")
                    v = user;
                else if (field == "CD" || field == "LD")
                    v = now;
                else if (field == "Code")
                    v = pelta::Variant::null();  // codes are unique across partners
                else
                    v = remap(field, v);
                target->setValue(i, v);
            }
            target->update();
        }
    }
    m_bFromCopy = true;
}

// ---- refusals of a save ---------------------------------------------------------------

bool frmContragentsDetails::pvDuplicateCode(pelta::PropertyBag& Response) {
    // The first non-empty key among person, bank account and department picks the grid that gets
    // the message; with none of them, the partner's own code is the duplicate. When BllRowID is
    // given, the grid first moves to the matching row, by Code for persons and departments and by
    // ID for bank accounts. The result is true in every case.
    auto text = [&](const char* name) { return C2Str(Response.readProperty(name)); };
    const std::string partner = text("BllContragent");
    const std::string row = text("BllRowID");
    if (!text("BllPrs_ID").empty()) {
        if (!row.empty()) m_oGrids["gePersons"]->MoveToRow(FilterEquals("Code", row));
        m_oForm->ShowMessage("gePersons",
                             Printf("Вече съществува персона '%1' на контрагент '%2' с този код.",
                                    text("BllPerson"), partner),
                             "Дублиране на код");
    } else if (!text("BllBankAcc_ID").empty()) {
        if (!row.empty()) m_oGrids["geBankAcc"]->MoveToRow(FilterEquals("ID", row));
        m_oForm->ShowMessage("geBankAcc",
                             Printf("Вече съществува банкова сметка '%1' на контрагент '%2' с "
                                    "този IBAN и BIC.",
                                    text("BllBankAccount"), partner),
                             "Дублиране на запис в банкови сметки",
                             "Използвайте текстовите полета, за да модифицирате IBAN и/или BIC.");
    } else if (!text("BllDep_ID").empty()) {
        if (!row.empty()) m_oGrids["geDepartments"]->MoveToRow(FilterEquals("Code", row));
        m_oForm->ShowMessage("geDepartments",
                             Printf("Вече съществува поделение '%1' на контрагент '%2' с този код.",
                                    text("BllDepartment"), partner),
                             "Дублиране на код");
    } else {
        m_oForm->ShowMessage("txtCode",
                             Printf("Вече съществува контрагент '%1' с този код", partner),
                             "Дублиране на код", kCodeHint);
    }
    return true;
}

}  // namespace PeltaNom15
