/*
 * Shows a modal dialog in which a person ticks category names in a check-box grid and gets back
 * the ticked ones as one comma-separated text. The constructor fills an in-memory recordset of
 * Checked and Name rows, binds it to the grid and routes the footer's clicks to click. show runs
 * the form modally and, on confirmation, reads the ticked names back through checked. The all and
 * none buttons rewrite every row and refresh the grid.
 */
#include "framework/categories_dialog.h"

#include <algorithm>

#include "platform/automation/ascii.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

namespace {

// Strips spaces only, not tabs; text of nothing but spaces gives an empty string.
std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> splitCategories(const std::string& text) {
    std::vector<std::string> names;
    size_t from = 0;
    // The test uses <= so that empty text or a trailing comma still yields a last piece; for
    // example "a, b,,a" gives {"a", "b"}, because empty pieces and repeats are dropped and
    // first-seen order is kept.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        std::string name = trim(text.substr(from, comma - from));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
        from = comma + 1;
    }
    return names;
}

std::string joinCategories(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

CategoriesDialog::CategoriesDialog(const std::string& caption,
                                   const std::vector<std::string>& offered,
                                   const std::string& chosen)
    : form_(pelta::makeRef<FormExtender>()),
      grid_(pelta::makeRef<GridExtender>()),
      footer_(pelta::makeRef<FooterExtender>()),
      rows_(pelta::makeRef<pelta::Recordset>()) {
    form_->Init(this, caption, "Framework", "frmCategoriesCheckList", 0);
    grid_->Init(this, "geCtl", 0, {});
    using PeltaNom15::ColumnDecl;
    using PeltaNom15::EditorKind;
    ColumnDecl check;
    check.Key = check.Field = "Checked";
    check.Caption = "Избрана";
    check.Editor = EditorKind::CheckBox;
    ColumnDecl name;
    name.Key = name.Field = "Name";
    name.Caption = "Категория";
    grid_->DeclareColumns({check, name});
    footer_->Init(this, {"Всички", "Нито една"});
    footer_->Events().Click = [this](int32_t button) { click(button); };

    rows_->appendField("Checked", pelta::FieldType::Boolean);
    rows_->appendField("Name", pelta::FieldType::Text);
    rows_->open();
    std::vector<std::string> wanted = splitCategories(chosen);
    std::vector<std::string> names;
    for (const std::string& o : offered) {
        std::string n = trim(o);
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(std::move(n));
    }
    // A chosen name that is not offered is still listed, after the offered ones, so that
    // confirming does not lose it.
    for (const std::string& w : wanted)
        if (std::find(names.begin(), names.end(), w) == names.end()) names.push_back(w);
    for (const std::string& n : names) {
        rows_->addNew();
        rows_->setValue("Checked",
                        pelta::Variant(std::find(wanted.begin(), wanted.end(), n) != wanted.end()));
        rows_->setValue("Name", pelta::Variant(n));
        rows_->update();
    }
    grid_->Bind(rows_);
}

CategoriesDialog::~CategoriesDialog() {
    // Clears the Click handler, which captures this, so that it cannot run on a destroyed dialog.
    footer_->Events() = {};
}

bool CategoriesDialog::show(std::string& chosen) {
    // Holds a reference to the dialog while the modal form runs.
    pelta::Ref<CategoriesDialog> keep(this);
    if (!form_->ShowModal()) return false;
    chosen = checked();
    return true;
}

void CategoriesDialog::click(int32_t button) {
    switch (button) {
        case kCheckAll:
        case kClearAll:
            checkEvery(button == kCheckAll);
            break;
        case PeltaNom15::kFooterConfirm:
            // Commits the grid's row before closing so that checked() reads the last edit.
            grid_->commitRow();
            form_->EndModal(true);
            break;
        // Any other button, such as cancel, ends the dialog with false, and show then leaves
        // chosen untouched.
        default:
            form_->EndModal(false);
            break;
    }
}

void CategoriesDialog::checkEvery(bool checked) {
    grid_->commitRow();
    // Walks a clone, so the row the grid has current is not moved.
    auto all = rows_->clone();
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        all->setValue("Checked", pelta::Variant(checked));
        all->update();
    }
    grid_->Refresh();
}

std::string CategoriesDialog::checked() {
    std::vector<std::string> names;
    auto all = rows_->clone();
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        const pelta::Variant v = all->value("Checked");
        // Only a Boolean True counts, so a Null in Checked is read as unticked.
        if (v.type() == pelta::VarType::Boolean && v.toBool())
            names.push_back(all->value("Name").toString());
    }
    return joinCategories(names);
}

}  // namespace pelta::fw
