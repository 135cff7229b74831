/*
 * Runs a list screen: one grid, "geCtl", inside the framework's form, filled through the
 * definition's read operation. InitClientSite builds everything once in pvInit and wires the
 * form's Fetch, FillControls and BeforeExecute events. Fetch step 1 calls the business layer and
 * keeps the list recordset, and FillControls binds it to the grid. Commands go to the list's
 * pvExecute first, then to the frame's own handling of New, Open, delete-inactive and Refresh.
 * Detail forms come from pvGetDetailForm, and rows saved there come back through pvMergeListRow.
 * Terminate clears the events before releasing the forms and references.
 */
#include "library/frame/cListFrame.h"

#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

// The commands a read-only selector removes: everything that creates, opens, deletes, prints,
// exports or filters. Refresh and Save are not among them.
std::vector<int32_t> ReadOnlySelectorCommands() {
    return {kCmdNew,    kCmdOpen, kCmdCopyRecord, kCmdDelete,     kCmdSaveAs,        kCmdPrint,
            kCmdExport, kCmdCopy, kCmdFilter,     kCmdProperties, kCmdDeleteInactive};
}

namespace {
constexpr const char* kAskDeleteInactive =
    "Желаете ли да изтриете избраните неактивни номенклатури?";
}

cListFrame::cListFrame(ListDefinition Def) : m_oDef(std::move(Def)) {
    // Registers the instance with the debug tracking under m_lInstanceID, which pvInit also uses
    // to build m_sInstanceName.
    mdErrorHandling::DebugInstanceInit(m_oDef.ObjectName, m_lInstanceID, this);
}

cListFrame::~cListFrame() {
    mdErrorHandling::DebugInstanceTerm(m_oDef.ObjectName, m_lInstanceID);
}

RecordsetRef cListFrame::ListRecordset() const {
    return m_rsList;
}

bool cListFrame::InitClientSite(IClientSite* Site) {
    // A repeat call returns true and does not take the new Site. When init fails or throws, the
    // frame terminates itself so that whatever was already created is released, and the caller
    // gets false.
    if (m_oForm) return true;  // initialised once; later calls come from hosts reusing the control
    m_oSite = Site;
    bool ok = false;
    try {
        ok = pvInit();
    } catch (...) {
        PrintError("IZonListControl_InitClientSite", m_oDef.ObjectName);
    }
    if (!ok) {
        try {
            TerminateObject(this);
        } catch (...) {
            PrintError("IZonListControl_InitClientSite", m_oDef.ObjectName);
        }
    }
    return ok;
}

bool cListFrame::pvInit() {
    m_sInstanceName = m_oDef.ObjectName + "#" + std::to_string(m_lInstanceID);
    if (!m_oSite) return false;
    m_oConnection = m_oSite->Connection();

    m_oForm = CreateFormExtender(this, m_oDef.Caption, m_oDef.ObjectName, m_oDef.FormHelpID);
    if (!m_oForm) return false;
    m_oForm->SetClientSite(m_oSite.get());
    m_oForm->SetLayoutKey(m_oDef.GridLayoutKey);
    // The grid control is declared on the form before the grid extender is created for it by the
    // same name.
    ControlDecl grid;
    grid.Name = "geCtl";
    grid.Kind = ControlKind::Grid;
    grid.Caption = m_oDef.Caption;
    m_oForm->DeclareControls({grid});
    m_oGridExt = CreateGridExtender(this, "geCtl", m_oDef.GridLayoutKey, m_oDef.GridHelpID);
    if (!m_oGridExt) return false;
    m_oGridExt->DeclareColumns(m_oDef.Columns);
    m_oForm->RegisterDetailForm(m_oDef.DetailFormClass);

    m_oForm->RemoveCommands(m_oDef.RemovedCommands);
    for (const auto& c : m_oDef.Commands) {
        if (!c.Caption.empty()) m_oForm->SetCommandCaption(c.CommandID, c.Caption);
        if (!c.Tooltip.empty()) m_oForm->SetCommandTooltip(c.CommandID, c.Tooltip);
    }
    m_oDetailOpener = CreateDetailOpener(m_oSite.get(), m_oDef.DetailLayoutKey, m_oDef.ObjectName);
    if (!m_oDetailOpener) return false;

    auto& e = m_oForm->Events();
    e.Fetch = [this](int32_t Step, bool& Cancel) { m_oForm_Fetch(Step, Cancel); };
    e.FillControls = [this] { m_oForm_FillControls(); };
    e.BeforeExecute = [this](int32_t Id, bool& Handled) { m_oForm_BeforeExecute(Id, Handled); };
    // An exception in the delete check cancels the delete, so no row goes without the check having
    // passed.
    m_oGridExt->Events().BeforeDelete = [this](bool& Cancel) {
        try {
            m_oGridExt_BeforeDelete(Cancel);
        } catch (...) {
            Cancel = true;
            ShowError("m_oGridExt_BeforeDelete", m_oDef.ObjectName, m_oDef.Caption);
        }
    };
    pvInitList();
    return true;
}

