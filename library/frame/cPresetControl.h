// The preset control "Готов филтър:" of a filter: the person's presets over
// the framework's preset extender in a combo, saved, renamed and deleted
// with their questions, and the one chosen setting the filter's controls
// back. The filter gives its parameters as a parameter bag's bytes, takes
// them back and describes itself; the control does the rest.
#pragma once

#include <functional>
#include <string>

#include "library/contracts/Extenders.h"
#include "platform/automation/variant.h"

namespace PeltaNom15 {

class cPresetControl {
public:
    static constexpr const char* kControl = "cboPreset";
    static constexpr const char* kLabel = "Готов филтър:";

    struct Handlers {
        std::function<pelta::Bytes()> Write;            // the controls' parameters
        std::function<void(const pelta::Bytes&)> Read;  // the controls from parameters
        std::function<std::string()> Describe;          // the filter's description
    };

    // Over the control kControl the form declares; the presets are the
    // person's under `LayoutKey`. False when an extender could not be made.
    bool Init(pelta::Object* Owner, IFormExtender* Form, const std::string& LayoutKey,
              const std::string& ObjectName, const std::string& Caption, Handlers Events);
    // The combo filled anew with `Chosen` shown.
    void Fill(const std::string& Chosen);
    std::string Chosen() const;
    // Asks a name and saves the filter under it (the chosen name offered).
    void Save();
    // Asks the chosen preset's new name; a name taken is said.
    void Rename();
    // Deletes the chosen preset once the person says yes.
    void Delete();

    IPresetExtender* Presets() const noexcept { return m_oPresets.get(); }
    void Terminate();

private:
    void pvChange();

    IFormExtender* m_oForm = nullptr;
    pelta::Ref<IPresetExtender> m_oPresets;
    pelta::Ref<IFieldExtender> m_oField;
    Handlers m_tEvents;
    std::string m_sObject, m_sCaption;
};

}  // namespace PeltaNom15
