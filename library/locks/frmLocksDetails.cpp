/*
 * Edits one working period. The head record holds the name, the active flag and six offset fields,
 * and those fields are shown through two date-offset editors. The rules recordset holds one row
 * per functionality, document type, object and user group, with allow and deny masks. Through the
 * detail frame's hooks the form takes the server's response, fills the controls, reports changes
 * and errors, writes the editors back into the head and sends the key and the rules. Copying
 * gathers the shown values into m_oCopy, which pvNewRecord applies while the New command runs.
 */
#include "library/locks/frmLocksDetails.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

DetailDefinition LocksDetails() {
    DetailDefinition d;
    d.Caption = "Работен период";
    d.ObjectName = "frmLocksDetails";
    d.HelpID = 2502;
    d.LayoutKey = "{FD4AB42A-93FE-4990-AB1F-F28C2F44A709}";
    d.ListName = "ctxLocks";
    d.ReadOperation = "GetNomLocksDetails";
    d.UpdateOperation = "UpdNomLocksDetails";
    d.DeleteOperation = "DelNomLockedPeriod";
    d.Controls = {
        Control("txtName", ControlKind::Text, "Име", "Name"),
        Control("chkIsActive", ControlKind::CheckBox, "Активен", "IsActive"),
        Control("dtpFDType", ControlKind::Combo, "От дата:", {}, "От дата"),
        Control("dtpFD", ControlKind::Text, "Дата или брой", {}, "От дата"),
        Control("dtpFDCurrentDate", ControlKind::CheckBox, "От текущата дата", {}, "От дата"),
        Control("dtpTDType", ControlKind::Combo, "До дата:", {}, "До дата"),
        Control("dtpTD", ControlKind::Text, "Дата или брой", {}, "До дата"),
        Control("dtpTDCurrentDate", ControlKind::CheckBox, "От текущата дата", {}, "До дата"),
        Control("geCtl", ControlKind::Grid, "Правила"),
    };
    return d;
}

// The order matches the six editor values read in pvIsModified, pvUpload and pvExecute, which pair
// them with these fields by index.
constexpr const char* kOffsetFields[] = {"FDOffsetType", "FDOffsetValue", "FDOffsetCurrentDate",
                                         "TDOffsetType", "TDOffsetValue", "TDOffsetCurrentDate"};

// Empty, NULL and the empty string all count as no value.
bool IsBlank(const pelta::Variant& v) {
    return v.isEmpty() || v.isNull() || (v.isString() && v.str().empty());
}

bool IsAudit(const std::string& f) {
    return f == "CU" || f == "CD" || f == "LU" || f == "LD";
}

// A value of the duplicate test's filter: NULL for an empty one.
std::string Equals(const char* Field, const pelta::Variant& Value) {
    // For a blank value the clause is written as "Field=NULL", so two rules with no document type
    // compare as equal in the duplicate test.
    return IsBlank(Value) ? std::string(Field) + "=NULL" : FilterEquals(Field, C2Str(Value));
}

const ClassCreator s_oRegistered = RegisterFormClass(
    "frmLocksDetails", [] { return pelta::ObjectRef(pelta::makeRef<frmLocksDetails>()); });

}  // namespace

frmLocksDetails::frmLocksDetails() : cDetailFrame(LocksDetails()) {}

