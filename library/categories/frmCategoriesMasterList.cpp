/*
 * Keeps the master list of categories of one type, taken from the Init parameter, in a single
 * grid. Fetch reads the list with GetNomCategories, and Save sends every row with UpdNomCategories
 * and binds the list returned. A system row is never deleted but marked IsHidden, and the grid's
 * view filter leaves it out. When a new row repeats a hidden system row's name, BeforeUpdate
 * stores that row's bookmark in m_vRestore, and AfterUpdate unhides the row and drops the new one.
 * The initial-values command resets the list to its system rows until the next save.
 */
#include "library/categories/frmCategoriesMasterList.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/IDetailForm.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

// Both the registered class name and the source name in every error report.
constexpr const char* kObjectName = "frmCategoriesMasterList";
constexpr const char* kCaption = "Списък категории";
constexpr const char* kAskInitial =
    "Главният списък с категории ще бъде инициализиран със стойности от начално "
    "установяване.\r\n\r\nЖелаете ли да продължите?";

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmCategoriesMasterList>()); });

bool IsTrue(const pelta::Variant& v) {
    return C2Bool(v);
}

// Strips spaces and tabs at both ends. "  Food\t" gives "Food", and a name of blanks only gives an
// empty string.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

frmCategoriesMasterList::frmCategoriesMasterList() {
    // Registers the instance for debugging under kObjectName and m_lInstanceID; the destructor
    // removes the same entry.
    mdErrorHandling::DebugInstanceInit(kObjectName, m_lInstanceID, this);
}

frmCategoriesMasterList::~frmCategoriesMasterList() {
    mdErrorHandling::DebugInstanceTerm(kObjectName, m_lInstanceID);
}

bool frmCategoriesMasterList::Init(IClientSite* Site, pelta::Object* Owner,
                                   const pelta::Variant& Param) {
    (void)Owner;
    try {
        if (!Site) return false;
        // The type is taken on every call, while the form is built only on the first, so a later
        // call shows the new type's document with the existing form.
        m_lType = C2Lng(Param);
        if (!m_oForm) {
            Load();
            m_oSite = Site;
            m_oConnection = Site->Connection();
            m_oForm = CreateFormExtender(this, kCaption, kObjectName, 2400);
            if (!m_oForm) return false;
            m_oForm->SetClientSite(Site);
            m_oForm->SetLayoutKey("{5F1C7A2E-3B4D-4E6F-8A9B-0C1D2E3F4A51}");
            m_oForm->DeclareControls({Control("geCtl", ControlKind::Grid, "Категории")});
            // With these commands removed, rows are added in the grid itself and removed only
            // through the two commands added below.
            m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdSaveAs, kCmdPrint, kCmdExport,
                                     kCmdCopyRecord, kCmdCopy, kCmdDelete, kCmdDeleteInactive,
                                     kCmdFilter, kCmdProperties});
            m_oForm->AddCommand(kCmdDeleteRow, "Изтриване на категория", "edit");
            m_oForm->AddCommand(kCmdInitialValues, "Начални стойности", "edit");
            m_oGridExt = CreateGridExtender(this, "geCtl", {}, 2401);
            if (!m_oGridExt) return false;
            ColumnDecl name = Column("Name", "Категория", EditorKind::Text);
            name.Required = true;
            // Icon is filled through FetchData. Name is the only editable column; the others carry
            // the row's key and flags.
            m_oGridExt->DeclareColumns({
                Computed("Icon", ""),
                name,
                Column("ID", "ID", EditorKind::None, false),
                Column("IsSystem", "IsSystem", EditorKind::None, false),
                Column("IsHidden", "IsHidden", EditorKind::None, false),
                Column("Type", "Главен списък", EditorKind::None, false),
            });
            auto& e = m_oForm->Events();
            e.Fetch = [this](int32_t Step, bool& Cancel) { m_oForm_Fetch(Step, Cancel); };
            e.FillControls = [this] { m_oForm_FillControls(); };
            e.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
            e.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
            e.Upload = [] {};
            e.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
            e.BeforeExecute = [this](int32_t Id, bool& Handled) {
                m_oForm_BeforeExecute(Id, Handled);
            };
            auto& g = m_oGridExt->Events();
            g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
            g.AfterUpdate = [this] { m_oGridExt_AfterUpdate(); };
            g.BeforeDelete = [this](bool& Cancel) { m_oGridExt_BeforeDelete(Cancel); };
            g.FetchData = [this](const pelta::Variant& Bookmark, const std::string& Column,
                                 pelta::Variant& Value) {
                m_oGridExt_FetchData(Bookmark, Column, Value);
            };
        }
        // The type, as text, is what ShowDocument receives, whether the form was just built or
        // reused.
        return m_oForm->ShowDocument(std::to_string(m_lType));
    } catch (...) {
        ShowError("Init", kObjectName, kCaption);
        return false;
    }
}

