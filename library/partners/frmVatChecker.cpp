/*
 * Checks a VAT number against an outside service and shows the answer as a two-column grid in a
 * modal form. ShowSelect creates the form, grid, footer and HTTP downloader on first use (pvInit),
 * sends the request (pvSend) and blocks in ShowModal. The downloader reports back through Complete
 * or Error, which fill or leave empty m_rsList and the footer status. The confirm button or Alt+S
 * ends the modal with success only when a list exists, and that list is returned as the result.
 * Terminate cancels any pending download and releases everything.
 */
#include "library/partners/frmVatChecker.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/mdVatCheck.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmVatChecker";
// 0x53 is the virtual-key code of the letter S.
constexpr int32_t kKeyS = 0x53;
constexpr int32_t kPointerDefault = 0;
constexpr int32_t kPointerHourglass = 11;

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmVatChecker>()); });

// Does nothing when no framework services are available.
void SetBusy(bool Busy) {
    if (auto services = FrameworkServices())
        services->SetMousePointer(Busy ? kPointerHourglass : kPointerDefault);
}

}  // namespace

frmVatChecker::frmVatChecker() {
    mdErrorHandling::DebugInstanceInit(kObjectName, m_lInstanceID, this);
}

frmVatChecker::~frmVatChecker() {
    mdErrorHandling::DebugInstanceTerm(kObjectName, m_lInstanceID);
}

bool frmVatChecker::Init(pelta::Object* Owner, const std::string& Param) {
    m_oOwner = Owner;
    m_sParam = Param;
    return true;
}

bool frmVatChecker::pvInit() {
    // Once created, the form and its extenders are reused by later calls.
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 2230);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey("{3C9E51A7-6D2B-4F80-9E14-7A5B0C2D8F63}");
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    m_oForm->DeclareControls({Control("geCtl", ControlKind::Grid, "Данни от проверката")});
    m_oGridExt = CreateGridExtender(this, "geCtl", {}, 2231);
    m_oFooterExt = CreateFooterExtender(this, {});
    if (!m_oGridExt || !m_oFooterExt) return false;
    m_oGridExt->DeclareColumns({Bound("Name", "Елемент"), Bound("Value", "Стойност")});
    m_oGridExt->SetAllowEdit(false);
    // Cancels every update, so the grid stays read-only even if editing were switched on.
    m_oGridExt->Events().BeforeUpdate = [](bool& Cancel) { Cancel = true; };
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    m_oForm->Events().KeyDown = [this](int32_t& KeyCode, int32_t Shift) {
        m_oForm_KeyDown(KeyCode, Shift);
    };
    // Initialisation fails without a downloader, including when no framework services exist.
    if (auto services = FrameworkServices()) m_oDownloader = services->InitHttpDownload(1, this);
    return m_oDownloader != nullptr;
}

bool frmVatChecker::ShowSelect(pelta::Variant& CurrentValue, pelta::Variant& SearchText,
                               pelta::Variant& Result) {
    // Holds a reference so the object outlives the modal loop, even if the host drops it
    // meanwhile.
    pelta::Ref<frmVatChecker> keepAlive(this);
    try {
        if (!pvInit()) return false;
        // An empty search text falls back to the current value.
        std::string typed = C2Str(SearchText);
        if (typed.empty()) typed = C2Str(CurrentValue);
        pvSend(typed);
        // Blocks until EndModal; Complete or Error arrive while the form is shown.
        const bool confirmed = m_oForm->ShowModal();
        // An answer still on its way is not wanted any more.
        if (m_oDownloader && m_oDownloader->Busy()) {
            m_oDownloader->Cancel();
            pvEndWaiting();
        }
        // A confirmed form without a list still returns false.
        if (!confirmed || !m_rsList) return false;
        Result = pelta::Variant(pelta::ObjectRef(m_rsList));
        return true;
    } catch (...) {
        ShowError("IZonSelector_ShowSelect", kObjectName, kCaption);
        return false;
    }
}