// Fails when the rules grid or either date editor cannot be created.
bool frmLocksDetails::pvInitForm() {
    m_oForm->SetCaption("Заключени периоди");
    m_oGridExt = CreateGridExtender(this, "geCtl", {}, 2503);
    if (!m_oGridExt) return false;
    m_oGridExt->DeclareColumns({
        Column("ID", "ID", EditorKind::None, false),
        Column("Lock_ID", "Lock_ID", EditorKind::None, false),
        Computed("Icon", "Икона"),
        Column("ModuleID", "Функционалност", EditorKind::Combo),
        Column("DocType_ID", "Тип. док.", EditorKind::Combo),
        Column("Group_ID", "Група", EditorKind::Combo),
        [] {
            ColumnDecl c = Computed("Permissions", "Права");
            c.Editor = EditorKind::Selector;
            return c;
        }(),
        Column("AllowPerm", "AllowPerm", EditorKind::None, false),
        Column("DenyPerm", "DenyPerm", EditorKind::None, false),
        Column("CU", "CU", EditorKind::None, false),
        Column("CD", "CD", EditorKind::None, false),
        Column("LU", "LU", EditorKind::None, false),
        Column("LD", "LD", EditorKind::None, false),
        Column("Obj_ID", "Обект", EditorKind::Combo),
    });
    auto& g = m_oGridExt->Events();
    // Each grid event is routed to a member handler. The lambdas capture this, which is why
    // Terminate clears the events before anything is released.
    g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    g.BeforeInitComboColumn = [this](const std::string& Column) {
        m_oGridExt_BeforeInitComboColumn(Column);
    };
    g.AfterColUpdate = [this](const std::string& Column) {
        // The object list depends on the row's functionality, so it is rebuilt when ModuleID
        // changes and when the current row moves.
        if (Column == "ModuleID") m_oGridExt_BeforeInitComboColumn("Obj_ID");
    };
    g.RowColChange = [this](const pelta::Variant&, const std::string&) {
        m_oGridExt_BeforeInitComboColumn("Obj_ID");
    };
    g.BeforeShowSelector = [this](const std::string& Column, bool& Cancel) {
        m_oGridExt_BeforeShowSelector(Column, Cancel);
    };
    g.AddFromSelector = [this](const pelta::Variant& Selection) {
        m_oGridExt_AddFromSelector(Selection);
    };
    g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                         pelta::Variant& Value) { m_oGridExt_FetchData(Bookmark, Column, Value); };
    m_oFromExt = CreateDateOffsetExtender(m_oForm.get(), "dtpFD");
    m_oToExt = CreateDateOffsetExtender(m_oForm.get(), "dtpTD");
    return m_oFromExt && m_oToExt;
}

void frmLocksDetails::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    (void)Fetched;
    // The rules recordset is kept for the grid and the save request and is also stored in m_oRows
    // under "Rows".
    m_rsRows = RecordsetProperty(&Response, "Rows");
    m_oRows["Rows"] = m_rsRows;
    // Only the reference lists the response actually carries are stored. A missing one leaves the
    // previous entry in m_oRefs.
    for (const char* name :
         {"Entity", "DocTypes", "Groups", "CashDesks", "OwnBankAccs", "CgStore", "OwnDep"})
        if (auto rs = RecordsetProperty(&Response, name)) m_oRefs[name] = rs;
    // Each combo column gets its list only when Reference finds one.
    if (auto r = Reference("Entity")) m_oGridExt->SetColumnList("ModuleID", r, "ID", {"Name"});
    if (auto r = Reference("DocTypes")) m_oGridExt->SetColumnList("DocType_ID", r, "ID", {"Name"});
    if (auto r = Reference("Groups")) m_oGridExt->SetColumnList("Group_ID", r, "ID", {"Name"});
}

// A new period has its key at once (its rules carry it); a copy takes the
// copied head and rules, each rule under a key of its own.
void frmLocksDetails::pvNewRecord() {
    // Trace of a copy with two rules: the head gets a fresh key, the copied fields overwrite it
    // where the head has those fields, and then two rows are added. Each row gets its own new ID
    // and the head's new key in Lock_ID. Fields the rules recordset lacks are skipped.
    const std::string id = pelta::newGuidString();
    m_rsHead->setValue("ID", pelta::Variant(id));
    if (!m_oCopy) return;
    for (const auto& [field, value] : m_oCopy->Head)
        if (m_rsHead->fieldIndex(field) >= 0) m_rsHead->setValue(field, value);
    if (!m_rsRows) return;
    for (const auto& row : m_oCopy->Rows) {
        m_rsRows->addNew();
        for (const auto& [field, value] : row)
            if (m_rsRows->fieldIndex(field) >= 0) m_rsRows->setValue(field, value);
        m_rsRows->setValue("ID", pelta::Variant(pelta::newGuidString()));
        m_rsRows->setValue("Lock_ID", pelta::Variant(id));
        m_rsRows->update();
    }
}