void frmCategoriesMasterList::m_oForm_Fetch(int32_t Step, bool& Cancel) {
    // Only step 1 does any work; every other step passes through untouched.
    if (Step != 1) return;
    try {
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty("Type", pelta::Variant(m_lType));
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), "GetNomCategories", request.get());
        // A missing response or one carrying a business error cancels the fetch and keeps the
        // previous list.
        if (!response || ShowBllError(m_oForm.get(), response.get())) {
            Cancel = true;
            return;
        }
        auto list = RecordsetProperty(response.get(), "List");
        // A response without List also cancels, so m_rsList is replaced only by a list that
        // arrived.
        if (!list) {
            Cancel = true;
            return;
        }
        m_rsList = list;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Fetch", kObjectName, kCaption);
    }
}

// Hidden rows are not shown (a row being added has no value yet).
void frmCategoriesMasterList::pvBind() {
    if (!m_rsList) return;
    m_oGridExt->Bind(m_rsList);
    m_oGridExt->SetViewFilter("IsHidden = False OR IsHidden = NULL");
    m_oGridExt->Refresh();
}

void frmCategoriesMasterList::m_oForm_FillControls() {
    try {
        pvBind();
    } catch (...) {
        PrintError("m_oForm_FillControls", kObjectName);
    }
}

void frmCategoriesMasterList::m_oForm_IsModified(bool& Modified) {
    // Only the grid's edits count, and before the grid exists nothing is modified.
    Modified = m_oGridExt && m_oGridExt->EditState();
}

void frmCategoriesMasterList::m_oForm_IsCorrect(bool& Cancel) {
    try {
        // Failed row validation, or an exception, refuses the save.
        Cancel = !m_oGridExt->ValidateRows();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_IsCorrect", kObjectName, kCaption);
    }
}

void frmCategoriesMasterList::m_oForm_Save(bool& Cancel) {
    // Set first, so every early return or exception below reports the save as failed; it turns
    // false only after the returned list is bound.
    Cancel = true;
    try {
        if (!m_rsList) return;
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty("Type", pelta::Variant(m_lType));
        // Every row travels, the hidden ones too.
        auto all = m_rsList->clone();
        all->clearFilter();
        request->writeProperty("List", pelta::Variant(pelta::ObjectRef(all)));
        // The list sent back then replaces m_rsList and is bound again.
        request->writeProperty("NeedFetch", pelta::Variant(true));
        auto response =
            CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomCategories", request.get());
        if (!response || ShowBllError(m_oForm.get(), response.get())) return;
        auto list = RecordsetProperty(response.get(), "List");
        if (!list) return;
        m_rsList = list;
        pvBind();
        Cancel = false;
        // Lists that show these categories read them again.
        if (auto services = FrameworkServices())
            if (auto deletion = services->RecordDeletion())
                for (const pelta::ObjectRef& o : deletion->FindLists(kObjectName))
                    if (auto* list = pelta::query<IDetailList>(o.get())) list->DetailDeleted();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", kObjectName, kCaption);
    }
}

void frmCategoriesMasterList::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        // Only these two commands are taken over; any other leaves Handled as it came.
        if (CommandID == kCmdInitialValues) {
            Handled = true;
            pvInitialValues();
        } else if (CommandID == kCmdDeleteRow) {
            Handled = true;
            // Deletion goes through the grid, so BeforeDelete decides whether each row is hidden
            // or removed.
            if (m_oGridExt->HasCurrentRow()) m_oGridExt->DeleteRows();
        }
    } catch (...) {
        Handled = true;
        ShowError("m_oForm_BeforeExecute", kObjectName, kCaption);
    }
}

// Every system row shown, every user row deleted; written on Save.
void frmCategoriesMasterList::pvInitialValues() {
    if (!m_rsList) return;
    // Nothing changes unless the question is answered yes.
    if (m_oForm->AskYesNo(kAskInitial) != vbYes) return;
    auto rows = m_rsList->clone();
    rows->clearFilter();
    // Walks an unfiltered clone so hidden rows are reached too; the changes stay local until Save
    // sends the list.
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        if (!IsTrue(rows->value("IsSystem")))
            rows->deleteRecord();
        else if (IsTrue(rows->value("IsHidden"))) {
            rows->setValue("IsHidden", pelta::Variant(false));
            rows->update();
        }
    }
    m_oGridExt->Refresh();
}

