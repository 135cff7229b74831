/*
 * Implements the filter form and the holder a list keeps of its filter. pvInit builds the form
 * once: a preset combo, one control per declared field (list fields as several-choice combos), the
 * footer, the preset handlers and the choice lists fetched through the choices operation.
 * ShowFilter loads a list's "Params" into the controls and shows the form modally. A footer click
 * writes the controls back as "Params" through WriteParams and hands them to the apply callback.
 * cListFilter creates the form by class name on first Show, keeps the last applied "Params" and
 * unpacks them into a fetch request's "Filter".
 */
#include "library/frame/cFilterForm.h"

#include <algorithm>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kCaption = "Филтър";
// An empty list field sets no condition.
constexpr const char* kAll = "(Всички)";
// A key of a preset whose record is no longer offered: it still narrows.
constexpr const char* kGone = "(изтрита стойност)";

// Splits a list field's value on kChoiceSeparator and drops empty pieces, so "5\x01\x013" gives
// {"5","3"} and "" gives none. The loop runs while `from` is at most the size so that a last piece
// with no separator after it is still taken; after the final piece `from` becomes size + 1 and the
// loop ends.
std::vector<std::string> ChoiceKeys(const std::string& Value) {
    std::vector<std::string> keys;
    size_t from = 0;
    while (from <= Value.size()) {
        size_t end = Value.find(kChoiceSeparator, from);
        if (end == std::string::npos) end = Value.size();
        if (end > from) keys.push_back(Value.substr(from, end - from));
        from = end + 1;
    }
    return keys;
}

}  // namespace

// Only adjacent entries of the same group are merged: a group that comes back after another one
// starts a new line. For example, (Персона, Име, Иван), (Персона, ЕГН, 80), ("", Код, 12) gives
// "Персона — Име: Иван; ЕГН: 80", then a new line with "Код: 12".
std::string FilterDescription(const std::vector<FilterDescriptionEntry>& Entries) {
    std::vector<std::pair<std::string, std::string>> groups;  // heading, entries
    for (const auto& e : Entries) {
        if (e.Text.empty()) continue;
        if (groups.empty() || groups.back().first != e.Group) groups.emplace_back(e.Group, "");
        auto& text = groups.back().second;
        text += (text.empty() ? "" : "; ") + e.Caption + ": " + e.Text;
    }
    std::string out;
    for (const auto& [heading, text] : groups) {
        if (!out.empty()) out += "\n";
        out += heading.empty() ? text : heading + " — " + text;
    }
    return out;
}

cFilterForm::cFilterForm(FilterDefinition Definition) : m_tDef(std::move(Definition)) {}

bool cFilterForm::pvInit(IClientSite* Site) {
    // The form is built on the first call only. Later ShowFilter calls reuse its controls, footer,
    // presets and choices, and the Site they pass is not used again.
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, m_tDef.ObjectName, m_tDef.HelpID);
    if (!m_oForm) return false;
    m_oForm->SetClientSite(Site);
    m_oForm->SetLayoutKey(m_tDef.LayoutKey);
    // The list commands are removed, so the footer is the only way to act on the form.
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    // The preset combo comes first; the fields follow in their declared order.
    std::vector<ControlDecl> controls{
        Control(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel)};
    for (const FilterField& f : m_tDef.Fields) {
        controls.push_back(
            Control(f.Control, f.List ? ControlKind::Combo : ControlKind::Text, f.Label));
        if (!f.List) continue;
        // A list field takes several choices, and the "(Всички)" prompt stands for an empty value,
        // which sets no condition.
        controls.back().Format = kSeveralFormat;
        controls.back().Prompt = kAll;
    }
    m_oForm->DeclareControls(controls);
    m_oFooterExt = CreateFooterExtender(
        this, {"Филтър", "Запис като готов", "Преименуване на готов", "Изтриване на готов"});
    if (!m_oFooterExt) return false;
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    cPresetControl::Handlers presets;
    // A preset keeps the whole "Params" (texts beside "Contents"); presets
    // that kept only "Contents" still read back.
    presets.Write = [this] {
        pelta::PropertyBag params;
        WriteParams(params);
        return params.contents();
    };
    presets.Read = [this](const pelta::Bytes& Params) { ReadContents(Params); };
    presets.Describe = [this] { return Description(); };
    if (!m_oPresets.Init(this, m_oForm.get(), m_tDef.LayoutKey, m_tDef.ObjectName, kCaption,
                         std::move(presets)))
        return false;

    auto connection = Site ? Site->Connection() : nullptr;
    // The choices are fetched once per build. A failure here makes ShowFilter return false.
    m_oChoices = CallBll(m_oForm.get(), connection.get(), m_tDef.ChoicesOperation);
    if (!m_oChoices) return false;
    for (const FilterField& f : m_tDef.Fields) {
        if (!f.List) continue;
        // A list field whose choice set is not in the answer gets no drop-down rows.
        if (auto rows = RecordsetProperty(m_oChoices.get(), f.List))
            m_oForm->SetControlList(f.Control, rows, "ID", {f.Shown});
    }
    return true;
}

