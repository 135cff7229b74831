/*
 * Implements six small extenders that screens wire up through their Events() and hosts drive
 * through public methods such as click, drag and drop. Each raises events through
 * ExtenderBase::raise and passes cancel or handled flags by reference, so a handler can refuse an
 * action or take it over. The tree, tab, quick filter and footer extenders add themselves to a
 * LiveRegistry in their constructors and remove themselves in their destructors. The splitter
 * keeps its position in the owner's form settings; presets use the settings of the form given by
 * SetForm, or memory when there is none.
 */
#include "framework/extenders.h"

#include <algorithm>

#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/live_registry.h"
#include "platform/automation/error.h"
#include "platform/data/criteria.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

using namespace PeltaNom15;

// ---- TreeExtender -------------------------------------------------------------------

TreeExtender::TreeExtender() {
    // The registry holds this raw pointer until the destructor removes it; copying is deleted, so
    // each object has exactly one entry.
    LiveRegistry<TreeExtender>::shared().add(this);
}

TreeExtender::~TreeExtender() {
    LiveRegistry<TreeExtender>::shared().remove(this);
}

void TreeExtender::Init(pelta::Object* Owner, const std::string& TreeName, int32_t HelpID) {
    setOwner(Owner);
    treeName_ = TreeName;
    helpID_ = HelpID;
}

void TreeExtender::Clear() {
    // The selection is cleared as well, so SelectedKey never names a removed node.
    nodes_.clear();
    selected_.clear();
}

bool TreeExtender::hasNode(const std::string& key) const {
    // A linear scan, so building a tree of n nodes costs on the order of n squared comparisons.
    return std::any_of(nodes_.begin(), nodes_.end(),
                       [&](const TreeNode& n) { return n.key == key; });
}

void TreeExtender::AddNode(const std::string& ParentKey, const std::string& Key,
                           const std::string& Text) {
    // An empty key is refused with the same message as a duplicate one.
    if (Key.empty() || hasNode(Key))
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The tree " + treeName_ + " already has a node \"" + Key + "\"",
                     "TreeExtender.AddNode");
    // A parent must already be present, so nodes go in parents first; an empty ParentKey makes a
    // root node.
    if (!ParentKey.empty() && !hasNode(ParentKey))
        pelta::raise(pelta::errc::InvalidProcedureCall,
                     "The tree " + treeName_ + " has no parent node \"" + ParentKey + "\"",
                     "TreeExtender.AddNode");
    nodes_.push_back(TreeNode{ParentKey, Key, Text});
}

bool TreeExtender::SelectNode(const std::string& Key) {
    // An unknown key leaves the selection unchanged and raises no event.
    if (!hasNode(Key)) return false;
    // The selection is set before the event is raised, so a NodeActivate handler that reads
    // SelectedKey sees the new key.
    selected_ = Key;
    raise(events_.NodeActivate, Key);
    return true;
}

bool TreeExtender::execute(int32_t commandID) {
    bool handled = false;
    // handled starts false; a handler sets it to claim the command.
    raise(events_.BeforeExecute, commandID, handled);
    return handled;
}

void TreeExtender::doubleClick() {
    raise(events_.DblClick);
}
void TreeExtender::negotiateMenu() {
    raise(events_.MenuNegotiateEx);
}

bool TreeExtender::dragOver(const std::string& key, const PeltaNom15::DragData& data) {
    // A tree with no DragDrop handler refuses at once, without DragOver. allow starts true, so a
    // screen that handles only DragDrop accepts every known node.
    if (!hasNode(key) || !events_.DragDrop) return false;
    bool allow = true;
    raise(events_.DragOver, key, data, allow);
    return allow;
}

bool TreeExtender::drop(const std::string& key, const PeltaNom15::DragData& data) {
    // drop repeats the DragOver check, so a drop refused there never raises DragDrop.
    if (!dragOver(key, data)) return false;
    raise(events_.DragDrop, key, data);
    return true;
}

// ---- SplitterExtender ---------------------------------------------------------------

void SplitterExtender::Init(pelta::Object* Owner, const std::string& SettingName, double Default) {
    // Default applies first; a numeric setting kept on the owner's first live form then replaces
    // it.
    setOwner(Owner);
    settingName_ = SettingName;
    position_ = Default;
    if (auto* form = LiveRegistry<FormExtender>::shared().firstOfOwner(Owner);
        form && !SettingName.empty()) {
        auto kept = form->GetSetting(SettingName, pelta::Variant(Default));
        // A stored value that is not numeric is ignored, which keeps Default.
        if (kept.isNumeric() && !kept.isEmpty()) position_ = kept.toDouble();
    }
}