// A name is required and unique in the list. A name a hidden system row
// has brings that row back instead: it keeps its key, so that the initial
// values can still find it, and the row just entered goes.
void frmCategoriesMasterList::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        // Cleared first, so a bookmark from an earlier, cancelled update is never acted on.
        m_vRestore = {};
        const std::string name = Trim(C2Str(m_oGridExt->CurrentValue("Name")));
        if (name.empty()) {
            m_oForm->ShowMessage("geCtl", "Моля въведете име");
            Cancel = true;
            return;
        }
        // A row the person adds is a shown one of the person's own.
        if (m_oGridExt->CurrentValue("IsHidden").isNull())
            m_oGridExt->SetCurrentValue("IsHidden", pelta::Variant(false));
        if (m_oGridExt->CurrentValue("IsSystem").isNull())
            m_oGridExt->SetCurrentValue("IsSystem", pelta::Variant(false));
        const pelta::Variant self = m_oGridExt->CurrentBookmark();
        // The search covers every row, hidden ones too, with the clone's filter replaced by the
        // trimmed name.
        auto others = m_rsList->clone();
        others->clearFilter();
        others->setFilter(FilterEquals("Name", name));
        // The first match other than the row itself decides: a hidden system row is restored, and
        // anything else is a duplicate. Example: with a hidden system row "Food" and a new row
        // "Food", m_vRestore takes the hidden row's bookmark and the update goes on.
        for (others->moveFirst(); !others->eof(); others->moveNext()) {
            if (!self.isEmpty() && others->compareBookmarks(others->bookmark(), self) == 0)
                continue;
            if (IsTrue(others->value("IsSystem")) && IsTrue(others->value("IsHidden"))) {
                m_vRestore = others->bookmark();
                return;
            }
            m_oForm->ShowMessage("geCtl", "Дублиране на категория");
            Cancel = true;
            return;
        }
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", kObjectName, kCaption);
    }
}

void frmCategoriesMasterList::m_oGridExt_AfterUpdate() {
    try {
        // Does anything only after a BeforeUpdate that found a hidden system row with the same
        // name.
        if (m_vRestore.isEmpty()) return;
        const pelta::Variant restore = m_vRestore;
        // Cleared before any change, so the refreshes below cannot start the restore again.
        m_vRestore = {};
        const pelta::Variant edited = m_oGridExt->CurrentBookmark();
        auto rows = m_rsList->clone();
        rows->clearFilter();
        rows->setBookmark(restore);
        rows->setValue("IsHidden", pelta::Variant(false));
        rows->update();
        // The grid leaves the row entered before it goes.
        m_oGridExt->Refresh();
        m_oGridExt->SetCurrentBookmark(restore);
        // A row with no bookmark has nothing to delete. Otherwise the row just entered is removed,
        // and the restored row takes its place.
        if (!edited.isEmpty()) {
            rows->setBookmark(edited);
            rows->deleteRecord();
        }
        m_oGridExt->Refresh();
    } catch (...) {
        ShowError("m_oGridExt_AfterUpdate", kObjectName, kCaption);
    }
}

// A system row is hidden, never deleted; a user row is deleted.
void frmCategoriesMasterList::m_oGridExt_BeforeDelete(bool& Cancel) {
    // The grid is always kept from deleting rows itself; the rows are handled here on an
    // unfiltered clone instead.
    Cancel = true;
    try {
        // The selection wins. Without one, the current row alone is the target, and with neither
        // nothing changes.
        std::vector<pelta::Variant> targets = m_oGridExt->SelectedBookmarks();
        if (targets.empty() && m_oGridExt->HasCurrentRow())
            targets.push_back(m_oGridExt->CurrentBookmark());
        auto rows = m_rsList->clone();
        rows->clearFilter();
        for (const pelta::Variant& b : targets) {
            rows->setBookmark(b);
            if (IsTrue(rows->value("IsSystem"))) {
                rows->setValue("IsHidden", pelta::Variant(true));
                rows->update();
            } else {
                rows->deleteRecord();
            }
        }
        // Clears the selection and refreshes, so hidden and deleted rows leave the view.
        m_oGridExt->SetSelectedBookmarks({});
        m_oGridExt->Refresh();
    } catch (...) {
        ShowError("m_oGridExt_BeforeDelete", kObjectName, kCaption);
    }
}

void frmCategoriesMasterList::m_oGridExt_FetchData(const pelta::Variant& Bookmark,
                                                   const std::string& Column,
                                                   pelta::Variant& Value) {
    // Only the computed Icon column is filled; a failed lookup gives an empty text instead of an
    // error.
    if (Column != "Icon" || !m_rsList) return;
    try {
        auto rows = m_rsList->clone();
        rows->clearFilter();
        rows->setBookmark(Bookmark);
        Value = pelta::Variant(IsTrue(rows->value("IsSystem")) ? "Системна" : "");
    } catch (...) {
        Value = pelta::Variant(std::string());
    }
}

void frmCategoriesMasterList::QueryTerminate(bool& Cancel) {
    try {
        // An earlier refusal stands. Otherwise closing is refused while the grid still has unsaved
        // edits.
        if (Cancel) return;
        if (m_oGridExt && m_oGridExt->EditState()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", kObjectName);
    }
}

void frmCategoriesMasterList::Terminate() {
    // Holds a reference for the rest of the call, so releasing the members and Unload cannot free
    // the form while this method still runs.
    pelta::Ref<frmCategoriesMasterList> keepAlive(this);
    try {
        // Handlers are emptied before the extenders are released, so no later event reaches a
        // half-released form.
        if (m_oGridExt) m_oGridExt->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        m_oGridExt.reset();
        m_oForm.reset();
        m_rsList.reset();
        m_oConnection.reset();
        m_oSite.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