void cListFrame::m_oForm_Fetch(int32_t Step, bool& Cancel) {
    try {
        // Only step 1 calls the business layer; other steps pass untouched.
        if (Step != 1) return;
        auto request = CreatePropertyBag(m_oForm.get());
        if (!request) {
            Cancel = true;
            return;
        }
        pvWriteFetchRequest(*request);
        // An operation without parameters gets no bytes at all.
        auto response = CallBll(m_oForm.get(), m_oConnection.get(), m_oDef.ReadOperation,
                                request->count() ? request.get() : nullptr);
        // A missing answer, or one without the list property, cancels the fetch.
        // pvReadFetchResponse then leaves the previous m_rsList in place.
        if (!response || !pvReadFetchResponse(*response)) Cancel = true;
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Fetch", m_oDef.ObjectName, m_oDef.Caption);
    }
}

bool cListFrame::pvReadFetchResponse(pelta::PropertyBag& Response) {
    auto list = RecordsetProperty(&Response, m_oDef.ListProperty);
    if (!list) return false;
    m_rsList = list;
    return true;
}

void cListFrame::pvBindList() {
    if (!m_rsList) return;
    if (m_oDef.GroupColumn.empty())
        m_oGridExt->Bind(m_rsList);
    else
        m_oGridExt->Bind(m_rsList, m_oDef.GroupColumn, pelta::Variant(m_oDef.GroupValue));
    m_oGridExt->Refresh();
}

void cListFrame::m_oForm_FillControls() {
    try {
        pvBindList();
    } catch (...) {
        PrintError("m_oForm_FillControls", m_oDef.ObjectName);
    }
}

void cListFrame::m_oForm_BeforeExecute(int32_t CommandID, bool& Handled) {
    try {
        // The list's own commands first: it may perform a frame command its way.
        if (pvExecute(CommandID)) {
            // Frame commands are marked handled even when nothing happens (Open with no current
            // row or an empty key), so the framework does not act on them as well. Other commands
            // are left to the framework.
            Handled = true;
            return;
        }
        switch (CommandID) {
            case kCmdNew:
                Handled = true;
                pvShowDetails({});
                break;
            case kCmdOpen: {
                Handled = true;
                if (!m_oGridExt->HasCurrentRow()) return;
                std::string key = C2Str(m_oGridExt->CurrentValue(m_oDef.KeyField));
                if (!key.empty()) pvShowDetails(key);
                break;
            }
            case kCmdDeleteInactive:
                Handled = true;
                pvDeleteInactive();
                break;
            case kCmdRefresh:
                Handled = true;
                m_oForm->Refresh();
                break;
            default:
                break;
        }
    } catch (...) {
        Handled = true;
        ShowError("m_oForm_BeforeExecute", m_oDef.ObjectName, m_oDef.Caption);
    }
}

// Checks the open-details right first. A form found through the record-deletion service for this
// list wins. Otherwise the cached form is used, unless its extender is gone, and failing that a
// new one is created and initialised; a new one that fails frInit is terminated. The form returned
// becomes the cached one.
pelta::Ref<IDetailForm> cListFrame::pvGetDetailForm() {
    if (!m_oDetailOpener || !m_oDetailOpener->HasRight(kRightOpenDetails)) return {};
    pelta::Ref<IDetailForm> form;
    if (auto services = FrameworkServices()) {
        if (auto deletion = services->RecordDeletion())
            form = pelta::queryRef<IDetailForm>(deletion->FindDetailForm(m_oForm.get()));
    }
    // The cached one, its document closed meanwhile, unless it was terminated
    // since (by the entry object, or when its window closed).
    if (m_oDetailForm && !m_oDetailForm->FormExtender()) m_oDetailForm.reset();
    if (!form) form = m_oDetailForm;
    if (!form) {
        form = pelta::queryRef<IDetailForm>(CreateRegisteredClass(m_oDef.DetailFormClass));
        if (!form) return {};
        if (!form->frInit(m_oSite.get())) {
            TerminateObject(form.get());
            return {};
        }
    }
    m_oDetailForm = form;
    return form;
}