void frmLocksDetails::pvFillControls() {
    // The offsets are read from the first head row, and the rules are bound only when the response
    // carried them.
    m_rsHead->moveFirst();
    m_oFromExt->SetOffset(m_rsHead->value("FDOffsetType"), m_rsHead->value("FDOffsetValue"),
                          m_rsHead->value("FDOffsetCurrentDate"));
    m_oToExt->SetOffset(m_rsHead->value("TDOffsetType"), m_rsHead->value("TDOffsetValue"),
                        m_rsHead->value("TDOffsetCurrentDate"));
    if (m_rsRows) m_oGridExt->Bind(m_rsRows);
    // Delete is offered only for a period that has a key, meaning one that already exists on the
    // server.
    m_oForm->EnableCommand(kCmdDelete, !m_sKey.empty());
}

bool frmLocksDetails::pvIsModified() {
    m_rsHead->moveFirst();
    const pelta::Variant shown[] = {m_oFromExt->OffsetType(),        m_oFromExt->OffsetValue(),
                                    m_oFromExt->OffsetCurrentDate(), m_oToExt->OffsetType(),
                                    m_oToExt->OffsetValue(),         m_oToExt->OffsetCurrentDate()};
    // SameValue compares each editor value with the head field under the same index of
    // kOffsetFields. Any difference counts as a change.
    for (size_t i = 0; i < std::size(kOffsetFields); ++i)
        if (!SameValue(shown[i], m_rsHead->value(kOffsetFields[i]))) return true;
    // A copy not saved yet has its rules only.
    if (m_rsHead->status() == pelta::RowStatus::New && m_rsRows && m_rsRows->recordCount() > 0)
        return true;
    // Otherwise the grid's own edit state decides.
    return m_oGridExt->EditState();
}

bool frmLocksDetails::pvIsCorrect() {
    // An empty name or one made of spaces alone is refused. Other whitespace, such as a tab,
    // passes this test.
    if (pvText("txtName").find_first_not_of(' ') == std::string::npos) {
        m_oForm->ShowMessage("txtName", "Невалидно име на работен период");
        return false;
    }
    // After the name passes, the result is left to the grid's row validation.
    return m_oGridExt->ValidateRows();
}

void frmLocksDetails::pvUpload() {
    const pelta::Variant shown[] = {m_oFromExt->OffsetType(),        m_oFromExt->OffsetValue(),
                                    m_oFromExt->OffsetCurrentDate(), m_oToExt->OffsetType(),
                                    m_oToExt->OffsetValue(),         m_oToExt->OffsetCurrentDate()};
    // The editors' values go into the head fields so that the head holds what is shown before it
    // is saved.
    for (size_t i = 0; i < std::size(kOffsetFields); ++i)
        m_rsHead->setValue(kOffsetFields[i], shown[i]);
}

void frmLocksDetails::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // The key is sent as a string, and the rules go as the whole recordset rather than row by row.
    Request.writeProperty("ID", pelta::Variant(C2Str(m_rsHead->value("ID"))));
    if (m_rsRows) Request.writeProperty("Rows", pelta::Variant(pelta::ObjectRef(m_rsRows)));
}

