/*
 * Presents a framework form extender as a shell detail screen. It describes the form's declared
 * controls and its attribute grids. It forwards value edits, clicks, attribute edits and saves to
 * the form or to the attribute grid named in the call. After a change it calls invalidate so that
 * cached row pages are redrawn. Calls that need the form refuse, or return a default, once the
 * form is gone. pelta::Ref holds an extender across calls whose screen code may drop it.
 */
#include "shell/screens/detail_screen.h"

#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "platform/automation/ascii.h"
#include "platform/data/recordset.h"
#include "shell/screens/framework_session.h"
#include "shell/screens/values.h"

namespace pelta::shell {

using PeltaNom15::ControlKind;
using PeltaNom15::RecordsetRef;

namespace {

// Maps a declared control kind to the name the page uses.
const char* controlKind(ControlKind k) {
    switch (k) {
        case ControlKind::Label:
            return "label";
        case ControlKind::Text:
            return "text";
        case ControlKind::Number:
            return "number";
        case ControlKind::Date:
            return "date";
        case ControlKind::CheckBox:
            return "check";
        case ControlKind::Combo:
            return "combo";
        case ControlKind::Selector:
            return "selector";
        case ControlKind::Grid:
            return "grid";
        case ControlKind::Tree:
            return "tree";
        case ControlKind::TabStrip:
            return "tabstrip";
        case ControlKind::Splitter:
            return "splitter";
        case ControlKind::Note:
            return "note";
        case ControlKind::RichText:
            return "rich";
        case ControlKind::Button:
            return "button";
        case ControlKind::Picture:
            return "picture";
    }
    // A value outside the listed kinds is shown as a plain text control.
    return "text";
}

// How the page edits an attribute: an entry by its head field's type.
std::string attribEditor(fw::AttribGridExtender& grid, const PeltaNom15::AttribDecl& a) {
    using PeltaNom15::AttribEditor;
    // Every editor except Entry maps straight to a page editor; Entry falls through so that the
    // head field's type decides.
    switch (a.Editor) {
        case AttribEditor::CheckBox:
            return "check";
        case AttribEditor::List:
            return "list";
        case AttribEditor::FixedList:
            return "fixedlist";
        case AttribEditor::Selector:
            return "selector";
        case AttribEditor::TreeList:
            return "treelist";
        case AttribEditor::Entry:
            break;
    }
    RecordsetRef head = grid.head();
    // A missing head recordset, or a head without the field, gives index -1.
    int index = head ? head->fieldIndex(a.Field) : -1;
    // Without a field type, a declared format implies a number: a format such as "0.00" gives
    // "number", and an empty format gives "text".
    if (index < 0) return a.Format.empty() ? "text" : "number";
    // Integer, floating, currency and decimal fields edit as numbers and date fields as dates;
    // every other type edits as text.
    switch (head->fieldDef(static_cast<size_t>(index)).type) {
        case pelta::FieldType::Long:
        case pelta::FieldType::Double:
        case pelta::FieldType::Currency:
        case pelta::FieldType::Decimal:
            return "number";
        case pelta::FieldType::Date:
            return "date";
        default:
            return "text";
    }
}

}  // namespace

// A null form yields an empty list; otherwise there is one entry per declared control, with its
// current visibility and value read from the form.
std::vector<ControlInfo> describeControls(fw::FormExtender* f) {
    std::vector<ControlInfo> out;
    if (!f) return out;
    for (const PeltaNom15::ControlDecl& d : f->controls()) {
        ControlInfo c;
        c.name = d.Name;
        c.kind = controlKind(d.Kind);
        c.caption = d.Caption;
        c.field = d.Field;
        c.group = d.Group;
        c.format = d.Format;
        c.hint = d.Hint;
        c.prompt = d.Prompt;
        c.readOnly = d.ReadOnly;
        c.visible = f->controlVisible(d.Name);
        c.value = f->ControlValue(d.Name);
        // Options are filled only for controls the form backs with a list of rows.
        if (const auto* list = f->controlList(d.Name))
            c.options = optionsOf(list->rows, list->keyField, list->shownFields);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<ControlInfo> DetailScreen::controls() {
    return describeControls(form());
}

void DetailScreen::setValue(const std::string& control, const Variant& value) {
    // refuse ends the call, so userSetValue is reached only while the form exists.
    if (!form()) refuse("The form is closed");
    form()->userSetValue(control, value);
}

void DetailScreen::pressControl(const std::string& control) {
    if (!form()) refuse("The form is closed");
    // The reference keeps the extender alive if the click's screen code closes the form;
    // invalidate follows because the click may change rows.
    pelta::Ref<fw::FormExtender> keep(form());
    keep->userClick(control);
    invalidate();
}

bool DetailScreen::modified() {
    fw::FormExtender* f = form();
    // A missing or closed form counts as unmodified.
    if (!f || f->closed()) return false;
    pelta::Ref<fw::FormExtender> keep(f);
    return keep->isModified();
}

bool DetailScreen::save() {
    if (!form()) return false;
    pelta::Ref<fw::FormExtender> keep(form());
    FrameworkSession& session = *session_;
    // Reset on every call, so savedNothing reports only the latest save.
    savedNothing_ = false;
    // Pending grid row edits are committed first; if one is refused, the save returns false and
    // SaveDocument is never called.
    bool saved = commitRows();
    // A successful commit with nothing modified returns true but sets savedNothing_; otherwise the
    // result of SaveDocument decides.
    if (saved && !keep->isModified())
        savedNothing_ = true;  // the framework has nothing to write: say so, not "saved"
    else if (saved)
        saved = keep->SaveDocument();
    // afterAction runs on every path past the form check, whether or not the save succeeded.
    session.afterAction();
    return saved;
}

std::vector<AttribGridInfo> DetailScreen::attributeGrids() {
    std::vector<AttribGridInfo> out;
    // One description per attribute grid, holding its groups, rows, selected field and help text.
    for (fw::AttribGridExtender* a : attribGridExtenders()) {
        AttribGridInfo info;
        info.name = a->GridName();
        for (const auto& g : a->groups())
            info.groups.push_back(AttribGroupInfo{g.number, g.caption});
        for (const PeltaNom15::AttribDecl& d : a->Attributes()) {
            AttribRowInfo row;
            row.group = d.Group;
            row.field = d.Field;
            row.caption = d.Caption;
            row.editor = attribEditor(*a, d);
            row.value = a->Value(d.Field);
            // The shown text and style come from the grid's display, separate from the raw value
            // in row.value.
            fw::AttribGridExtender::ShownRow shown = a->shownRow(d.Field);
            row.text = std::move(shown.text);
            row.style = std::move(shown.style);
            // Only list-like editors carry choices; check, selector and entry rows leave options
            // empty.
            if (d.Editor == PeltaNom15::AttribEditor::List ||
                d.Editor == PeltaNom15::AttribEditor::FixedList ||
                d.Editor == PeltaNom15::AttribEditor::TreeList)
                for (auto& c : a->choices(d.Field))
                    row.options.push_back(AttribOption{c.key, c.text, c.parentKey});
            row.help = d.Help;
            info.rows.push_back(std::move(row));
        }
        info.selected = a->SelectedField();
        info.help = a->HelpText();
        out.push_back(std::move(info));
    }
    return out;
}

bool DetailScreen::setAttribute(const std::string& grid, const std::string& field,
                                const Variant& value) {
    // attribGridNamed refuses unknown names; the reference keeps the grid alive while its screen
    // code runs.
    pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
    bool ok = a->UserSetValue(field, value);
    // Pages are invalidated even when the grid refuses the value.
    invalidate();
    return ok;
}

void DetailScreen::attributeButton(const std::string& grid, const std::string& field) {
    pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
    a->buttonClick(field);
    invalidate();
}

void DetailScreen::selectAttribute(const std::string& grid, const std::string& field) {
    pelta::Ref<fw::AttribGridExtender> a(&attribGridNamed(grid));
    a->Select(field);
}

bool DetailScreen::queryTerminate() {
    // With no form there is nothing to close, so termination is allowed.
    if (!form()) return true;
    // The owner is asked first; a cancel stands unless the person confirms discarding the changes.
    if (!ownerMayClose()) return false;
    pelta::Ref<fw::FormExtender> keep(form());
    return keep->CloseDocument();
}

fw::AttribGridExtender& DetailScreen::attribGridNamed(const std::string& name) {
    // An empty name matches the first attribute grid; names compare case-insensitively in ASCII,
    // so "Props" finds "props".
    for (fw::AttribGridExtender* a : attribGridExtenders())
        if (name.empty() || equalsNoCaseAscii(a->GridName(), name)) return *a;
    // An unknown name is refused, so no reference is ever returned for it.
    refuse("No attribute grid " + name);
}

}  // namespace pelta::shell