bool cFilterForm::ShowFilter(IClientSite* Site, const pelta::PropertyBag* Params,
                             bool FetchDimensions, ApplyFn Apply) {
    // Holds a reference to the form for the whole call, since the modal loop can run Terminate.
    pelta::Ref<cFilterForm> keepAlive(this);
    try {
        if (!pvInit(Site)) return false;
        m_bFetchDimensions = FetchDimensions;
        m_fApply = std::move(Apply);
        // The whole "Params": the texts some forms keep beside "Contents".
        const bool set = Params && Params->readProperty("Contents").isBytes();
        ReadContents(set ? Params->contents() : pelta::Bytes{});
        return m_oForm->ShowModal();
    } catch (...) {
        ShowError("ShowFilter", m_tDef.ObjectName, kCaption);
        return false;
    }
}

// A bag whose "Contents" holds bytes is a "Params" bag, and its fields are read from the inner
// bag. A text field that is empty inside falls back to the outer bag, which covers the
// TextsInParams layout; list fields are read only from inside. Every field is set, with an empty
// string when absent, so the values of an earlier show are cleared.
void cFilterForm::ReadContents(const pelta::Bytes& Contents) {
    PropertyBagRef bag = Contents.empty() ? pelta::makeRef<pelta::PropertyBag>()
                                          : pelta::PropertyBag::fromContents(Contents);
    // A "Params" bag: the lists in its "Contents", the texts beside them.
    PropertyBagRef outer;
    if (const pelta::Variant inner = bag->readProperty("Contents"); inner.isBytes()) {
        outer = bag;
        bag = pelta::PropertyBag::fromContents(inner.bytes());
    }
    for (const FilterField& f : m_tDef.Fields) {
        std::string value = C2Str(bag->readProperty(f.Param));
        if (value.empty() && outer && !f.List) value = C2Str(outer->readProperty(f.Param));
        m_oForm->SetControlValue(f.Control, pelta::Variant(value));
    }
}

