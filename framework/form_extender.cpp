/*
 * Implements the form extender: the command menu, the document cycle (fetch and fill, check,
 * upload, save), modal display, prompts routed to the current user agent, per-user settings, and a
 * table of declared controls with values, visibility, lists and focus. Controls are declared
 * through DeclareControls and then found by name regardless of ASCII case; values_ and hidden_ run
 * parallel to controls_ by index. Field extenders attach to their form in Init and detach in their
 * destructor; the form passes user changes and clicks on to those bound to the control concerned.
 * Each form sits in LiveRegistry<FormExtender> for its lifetime, so other extenders can find it by
 * owner.
 */
#include "framework/form_extender.h"

#include <algorithm>

#include "framework/attrib_grid.h"
#include "framework/grid_extender.h"
#include "framework/live_registry.h"
#include "framework/settings_store.h"
#include "framework/user_agent.h"
#include "library/contracts/Constants.h"
#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

using namespace PeltaNom15;

namespace {

// Raises Fail, quoting the prompt text, when no user agent is current; every prompt below goes
// through this.
pelta::Ref<UserAgent> requireAgent(const std::string& what) {
    auto agent = currentUserAgent();
    if (!agent)
        pelta::raise(pelta::errc::Fail, "No user agent answers \"" + what + "\"", "FormExtender");
    return agent;
}

}  // namespace

// In each caption, the text after the tab repeats the shortcut, the same rule AddCommand and
// SetCommandCaption use to derive one.
std::vector<MenuCommand> standardCommands() {
    return {
        {kCmdNew, "Нов\tCtrl+N", "Нов (Ctrl+N)", "file", true, true, "Ctrl+N"},
        {kCmdOpen, "Отвори\tCtrl+O", "Отвори (Ctrl+O)", "file", true, true, "Ctrl+O"},
        {kCmdSave, "Запис\tCtrl+S", "Запис (Ctrl+S)", "file", true, true, "Ctrl+S"},
        {kCmdSaveAs, "Запис като...", "Запис като", "file", true, true, ""},
        {kCmdPrint, "Печат...\tCtrl+P", "Печат (Ctrl+P)", "file", true, true, "Ctrl+P"},
        {kCmdExport, "Експорт...", "Експорт", "file", true, true, ""},
        {kCmdCopyRecord, "Копие на запис", "Копие на запис", "edit", true, true, ""},
        {kCmdCopy, "Копирай", "Копирай", "edit", true, true, ""},
        {kCmdDelete, "Изтрий", "Изтрий", "edit", true, true, ""},
        {kCmdDeleteInactive, "Изтрий\tDel", "Изтрий (Del)", "edit", true, true, "Del"},
        {kCmdRefresh, "Обнови\tF5", "Обнови (F5)", "view", true, true, "F5"},
        {kCmdFilter, "Филтър...", "Филтър", "view", true, true, ""},
        {kCmdProperties, "Свойства...", "Свойства", "tools", true, true, ""},
    };
}

// Every form starts with the standard commands; screens then remove some or add their own.
FormExtender::FormExtender() : menu_(standardCommands()) {
    LiveRegistry<FormExtender>::shared().add(this);
}

FormExtender::~FormExtender() {
    LiveRegistry<FormExtender>::shared().remove(this);
}

void FormExtender::Init(pelta::Object* Owner, const std::string& Caption,
                        const std::string& LibName, const std::string& ObjectName, int32_t HelpID) {
    setOwner(Owner);
    caption_ = Caption;
    libName_ = LibName;
    objectName_ = ObjectName;
    helpID_ = HelpID;
}

void FormExtender::SetCaption(const std::string& Caption) {
    std::string caption = Caption;
    // The handler gets the caption by reference and may change it; the caption stored is whatever
    // it leaves.
    raise(events_.CaptionChanged, caption);
    caption_ = std::move(caption);
}

void FormExtender::SetClientSite(IClientSite* Site) {
    site_ = Site;
}

