/*
 * Drives one list control over every flat kind. pvInitList wires the form, grid and tree events,
 * pvBuildTree fills the kinds' tree, and activating a kind node saves pending edits, drops the
 * list and refreshes it through the GetNomFlat read. pvReadFetchResponse keeps the read's answer
 * in m_oReferences, and pvBindList turns its reference sets, or fixed value strings, into the grid
 * columns' drop-downs. Editing is a mode switched by kCmdEdit and allowed only for a kind that is
 * not read-only and whose change screen grants a right; saving posts the whole recordset to
 * UpdNomFlat and takes back the returned list.
 */
#include "library/flat/ctxFlat.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/flat/mdFlatKinds.h"
#include "library/frame/Declarations.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "ctxFlat";
constexpr const char* kCaption = "Референтни номенклатури";
constexpr const char* kRootKey = "Root";
constexpr const char* kEditOn = "Редакция";
constexpr const char* kEditOff = "Край на редакцията";
constexpr const char* kAskDiscard =
    "Промените не са записани. Желаете ли да ги откажете и да прочетете списъка отново?";

// The registration runs during static initialisation, so the class factory can create a ctxFlat by
// kObjectName.
const ClassCreator s_oRegistered =
    RegisterFormClass(kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<ctxFlat>()); });

ListDefinition FlatList() {
    ListDefinition d;
    d.Caption = kCaption;
    d.ObjectName = kObjectName;
    d.FormHelpID = 2300;
    d.GridHelpID = 2301;
    d.GridLayoutKey = "{3E0C5B7A-6D21-4F8E-9A4C-2B7D1E5F9C31}";
    d.DetailLayoutKey = "{8A4D2F6C-1B3E-4C5A-9D7F-0E2B6C8A4D13}";
    // Every kind is read by this one operation; pvWriteFetchRequest tells it which kind through
    // Type.
    d.ReadOperation = "GetNomFlat";
    // Rows are changed in place: no detail form, no command of one.
    d.RemovedCommands = {kCmdNew,       kCmdOpen, kCmdCopyRecord, kCmdSaveAs,         kCmdPrint,
                         kCmdExport,    kCmdCopy, kCmdDelete,     kCmdDeleteInactive, kCmdFilter,
                         kCmdProperties};
    return d;
}

// An open recordset without rows, of a key only.
RecordsetRef NoRows() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 50});
    // It is opened without addNew, so it has zero rows; a kind that cannot be read is bound to it.
    rs->open();
    return rs;
}

// A fixed drop-down as rows: "value=text|value|..." (a value alone is its
// own text).
RecordsetRef FixedRows(const std::string& Values) {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 50});
    rs->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    rs->open();
    size_t start = 0;
    // The loop runs once more than there are bars. For example, "1=Yes|2" gives the rows (1, Yes)
    // and (2, 2), "x=" gives ID x with an empty Name, and a trailing bar adds one row with an
    // empty ID and Name.
    while (start <= Values.size()) {
        size_t bar = Values.find('|', start);
        std::string part =
            Values.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // When there is no '=', substr(0, npos) makes the whole part the ID, and it is the Name as
        // well.
        size_t eq = part.find('=');
        rs->addNew();
        rs->setValue("ID", pelta::Variant(part.substr(0, eq)));
        rs->setValue("Name", pelta::Variant(eq == std::string::npos ? part : part.substr(eq + 1)));
        rs->update();
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // The rows are committed once, after all of them are added, before the set is handed to a
    // column.
    rs->updateBatch();
    return rs;
}

}  // namespace

ctxFlat::ctxFlat() : cListFrame(FlatList()) {}

ctxFlat::~ctxFlat() = default;

