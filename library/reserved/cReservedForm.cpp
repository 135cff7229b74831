/*
 * Hosts the reservation grid for one item or document key. pvStart builds the form and grid once
 * and wires their events. Fetch reads the rows through GetNomItemsReservedDetails and FillControls
 * binds them. Save sends every row back through UpdNomItemsReservedDetails and rebinds the rows in
 * its answer. Subclasses supply the columns and the row hooks, which are called from the grid's
 * update event and after each bind. Terminate detaches the events and drops every reference before
 * unloading.
 */
#include "library/reserved/cReservedForm.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reserved/mdReserved.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {
constexpr const char* kCaption = "Редакция";
}

cReservedForm::cReservedForm(const char* ObjectName, const char* KeyProperty,
                             const char* CodeCaption, const char* NameCaption)
    : m_sObjectName(ObjectName),
      m_sKeyProperty(KeyProperty),
      m_sCodeCaption(CodeCaption),
      m_sNameCaption(NameCaption) {
    // The instance id registered here is handed back in the destructor to end the debug tracking
    // of this object.
    mdErrorHandling::DebugInstanceInit(m_sObjectName, m_lInstanceID, this);
}

cReservedForm::~cReservedForm() {
    mdErrorHandling::DebugInstanceTerm(m_sObjectName, m_lInstanceID);
}

bool cReservedForm::pvStart(IClientSite* Site, const std::string& Key, const char* LayoutKey,
                            int32_t HelpID) {
    // A missing site or a key that is not a GUID is refused before anything is stored, so the
    // earlier key stays.
    if (!Site || !IsGuid(Key)) return false;
    m_sKey = Key;
    // Later calls only store the new key and show it; the form, grid, events and selectors built
    // the first time are reused.
    if (!m_oForm) {
        Load();
        m_oSite = Site;
        m_oConnection = Site->Connection();
        m_oForm = CreateFormExtender(this, kCaption, m_sObjectName, HelpID);
        if (!m_oForm) return false;
        m_oForm->SetClientSite(Site);
        m_oForm->SetLayoutKey(LayoutKey);
        // The record the rows are of, read only, above them.
        ControlDecl code = Control("txtCode", ControlKind::Text, m_sCodeCaption, "Code");
        ControlDecl name = Control("txtName", ControlKind::Text, m_sNameCaption, "Name");
        code.ReadOnly = name.ReadOnly = true;
        m_oForm->DeclareControls(
            {code, name, Control("geReserved", ControlKind::Grid, "Запазени количества")});
        // The commands for new, open, print, export, copy, delete, filter and properties are
        // removed from the form.
        m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdSaveAs, kCmdPrint, kCmdExport,
                                 kCmdCopyRecord, kCmdCopy, kCmdDelete, kCmdDeleteInactive,
                                 kCmdFilter, kCmdProperties});
        // The grid's help id is the form's plus one.
        m_oGridExt = CreateGridExtender(this, "geReserved", {}, HelpID + 1);
        if (!m_oGridExt) return false;
        m_oGridExt->DeclareColumns(pvColumns());
        auto& e = m_oForm->Events();
        e.Fetch = [this](int32_t Step, bool& Cancel) { m_oForm_Fetch(Step, Cancel); };
        e.FillControls = [this] { m_oForm_FillControls(); };
        e.IsModified = [this](bool& Modified) { m_oForm_IsModified(Modified); };
        e.IsCorrect = [this](bool& Cancel) { m_oForm_IsCorrect(Cancel); };
        // Upload does nothing; Save takes the rows from the bound recordset m_rsRows.
        e.Upload = [] {};
        e.Save = [this](bool& Cancel) { m_oForm_Save(Cancel); };
        auto& g = m_oGridExt->Events();
        g.BeforeUpdate = [this](bool& Cancel) { m_oGridExt_BeforeUpdate(Cancel); };
        // After each accepted row, pvRowsShown refreshes what the rows show from elsewhere, as it
        // does after a bind.
        g.AfterUpdate = [this] { pvRowsShown(); };
        // Deleting a row is always allowed.
        g.BeforeDelete = [](bool& Cancel) { Cancel = false; };
        g.BeforeShowSelector = [this](const std::string& Column, bool& Cancel) {
            m_oGridExt_BeforeShowSelector(Column, Cancel);
        };
    }
    return m_oForm->ShowDocument(Key);
}

bool cReservedForm::pvTake(pelta::PropertyBag& Response) {
    // An answer without the rows recordset fails, which makes Fetch and Save cancel. The store
    // list is optional, and the previous one is kept when it is absent.
    auto rows = RecordsetProperty(&Response, kReservedRows);
    if (!rows) return false;
    m_rsRows = rows;
    if (auto stores = RecordsetProperty(&Response, "Store")) m_rsStores = stores;
    // The code and name are set only when the answer carries them, so a save answer without them
    // leaves the header as it was read.
    for (const auto& [control, property] : {std::pair{"txtCode", "Code"}, {"txtName", "Name"}})
        if (Response.hasProperty(property))
            m_oForm->SetControlValue(control,
                                     pelta::Variant(C2Str(Response.readProperty(property))));
    pvTakeResponse(Response);
    return true;
}