void FormExtender::RegisterDetailForm(const std::string& ClassName) {
    detailFormClass_ = ClassName;
}

void FormExtender::SetLayoutKey(const std::string& LayoutKey) {
    layoutKey_ = LayoutKey;
}

std::string FormExtender::layoutKey() const {
    // Falls back to the object name when no layout key was set.
    return layoutKey_.empty() ? objectName_ : layoutKey_;
}

// ---- menu ---------------------------------------------------------------------------

void FormExtender::RemoveCommands(const std::vector<int32_t>& CommandIDs) {
    // Ids that are not in the menu are ignored.
    menu_.erase(std::remove_if(menu_.begin(), menu_.end(),
                               [&](const MenuCommand& c) {
                                   return std::find(CommandIDs.begin(), CommandIDs.end(), c.id) !=
                                          CommandIDs.end();
                               }),
                menu_.end());
}

void FormExtender::AddCommand(int32_t CommandID, const std::string& Caption,
                              const std::string& Band) {
    // For an id already present, only the caption and band change; its shortcut, tooltip and flags
    // stay as they were.
    for (auto& c : menu_) {
        if (c.id != CommandID) continue;
        c.caption = Caption;
        c.band = Band;
        return;
    }
    MenuCommand c;
    c.id = CommandID;
    c.caption = Caption;
    c.band = Band;
    // "Caption\tCtrl+N": the text after the tab is the shortcut.
    if (auto tab = Caption.find('\t'); tab != std::string::npos)
        c.shortcut = Caption.substr(tab + 1);
    menu_.push_back(std::move(c));
}

// Raises for an unknown id, so the setters below fail on a command that was removed or never
// added.
MenuCommand& FormExtender::commandRef(int32_t id) {
    for (auto& c : menu_)
        if (c.id == id) return c;
    pelta::raise(pelta::errc::InvalidProcedureCall,
                 "The menu of " + objectName_ + " has no command " + std::to_string(id),
                 "FormExtender");
}

// The non-raising lookup: it returns null for an unknown id.
const MenuCommand* FormExtender::command(int32_t id) const {
    for (const auto& c : menu_)
        if (c.id == id) return &c;
    return nullptr;
}

void FormExtender::SetCommandCaption(int32_t CommandID, const std::string& Caption) {
    auto& c = commandRef(CommandID);
    c.caption = Caption;
    // A caption with a tab resets the shortcut, so "Print\tCtrl+P" gives "Ctrl+P"; a caption
    // without one keeps the old shortcut.
    if (auto tab = Caption.find('\t'); tab != std::string::npos)
        c.shortcut = Caption.substr(tab + 1);
}

void FormExtender::SetCommandTooltip(int32_t CommandID, const std::string& Tooltip) {
    commandRef(CommandID).tooltip = Tooltip;
}

void FormExtender::EnableCommand(int32_t CommandID, bool Enabled) {
    commandRef(CommandID).enabled = Enabled;
}

void FormExtender::ShowCommand(int32_t CommandID, bool Visible) {
    commandRef(CommandID).visible = Visible;
}

bool FormExtender::executeShortcut(const std::string& shortcut) {
    // The first visible, enabled command whose shortcut matches regardless of ASCII case runs, so
    // "ctrl+s" matches "Ctrl+S". The result is true even when no handler acts on the command.
    for (const auto& c : menu_) {
        if (!c.visible || !c.enabled || c.shortcut.empty() ||
            !equalsNoCaseAscii(c.shortcut, shortcut))
            continue;
        Execute(c.id);
        return true;
    }
    return false;
}

// ---- the document cycle -------------------------------------------------------------

bool FormExtender::fetchAndFill() {
    bool cancel = false;
    // Counted before the event, so a cancelled fetch still counts.
    ++fetches_;
    raise(events_.Fetch, 1, cancel);
    if (cancel) return false;
    // Clears the flag that flushCache sets, but only after a fetch that was not cancelled.
    referentials_ = false;
    uploadPending_ = false;  // the record as stored replaced the edits
    // Controls are filled only after the fetch was accepted.
    raise(events_.FillControls);
    return true;
}