// A text field shows its value as is. For a list field, the names follow the order of the choice
// rows, and keys no longer offered come after them in their own order. For example, with choices 3
// "A" and 5 "B", the value "5\x013\x019" gives "A, B, (изтрита стойност)". Duplicate keys are
// shown once.
std::string cFilterForm::pvShownText(const FilterField& Field) {
    const std::string value = C2Str(m_oForm->ControlValue(Field.Control));
    if (!Field.List || value.empty()) return value;
    const std::vector<std::string> keys = ChoiceKeys(value);
    auto rows = RecordsetProperty(m_oChoices.get(), Field.List);
    std::vector<std::string> shown;
    // In the order of the choices; a key no longer offered after them.
    if (rows && rows->recordCount() > 0) {
        // Works on a clone, so the cursor of the shared choices recordset is not moved.
        auto row = rows->clone();
        for (row->moveFirst(); !row->eof(); row->moveNext()) {
            const std::string id = C2Str(row->value("ID"));
            if (std::find(keys.begin(), keys.end(), id) != keys.end() &&
                std::find(shown.begin(), shown.end(), id) == shown.end())
                shown.push_back(id);
        }
    }
    for (const std::string& k : keys)
        if (std::find(shown.begin(), shown.end(), k) == shown.end()) shown.push_back(k);
    std::string text;
    for (const std::string& k : shown) {
        std::string name = kGone;
        if (rows && rows->recordCount() > 0) {
            auto row = rows->clone();
            if (row->find(FilterEquals("ID", k))) name = C2Str(row->value(Field.Shown));
        }
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

std::string cFilterForm::Description() {
    std::vector<FilterDescriptionEntry> entries;
    for (const FilterField& f : m_tDef.Fields)
        entries.push_back({f.Group ? f.Group : "", f.Caption, pvShownText(f)});
    return FilterDescription(entries);
}

// FetchDimensions is written first into the parameter bag. With TextsInParams, text fields go
// straight into the outer Params and list fields into "Contents"; otherwise every field goes into
// "Contents". Values are stored as text. "Text" is the description of the current controls.
void cFilterForm::WriteParams(pelta::PropertyBag& Params) {
    pelta::PropertyBag contents;
    contents.writeProperty("FetchDimensions", pelta::Variant(m_bFetchDimensions));
    for (const FilterField& f : m_tDef.Fields) {
        const pelta::Variant value(C2Str(m_oForm->ControlValue(f.Control)));
        if (m_tDef.TextsInParams && !f.List)
            Params.writeProperty(f.Param, value);
        else
            contents.writeProperty(f.Param, value);
    }
    Params.writeProperty("Contents", pelta::Variant(contents.contents()));
    Params.writeProperty("Text", pelta::Variant(Description()));
}

void cFilterForm::m_oFooterExt_Click(int32_t Button) {
    try {
        switch (Button) {
            // OK and "Филтър" both apply the parameters, but only OK closes the form. After
            // "Филтър" a later Cancel closes the form without undoing what was already applied.
            case kFooterConfirm:
            case kBtnFilter: {
                pelta::PropertyBag params;
                WriteParams(params);
                if (m_fApply) m_fApply(params);
                if (Button == kFooterConfirm) m_oForm->EndModal(true);
                return;
            }
            case kFooterCancel:
                m_oForm->EndModal(false);
                return;
            case kBtnSavePreset:
                m_oPresets.Save();
                return;
            case kBtnRenamePreset:
                m_oPresets.Rename();
                return;
            case kBtnDeletePreset:
                m_oPresets.Delete();
                return;
            default:
                return;
        }
    } catch (...) {
        ShowError("m_oFooterExt_Click", m_tDef.ObjectName, kCaption);
    }
}

void cFilterForm::Terminate() {
    pelta::Ref<cFilterForm> keepAlive(this);
    try {
        // The footer's events are cleared first, so that no click arrives while the references are
        // being released; Unload comes last.
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        m_oPresets.Terminate();
        m_fApply = nullptr;
        m_oFooterExt.reset();
        m_oChoices.reset();
        m_oForm.reset();
        Unload();
    } catch (...) {
        PrintError("IZonTerminate_Terminate", m_tDef.ObjectName);
    }
}

// ---- the list's side ------------------------------------------------------------------

bool cListFilter::Show(const std::string& ClassName, IClientSite* Site, bool FetchDimensions,
                       std::function<void()> Refetch) {
    // The form is created once, by class name, and reused on later calls. A class that is not
    // registered, or that is not a cFilterForm, gives false.
    if (!m_oForm) {
        if (!IsClassRegistered(ClassName)) return false;
        m_oForm = pelta::queryRef<cFilterForm>(CreateRegisteredClass(ClassName));
        if (!m_oForm) return false;
    }
    pelta::Ref<cFilterForm> form = m_oForm;
    return form->ShowFilter(Site, m_oParams.get(), FetchDimensions,
                            [this, Refetch](const pelta::PropertyBag& Params) {
                                // The parameters are copied by their bytes because the bag passed
                                // in is a local of the click handler. The list then keeps its own
                                // copy, which is passed back into the next ShowFilter.
                                m_oParams = pelta::PropertyBag::fromContents(Params.contents());
                                if (Refetch) Refetch();
                            });
}

bool cListFilter::IsSet() const {
    // True only after an apply whose "Params" carried byte-array "Contents".
    return m_oParams && m_oParams->readProperty("Contents").isBytes();
}

std::string cListFilter::Text() const {
    return m_oParams ? C2Str(m_oParams->readProperty("Text")) : std::string();
}

void cListFilter::WriteRequest(pelta::PropertyBag& Request) const {
    if (!IsSet()) return;
    // "Filter" is the inner parameter bag plus every outer property except "Contents" and "Text",
    // so texts kept beside "Contents" travel too. An outer property overwrites an inner one of the
    // same name.
    auto filter = pelta::PropertyBag::fromContents(m_oParams->readProperty("Contents").bytes());
    for (const auto& name : m_oParams->names())
        if (name != "Contents" && name != "Text")
            filter->writeProperty(name, m_oParams->readProperty(name));
    Request.writeProperty("Filter", pelta::Variant(filter->contents()));
}

void cListFilter::Terminate() {
    if (m_oForm) TerminateObject(m_oForm.get());
    m_oForm.reset();
}

}  // namespace PeltaNom15