void SplitterExtender::SetPosition(double Position) {
    position_ = Position;
    // Without a form or a setting name, only the in-memory position changes.
    if (auto* form = LiveRegistry<FormExtender>::shared().firstOfOwner(owner());
        form && !settingName_.empty())
        form->SaveSetting(settingName_, pelta::Variant(Position));
}

bool SplitterExtender::drag(double position) {
    bool cancel = false;
    // A refusal leaves the position unchanged and raises no Split; when accepted, Split comes
    // after the position has been saved.
    raise(events_.BeginSplit, cancel);
    if (cancel) return false;
    SetPosition(position);
    raise(events_.Split, position);
    return true;
}

// ---- TabExtender --------------------------------------------------------------------

TabExtender::TabExtender() {
    LiveRegistry<TabExtender>::shared().add(this);
}

TabExtender::~TabExtender() {
    LiveRegistry<TabExtender>::shared().remove(this);
}

void TabExtender::Init(pelta::Object* Owner, const std::vector<std::string>& Captions) {
    setOwner(Owner);
    captions_ = Captions;
    // Current is reset to 0 even when Captions is empty and no tab exists.
    current_ = 0;
}

void TabExtender::SetCurrentTab(int32_t Tab) {
    // Tabs run from 0 to captions_.size() - 1: with three captions, 3 raises.
    if (Tab < 0 || static_cast<size_t>(Tab) >= captions_.size())
        pelta::raise(pelta::errc::SubscriptOutOfRange, "There is no tab " + std::to_string(Tab),
                     "TabExtender.SetCurrentTab");
    current_ = Tab;
}

bool TabExtender::click(int32_t tab) {
    // The range check comes before BeforeClick, so handlers only ever see valid tab numbers.
    if (tab < 0 || static_cast<size_t>(tab) >= captions_.size())
        pelta::raise(pelta::errc::SubscriptOutOfRange, "There is no tab " + std::to_string(tab),
                     "TabExtender.click");
    bool cancel = false;
    raise(events_.BeforeClick, tab, cancel);
    if (cancel) return false;
    // The tab becomes current before Click, so a Click handler that reads CurrentTab sees it.
    current_ = tab;
    raise(events_.Click, tab);
    return true;
}

// ---- QuickFilterExtender ------------------------------------------------------------

QuickFilterExtender::QuickFilterExtender() {
    LiveRegistry<QuickFilterExtender>::shared().add(this);
}

QuickFilterExtender::~QuickFilterExtender() {
    LiveRegistry<QuickFilterExtender>::shared().remove(this);
}

void QuickFilterExtender::Init(pelta::Object* Owner, IGridExtender* Grid, const std::string& Hint) {
    setOwner(Owner);
    grid_ = Grid;
    hint_ = Hint;
}

// Finds a field by id with a linear scan and raises for an id that was never added, so
// SetFieldList, SetText and Text all fail on such an id.
QuickFilterExtender::Field& QuickFilterExtender::fieldRef(int32_t id) {
    for (auto& f : fields_)
        if (f.id == id) return f;
    pelta::raise(pelta::errc::InvalidProcedureCall,
                 "The quick filter has no field " + std::to_string(id), "QuickFilterExtender");
}

void QuickFilterExtender::AddField(int32_t FilterID, const std::string& Caption,
                                   const std::vector<std::string>& Fields) {
    // Adding an id that is already present replaces its caption and field names in place; its
    // text, list and position are kept.
    for (auto& f : fields_)
        if (f.id == FilterID) {
            f.caption = Caption;
            f.fields = Fields;
            return;
        }
    Field f;
    f.id = FilterID;
    f.caption = Caption;
    f.fields = Fields;
    fields_.push_back(std::move(f));
}

void QuickFilterExtender::SetFieldList(int32_t FilterID, RecordsetRef Rows,
                                       const std::string& KeyField, const std::string& ShownField,
                                       const std::string& FirstEntry) {
    auto& f = fieldRef(FilterID);
    f.listRows = std::move(Rows);
    f.listKey = KeyField;
    f.listShown = ShownField;
    f.listFirst = FirstEntry;
}

void QuickFilterExtender::SetText(int32_t FilterID, const std::string& Text) {
    auto& f = fieldRef(FilterID);
    // Only a change from non-empty to empty raises ClearClause, and it does so after the text is
    // stored, so clearing an empty field twice raises nothing.
    bool cleared = !f.text.empty() && Text.empty();
    f.text = Text;
    if (cleared) raise(events_.ClearClause, FilterID);
}