bool FormExtender::Refresh() {
    return fetchAndFill();
}

bool FormExtender::isModified() {
    // Edits uploaded for a save that failed are still to be saved, whatever
    // the screen's data now says.
    if (uploadPending_) return true;
    bool modified = true;  // a screen that does not tell is saved every time
    if (events_.IsModified) {
        // The handler starts from false, so it must set true to report changes.
        modified = false;
        events_.IsModified(modified);
    }
    return modified;
}

bool FormExtender::SaveDocument() {
    // Runs before the modified check, so the check, IsCorrect and Upload see the screen's rows
    // completed.
    GridExtender::completeScreenRows(owner());
    // An unmodified document counts as saved and raises no event.
    if (!isModified()) return true;
    bool cancel = false;
    raise(events_.IsCorrect, cancel);
    if (cancel) return false;
    raise(events_.Upload);
    // Set after Upload and cleared only once Save accepts, so after a cancelled save isModified
    // still reports changes on the next try.
    uploadPending_ = true;
    cancel = false;
    raise(events_.Save, cancel);
    if (cancel) return false;
    uploadPending_ = false;
    // The answer of the save replaced the screen's data: show it.
    raise(events_.FillControls);
    return true;
}

bool FormExtender::ShowDocument(const std::string& Key) {
    // The key and flags are set before the fetch, so a cancelled fetch returns false yet leaves
    // shown_ true and the new key in place.
    key_ = Key;
    shown_ = true;
    closed_ = false;
    if (!fetchAndFill()) return false;
    // The agent hears of the document only after a successful fetch; having no agent is not an
    // error here.
    if (auto agent = currentUserAgent()) agent->documentShown(*this);
    return true;
}

bool FormExtender::movePosition(const pelta::Variant& bookmark) {
    raise(events_.MovePosition, bookmark);
    // When the bookmark is an array whose first item is text, that text becomes the key: ["A12",
    // 5] sets "A12". Any other bookmark leaves the key as it was.
    if (bookmark.isArray() && !bookmark.array().empty() && bookmark.array()[0].isString())
        key_ = bookmark.array()[0].str();
    return fetchAndFill();
}

bool FormExtender::CloseDocument() {
    bool cancel = false;
    raise(events_.QueryClose, cancel);
    if (cancel) return false;
    // Raised only after QueryClose let the close go ahead; edits still waiting from a failed save
    // are dropped.
    raise(events_.UnloadDocument);
    uploadPending_ = false;
    shown_ = false;
    closed_ = true;
    return true;
}

void FormExtender::Execute(int32_t CommandID) {
    // A command acts on all of the screen's rows; a refresh reads them anew.
    if (CommandID != kCmdRefresh) GridExtender::completeScreenRows(owner());
    bool handled = false;
    lastHandled_ = false;
    raise(events_.BeforeExecute, CommandID, handled);
    // True when a handler took the command or when the form acts on it itself: refresh, save, or
    // new while a document is shown.
    lastHandled_ = handled || CommandID == kCmdRefresh || CommandID == kCmdSave ||
                   (CommandID == kCmdNew && shown_);
    if (!handled) {
        switch (CommandID) {
            case kCmdRefresh:
                Refresh();
                break;
            case kCmdSave:
                SaveDocument();
                break;
            case kCmdNew:
                // New acts only while a document is shown: NewDocument, then a fetch with an empty
                // key.
                if (shown_) {
                    raise(events_.NewDocument);
                    key_.clear();
                    fetchAndFill();
                }
                break;
            default:
                break;
        }
    }
    // Raised for every command, whether or not it was handled.
    raise(events_.AfterExecute, CommandID);
}

bool FormExtender::queryStandalone() {
    bool cancel = false;
    raise(events_.QueryStandalone, cancel);
    // True unless a handler cancels; queryFree follows the same rule.
    return !cancel;
}

bool FormExtender::queryFree() {
    bool cancel = false;
    raise(events_.QueryFree, cancel);
    return !cancel;
}

