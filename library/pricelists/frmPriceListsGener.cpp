/*
 * Builds and runs the modal generation dialog. pvInit creates the form once, with a grid of price
 * lists and one check box per entry of kOperations, and Init fills an in-memory recordset of ID,
 * Name and Chosen from the child types offered. Choose shows the dialog and, on confirmation,
 * returns ChosenTypes and Operations as read back from the grid and check boxes. The confirm
 * button and Alt+S both go through m_oFooterExt_Click, which closes the dialog only when OK
 * passes. Terminate clears the handlers before releasing the extenders.
 */
#include "library/pricelists/frmPriceListsGener.h"

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmPriceListsGener";
constexpr const char* kList = "lstPriceLists";
constexpr int32_t kKeyS = 0x53;

// The operations' check boxes, by the bit each stands for.
struct Operation {
    int32_t Code;
    const char* Control;
    const char* Caption;
};
// Each code is a distinct bit, so Operations can OR them together; update plus insert gives 1 | 2
// = 3.
constexpr Operation kOperations[] = {
    {frmPriceListsGener::kOperUpdate, "chkOperUpdate", "Ценообразуване"},
    {frmPriceListsGener::kOperInsert, "chkOperInsert", "Добавяне нови продукти"},
    {frmPriceListsGener::kOperDelete, "chkOperDelete", "Премахване липсващи"},
};

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmPriceListsGener>()); });

}  // namespace

bool frmPriceListsGener::pvInit() {
    // A second call reuses the form already built, so Load runs only the first time.
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 0);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey("{8E41C6B2-3F5A-4D97-B0E2-6A1C9D7F4B58}");
    // The host form's record commands have no use in this dialog and are removed.
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    std::vector<ControlDecl> controls{Control(kList, ControlKind::Grid, "Ценови листи")};
    for (const Operation& o : kOperations)
        controls.push_back(Control(o.Control, ControlKind::CheckBox, o.Caption));
    m_oForm->DeclareControls(controls);
    m_oGridExt = CreateGridExtender(this, kList, {}, 0);
    m_oFooterExt = CreateFooterExtender(this, {});
    if (!m_oGridExt || !m_oFooterExt) return false;
    m_oGridExt->DeclareColumns(
        {Column("Chosen", "Избрана", EditorKind::CheckBox), Bound("Name", "Ценова листа")});
    // Only the ticks change: names are not the dialog's to edit.
    m_oGridExt->Events().BeforeColUpdate = [](const std::string& Column, const pelta::Variant&,
                                              bool& Cancel) { Cancel = Column != "Chosen"; };
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    m_oForm->Events().KeyDown = [this](int32_t& KeyCode, int32_t Shift) {
        m_oForm_KeyDown(KeyCode, Shift);
    };
    return true;
}

void frmPriceListsGener::Init(const RecordsetRef& Children) {
    if (!pvInit()) return;
    // The list is rebuilt on every Init, so ticks from an earlier showing do not carry over.
    m_rsList = pelta::makeRef<pelta::Recordset>();
    m_rsList->appendField(pelta::FieldDef{"ID", pelta::FieldType::Guid});
    m_rsList->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 100});
    m_rsList->appendField(pelta::FieldDef{"Chosen", pelta::FieldType::Boolean});
    m_rsList->open();
    // With no children the grid is bound to an empty list, and OK then refuses to confirm.
    if (Children && Children->recordCount() > 0) {
        auto c = Children->clone();
        for (c->moveFirst(); !c->eof(); c->moveNext()) {
            m_rsList->addNew();
            m_rsList->setValue("ID", c->value("ID"));
            m_rsList->setValue("Name", c->value("Name"));
            m_rsList->setValue("Chosen", pelta::Variant(true));
            m_rsList->update();
        }
    }
    m_rsList->updateBatch();
    m_oGridExt->Bind(m_rsList);
    // Defaults: re-pricing and adding products are on, removing missing products is off.
    SetOperation(kOperUpdate, true);
    SetOperation(kOperInsert, true);
    SetOperation(kOperDelete, false);
}

