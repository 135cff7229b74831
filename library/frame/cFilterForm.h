// The common frame of the lists' filter forms ("Филтър"): the fields the
// screen declares (texts and lists), the preset control "Готов филтър:" over
// the framework's preset extender, the footer (OK, Cancel, "Филтър" and the
// presets' buttons) and the filter-description routine. The form reads and
// writes the list's "Params": "Contents" (the parameter bag's bytes) and
// "Text" (the description).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"
#include "library/frame/cPresetControl.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

// One entry of a filter's description.
struct FilterDescriptionEntry {
    std::string Group;    // heading of the entry's group ("Персона"), may be empty
    std::string Caption;  // "Име"
    std::string Text;     // the value as shown
};
// The filter-description routine: the filled entries with their captions,
// grouped under their headings in the order given ("Код: 12; Склад: Основен",
// a group as "Персона — Име: Иван; ЕГН: 80"), the groups on lines of their
// own. Empty entries are left out; no entry gives an empty description.
std::string FilterDescription(const std::vector<FilterDescriptionEntry>& Entries);

struct FilterField {
    const char* Control;          // "txtCode"
    const char* Label;            // "Код:"
    const char* Param;            // "Code"
    const char* Caption;          // "Код", in the description
    const char* List = nullptr;   // a list field: the set of the choices
    const char* Shown = "Name";   // the choices' shown field
    const char* Group = nullptr;  // the description's heading
};

// A list field takes several of its choices: its value holds their keys
// joined by U+0001 (empty: none, no condition), the shown text their names
// joined by ", " in the order of the choices.
inline constexpr char kChoiceSeparator = '\x01';
inline constexpr const char* kSeveralFormat = "several";

struct FilterDefinition {
    const char* ObjectName;        // "frmItemsFilter"
    const char* LayoutKey;         // the form's settings and presets
    const char* ChoicesOperation;  // "GetNomItemsFilter"
    int32_t HelpID = 0;
    std::vector<FilterField> Fields;
    // The texts travel beside "Contents" in "Params" itself, the lists in
    // "Contents" (else every parameter is in "Contents").
    bool TextsInParams = false;
};

class cFilterForm : public LibForm, public IZonTerminate {
public:
    // Applies the parameters to the list (it fetches anew).
    using ApplyFn = std::function<void(const pelta::PropertyBag& Params)>;

    // Shows the form modally over the list with its "Params" (none: every
    // control empty); `FetchDimensions` is written first into the parameter
    // bag. False when the form could not start or was cancelled.
    bool ShowFilter(IClientSite* Site, const pelta::PropertyBag* Params, bool FetchDimensions,
                    ApplyFn Apply);

    // The form's extender while it is shown (tests drive it as a person would).
    IFormExtender* Form() const noexcept { return m_oForm.get(); }
    IPresetExtender* Presets() const noexcept { return m_oPresets.Presets(); }
    // Writes the controls into "Params" ("Contents" and "Text").
    void WriteParams(pelta::PropertyBag& Params);
    // Sets the controls from a parameter bag's bytes, or from a "Params"
    // bag's bytes (its "Contents" and the texts beside it); empty: every
    // control empty.
    void ReadContents(const pelta::Bytes& Contents);
    std::string Description();

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

    // The footer's own buttons.
    static constexpr int32_t kBtnFilter = 0;
    static constexpr int32_t kBtnSavePreset = 1;
    static constexpr int32_t kBtnRenamePreset = 2;
    static constexpr int32_t kBtnDeletePreset = 3;

protected:
    explicit cFilterForm(FilterDefinition Definition);

private:
    bool pvInit(IClientSite* Site);
    void m_oFooterExt_Click(int32_t Button);
    std::string pvShownText(const FilterField& Field);

    FilterDefinition m_tDef;
    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    cPresetControl m_oPresets;
    PropertyBagRef m_oChoices;
    bool m_bFetchDimensions = false;
    ApplyFn m_fApply;
};

// What a list keeps of its extended filter: the "Params" its filter form
// gave it last (none at first), sent with every fetch as "Filter".
class cListFilter {
public:
    // Shows the filter form `ClassName`; on OK or "Филтър" keeps the new
    // parameters and calls `Refetch`. False when the form could not start.
    bool Show(const std::string& ClassName, IClientSite* Site, bool FetchDimensions,
              std::function<void()> Refetch);
    bool IsSet() const;
    std::string Text() const;  // the description
    // "Filter": the parameter bag, the texts kept beside "Contents" among them.
    void WriteRequest(pelta::PropertyBag& Request) const;
    void Terminate();

private:
    PropertyBagRef m_oParams;
    pelta::Ref<cFilterForm> m_oForm;
};

}  // namespace PeltaNom15