void FormExtender::negotiateMenu() {
    raise(events_.MenuNegotiateEx);
    raise(events_.AfterMenuNegotiate);
}

void FormExtender::activate() {
    raise(events_.Activate);
}
void FormExtender::resize() {
    raise(events_.Resize);
}
void FormExtender::keyDown(int32_t& keyCode, int32_t shift) {
    raise(events_.KeyDown, keyCode, shift);
}
bool FormExtender::ShowModal() {
    // Modal display does not nest: a second call while the form is modal raises.
    if (modal_)
        pelta::raise(pelta::errc::InvalidProcedureCall, "The form is shown modally already",
                     "FormExtender.ShowModal");
    pelta::Ref<UserAgent> agent = currentUserAgent();
    if (!agent)
        pelta::raise(pelta::errc::Fail, "There is no user agent to show the form",
                     "FormExtender.ShowModal");
    // Holds a reference so that the form outlives handlers that release it while the modal form is
    // up.
    pelta::Ref<FormExtender> keep(this);
    modal_ = true;
    modalEnded_ = false;
    modalConfirmed_ = false;
    // Resets modal_ on every exit from this method, including an exception thrown by
    // showModalForm.
    struct Reset {
        bool& modal;
        ~Reset() { modal = false; }
    } reset{modal_};
    agent->showModalForm(*this);
    // True only when EndModal(true) ran while the form was modal.
    return modalEnded_ && modalConfirmed_;
}

void FormExtender::EndModal(bool Confirmed) {
    // Ignored outside a modal display and after the first call, so the first answer wins.
    if (!modal_ || modalEnded_) return;
    modalEnded_ = true;
    modalConfirmed_ = Confirmed;
}

void FormExtender::notify(int32_t code, const pelta::Variant& param) {
    raise(events_.Notify, code, param);
}
void FormExtender::flushCache() {
    // The flag is set before FlushCache is raised; the next completed fetch clears it.
    referentials_ = true;
    raise(events_.FlushCache);
}
void FormExtender::applyFilter(int32_t filterID, const pelta::Variant& value) {
    raise(events_.ApplyFilter, filterID, value);
}

// ---- property bags ------------------------------------------------------------------

PropertyBagRef FormExtender::CreatePropertyBag() {
    return pelta::makeRef<pelta::PropertyBag>();
}

namespace {

void checkBagConstants(int32_t Const1, int32_t Const2) {
    // Both overloads that read contents check the pair first, so wrong constants raise before any
    // bytes are read.
    if (Const1 != kBagConst1 || Const2 != kBagConst2)
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "A property bag is opened with the constants 2 and -2",
                     "FormExtender.CreatePropertyBag");
}

}  // namespace

// The transport context of this framework's connections carries nothing the
// bag needs: the bytes describe themselves.
PropertyBagRef FormExtender::CreatePropertyBag(const pelta::Bytes& Contents, int32_t Const1,
                                               int32_t Const2, pelta::ObjectRef) {
    checkBagConstants(Const1, Const2);
    return pelta::PropertyBag::fromContents(Contents);
}

PropertyBagRef FormExtender::CreatePropertyBag(pelta::Bytes&& Contents, int32_t Const1,
                                               int32_t Const2, pelta::ObjectRef) {
    checkBagConstants(Const1, Const2);
    // The rvalue overload hands its bytes on by move.
    return pelta::PropertyBag::readOnce(std::move(Contents));
}

// ---- messages -----------------------------------------------------------------------

int32_t FormExtender::MsgBox(const std::string& Text, int32_t Style, const std::string& Caption,
                             const std::string& Details) {
    // An empty Caption falls back to the form's caption.
    return showMessageBox(Text, Style, Caption.empty() ? caption_ : Caption, Details);
}