void cListFrame::pvDetailDeleted() {
    if (m_oForm) m_oForm->Refresh();
}

void cListFrame::pvShowDetails(const std::string& Key) {
    if (auto form = pvGetDetailForm()) form->ShowDetails(Key);
}

void cListFrame::pvDeleteInactive() {
    // Only a Yes goes on. Without the deletion service nothing happens. A false result from
    // DeleteRecords shows the refusal message.
    if (m_oForm->MsgBox(kAskDeleteInactive, vbYesNo | vbQuestion) != vbYes) return;
    auto services = FrameworkServices();
    if (!services || !services->RecordDeletion()) return;
    if (!services->RecordDeletion()->DeleteRecords(m_oConnection.get(), m_oGridExt.get(),
                                                   m_oForm.get(), kBllCallKind,
                                                   m_oDef.DeleteOperation, m_oDef.KeyField, true))
        ShowDeletionRefusal(m_oForm.get());
}

void cListFrame::pvMergeListRow(const RecordsetRef& Row) {
    try {
        // Each given row with a key updates the list row of that key, or adds a new one. Only
        // fields the list also has are copied, and the batch is written once after all rows. The
        // grid moves only when exactly one row was given, to the last key seen. For example, rows
        // keyed 7 (present) and 9 (absent) update 7, add 9, refresh the grid and move nowhere.
        if (!Row || !m_rsList || Row->recordCount() == 0) return;
        // Every row given (several records saved at once); the list stands
        // on the one record saved.
        std::string criterion;
        for (Row->moveFirst(); !Row->eof(); Row->moveNext()) {
            const std::string key = C2Str(Row->value(m_oDef.KeyField));
            if (key.empty()) continue;
            criterion = FilterEquals(m_oDef.KeyField, key);
            auto rows = m_rsList->clone();
            if (rows->recordCount() == 0 || !rows->find(criterion)) rows->addNew();
            for (size_t i = 0; i < Row->fieldCount(); ++i) {
                const std::string& name = Row->fieldDef(i).name;
                if (rows->fieldIndex(name) >= 0) rows->setValue(name, Row->value(i));
            }
            rows->update();
        }
        // No row had a key, so the list is left unchanged.
        if (criterion.empty()) return;
        m_rsList->updateBatch();
        m_oGridExt->Refresh();
        if (Row->recordCount() == 1) m_oGridExt->MoveToRow(criterion);
    } catch (...) {
        PrintError("pvMergeListRow", m_oDef.ObjectName);
    }
}

bool cListFrame::pvShowMultiDetails(const std::string& ClassName,
                                    const std::vector<std::string>& Keys) {
    // The right is checked only when a detail opener exists. A new form is created on every call.
    if (m_oDetailOpener && !m_oDetailOpener->HasRight(kRightOpenDetails)) return false;
    pelta::ObjectRef created;
    if (IsClassRegistered(ClassName)) created = CreateRegisteredClass(ClassName);
    auto form = pelta::queryRef<IDetailForm>(created);
    if (!form) {
        m_oForm->MsgBox(Printf("Невъзможно създаване на форма %1", ClassName), vbExclamation);
        return false;
    }
    if (!form->frInit(m_oSite.get())) {
        TerminateObject(form.get());
        return false;
    }
    // The previous multi-record form is terminated unless it is the one just made.
    if (m_oMultiForm && m_oMultiForm != form) TerminateRefs(m_oMultiForm);
    m_oMultiForm = form;
    std::string joined;
    // Joins the keys with "\x01" into one key, so {"4","8"} becomes "4\x018".
    for (const auto& k : Keys)
        joined += (joined.empty() ? "" : "\x01") + k;
    return form->ShowDetails(joined);
}

void cListFrame::QueryTerminate(bool& Cancel) {
    try {
        std::vector<pelta::Variant> objects{pelta::Variant(pelta::ObjectRef(m_oDetailForm)),
                                            pelta::Variant(pelta::ObjectRef(m_oForm))};
        QueryTerminateObjects(Cancel, objects);
    } catch (...) {
        PrintError("IZonTerminate_QueryTerminate", m_oDef.ObjectName);
    }
}

void cListFrame::Terminate() {
    try {
        // The events of the form and the grid are cleared first, so that no handler runs against a
        // frame whose members are being released.
        if (m_oForm) m_oForm->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        TerminateRefs(m_oMultiForm, m_oDetailForm, m_oForm);
        m_oGridExt.reset();
        m_oDetailOpener.reset();
        m_rsList.reset();
        m_oConnection.reset();
        m_oSite.reset();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", m_oDef.ObjectName);
    }
}

}  // namespace PeltaNom15
