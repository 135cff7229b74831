/*
 * Implements one selector of a partner's rows, shared by two registered forms that differ only in
 * their object name and the service operation they read. Init finds a client site through the
 * owner, loads the form and builds its extenders once. pvSetPartner records the partner and drops
 * the cached list when the partner differs from the one last fetched. ShowSelect refreshes the
 * form when needed, and its Fetch handler, pvFetch, reads the rows or clones those given by
 * SetRows and binds them to the grid. ShowSelect then answers the current row's ID, which
 * GetNextItem walks again through the saved bookmarks, and Terminate unhooks the events and
 * releases what the selector holds.
 */
#include "library/partners/frmCgSelectors.h"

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

// The title of the form and of the error boxes the selector shows.
constexpr const char* kCaption = "Избор";
// The command of the form's site that opens the whole list of partners.
constexpr int32_t kCmdFullList = 598;

// Registers each selector under its object name with a creator that makes a new instance; the
// registration runs when these statics are initialized.
const ClassCreator s_oPersons = RegisterFormClass(
    "frmPersonsSelector", [] { return pelta::ObjectRef(pelta::makeRef<frmPersonsSelector>()); });
const ClassCreator s_oDepartments = RegisterFormClass("frmDepartmentsSelector", [] {
    return pelta::ObjectRef(pelta::makeRef<frmDepartmentsSelector>());
});

}  // namespace

// Both pointers are stored as given, not copied; the constructors below pass string literals.
cCgRowsSelector::cCgRowsSelector(const char* ObjectName, const char* Operation)
    : m_sObjectName(ObjectName), m_sOperation(Operation) {}

frmPersonsSelector::frmPersonsSelector()
    : cCgRowsSelector("frmPersonsSelector", "GetNomCgPersons") {}

frmDepartmentsSelector::frmDepartmentsSelector()
    : cCgRowsSelector("frmDepartmentsSelector", "GetNomCgDepartments") {}

// pvSetPartner may drop the cached list, but it leaves m_sCurrent alone, so the department set
// here is the row to stand on at the next fetch.
void frmDepartmentsSelector::InitCgAndDep(const std::string& CgID,
                                          const std::string& DepartmentID) {
    pvSetPartner(CgID);
    m_sCurrent = DepartmentID;
}

// Resetting m_rsList and m_sFetchedCgID forces the next fetch to rebuild from the new rows even
// when the partner is unchanged. The grid is unbound meanwhile so it shows no rows of the old
// source.
void cCgRowsSelector::SetRows(RecordsetRef Rows) {
    m_rsOwnRows = std::move(Rows);
    m_rsList.reset();
    m_sFetchedCgID.clear();
    if (m_oGridExt) m_oGridExt->Bind({});
}

// Returns early when the partner equals the one whose rows were last fetched, keeping the list.
// Otherwise the list is dropped and the grid unbound, and the rows are read at the next fetch.
void cCgRowsSelector::pvSetPartner(const std::string& CgID) {
    m_sCgID = CgID;
    if (m_sCgID == m_sFetchedCgID) return;
    m_rsList.reset();
    if (m_oGridExt) m_oGridExt->Bind({});
}

bool cCgRowsSelector::Init(pelta::Object* Owner, const std::string& Param) {
    try {
        // The owner's site: a screen of the library, or a site itself.
        pelta::Ref<IClientSite> site(pelta::query<IClientSite>(Owner));
        // A detail form is not a site itself; its form extender's client site is used instead.
        if (!site)
            if (auto* detail = pelta::query<IDetailForm>(Owner))
                if (detail->FormExtender()) site = detail->FormExtender()->ClientSite();
        if (!site) return false;
        m_oSite = site;
        Load();
        // The extenders are built only on the first Init; later calls keep them and only replace
        // the site and possibly the partner.
        if (!m_oForm && !pvInit()) return false;
        // Param becomes the partner only when it is a GUID or empty. Empty clears the partner, so
        // the next fetch binds the empty list; any other text leaves the partner as it was.
        if (IsGuid(Param) || Param.empty()) pvSetPartner(Param);
        return true;
    } catch (...) {
        ShowError("IZonSelectorInit_Init", m_sObjectName, kCaption);
        return false;
    }
}

// Fails when any of the three extenders cannot be created, which makes Init return false.
bool cCgRowsSelector::pvInit() {
    m_oForm = CreateFormExtender(this, kCaption, m_sObjectName);
    m_oGridExt = CreateGridExtender(this, "geCtl", {});
    m_oFooterExt = CreateFooterExtender(this, {"Изчистване", "Избор", "Отказ"});
    if (!m_oForm || !m_oGridExt || !m_oFooterExt) return false;
    m_oForm->SetClientSite(m_oSite.get());
    m_oGridExt->DeclareColumns({Column("Code", "Код", EditorKind::None),
                                Column("Name", "Име", EditorKind::None),
                                Column("ID", "ID", EditorKind::None, false)});
    m_oGridExt->SetAllowEdit(false);
    m_oForm->Events().Fetch = [this](int32_t, bool& Cancel) { pvFetch(Cancel); };
    // Only the full-list command is taken over; every other command is left unhandled for the
    // form.
    m_oForm->Events().BeforeExecute = [this](int32_t CommandID, bool& Handled) {
        // The whole list of partners is the partners' list control.
        if (CommandID != kCmdFullList) return;
        Handled = true;
        try {
            // The partners' list object is asked to execute the same command, given as its
            // argument.
            pelta::Variant args[] = {pelta::Variant(kCmdFullList)};
            if (auto list = CreateFrameworkObject("PeltaNom15.ctxContragents"))
                list->invoke("Execute", pelta::CallKind::Method, args);
        } catch (...) {
            // A failure is only printed, and the command stays handled.
            PrintError("m_oForm_BeforeExecute", m_sObjectName);
        }
    };
    m_oFooterExt->Events().Click = [this](int32_t Button) { pvFooterClick(Button); };
    return true;
}