// 318: the form goes on with a copy of the period as a new one.
bool frmLocksDetails::pvExecute(int32_t CommandID) {
    // Any other command is left to the frame.
    if (CommandID != kCmdCopy) return false;
    // With no head row there is nothing to copy, but the command still counts as handled.
    if (!m_rsHead || m_rsHead->recordCount() == 0) return true;
    CopySource source;
    m_rsHead->moveFirst();
    // The name and the active flag are taken from the controls, not from the head, so unsaved
    // edits are copied too.
    source.Head.emplace_back("Name", pvControlField("txtName"));
    source.Head.emplace_back("IsActive",
                             pelta::Variant(C2Bool(m_oForm->ControlValue("chkIsActive"))));
    const pelta::Variant shown[] = {m_oFromExt->OffsetType(),        m_oFromExt->OffsetValue(),
                                    m_oFromExt->OffsetCurrentDate(), m_oToExt->OffsetType(),
                                    m_oToExt->OffsetValue(),         m_oToExt->OffsetCurrentDate()};
    for (size_t i = 0; i < std::size(kOffsetFields); ++i)
        source.Head.emplace_back(kOffsetFields[i], shown[i]);
    if (m_rsRows && m_rsRows->recordCount() > 0) {
        // A clone walks the rules, so the grid's position in m_rsRows stays where it is.
        auto rows = m_rsRows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            std::vector<std::pair<std::string, pelta::Variant>> row;
            for (size_t i = 0; i < rows->fieldCount(); ++i) {
                const std::string& name = rows->fieldDef(i).name;
                // Keys and audit fields are left out, so pvNewRecord gives each copied rule new
                // ones.
                if (name == "ID" || name == "Lock_ID" || IsAudit(name)) continue;
                row.emplace_back(name, rows->value(i));
            }
            source.Rows.push_back(std::move(row));
        }
    }
    // m_oCopy is set only while the New command executes, because pvNewRecord reads it then.
    // Resetting it afterwards makes a later plain New start blank.
    m_oCopy = std::move(source);
    m_oForm->Execute(kCmdNew);
    m_oCopy.reset();
    return true;
}

// Runs before a rule row is stored and cancels the update on a missing group, missing masks or a
// duplicate. Example: module 4, no document type, no object and a group give the filter
// ModuleID=…, DocType_ID=NULL and Obj_ID=NULL combined with the group's clause by AND.
void frmLocksDetails::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        if (IsBlank(m_oGridExt->CurrentValue("Group_ID"))) {
            m_oForm->ShowMessage("geCtl", "Моля изберете група");
            Cancel = true;
            return;
        }
        if (IsBlank(m_oGridExt->CurrentValue("AllowPerm")) ||
            IsBlank(m_oGridExt->CurrentValue("DenyPerm"))) {
            m_oForm->ShowMessage("geCtl", "Моля изберете права");
            Cancel = true;
            return;
        }
        const pelta::Variant module = m_oGridExt->CurrentValue("ModuleID");
        const pelta::Variant docType = m_oGridExt->CurrentValue("DocType_ID");
        const pelta::Variant object = m_oGridExt->CurrentValue("Obj_ID");
        const std::string criteria = Equals("ModuleID", module) + " AND " +
                                     Equals("DocType_ID", docType) + " AND " +
                                     Equals("Obj_ID", object) + " AND " +
                                     Equals("Group_ID", m_oGridExt->CurrentValue("Group_ID"));
        // The row being edited is skipped by bookmark. For a row with no bookmark yet, every match
        // counts as a duplicate.
        const pelta::Variant self = m_oGridExt->CurrentBookmark();
        auto others = m_rsRows->clone();
        others->setFilter(criteria);
        for (others->moveFirst(); !others->eof(); others->moveNext()) {
            if (!self.isEmpty() && others->compareBookmarks(others->bookmark(), self) == 0)
                continue;
            m_oForm->ShowMessage("geCtl",
                                 "Вече има правило за тази функционалност, тип документ, обект "
                                 "и група",
                                 "Дублиране на правило");
            Cancel = true;
            return;
        }
        // A new rule gets its own key here, before the row is stored.
        if (IsBlank(m_oGridExt->CurrentValue("ID")))
            m_oGridExt->SetCurrentValue("ID", pelta::Variant(pelta::newGuidString()));
        // Blank combo values are stored as NULL, the same form the duplicate filter matches with
        // "=NULL".
        if (IsBlank(module)) m_oGridExt->SetCurrentValue("ModuleID", pelta::Variant::null());
        if (IsBlank(docType)) m_oGridExt->SetCurrentValue("DocType_ID", pelta::Variant::null());
        if (IsBlank(object)) m_oGridExt->SetCurrentValue("Obj_ID", pelta::Variant::null());
    } catch (...) {
        // Any failure cancels the update before the error is shown, so a half-checked row is never
        // stored.
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", m_oDef.ObjectName, m_oDef.Caption);
    }
}