std::string QuickFilterExtender::Text(int32_t FilterID) {
    return fieldRef(FilterID).text;
}

// Fields without text are skipped. A field's clause comes from its FilterClause handler or, by
// default, from its own field names.
void QuickFilterExtender::Apply() {
    bool cancel = false;
    raise(events_.BeforeFilter, cancel);
    if (cancel) return;
    std::string all;
    for (const auto& f : fields_) {
        if (f.text.empty()) continue;
        std::string clause;
        bool handled = false;
        // The handler may write a clause and set handled. If it writes a clause without setting
        // handled, the default terms are appended to it with OR.
        raise(events_.FilterClause, f.id, f.text, clause, handled);
        if (!handled) {
            // Any of the fields holds the text itself.
            for (const auto& name : f.fields)
                clause += (clause.empty() ? "" : " OR ") + pelta::criteriaLike(name, f.text);
        }
        // A field with no clause and no field names adds nothing to the filter.
        if (clause.empty()) continue;
        // Each clause is wrapped in parentheses and joined with AND: clauses x and y give "(x) AND
        // (y)".
        all += (all.empty() ? "(" : " AND (") + clause + ")";
    }
    // The grid is checked only after the events have run, so BeforeFilter and FilterClause fire
    // even when no GridExtender stands behind grid_.
    auto* grid = pelta::query<GridExtender>(grid_.get());
    if (!grid)
        pelta::raise(pelta::errc::ObjectVariableNotSet, "The quick filter has no grid",
                     "QuickFilterExtender.Apply");
    // When no field contributed, an empty string is passed as the row filter.
    grid->setRowFilter(all);
}

// ---- FooterExtender -----------------------------------------------------------------

FooterExtender::FooterExtender() {
    LiveRegistry<FooterExtender>::shared().add(this);
}

FooterExtender::~FooterExtender() {
    LiveRegistry<FooterExtender>::shared().remove(this);
}

void FooterExtender::Init(pelta::Object* Owner, const std::vector<std::string>& Buttons) {
    setOwner(Owner);
    buttons_ = Buttons;
}

// Confirm and cancel always exist, whatever Buttons held; the screen's own buttons are 0 to
// buttons_.size() - 1.
bool FooterExtender::exists(int32_t button) const {
    return button == PeltaNom15::kFooterConfirm || button == PeltaNom15::kFooterCancel ||
           (button >= 0 && static_cast<size_t>(button) < buttons_.size());
}

void FooterExtender::EnableButton(int32_t Button, bool Enabled) {
    if (!exists(Button))
        pelta::raise(pelta::errc::SubscriptOutOfRange,
                     "There is no footer button " + std::to_string(Button),
                     "FooterExtender.EnableButton");
    // Erasing before pushing keeps each id in disabled_ at most once; enabling a button only
    // removes it.
    std::erase(disabled_, Button);
    if (!Enabled) disabled_.push_back(Button);
}

std::vector<FooterExtender::Button> FooterExtender::allButtons() const {
    std::vector<Button> out;
    auto add = [&](int32_t id, std::string caption) {
        const bool enabled = std::find(disabled_.begin(), disabled_.end(), id) == disabled_.end();
        out.push_back(Button{id, std::move(caption), enabled});
    };
    // The screen's own buttons come first in index order, then confirm, then cancel.
    for (size_t i = 0; i < buttons_.size(); ++i)
        add(static_cast<int32_t>(i), buttons_[i]);
    add(PeltaNom15::kFooterConfirm, "Потвърждаване");
    add(PeltaNom15::kFooterCancel, "Отказ");
    return out;
}

bool FooterExtender::click(int32_t button) {
    if (!exists(button))
        pelta::raise(pelta::errc::SubscriptOutOfRange,
                     "There is no footer button " + std::to_string(button), "FooterExtender.click");
    // A disabled button returns false and raises no Click.
    if (std::find(disabled_.begin(), disabled_.end(), button) != disabled_.end()) return false;
    raise(events_.Click, button);
    return true;
}

// ---- PresetExtender -----------------------------------------------------------------

void PresetExtender::Init(pelta::Object* Owner, const std::string& LayoutKey) {
    setOwner(Owner);
    layoutKey_ = LayoutKey;
}