void frmPriceListsGener::SetChosen(const std::string& TypeID, bool Chosen) {
    // An empty list or an unknown TypeID is ignored.
    if (!m_rsList || m_rsList->recordCount() == 0) return;
    auto row = m_rsList->clone();
    if (!row->find(FilterEquals("ID", TypeID))) return;
    row->setValue("Chosen", pelta::Variant(Chosen));
    row->update();
    if (m_oGridExt) m_oGridExt->Refresh();
}

void frmPriceListsGener::SetOperation(int32_t Operation, bool On) {
    // Before pvInit has built the form this does nothing. A code matching no single entry, such as
    // a sum like 3, is also ignored.
    if (!m_oForm) return;
    for (const auto& o : kOperations)
        if (o.Code == Operation) m_oForm->SetControlValue(o.Control, pelta::Variant(On));
}

// Returns 0 when the form is not built yet.
int32_t frmPriceListsGener::Operations() const {
    int32_t code = 0;
    if (!m_oForm) return code;
    for (const auto& o : kOperations)
        if (C2Bool(m_oForm->ControlValue(o.Control))) code |= o.Code;
    return code;
}

// Keys are joined in list order, with U+0001 only between them: chosen types A and B give A,
// U+0001, B. No chosen type gives an empty string, which is what OK tests.
std::string frmPriceListsGener::ChosenTypes() const {
    std::string out;
    if (!m_rsList || m_rsList->recordCount() == 0) return out;
    auto row = m_rsList->clone();
    for (row->moveFirst(); !row->eof(); row->moveNext()) {
        if (!C2Bool(row->value("Chosen"))) continue;
        if (!out.empty()) out += '\x01';
        out += C2Str(row->value("ID"));
    }
    return out;
}

bool frmPriceListsGener::OK() {
    if (!m_oForm || !m_oFooterExt) return false;
    // Told in the dialog's own status line, which stays in sight while the
    // person puts it right.
    if (ChosenTypes().empty()) {
        m_oFooterExt->SetStatusText("Невалидни ценови листи");
        m_oForm->SetFocus(kList);
        return false;
    }
    // With no operation ticked, the focus goes to the insert check box.
    if (Operations() == 0) {
        m_oFooterExt->SetStatusText("Невалидна операция");
        m_oForm->SetFocus("chkOperInsert");
        return false;
    }
    // On success any earlier refusal is cleared from the status line.
    m_oFooterExt->SetStatusText({});
    return true;
}

bool frmPriceListsGener::Choose(const RecordsetRef& Children, std::string& Types,
                                int32_t& Operations) {
    // The extra reference keeps the dialog alive while it is shown modally.
    pelta::Ref<frmPriceListsGener> keepAlive(this);
    try {
        Init(Children);
        // False when the form could not be built or the dialog was cancelled; Types and Operations
        // are then left untouched.
        if (!m_oForm || !m_oForm->ShowModal()) return false;
        Types = ChosenTypes();
        Operations = this->Operations();
        return true;
    } catch (...) {
        ShowError("Choose", kObjectName, kCaption);
        return false;
    }
}

void frmPriceListsGener::m_oFooterExt_Click(int32_t Button) {
    try {
        if (Button == kFooterConfirm) {
            // A tick still being edited counts.
            if (m_oGridExt && !m_oGridExt->ValidateRows()) return;
            // A failed OK leaves the dialog open.
            if (!OK()) return;
        }
        // Any other button closes the dialog with false, so ShowModal returns true only after a
        // confirmation that passed OK.
        if (m_oForm) m_oForm->EndModal(Button == kFooterConfirm);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kObjectName, kCaption);
    }
}

void frmPriceListsGener::m_oForm_KeyDown(int32_t& KeyCode, int32_t Shift) {
    try {
        // Only Alt+S with no other modifier is handled. KeyCode is zeroed to consume the key, and
        // the press then acts as the confirm button.
        if (KeyCode != kKeyS || Shift != vbAltMask) return;
        KeyCode = 0;
        m_oFooterExt_Click(kFooterConfirm);
    } catch (...) {
        PrintError("m_oForm_KeyDown", kObjectName);
    }
}

// Handlers are removed before the extenders are released, inside a keepAlive scope so the object
// survives until Unload returns.
void frmPriceListsGener::Terminate() {
    pelta::Ref<frmPriceListsGener> keepAlive(this);
    try {
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oForm) m_oForm->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        m_oFooterExt.reset();
        m_oGridExt.reset();
        m_oForm.reset();
        m_rsList.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