void ctxFlat::pvInitList() {
    // The kind lives as long as the control: a list starts with currencies,
    // a selector with the kind asked for.
    if (!FindFlatKind(m_lKind)) m_lKind = 2;
    m_oForm->AddCommand(kCmdEdit, kEditOn, "edit");
    m_oForm->SetCommandTooltip(kCmdEdit, "Редакция на редовете на място");
    m_oForm->AddCommand(kCmdCourierImport, "Импорт от SOAP услуга", "tools");
    m_oForm->SetCommandTooltip(kCmdCourierImport,
                               "Импорт на населени места и улици от куриерска услуга");

    auto& f = m_oForm->Events();
    f.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
    f.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
    // Upload does nothing here; the rows reach the server through the Save handler's UpdNomFlat
    // call.
    f.Upload = [] {};
    f.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
    auto& g = m_oGridExt->Events();
    g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
    g.BeforeFixSingleCheck = [this](const std::string& Column, bool& Cancel) {
        m_oGridExt_BeforeFixSingleCheck(Column, Cancel);
    };
    // The grid starts read-only. Editing turns on only through m_bEditing, which pvSetEditing
    // sets.
    m_oGridExt->SetAllowEdit(false);
    m_oGridExt->DeclareColumns(FlatColumns(m_lKind));

    m_oSplitterExt = CreateSplitterExtender(this, "SplitterPos", 0.25);
    // A selector shows the one kind it was given, so it returns before any tree is made and
    // m_oTreeExt stays null.
    if (m_bSelector) {
        pvInitSelector();
        pvUpdateCommands();
        return;
    }
    m_oTreeExt = CreateTreeExtender(this, "tvKinds");
    // If the tree control is missing, m_oTreeExt is null and the list still works on the starting
    // kind.
    if (m_oTreeExt) {
        m_oTreeExt->Events().NodeActivate = [this](const std::string& Key) {
            m_oTreeExt_NodeActivate(Key);
        };
        pvBuildTree();
    }
    pvUpdateCommands();
}

// The root, the six groups (keyed "0Par" ... "5Par") and under each its
// kinds (keyed "2#") in their places.
void ctxFlat::pvBuildTree() {
    // Clearing first lets the tree be rebuilt without duplicate keys.
    m_oTreeExt->Clear();
    m_oTreeExt->AddNode({}, kRootKey, kCaption);
    const auto& groups = FlatGroupCaptions();
    for (size_t g = 0; g < groups.size(); ++g)
        m_oTreeExt->AddNode(kRootKey, std::to_string(g) + "Par", groups[g]);
    // The kinds are sorted by TreePosition, so each group's children appear in that order whatever
    // their order in FlatKinds. Every "<Group>Par" parent was added above.
    std::vector<const FlatKind*> ordered;
    for (const FlatKind& k : FlatKinds())
        ordered.push_back(&k);
    std::sort(ordered.begin(), ordered.end(), [](const FlatKind* a, const FlatKind* b) {
        return a->TreePosition < b->TreePosition;
    });
    for (const FlatKind* k : ordered)
        m_oTreeExt->AddNode(std::to_string(k->Group) + "Par", std::to_string(k->Kind) + "#",
                            FlatKindCaption(k->Kind));
    // If this selection raises NodeActivate, the handler returns early because the kind equals
    // m_lKind.
    m_oTreeExt->SelectNode(std::to_string(m_lKind) + "#");
}

void ctxFlat::pvWriteFetchRequest(pelta::PropertyBag& Request) {
    Request.writeProperty("Type", pelta::Variant(m_lKind));
    Request.writeProperty("Count", pelta::Variant(false));
}

bool ctxFlat::pvReadFetchResponse(pelta::PropertyBag& Response) {
    // A server error is shown, and it stops the base class from reading rows out of the response.
    if (ShowBllError(m_oForm.get(), &Response)) return false;
    if (!cListFrame::pvReadFetchResponse(Response)) return false;
    // The whole response is kept because pvBindList looks up each column's reference set in it and
    // pvCourierImport reads Couriers from it.
    m_oReferences = PropertyBagRef(&Response);
    m_bRefetch = false;
    return true;
}

void ctxFlat::pvBindList() {
    // When there are no rows (before the first read, or after a kind switch dropped them), nothing
    // is bound.
    if (!m_rsList) return;
    // The columns are declared again because the kind may have changed since pvInitList.
    m_oGridExt->DeclareColumns(FlatColumns(m_lKind));
    for (const FlatColumnList& l : FlatColumnLists(m_lKind)) {
        // A column with Fixed text gets FixedRows; any other column reads its set from the
        // response by its Reference name. A set lacking ID or Name is skipped, and that column
        // gets no drop-down.
        RecordsetRef rows = l.Fixed.empty() ? RecordsetProperty(m_oReferences.get(), l.Reference)
                                            : FixedRows(l.Fixed);
        if (rows && rows->fieldIndex("ID") >= 0 && rows->fieldIndex("Name") >= 0)
            m_oGridExt->SetColumnList(l.Column, rows, "ID", {"Name"});
    }
    m_oGridExt->SetAllowEdit(m_bEditing);
    cListFrame::pvBindList();
    // The quick filter exists only when it was created, and it is reapplied each time the rows are
    // rebound.
    if (m_oQuickFilterExt) m_oQuickFilterExt->Apply();
}

