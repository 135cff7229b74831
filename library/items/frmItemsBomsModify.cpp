/*
 * Modal dialog that edits one bill of materials in a recordset of an item's bills: its name, the
 * quantity it is for, and the active and default flags. Edit fills the controls from the row with
 * the given ID, shows the form, and writes back only when a value changed, clearing the default
 * flag on the other bills when this one becomes default. The footer's confirm button runs
 * pvIsCorrect before the form closes, and the check box handlers keep an inactive bill from being
 * default. Terminate unhooks the events and then releases the extenders and the form.
 */
#include "library/items/frmItemsBomsModify.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmItemsBomsModify";
constexpr const char* kLayoutKey = "{1E7C5A93-2D4B-4F68-8A0E-6C9B3D5F7A21}";
constexpr const char* kName = "txtName";
constexpr const char* kQuantity = "txtQuantity";
constexpr const char* kActive = "chkActive";
constexpr const char* kDefault = "chkDefault";

// Registers the form class under its object name during static initialization so it can be created
// by name.
const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmItemsBomsModify>()); });

// Trims spaces only; text of spaces alone gives empty.
std::string Trimmed(const std::string& Text) {
    const auto b = Text.find_first_not_of(' ');
    return b == std::string::npos ? std::string()
                                  : Text.substr(b, Text.find_last_not_of(' ') - b + 1);
}

}  // namespace

bool frmItemsBomsModify::pvInit(IClientSite* Site) {
    // Later calls return true at once while the form exists.
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 0);
    if (!m_oForm) return false;
    if (Site) m_oForm->SetClientSite(Site);
    m_oForm->SetLayoutKey(kLayoutKey);
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    ControlDecl quantity = Control(kQuantity, ControlKind::Number, "За количество:");
    quantity.Format = "#,##0.0#######";
    m_oForm->DeclareControls({Control(kName, ControlKind::Text, "Име:"), quantity,
                              Control(kActive, ControlKind::CheckBox, "Активна"),
                              Control(kDefault, ControlKind::CheckBox, "Подразбиране")});
    m_oFooterExt = CreateFooterExtender(this, {});
    m_oActive = CreateFieldExtender(m_oForm.get(), kActive);
    m_oDefault = CreateFieldExtender(m_oForm.get(), kDefault);
    if (!m_oFooterExt || !m_oActive || !m_oDefault) return false;
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    // An inactive bill is never the default.
    m_oActive->Events().Change = [this] {
        if (!C2Bool(m_oForm->ControlValue(kActive)))
            m_oForm->SetControlValue(kDefault, pelta::Variant(false));
    };
    // Ticking default on an inactive bill is undone at once.
    m_oDefault->Events().Change = [this] {
        if (C2Bool(m_oForm->ControlValue(kDefault)) && !C2Bool(m_oForm->ControlValue(kActive)))
            m_oForm->SetControlValue(kDefault, pelta::Variant(false));
    };
    return true;
}