// The partner's rows, read when the partner changed; none without one.
void cCgRowsSelector::pvFetch(bool& Cancel) {
    try {
        // Nothing to do while the list held was fetched for the current partner.
        if (m_rsList && m_sFetchedCgID == m_sCgID) return;
        RecordsetRef rows;
        // The owner's rows take precedence over the service, and a clone of them is bound.
        if (m_rsOwnRows) {
            rows = m_rsOwnRows->clone();
        } else if (IsGuid(m_sCgID)) {
            auto request = CreatePropertyBag(m_oForm.get());
            request->writeProperty("ID", pelta::Variant(m_sCgID));
            auto response =
                CallBll(m_oForm.get(), m_oSite->Connection().get(), m_sOperation, request.get());
            // A missing response or a nonzero error code cancels the fetch; an error is shown only
            // when there is a response to show it from.
            if (!response || BllErrorCode(response.get()) != 0) {
                if (response) ShowBllError(m_oForm.get(), response.get());
                Cancel = true;
                return;
            }
            rows = RecordsetProperty(response.get(), "List");
        }
        // Without a partner, or when the response had no List, an empty recordset with the grid's
        // three fields is bound instead.
        if (!rows) {
            rows = pelta::makeRef<pelta::Recordset>();
            rows->appendField("ID", pelta::FieldType::Text);
            rows->appendField("Code", pelta::FieldType::Text);
            rows->appendField("Name", pelta::FieldType::Text);
            rows->open();
        }
        m_rsList = rows;
        // Recording which partner was fetched lets pvSetPartner and ShowSelect skip a reread for
        // the same key.
        m_sFetchedCgID = m_sCgID;
        m_oGridExt->Bind(m_rsList);
        if (IsGuid(m_sCurrent)) m_oGridExt->MoveToRow(FilterEquals("ID", m_sCurrent));
    } catch (...) {
        Cancel = true;
        ShowError("m_oForm_Fetch", m_sObjectName, kCaption);
    }
}

// Every click sets the flag anew, so only a last click on the first button leaves it set.
void cCgRowsSelector::pvFooterClick(int32_t Button) {
    // The first button hands back no row at all.
    m_bCleared = Button == kButtonClear;
}

bool cCgRowsSelector::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                                 pelta::Variant& Result) {
    try {
        // Cleared first, so every failure leaves Result Null and GetNextItem yields nothing.
        Result = pelta::Variant();
        m_vChosen.clear();
        m_lNextItem = 0;
        if (!m_oForm) return false;
        // A CurrentValue that is not a GUID leaves the previous current key in place.
        if (IsGuid(C2Str(CurrentValue))) m_sCurrent = C2Str(CurrentValue);
        // A failed refresh counts as a cancel.
        if (!m_rsList || m_sFetchedCgID != m_sCgID) {
            m_rsList.reset();
            if (!m_oForm->Refresh()) return false;
        }
        // The flag is consumed here, so the next show starts without it.
        if (m_bCleared) {
            // An empty answer: the choice is cleared.
            m_bCleared = false;
            // An empty string, unlike the Null of a cancel, tells the caller to clear its value.
            Result = pelta::Variant(std::string());
            return true;
        }
        if (!m_oGridExt->HasCurrentRow()) return false;
        m_vChosen.push_back(m_oGridExt->CurrentBookmark());
        // The key is read through a clone set to the bookmark, not through the grid's bound list.
        auto row = m_rsList->clone();
        row->setBookmark(m_vChosen.front());
        m_sCurrent = C2Str(row->value("ID"));
        Result = pelta::Variant(m_sCurrent);
        return true;
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", m_sObjectName, kCaption);
        return false;
    }
}

bool cCgRowsSelector::GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant&) {
    // ShowSelect stores at most one bookmark, so the second call returns false until Reset
    // rewinds.
    if (!m_rsList || m_lNextItem >= m_vChosen.size()) return false;
    // A copy of the list stands on the chosen row.
    auto row = m_rsList->clone();
    row->setBookmark(m_vChosen[m_lNextItem++]);
    ID = row->value("ID");
    Name = row->value("Name");
    return true;
}

bool cCgRowsSelector::Reset() {
    m_lNextItem = 0;
    return true;
}

void cCgRowsSelector::Terminate() {
    // Keeps this object referenced while the members are released, in case dropping them releases
    // the last outside reference.
    pelta::Ref<cCgRowsSelector> keepAlive(this);
    // The handlers capture this, so they are cleared before the extenders are released.
    if (m_oForm) m_oForm->Events() = {};
    if (m_oFooterExt) m_oFooterExt->Events() = {};
    m_oForm.reset();
    m_oGridExt.reset();
    m_oFooterExt.reset();
    m_rsList.reset();
    m_rsOwnRows.reset();
    m_oSite.reset();
    m_vChosen.clear();
    // Out of the thread's forms, which would keep it alive with the session.
    Unload();
}

}  // namespace PeltaNom15