void FormExtender::ShowMessage(const std::string& ControlName, const std::string& Text,
                               const std::string& Title, const std::string& Hint) {
    // A message may point at a declared control or at one of the form's
    // attribute grids (which has chosen the row concerned).
    bool attributes = false;
    // A name equal to the GridName of a live attribute grid of the same owner is accepted without
    // being a declared control. The grid match is exact, while control names match regardless of
    // ASCII case.
    if (!ControlName.empty())
        for (auto* a : LiveRegistry<AttribGridExtender>::shared().ofOwner(owner()))
            attributes = attributes || a->GridName() == ControlName;
    // An undeclared control name raises here, before any message is shown.
    if (!ControlName.empty() && !attributes) controlIndex(ControlName);
    Prompt p;
    p.kind = PromptKind::Anchored;
    p.text = Text;
    p.caption = caption_;
    p.control = ControlName;
    p.title = Title;
    p.hint = Hint;
    requireAgent(Text)->anchoredMessage(p);
    // Focus takes the declared spelling of the control's name rather than the caller's.
    if (!ControlName.empty())
        focus_ = attributes ? ControlName : controls_[controlIndex(ControlName)].Name;
}

int32_t FormExtender::AskYesNo(const std::string& Text, const std::string& Caption) {
    return MsgBox(Text, vbYesNo | vbQuestion, Caption);
}

bool FormExtender::InputBox(const std::string& Prompt, const std::string& Title,
                            pelta::Variant& Value) {
    fw::Prompt p;
    p.kind = PromptKind::InputBox;
    p.text = Prompt;
    p.caption = caption_;
    p.title = Title;
    // Value goes both ways: it is shown as the starting answer and is left untouched when the
    // prompt gets no answer.
    p.value = Value;
    auto answer = requireAgent(Prompt)->inputBox(p);
    if (!answer) return false;
    Value = std::move(*answer);
    return true;
}

bool FormExtender::InputList(const std::string& Title, const std::string& Prompt,
                             const std::vector<std::string>& Choices, int32_t& Choice) {
    // With no choices, returns false without showing a prompt.
    if (Choices.empty()) return false;
    fw::Prompt p;
    p.kind = PromptKind::InputBox;
    p.text = Prompt;
    p.caption = caption_;
    p.title = Title;
    // The choices reach the agent as one hint joined with "|": "A|B|C".
    for (const auto& c : Choices)
        p.hint += (p.hint.empty() ? "" : "|") + c;
    p.value = pelta::Variant(Choice);
    auto answer = requireAgent(Prompt)->inputBox(p);
    if (!answer) return false;
    // The answer is a choice's number or its text.
    int32_t chosen = 0;
    // A text answer equal to a choice gives that choice's 1-based number: with {"A", "B"}, "B"
    // gives 2. If a text occurs twice, the later one wins.
    if (answer->isString()) {
        for (size_t i = 0; i < Choices.size(); ++i)
            if (Choices[i] == answer->str()) chosen = static_cast<int32_t>(i + 1);
    }
    // Otherwise a numeric answer is taken as the 1-based number itself; a failed conversion leaves
    // 0, which the range check below rejects.
    if (chosen == 0 && answer->isNumeric()) {
        try {
            chosen = answer->toLong();
        } catch (const pelta::Error&) {
            chosen = 0;
        }
    }
    // An answer that names no choice raises instead of returning false, so false always means the
    // prompt was dismissed.
    if (chosen < 1 || chosen > static_cast<int32_t>(Choices.size()))
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The answer is not one of the choices of \"" + Prompt + "\"",
                     "FormExtender.InputList");
    Choice = chosen;
    return true;
}

bool FormExtender::SaveFileDialog(const std::string& Title, const std::string& Filter,
                                  const std::string& InitialDir, std::string& FileName) {
    fw::Prompt p;
    p.kind = PromptKind::SaveFile;
    p.caption = caption_;
    p.title = Title;
    p.filter = Filter;
    p.initialDir = InitialDir;
    p.fileName = FileName;
    auto answer = requireAgent(Title)->saveFile(p);
    // An empty path counts the same as a dismissed dialog.
    if (!answer || answer->empty()) return false;
    FileName = answer->string();
    return true;
}