bool frmItemsBomsModify::Edit(IClientSite* Site, const RecordsetRef& Boms,
                              const std::string& BomID) {
    // Holds a reference for the whole call so the object outlives the modal form and its handlers.
    pelta::Ref<frmItemsBomsModify> keepAlive(this);
    try {
        if (!Boms || Boms->recordCount() == 0 || !pvInit(Site)) return false;
        auto bom = Boms->clone();
        if (!bom->find(FilterEquals("ID", BomID))) return false;
        // pvIsCorrect checks name duplicates against these two.
        m_rsBoms = Boms;
        m_sBomID = BomID;
        m_oForm->SetControlValue(kName, bom->value("Name"));
        m_oForm->SetControlValue(kQuantity, bom->value("Quantity"));
        m_oForm->SetControlValue(kActive, pelta::Variant(C2Bool(bom->value("IsActive"))));
        m_oForm->SetControlValue(kDefault, pelta::Variant(C2Bool(bom->value("IsDefault"))));
        if (m_oFooterExt) m_oFooterExt->SetStatusText({});
        if (!m_oForm->ShowModal()) return false;
        const std::string name = Trimmed(C2Str(m_oForm->ControlValue(kName)));
        const pelta::Decimal quantity = C2Dec(m_oForm->ControlValue(kQuantity));
        const bool active = C2Bool(m_oForm->ControlValue(kActive));
        // Default is forced off for an inactive bill, whatever the box shows.
        const bool isDefault = active && C2Bool(m_oForm->ControlValue(kDefault));
        // Unchanged values return false, as a cancel does, and nothing is written.
        if (name == C2Str(bom->value("Name")) && quantity == C2Dec(bom->value("Quantity")) &&
            active == C2Bool(bom->value("IsActive")) &&
            isDefault == C2Bool(bom->value("IsDefault")))
            return false;
        bom->setValue("Name", pelta::Variant(name));
        bom->setValue("Quantity", pelta::Variant(quantity));
        bom->setValue("IsActive", pelta::Variant(active));
        bom->setValue("IsDefault", pelta::Variant(isDefault));
        bom->update();
        // One default among the item's bills.
        if (isDefault) {
            auto other = Boms->clone();
            for (other->moveFirst(); !other->eof(); other->moveNext()) {
                // Deleted rows and this bill are skipped; only other bills still marked default
                // are cleared.
                if (other->status() == pelta::RowStatus::Deleted ||
                    C2Str(other->value("ID")) == BomID || !C2Bool(other->value("IsDefault")))
                    continue;
                other->setValue("IsDefault", pelta::Variant(false));
                other->update();
            }
        }
        return true;
    } catch (...) {
        ShowError("Edit", kObjectName, kCaption);
        return false;
    }
}

// Runs on confirm: the trimmed name must be non-empty and not used by another non-deleted bill
// (exact, case-sensitive compare), and the quantity above zero, an unreadable quantity counting as
// zero. Each failure shows a message on its control and keeps the form open.
bool frmItemsBomsModify::pvIsCorrect() {
    const std::string name = Trimmed(C2Str(m_oForm->ControlValue(kName)));
    if (name.empty()) {
        m_oForm->ShowMessage(kName, "Невалидно име");
        return false;
    }
    bool taken = false;
    auto b = m_rsBoms->clone();
    for (b->moveFirst(); !b->eof(); b->moveNext())
        if (b->status() != pelta::RowStatus::Deleted && C2Str(b->value("Name")) == name &&
            C2Str(b->value("ID")) != m_sBomID)
            taken = true;
    if (taken) {
        m_oForm->ShowMessage(kName, "Дублиране на име с вече съществуващ запис");
        return false;
    }
    pelta::Decimal quantity;
    try {
        quantity = C2Dec(m_oForm->ControlValue(kQuantity));
    } catch (const pelta::Error&) {
        quantity = pelta::Decimal();
    }
    if (quantity.negative() || quantity.isZero()) {
        m_oForm->ShowMessage(kQuantity, "Количеството трябва да е по-голямо от нула.",
                             "Невалидно количество");
        return false;
    }
    return true;
}

void frmItemsBomsModify::m_oFooterExt_Click(int32_t Button) {
    try {
        if (!m_oForm) return;
        if (Button == kFooterConfirm && !pvIsCorrect()) return;
        // Any other button closes the form with false, which Edit treats as a cancel.
        m_oForm->EndModal(Button == kFooterConfirm);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kObjectName, kCaption);
    }
}

void frmItemsBomsModify::Terminate() {
    pelta::Ref<frmItemsBomsModify> keepAlive(this);
    try {
        // Handlers are cleared before the extenders are released so none can call back into a
        // half-released form.
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oActive) m_oActive->Events() = {};
        if (m_oDefault) m_oDefault->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        m_oActive.reset();
        m_oDefault.reset();
        m_oFooterExt.reset();
        m_oForm.reset();
        m_rsBoms.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
