#include "library/frame/cFilterForm.h"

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

}  // namespace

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
    if (m_oForm) return true;
    Load();
    m_oForm = CreateFormExtender(this, kCaption, m_tDef.ObjectName, m_tDef.HelpID);
    if (!m_oForm) return false;
    m_oForm->SetClientSite(Site);
    m_oForm->SetLayoutKey(m_tDef.LayoutKey);
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    std::vector<ControlDecl> controls{
        Control(cPresetControl::kControl, ControlKind::Combo, cPresetControl::kLabel)};
    for (const FilterField& f : m_tDef.Fields)
        controls.push_back(
            Control(f.Control, f.List ? ControlKind::Combo : ControlKind::Text, f.Label));
    m_oForm->DeclareControls(controls);
    m_oFooterExt = CreateFooterExtender(
        this, {"Филтър", "Запис като готов", "Преименуване на готов", "Изтриване на готов"});
    if (!m_oFooterExt) return false;
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    cPresetControl::Handlers presets;
    presets.Write = [this] {
        pelta::PropertyBag params;
        WriteParams(params);
        return params.readProperty("Contents").bytes();
    };
    presets.Read = [this](const pelta::Bytes& Params) { ReadContents(Params); };
    presets.Describe = [this] { return Description(); };
    if (!m_oPresets.Init(this, m_oForm.get(), m_tDef.LayoutKey, m_tDef.ObjectName, kCaption,
                         std::move(presets)))
        return false;

    auto connection = Site ? Site->Connection() : nullptr;
    m_oChoices = CallBll(m_oForm.get(), connection.get(), m_tDef.ChoicesOperation);
    if (!m_oChoices) return false;
    for (const FilterField& f : m_tDef.Fields) {
        if (!f.List) continue;
        if (auto rows = RecordsetProperty(m_oChoices.get(), f.List))
            m_oForm->SetControlList(f.Control, rows, "ID", {f.Shown});
    }
    return true;
}

bool cFilterForm::ShowFilter(IClientSite* Site, const pelta::PropertyBag* Params,
                             bool FetchDimensions, ApplyFn Apply) {
    pelta::Ref<cFilterForm> keepAlive(this);
    try {
        if (!pvInit(Site)) return false;
        m_bFetchDimensions = FetchDimensions;
        m_fApply = std::move(Apply);
        pelta::Variant contents = Params ? Params->readProperty("Contents") : pelta::Variant();
        ReadContents(contents.isBytes() ? contents.bytes() : pelta::Bytes{});
        return m_oForm->ShowModal();
    } catch (...) {
        ShowError("ShowFilter", m_tDef.ObjectName, kCaption);
        return false;
    }
}

void cFilterForm::ReadContents(const pelta::Bytes& Contents) {
    PropertyBagRef bag = Contents.empty() ? pelta::makeRef<pelta::PropertyBag>()
                                          : pelta::PropertyBag::fromContents(Contents);
    for (const FilterField& f : m_tDef.Fields)
        m_oForm->SetControlValue(f.Control, pelta::Variant(C2Str(bag->readProperty(f.Param))));
}

std::string cFilterForm::pvShownText(const FilterField& Field) {
    const std::string value = C2Str(m_oForm->ControlValue(Field.Control));
    if (!Field.List || value.empty()) return value;
    auto rows = RecordsetProperty(m_oChoices.get(), Field.List);
    if (!rows) return value;
    auto row = rows->clone();
    if (row->recordCount() > 0 && row->find(FilterEquals("ID", value)))
        return C2Str(row->value(Field.Shown));
    return value;
}

std::string cFilterForm::Description() {
    std::vector<FilterDescriptionEntry> entries;
    for (const FilterField& f : m_tDef.Fields)
        entries.push_back({f.Group ? f.Group : "", f.Caption, pvShownText(f)});
    return FilterDescription(entries);
}

void cFilterForm::WriteParams(pelta::PropertyBag& Params) {
    pelta::PropertyBag contents;
    contents.writeProperty("FetchDimensions", pelta::Variant(m_bFetchDimensions));
    for (const FilterField& f : m_tDef.Fields)
        contents.writeProperty(f.Param, pelta::Variant(C2Str(m_oForm->ControlValue(f.Control))));
    Params.writeProperty("Contents", pelta::Variant(contents.contents()));
    Params.writeProperty("Text", pelta::Variant(Description()));
}

void cFilterForm::m_oFooterExt_Click(int32_t Button) {
    try {
        switch (Button) {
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
    if (!m_oForm) {
        if (!IsClassRegistered(ClassName)) return false;
        m_oForm = pelta::queryRef<cFilterForm>(CreateRegisteredClass(ClassName));
        if (!m_oForm) return false;
    }
    pelta::Ref<cFilterForm> form = m_oForm;
    return form->ShowFilter(Site, m_oParams.get(), FetchDimensions,
                            [this, Refetch](const pelta::PropertyBag& Params) {
                                m_oParams = pelta::PropertyBag::fromContents(Params.contents());
                                if (Refetch) Refetch();
                            });
}

bool cListFilter::IsSet() const {
    return m_oParams && m_oParams->readProperty("Contents").isBytes();
}

std::string cListFilter::Text() const {
    return m_oParams ? C2Str(m_oParams->readProperty("Text")) : std::string();
}

void cListFilter::WriteRequest(pelta::PropertyBag& Request) const {
    if (IsSet()) Request.writeProperty("Filter", m_oParams->readProperty("Contents"));
}

void cListFilter::Terminate() {
    if (m_oForm) TerminateObject(m_oForm.get());
    m_oForm.reset();
}

}  // namespace PeltaNom15