// ---- settings -----------------------------------------------------------------------

// Settings are the person's own: the users of one process (the web shell's
// sessions) keep theirs apart. A form without a connection keeps them under
// its layout key alone.
std::string FormExtender::settingsKey() {
    if (site_) {
        if (auto connection = site_->Connection()) {
            std::string user = connection->CurrentUserName();
            // With a connected user, the key is "user\layout": user "u1" and layout key "Orders"
            // give "u1\Orders".
            if (!user.empty()) return user + "\\" + layoutKey();
        }
    }
    return layoutKey();
}

pelta::Variant FormExtender::GetSetting(const std::string& Name, const pelta::Variant& Default) {
    // The shared store holds the settings of all forms, kept apart by settingsKey.
    return SettingsStore::shared().get(settingsKey(), Name, Default);
}

void FormExtender::SaveSetting(const std::string& Name, const pelta::Variant& Value) {
    SettingsStore::shared().put(settingsKey(), Name, Value);
}

// ---- controls -----------------------------------------------------------------------

size_t FormExtender::controlIndex(const std::string& name) const {
    // Names match regardless of ASCII case; an unknown name raises, so every accessor that goes
    // through here fails on an undeclared control.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (equalsNoCaseAscii(controls_[i].Name, name)) return i;
    pelta::raise(pelta::errc::InvalidProcedureCall,
                 "The form " + objectName_ + " declares no control " + name, "FormExtender");
}

bool FormExtender::hasControl(const std::string& name) const {
    for (const auto& c : controls_)
        if (equalsNoCaseAscii(c.Name, name)) return true;
    return false;
}

void FormExtender::DeclareControls(const std::vector<ControlDecl>& Controls) {
    // The whole batch is checked before anything is added, so one bad name leaves no control from
    // the batch declared.
    for (size_t i = 0; i < Controls.size(); ++i) {
        const auto& c = Controls[i];
        // Refused when the name is empty, is already declared, or repeats a name earlier in the
        // same batch.
        bool duplicate = c.Name.empty() || hasControl(c.Name);
        for (size_t j = 0; j < i && !duplicate; ++j)
            duplicate = equalsNoCaseAscii(Controls[j].Name, c.Name);
        if (duplicate)
            pelta::raise(pelta::errc::InvalidProcedureCall,
                         "The form " + objectName_ + " declares the control \"" + c.Name +
                             "\" twice or without a name",
                         "FormExtender.DeclareControls");
    }
    for (const auto& c : Controls) {
        controls_.push_back(c);
        // A check box starts as false, so its value is never empty; every other kind starts as an
        // empty variant.
        values_.push_back(c.Kind == ControlKind::CheckBox ? pelta::Variant(false)
                                                          : pelta::Variant());
        hidden_.push_back(false);
    }
}

void FormExtender::ShowControl(const std::string& Name, bool Visible) {
    hidden_[controlIndex(Name)] = !Visible;
}

bool FormExtender::controlVisible(const std::string& name) const {
    return !hidden_[controlIndex(name)];
}

pelta::Variant FormExtender::ControlValue(const std::string& Name) {
    return values_[controlIndex(Name)];
}

void FormExtender::SetControlValue(const std::string& Name, const pelta::Variant& Value) {
    values_[controlIndex(Name)] = Value;
}

void FormExtender::SetControlList(const std::string& Name, RecordsetRef Rows,
                                  const std::string& KeyField,
                                  const std::vector<std::string>& ShownFields) {
    // Lists are keyed by the lowercased declared name, so controlList finds them regardless of
    // case; null rows remove the list.
    const auto& control = controls_[controlIndex(Name)];
    if (!Rows) {
        lists_.erase(lowerAscii(control.Name));
        return;
    }
    auto check = [&](const std::string& field) {
        if (Rows->fieldIndex(field) < 0)
            pelta::raise(pelta::errc::InvalidProcedureCall,
                         "The rows of " + control.Name + " have no field " + field,
                         "FormExtender.SetControlList");
    };
    // Every field is checked before the list is stored, so a failed check keeps the previous list.
    check(KeyField);
    for (const auto& f : ShownFields)
        check(f);
    lists_[lowerAscii(control.Name)] = ControlList{std::move(Rows), KeyField, ShownFields};
}