// ---- editing --------------------------------------------------------------------

bool ctxFlat::pvMayChange() {
    // A read-only kind, or a control without a site, can never change.
    if (FlatReadOnly(m_lKind) || !m_oSite) return false;
    const std::string screen = FlatChangeScreen(m_lKind);
    // Openers are cached per change screen, so the rights are looked up once. A failed creation
    // leaves a null entry, and the next call tries again.
    auto& opener = m_oOpeners[screen];
    if (!opener) opener = CreateDetailOpener(m_oSite.get(), m_oDef.DetailLayoutKey, screen);
    // Any one of the three rights is enough to allow editing.
    return opener && (opener->HasRight(kRightCreate) || opener->HasRight(kRightEdit) ||
                      opener->HasRight(kRightDelete));
}

void ctxFlat::pvUpdateCommands() {
    if (!m_oForm) return;
    // Edit is shown for any kind that is not read-only but enabled only with rights, so a person
    // without rights sees it disabled.
    m_oForm->ShowCommand(kCmdEdit, !m_bSelector && !FlatReadOnly(m_lKind));
    m_oForm->EnableCommand(kCmdEdit, !m_bSelector && pvMayChange());
    m_oForm->SetCommandCaption(kCmdEdit, m_bEditing ? kEditOff : kEditOn);
    m_oForm->EnableCommand(kCmdSave, m_bEditing);
    // Import is offered only for the countries' kind in list mode, and the same condition both
    // shows and enables it.
    const bool countries = !m_bSelector && m_lKind == kKindCountries;
    m_oForm->ShowCommand(kCmdCourierImport, countries);
    m_oForm->EnableCommand(kCmdCourierImport, countries);
}

void ctxFlat::pvSetEditing(bool On) {
    // Switching on checks read-only and the rights again, so a request can leave editing off;
    // switching off always succeeds.
    m_bEditing = On && !FlatReadOnly(m_lKind) && pvMayChange();
    m_oGridExt->SetAllowEdit(m_bEditing);
    pvUpdateCommands();
}

// Hands the pending edits to the form extender for saving; True when there
// were none or they were saved.
bool ctxFlat::pvSaveEdits() {
    // With no grid or no pending edits there is nothing to save, so callers go on. Otherwise
    // SaveDocument's result decides, and a refusal keeps the caller where it was.
    if (!m_oGridExt || !m_oGridExt->EditState()) return true;
    return m_oForm->SaveDocument();
}

bool ctxFlat::pvExecute(int32_t CommandID) {
    if (CommandID == kCmdCourierImport) {
        // The command is reported as handled even when the kind or mode does not allow it; in that
        // case it does nothing.
        if (m_lKind == kKindCountries && !m_bSelector) pvCourierImport();
        return true;
    }
    if (CommandID == kCmdEdit) {
        if (m_bEditing) {
            // Leaving edit mode needs a successful save. A failed save keeps editing on, with the
            // rows as they are.
            if (pvSaveEdits()) pvSetEditing(false);
        } else {
            pvSetEditing(true);
        }
        return true;
    }
    // Reading the kind again drops the edits not saved, when the person agrees.
    if (CommandID == kCmdRefresh && m_oGridExt && m_oGridExt->EditState() &&
        m_oForm->AskYesNo(kAskDiscard) != vbYes)
        return true;
    // False leaves every other command, including a Refresh with no edits or an agreed one, to the
    // default handling.
    return false;
}

void ctxFlat::m_oGridExt_BeforeDelete(bool& Cancel) {
    // Rows can be deleted only in edit mode.
    Cancel = !m_bEditing;
}