// The objects of the row's functionality: own departments, stores, cash
// desks or own bank accounts; none for the others.
void frmLocksDetails::m_oGridExt_BeforeInitComboColumn(const std::string& Column) {
    try {
        if (Column != "Obj_ID") return;
        const char* set = nullptr;
        // With no current row, or with a functionality outside these numbers, set stays null and
        // the object combo gets an empty list.
        if (m_oGridExt->HasCurrentRow()) switch (C2Lng(m_oGridExt->CurrentValue("ModuleID"))) {
                case 4:
                case 5:
                case 11:
                    set = "OwnDep";
                    break;
                case 6:
                case 7:
                    set = "CgStore";
                    break;
                case 8:
                    set = "CashDesks";
                    break;
                case 9:
                    set = "OwnBankAccs";
                    break;
                default:
                    break;
            }
        // A list missing from the response also gives the empty list, so an object from another
        // functionality cannot be picked.
        if (set && Reference(set))
            m_oGridExt->SetColumnList("Obj_ID", Reference(set), "ID", {"Name"});
        else
            m_oGridExt->SetColumnList("Obj_ID", {}, "ID", {"Name"});
    } catch (...) {
        PrintError("m_oGridExt_BeforeInitComboColumn", m_oDef.ObjectName);
    }
}

void frmLocksDetails::m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel) {
    // Only the Permissions column opens the selector, offering all thirteen operations of
    // kFullMask.
    if (Column == "Permissions") StartPermissions(*m_oGridExt, kFullMask, Cancel);
}

// The selector hands back the two masks; each one that changed is written.
void frmLocksDetails::m_oGridExt_AddFromSelector(const pelta::Variant& Selection) {
    try {
        TakePermissions(*m_oGridExt, Selection, kFullMask);
    } catch (...) {
        ShowError("m_oGridExt_AddFromSelector", m_oDef.ObjectName, m_oDef.Caption);
    }
}

// Fills the computed Permissions text from the row's two masks. A clone is positioned by the
// bookmark so the grid's current row does not move. Any failure shows empty text instead of
// raising an error into the grid.
void frmLocksDetails::m_oGridExt_FetchData(const pelta::Variant& Bookmark,
                                           const std::string& Column, pelta::Variant& Value) {
    if (Column != "Permissions" || !m_rsRows) return;
    try {
        auto row = m_rsRows->clone();
        row->setBookmark(Bookmark);
        Value = pelta::Variant(FormatPermissions(C2Lng(row->value("AllowPerm")),
                                                 C2Lng(row->value("DenyPerm")), kFullMask));
    } catch (...) {
        Value = pelta::Variant(std::string());
    }
}

void frmLocksDetails::Terminate() {
    // Events are cleared first so that no handler capturing this runs while, or after, the
    // extenders and recordsets are released. The base frame is terminated last.
    if (m_oGridExt) m_oGridExt->Events() = {};
    m_oGridExt.reset();
    m_oFromExt.reset();
    m_oToExt.reset();
    m_rsRows.reset();
    m_oCopy.reset();
    cDetailFrame::Terminate();
}

}  // namespace PeltaNom15