const ControlList* FormExtender::controlList(const std::string& name) const {
    auto it = lists_.find(lowerAscii(name));
    return it == lists_.end() ? nullptr : &it->second;
}

void FormExtender::SetFocus(const std::string& Name) {
    // Moves focus without raising an event; userFocus below is the path that asks
    // BeforeControlSetFocus first.
    focus_ = controls_[controlIndex(Name)].Name;
}

bool FormExtender::userFocus(const std::string& name) {
    const auto& control = controls_[controlIndex(name)];
    bool cancel = false;
    raise(events_.BeforeControlSetFocus, control.Name, cancel);
    if (cancel) return false;
    focus_ = control.Name;
    return true;
}

void FormExtender::userSetValue(const std::string& name, const pelta::Variant& value) {
    GridExtender::completeScreenRows(owner());
    // The value is stored before Change is raised, so handlers read the new value.
    SetControlValue(name, value);
    // Held while raising: a handler may create or drop field extenders.
    std::vector<pelta::Ref<FieldExtender>> fields(fields_.begin(), fields_.end());
    for (auto& f : fields)
        if (equalsNoCaseAscii(f->controlName(), name)) f->raiseChange();
}

void FormExtender::userClick(const std::string& name) {
    GridExtender::completeScreenRows(owner());
    // Called only to raise for an undeclared name.
    controlIndex(name);
    std::vector<pelta::Ref<FieldExtender>> fields(fields_.begin(), fields_.end());
    for (auto& f : fields)
        if (equalsNoCaseAscii(f->controlName(), name)) f->raiseClick();
}

void FormExtender::attachField(FieldExtender* field) {
    // Init detaches a field from its previous form before calling this, so a field sits on one
    // form's list at a time.
    fields_.push_back(field);
}

void FormExtender::detachField(FieldExtender* field) {
    // Removes every occurrence of the field.
    fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
}

// ---- FieldExtender ------------------------------------------------------------------

FieldExtender::~FieldExtender() {
    // Detaches only when the form behind form_ is a FormExtender.
    if (auto* form = pelta::query<FormExtender>(form_.get())) form->detachField(this);
}

void FieldExtender::Init(IFormExtender* Form, const std::string& ControlName) {
    // Needs the concrete FormExtender, because fields are attached to it and control names are
    // checked against it.
    auto* form = pelta::query<FormExtender>(Form);
    if (!form)
        pelta::raise(pelta::errc::ObjectRequired, "A field extender needs a form extender",
                     "FieldExtender.Init");
    if (!form->hasControl(ControlName))
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The form " + form->ObjectName() + " declares no control " + ControlName,
                     "FieldExtender.Init");
    // Re-initialising moves the field from its old form to the new one.
    if (auto* old = pelta::query<FormExtender>(form_.get())) old->detachField(this);
    form_ = Form;
    control_ = ControlName;
    // A field extender shares the owner of its form.
    setOwner(form->owner());
    form->attachField(this);
}

pelta::Variant FieldExtender::Value() {
    // Before Init the value is an empty variant, while SetValue raises.
    if (!form_) return {};
    return form_->ControlValue(control_);
}

void FieldExtender::SetValue(const pelta::Variant& Value) {
    if (!form_)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "The field extender is not initialised",
                     "FieldExtender.SetValue");
    form_->SetControlValue(control_, Value);
}

void FieldExtender::raiseChange() {
    raise(events_.Change);
}
void FieldExtender::raiseClick() {
    raise(events_.Click);
}

bool FieldExtender::navigate(const std::string& url) {
    bool cancel = false;
    raise(events_.BeforeNavigate, url, cancel);
    // True unless a BeforeNavigate handler cancels.
    return !cancel;
}

}  // namespace pelta::fw