void ctxFlat::m_oTreeExt_NodeActivate(const std::string& Key) {
    try {
        // Only kind nodes end in '#', so the root and the "Par" group nodes are ignored. For
        // example, "34#" yields kind 34.
        if (Key.size() < 2 || Key.back() != '#') return;
        const int32_t kind = C2Lng(pelta::Variant(Key.substr(0, Key.size() - 1)));
        // An unknown kind is ignored, and so is the current one, which stops re-selection from
        // reloading.
        if (!FindFlatKind(kind) || kind == m_lKind) return;
        // Edits of the kind left are saved first; a refused save stays there.
        if (!pvSaveEdits()) {
            m_oTreeExt->SelectNode(std::to_string(m_lKind) + "#");
            return;
        }
        m_lKind = kind;
        // The list and references are dropped before Refresh, so a failed read cannot leave the
        // old kind's rows or sets under the new kind's columns.
        m_rsList.reset();
        m_oReferences.reset();
        // A new kind always starts outside edit mode; the person must switch editing on again.
        pvSetEditing(false);
        // A kind that cannot be read (no right to it) shows no rows.
        if (!m_oForm->Refresh()) {
            m_rsList = NoRows();
            pvBindList();
        }
    } catch (...) {
        ShowError("m_oTreeExt_NodeActivate", kObjectName, kCaption);
    }
}

void ctxFlat::m_oForm_IsModified(bool& Modified) {
    // Only the grid's pending edits count as a modification.
    Modified = m_oGridExt && m_oGridExt->EditState();
}

void ctxFlat::m_oForm_IsCorrect(bool& Cancel) {
    try {
        // ValidateRows decides. An exception counts as invalid, so the save is refused.
        Cancel = !m_oGridExt->ValidateRows();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_IsCorrect", kObjectName, kCaption);
    }
}

void ctxFlat::m_oForm_Save(bool& Cancel) {
    try {
        // Cancel starts true, so every early return refuses the save; only a returned List clears
        // it.
        Cancel = true;
        if (!m_rsList) return;
        auto request = CreatePropertyBag(m_oForm.get());
        if (!request) return;
        request->writeProperty("Type", pelta::Variant(m_lKind));
        request->writeProperty("List", pelta::Variant(pelta::ObjectRef(m_rsList)));
        // NeedFetch asks the server to send the list back, and the answer under List replaces
        // m_rsList.
        request->writeProperty("NeedFetch", pelta::Variant(true));
        auto response = CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomFlat", request.get());
        if (!response || ShowBllError(m_oForm.get(), response.get())) return;
        auto list = RecordsetProperty(response.get(), "List");
        if (!list) return;
        m_rsList = list;
        Cancel = false;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", kObjectName, kCaption);
    }
}

// Kind 25: a default per type and tax group for purchases and sales.
void ctxFlat::m_oGridExt_BeforeFixSingleCheck(const std::string& Column, bool& Cancel) {
    (void)Column, (void)Cancel;
    if (m_lKind != 25) return;
    const int32_t type = C2Lng(m_oGridExt->CurrentValue("Type"));
    // Types 1 and 2 scope the single check to rows of the same Type and TaxGroup. For example,
    // type 1 with group 5 gives " AND Type=1 AND TaxGroup=5", and an empty group compares as NULL.
    // Any other type clears the scope.
    if (type == 1 || type == 2) {
        const pelta::Variant group = m_oGridExt->CurrentValue("TaxGroup");
        m_oGridExt->SetSingleCheckScope(" AND Type=" + std::to_string(type) + " AND TaxGroup=" +
                                        (group.isNull() || group.isEmpty()
                                             ? std::string("NULL")
                                             : std::to_string(C2Lng(group))));
    } else {
        m_oGridExt->SetSingleCheckScope({});
    }
}

void ctxFlat::QueryTerminate(bool& Cancel) {
    cListFrame::QueryTerminate(Cancel);
    try {
        // Even after the base class agrees, pending grid edits still refuse closing. An exception
        // is printed and leaves Cancel as it was.
        if (!Cancel && m_oGridExt && m_oGridExt->EditState()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", kObjectName);
    }
}

void ctxFlat::Terminate() {
    try {
        if (m_oSplitterExt) m_oSplitterExt->SetPosition(m_oSplitterExt->Position());
        // The events are cleared before the extenders are released, because the handlers capture
        // this and must not run during teardown.
        if (m_oTreeExt) m_oTreeExt->Events() = {};
        if (m_oQuickFilterExt) m_oQuickFilterExt->Events() = {};
        m_oTreeExt.reset();
        m_oSplitterExt.reset();
        m_oQuickFilterExt.reset();
        m_oOpeners.clear();
        m_oReferences.reset();
        m_vChosen.clear();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
    // The base Terminate is outside the try, so it runs even when the cleanup above throws.
    cListFrame::Terminate();
}

}  // namespace PeltaNom15