std::string PresetExtender::updateDescription() {
    // The handler gets a copy by reference and may rewrite it; whatever it leaves is stored and
    // returned.
    std::string description = description_;
    raise(events_.UpdateDescription, description);
    description_ = std::move(description);
    return description_;
}

// The presets are one setting of the form (a bag: "Count", then "Name", "Text"
// and "Params" of each, numbered from 1), so they are the person's as every
// setting of the form is; without a form they live as long as the extender.
std::vector<PresetExtender::Preset> PresetExtender::load() {
    std::vector<Preset> out;
    // Without a form, the presets live in memory_ and a copy is returned.
    if (!form_) return memory_;
    pelta::Variant v = form_->GetSetting("Presets " + layoutKey_, pelta::Variant());
    // A missing setting, one that is not bytes, or empty bytes gives no presets.
    if (!v.isBytes() || v.bytes().empty()) return out;
    auto bag = pelta::PropertyBag::fromContents(v.bytes());
    // Entries are numbered from 1 up to Count, so a Count of 2 reads Name1, Text1, Params1, Name2,
    // Text2 and Params2.
    const int32_t count = bag->readProperty("Count", pelta::Variant(0)).toLong();
    for (int32_t i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        Preset p;
        p.name = bag->readProperty("Name" + n, pelta::Variant("")).toString();
        p.description = bag->readProperty("Text" + n, pelta::Variant("")).toString();
        pelta::Variant params = bag->readProperty("Params" + n);
        // Params that are not bytes leave the preset's params empty.
        if (params.isBytes()) p.params = params.bytes();
        out.push_back(std::move(p));
    }
    return out;
}

void PresetExtender::store(const std::vector<Preset>& presets) {
    if (!form_) {
        memory_ = presets;
        return;
    }
    pelta::PropertyBag bag;
    // Writes the same layout load reads back, and the whole bag replaces the setting on every
    // store.
    bag.writeProperty("Count", pelta::Variant(static_cast<int32_t>(presets.size())));
    for (size_t i = 0; i < presets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        bag.writeProperty("Name" + n, pelta::Variant(presets[i].name));
        bag.writeProperty("Text" + n, pelta::Variant(presets[i].description));
        bag.writeProperty("Params" + n, pelta::Variant(presets[i].params));
    }
    form_->SaveSetting("Presets " + layoutKey_, pelta::Variant(bag.contents()));
}

std::vector<std::string> PresetExtender::Names() {
    std::vector<std::string> names;
    for (const auto& p : load())
        names.push_back(p.name);
    return names;
}

bool PresetExtender::Save(const std::string& Name, const pelta::Bytes& Params) {
    // An empty name or one made only of spaces and tabs is refused.
    if (Name.find_first_not_of(" \t") == std::string::npos) return false;
    auto presets = load();
    auto it = std::find_if(presets.begin(), presets.end(),
                           [&](const Preset& p) { return p.name == Name; });
    // A new name is appended at the end; an existing preset keeps its place, so names stay unique.
    if (it == presets.end()) it = presets.insert(presets.end(), Preset{Name, {}, {}});
    it->params = Params;
    // The description is asked of the screen at save time, so it matches the filter in force.
    it->description = updateDescription();
    store(presets);
    return true;
}

bool PresetExtender::Find(const std::string& Name, pelta::Bytes& Params, std::string& Description) {
    for (auto& p : load()) {
        if (p.name != Name) continue;
        // Moves out of the list that load returned, which is discarded afterwards; description_
        // also takes the found text, so description() reports it.
        Params = std::move(p.params);
        Description = std::move(p.description);
        description_ = Description;
        return true;
    }
    return false;
}

bool PresetExtender::Rename(const std::string& Name, const std::string& NewName) {
    // Same rule as Save: a blank new name is refused.
    if (NewName.find_first_not_of(" \t") == std::string::npos) return false;
    auto presets = load();
    Preset* found = nullptr;
    for (auto& p : presets) {
        // A new name already used by another preset is refused. Renaming a preset to its own name
        // passes and rewrites the list unchanged.
        if (p.name == NewName && NewName != Name) return false;
        if (p.name == Name) found = &p;
    }
    if (!found) return false;
    found->name = NewName;
    store(presets);
    return true;
}

bool PresetExtender::Delete(const std::string& Name) {
    auto presets = load();
    auto it = std::find_if(presets.begin(), presets.end(),
                           [&](const Preset& p) { return p.name == Name; });
    if (it == presets.end()) return false;
    // Save and Rename keep names unique, so the first match is the only one.
    presets.erase(it);
    store(presets);
    return true;
}

}  // namespace pelta::fw
