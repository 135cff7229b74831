/*
 * Drives the preset combo kControl through a preset extender and a field extender. Init must run
 * first, because every other method uses m_oForm and m_oPresets. Fill rebuilds the combo from the
 * extender's names, and choosing a name hands its parameters to the Read handler. Save, Rename and
 * Delete ask the person first and then refill the combo. Terminate drops every handler and
 * reference.
 */
#include "library/frame/cPresetControl.h"

#include "library/contracts/Constants.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kPrompt = "Име на готовия филтър:";
constexpr const char* kChoose = "Изберете готов филтър.";
constexpr const char* kNameTaken = "Готов филтър с името '%1' вече има.";
constexpr const char* kAskDelete = "Да се изтрие ли готовият филтър '%1'?";

}  // namespace

bool cPresetControl::Init(pelta::Object* Owner, IFormExtender* Form, const std::string& LayoutKey,
                          const std::string& ObjectName, const std::string& Caption,
                          Handlers Events) {
    m_oForm = Form;
    m_sObject = ObjectName;
    m_sCaption = Caption;
    m_tEvents = std::move(Events);
    // Both extenders are created before the check; when either is missing, Init returns false with
    // m_oForm and the handlers already stored.
    m_oPresets = CreatePresetExtender(Owner, LayoutKey);
    m_oField = CreateFieldExtender(Form, kControl);
    if (!m_oPresets || !m_oField) return false;
    m_oPresets->SetForm(Form);
    // When no Describe handler is given, the extender's text is left as it was.
    m_oPresets->Events().UpdateDescription = [this](std::string& Text) {
        if (m_tEvents.Describe) Text = m_tEvents.Describe();
    };
    m_oField->Events().Change = [this] { pvChange(); };
    // The combo starts filled with nothing chosen.
    Fill({});
    return true;
}

void cPresetControl::Fill(const std::string& Chosen) {
    auto rows = pelta::makeRef<pelta::Recordset>();
    // ID and Name both hold the preset name, which is what Find, Rename and Delete take.
    rows->appendField(pelta::FieldDef{"ID", pelta::FieldType::Text, 255});
    rows->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 255});
    rows->open();
    for (const std::string& name : m_oPresets->Names()) {
        rows->addNew();
        rows->setValue("ID", pelta::Variant(name));
        rows->setValue("Name", pelta::Variant(name));
        rows->update();
    }
    rows->updateBatch();
    m_oForm->SetControlList(kControl, rows, "ID", {"Name"});
    m_oForm->SetControlValue(kControl, pelta::Variant(Chosen));
}

std::string cPresetControl::Chosen() const {
    return C2Str(m_oForm->ControlValue(kControl));
}

// An empty choice, a name the extender does not find, or a missing Read handler does nothing.
// Errors are shown here, not passed to the caller.
void cPresetControl::pvChange() {
    try {
        const std::string name = Chosen();
        pelta::Bytes params;
        std::string text;
        if (!name.empty() && m_oPresets->Find(name, params, text) && m_tEvents.Read)
            m_tEvents.Read(params);
    } catch (...) {
        ShowError("m_oPresetField_Change", m_sObject, m_sCaption);
    }
}

void cPresetControl::Save() {
    pelta::Variant name(Chosen());
    // The current choice is offered as the default name; cancelling ends without saving.
    if (!m_oForm->InputBox(kPrompt, kLabel, name)) return;
    // Without a Write handler empty bytes are saved; the combo is refilled only when the save
    // succeeds.
    if (m_oPresets->Save(C2Str(name), m_tEvents.Write ? m_tEvents.Write() : pelta::Bytes{}))
        Fill(C2Str(name));
}

void cPresetControl::Rename() {
    const std::string chosen = Chosen();
    if (chosen.empty()) {
        m_oForm->MsgBox(kChoose, vbExclamation);
        return;
    }
    pelta::Variant name(chosen);
    // Cancelling, or keeping the same name, ends without any call.
    if (!m_oForm->InputBox(kPrompt, kLabel, name) || C2Str(name) == chosen) return;
    // Any failed rename is reported to the person as a name already taken.
    if (!m_oPresets->Rename(chosen, C2Str(name))) {
        m_oForm->MsgBox(Printf(kNameTaken, C2Str(name)), vbExclamation);
        return;
    }
    Fill(C2Str(name));
}

void cPresetControl::Delete() {
    const std::string chosen = Chosen();
    if (chosen.empty()) {
        m_oForm->MsgBox(kChoose, vbExclamation);
        return;
    }
    // Any answer but yes keeps the preset.
    if (m_oForm->AskYesNo(Printf(kAskDelete, chosen)) != vbYes) return;
    m_oPresets->Delete(chosen);
    // After a delete the combo is refilled with nothing chosen.
    Fill({});
}

void cPresetControl::Terminate() {
    // The event tables are emptied first, so lambdas that capture this cannot run after the
    // control is gone.
    if (m_oPresets) m_oPresets->Events() = {};
    if (m_oField) m_oField->Events() = {};
    m_oField.reset();
    m_oPresets.reset();
    m_tEvents = {};
    m_oForm = nullptr;
}

}  // namespace PeltaNom15