void frmVatChecker::pvSend(const std::string& Typed) {
    m_oFooterExt->SetStatusText(kWaiting);
    m_oFooterExt->EnableButton(kFooterConfirm, false);
    // Clears the previous answer so the confirm button cannot return a stale list while the new
    // request is pending.
    m_rsList.reset();
    m_oGridExt->Bind(nullptr);
    SetBusy(true);
    m_oDownloader->SetTimeout(VatServiceTimeout());
    m_oDownloader->StartRequest(VatServiceUrl(), VatRequestText(SplitVatNumber(Typed)));
}

void frmVatChecker::pvEndWaiting() {
    SetBusy(false);
}

void frmVatChecker::Complete(const std::string& Response) {
    try {
        const std::vector<VatAnswerEntry> entries = ScanVatAnswer(Response);
        m_rsList = VatAnswerList(entries);
        // The extenders may already be gone if Terminate ran first, so each is checked before use.
        if (m_oFooterExt) {
            m_oFooterExt->SetStatusText(VatAnswerStatus(entries));
            m_oFooterExt->EnableButton(kFooterConfirm, true);
        }
        if (m_oGridExt) {
            m_oGridExt->Bind(m_rsList);
            m_oGridExt->Refresh();
        }
        pvEndWaiting();
    } catch (...) {
        pvEndWaiting();
        PrintError("m_oDownloader_Complete", kObjectName);
    }
}

// m_rsList stays empty and confirm stays disabled from pvSend, so only cancelling remains.
void frmVatChecker::Error(int32_t Number, const std::string& Description) {
    try {
        mdErrorHandling::LogError(
            0, "The VAT check failed: " + Description,
            mdErrorHandling::FormatLocation(kObjectName, "m_oDownloader_Error"), kObjectName);
        // Nothing to confirm: the person can only cancel.
        if (m_oFooterExt) m_oFooterExt->SetStatusText(VatFailureStatus(Number));
        pvEndWaiting();
    } catch (...) {
        pvEndWaiting();
        PrintError("m_oDownloader_Error", kObjectName);
    }
}

void frmVatChecker::m_oFooterExt_Click(int32_t Button) {
    try {
        // VatConfirmName runs on the list before the modal ends. EndModal reports true only for
        // the confirm button with a list present.
        if (Button == kFooterConfirm && m_rsList) VatConfirmName(*m_rsList);
        if (m_oForm) m_oForm->EndModal(Button == kFooterConfirm && m_rsList);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kObjectName, kCaption);
    }
}

void frmVatChecker::m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift) {
    try {
        // Only Alt+S is handled. KeyCode is zeroed so the key is not passed on.
        if (KeyCode != kKeyS || Shift != vbAltMask) return;
        KeyCode = 0;
        // The confirming button, while it can be pressed.
        if (m_rsList) m_oFooterExt_Click(kFooterConfirm);
    } catch (...) {
        PrintError("m_oForm_KeyDown", kObjectName);
    }
}

// Always returns false. Item receives the list, or an empty Variant when there is none.
bool frmVatChecker::GetNextItem(pelta::Variant& ID, pelta::Variant& Name, pelta::Variant& Item) {
    (void)ID, (void)Name;
    Item = m_rsList ? pelta::Variant(pelta::ObjectRef(m_rsList)) : pelta::Variant();
    return false;
}

void frmVatChecker::QueryTerminate(bool& Cancel) {
    (void)Cancel;  // nothing of the check is worth keeping the host open for
}

void frmVatChecker::Terminate() {
    pelta::Ref<frmVatChecker> keepAlive(this);
    try {
        // Cancels first so no Complete or Error arrives during the teardown. Clearing the events
        // drops the lambdas that capture this before the extenders are released.
        if (m_oDownloader) m_oDownloader->Cancel();
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        m_oDownloader.reset();
        m_oFooterExt.reset();
        m_oGridExt.reset();
        m_oForm.reset();
        m_rsList.reset();
        m_oOwner = nullptr;
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
