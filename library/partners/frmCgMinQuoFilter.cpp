/*
 * Registers a modal dialog holding two optional dates, a from date and a to date, which pvInit
 * builds on first use. Choose copies the caller's dates into the controls, shows the dialog and
 * hands back the picked dates, with null for any date left blank. The footer will not confirm a
 * period that ends before it starts. Description turns the pair into text for presets, and
 * WriteParams and ReadParams carry the two dates in a property bag under FD and TD. Terminate
 * clears every extender's events, releases the extenders and then unloads.
 */
#include "library/partners/frmCgMinQuoFilter.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmCgMinQuoFilter";
constexpr const char* kLayoutKey = "{5C2E8B14-7A3D-4F61-9E0B-D4A7C31F6E28}";

// Registering at static initialization lets the class factory create this form by kObjectName.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmCgMinQuoFilter>()); });

bool Given(const pelta::Variant& Date) {
    // A date counts as given when C2Str of it is non-empty, so a blank control reads as no date.
    return !C2Str(Date).empty();
}

std::string DateText(const pelta::Variant& Date) {
    return pelta::formatDate(Date.toDate(), "dd.mm.yyyy");
}

}  // namespace

bool frmCgMinQuoFilter::pvInit() {
    // Once m_oForm exists, later calls return at once, which lets both Choose and ReadParams call
    // this. The call fails when creating the form or the footer fails, while a missing preset
    // extender is accepted.
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 0);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey(kLayoutKey);
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    m_oForm->DeclareControls({Control("dtpFD", ControlKind::Date, "От дата:", {}, "Продадено"),
                              Control("dtpTD", ControlKind::Date, "До дата:", {}, "Продадено")});
    m_oFooterExt = CreateFooterExtender(this, {});
    if (!m_oFooterExt) return false;
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    // Presets keep the dates, described as the filter reads.
    m_oPresetExt = CreatePresetExtender(this, kLayoutKey);
    if (m_oPresetExt)
        m_oPresetExt->Events().UpdateDescription = [this](std::string& Text) {
            Text = Description(m_oForm->ControlValue("dtpFD"), m_oForm->ControlValue("dtpTD"));
        };
    return true;
}

bool frmCgMinQuoFilter::Choose(pelta::Variant& FD, pelta::Variant& TD) {
    // This holds a reference to the object for the whole call, so releasing other references
    // during the modal loop cannot destroy it mid-call.
    pelta::Ref<frmCgMinQuoFilter> keepAlive(this);
    try {
        if (!pvInit()) return false;
        m_oForm->SetControlValue("dtpFD", FD);
        m_oForm->SetControlValue("dtpTD", TD);
        if (!m_oForm->ShowModal()) return false;
        // FD and TD are overwritten only after the dialog is confirmed, so a cancel leaves the
        // caller's values as they were passed in.
        auto dateOf = [&](const char* control) {
            const pelta::Variant v = m_oForm->ControlValue(control);
            return Given(v) ? pelta::Variant(v.toDate()) : pelta::Variant::null();
        };
        FD = dateOf("dtpFD");
        TD = dateOf("dtpTD");
        return true;
    } catch (...) {
        ShowError("Choose", kObjectName, kCaption);
        return false;
    }
}

// After the fixed first line comes one of four lines: the period when both dates are given, one
// bound when only one is, else the none marker. Dates are printed as dd.mm.yyyy.
std::string frmCgMinQuoFilter::Description(const pelta::Variant& FD, const pelta::Variant& TD) {
    std::string text = "Продадено\n";
    if (Given(FD) && Given(TD))
        return text + "Период: " + Printf("%1 - %2", DateText(FD), DateText(TD));
    if (Given(FD)) return text + "От дата: " + DateText(FD);
    if (Given(TD)) return text + "До дата: " + DateText(TD);
    return text + "(Няма)";
}

void frmCgMinQuoFilter::WriteParams(pelta::PropertyBag& Params) const {
    if (!m_oForm) return;
    Params.writeProperty("FD", m_oForm->ControlValue("dtpFD"));
    Params.writeProperty("TD", m_oForm->ControlValue("dtpTD"));
}

void frmCgMinQuoFilter::ReadParams(pelta::PropertyBag& Params) {
    if (!pvInit()) return;
    // A date missing from the bag sets its control to null instead of keeping the old value, so a
    // preset without that date clears it.
    for (const char* name : {"FD", "TD"})
        m_oForm->SetControlValue(std::string("dtp") + name, Params.hasProperty(name)
                                                                ? Params.readProperty(name)
                                                                : pelta::Variant::null());
}

void frmCgMinQuoFilter::m_oFooterExt_Click(int32_t Button) {
    try {
        if (!m_oForm) return;
        // A period that ends before it starts is put right before it is used.
        if (Button == kFooterConfirm) {
            const pelta::Variant fd = m_oForm->ControlValue("dtpFD"),
                                 td = m_oForm->ControlValue("dtpTD");
            // The dates are compared by their oa day numbers. When the end is even one day before
            // the start, the status text is shown, focus moves to the end date and the dialog
            // stays open.
            if (Given(fd) && Given(td) && td.toDate().oa < fd.toDate().oa) {
                m_oFooterExt->SetStatusText("Крайната дата е преди началната");
                m_oForm->SetFocus("dtpTD");
                return;
            }
        }
        // EndModal gets true only for the confirm button; every other button closes the dialog
        // unconfirmed.
        m_oForm->EndModal(Button == kFooterConfirm);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kObjectName, kCaption);
    }
}

void frmCgMinQuoFilter::Terminate() {
    pelta::Ref<frmCgMinQuoFilter> keepAlive(this);
    try {
        // Events are cleared before the extenders are released, so no handler that captured this
        // runs during teardown. keepAlive keeps the object alive until Unload returns.
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oPresetExt) m_oPresetExt->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        m_oPresetExt.reset();
        m_oFooterExt.reset();
        m_oForm.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