void cReservedForm::m_oForm_Fetch(int32_t Step, bool& Cancel) {
    if (Step != 1) return;
    try {
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty(m_sKeyProperty, pelta::Variant(m_sKey));
        request->writeProperty("Referentials", pelta::Variant(true));
        auto response = CallBll(m_oForm.get(), m_oConnection.get(), "GetNomItemsReservedDetails",
                                request.get());
        // The fetch is cancelled when there is no answer, when the answer holds a business error
        // (which ShowBllError shows), or when it lacks the rows.
        if (!response || ShowBllError(m_oForm.get(), response.get()) || !pvTake(*response))
            Cancel = true;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Fetch", m_sObjectName, kCaption);
    }
}

void cReservedForm::pvBind() {
    if (!m_rsRows) return;
    // The store column's list is set from m_rsStores before the rows are bound.
    BindStoreColumn(*m_oGridExt, m_rsStores);
    m_oGridExt->Bind(m_rsRows);
    pvRowsShown();
    m_oGridExt->Refresh();
}

void cReservedForm::m_oForm_FillControls() {
    try {
        pvBind();
    } catch (...) {
        PrintError("m_oForm_FillControls", m_sObjectName);
    }
}

void cReservedForm::m_oForm_IsModified(bool& Modified) {
    // Without a grid, the form counts as unmodified.
    Modified = m_oGridExt && m_oGridExt->EditState();
}

void cReservedForm::m_oForm_IsCorrect(bool& Cancel) {
    try {
        Cancel = !m_oGridExt->ValidateRows();
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_IsCorrect", m_sObjectName, kCaption);
    }
}

void cReservedForm::m_oForm_Save(bool& Cancel) {
    // Cancel starts true, so every early return, including the one with no rows, leaves the save
    // refused.
    Cancel = true;
    try {
        if (!m_rsRows) return;
        auto request = CreatePropertyBag(m_oForm.get());
        request->writeProperty(m_sKeyProperty, pelta::Variant(m_sKey));
        // The rows are cloned and the clone's filter is cleared, so rows the grid's filter hides
        // are sent too.
        auto all = m_rsRows->clone();
        all->clearFilter();
        request->writeProperty(kReservedRows, pelta::Variant(pelta::ObjectRef(all)));
        request->writeProperty("NeedFetch", pelta::Variant(true));
        auto response = CallBll(m_oForm.get(), m_oConnection.get(), "UpdNomItemsReservedDetails",
                                request.get());
        // The answer must carry the rows again for pvTake; they are rebound at once, so the grid
        // shows what was saved.
        if (!response || ShowBllError(m_oForm.get(), response.get()) || !pvTake(*response)) return;
        pvBind();
        Cancel = false;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Save", m_sObjectName, kCaption);
    }
}

void cReservedForm::m_oGridExt_BeforeUpdate(bool& Cancel) {
    try {
        // Defaults are filled first, so the checks see them.
        pvRowDefaults();
        Cancel = !pvRowCorrect();
    } catch (...) {
        Cancel = true;
        ShowError("m_oGridExt_BeforeUpdate", m_sObjectName, kCaption);
    }
}

void cReservedForm::m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel) {
    try {
        // Cancel is set before the pick, so the grid's own selector stays closed even when picking
        // throws.
        Cancel = true;
        PickReservedCell(this, m_oSite.get(), *m_oForm, *m_oGridExt, Column, m_oItemsSelector,
                         m_oPartnersSelector);
    } catch (...) {
        ShowError("m_oGridExt_BeforeShowSelector", m_sObjectName, kCaption);
    }
}

void cReservedForm::QueryTerminate(bool& Cancel) {
    try {
        // A close already refused by another handler stays refused, and unsaved grid edits refuse
        // it too.
        if (Cancel) return;
        if (m_oGridExt && m_oGridExt->EditState()) Cancel = true;
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", m_sObjectName);
    }
}

void cReservedForm::Terminate() {
    // keepAlive keeps this object alive until the method ends, even if releasing the extenders
    // below drops the last other reference to it.
    pelta::Ref<cReservedForm> keepAlive(this);
    try {
        // The events are cleared first, so no handler that captured this runs while the members
        // are being reset.
        if (m_oGridExt) m_oGridExt->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        TerminateRefs(m_oItemsSelector, m_oPartnersSelector);
        m_oGridExt.reset();
        m_oForm.reset();
        m_rsRows.reset();
        m_rsStores.reset();
        m_oConnection.reset();
        m_oSite.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", m_sObjectName);
    }
}

}  // namespace PeltaNom15
