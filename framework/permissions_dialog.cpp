/*
 * Builds a modal permission editor for one set of operation bits. The constructor lists one row
 * per operation in the mask, in a recordset bound to a grid, and each row's State column is edited
 * through a combo filled from a fixed list of three choices. The footer's click handler either
 * rewrites the state of every row or ends the modal loop. show then reads the rows back into new
 * allowed and denied masks and merges them with the caller's bits outside the mask.
 * pressSelectorButton links this to a grid selector: it checks that the start value is three
 * numbers, runs the dialog and returns the two masks to the grid.
 */
#include "framework/permissions_dialog.h"

#include "framework/date_offset.h"
#include "platform/data/recordset.h"

namespace pelta::fw {

namespace {

constexpr int32_t kOperationBits = 13;
// With 13 operation bits this is 8191 (the low 13 bits set), so masking with it drops any bit
// above the listed operations.
constexpr int32_t kEveryOperation = (1 << kOperationBits) - 1;

// The choices offered for each operation.
pelta::Ref<pelta::Recordset> stateList() {
    // A new recordset is built on each call; its ID column holds the value stored in a row's State
    // and Name is what the combo shows.
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField(pelta::FieldDef{"ID", pelta::FieldType::Long, 0});
    rows->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 30});
    rows->open();
    const std::pair<int32_t, const char*> states[] = {
        {PermissionsDialog::kNeither, "Не е зададено"},
        {PermissionsDialog::kAllowed, "Разрешено"},
        {PermissionsDialog::kDenied, "Забранено"},
    };
    for (const auto& [id, name] : states) {
        rows->addNew();
        rows->setValue("ID", pelta::Variant(id));
        rows->setValue("Name", pelta::Variant(std::string(name)));
        rows->update();
    }
    rows->updateBatch();
    return rows;
}

}  // namespace

PermissionsDialog::PermissionsDialog(const std::string& caption, int32_t allow, int32_t deny,
                                     int32_t mask)
    : form_(pelta::makeRef<FormExtender>()),
      grid_(pelta::makeRef<GridExtender>()),
      footer_(pelta::makeRef<FooterExtender>()),
      rows_(pelta::makeRef<pelta::Recordset>()),
      mask_(mask & kEveryOperation) {
    form_->Init(this, caption, "Framework", "frmPermissions", 0);
    grid_->Init(this, "geCtl", 0, {});
    using PeltaNom15::ColumnDecl;
    using PeltaNom15::EditorKind;
    ColumnDecl name;
    name.Key = name.Field = "Name";
    name.Caption = "Операция";
    ColumnDecl state;
    state.Key = state.Field = "State";
    state.Caption = "Право";
    state.Editor = EditorKind::Combo;
    ColumnDecl bit;
    bit.Key = bit.Field = "Bit";
    bit.Caption = "Bit";
    bit.Visible = false;
    grid_->DeclareColumns({name, state, bit});
    grid_->SetColumnList("State", stateList(), "ID", {"Name"});
    footer_->Init(this, {"Разреши всички", "Забрани всички", "Изчисти"});
    // The handler captures this, which is why the destructor clears the footer's events before the
    // dialog goes away.
    footer_->Events().Click = [this](int32_t button) { click(button); };

    rows_->appendField(pelta::FieldDef{"Name", pelta::FieldType::Text, 50});
    rows_->appendField(pelta::FieldDef{"State", pelta::FieldType::Long, 0});
    rows_->appendField(pelta::FieldDef{"Bit", pelta::FieldType::Long, 0});
    rows_->open();
    const char* const* names = PermissionFormatter::operationNames();
    for (int32_t i = 0; i < kOperationBits; ++i) {
        const int32_t bit = 1 << i;
        // Only operations in the mask get a row; e.g. mask 5 (binary 101) lists operations 0 and 2
        // only. names is indexed by bit position, so it must hold an entry for each of the 13
        // bits.
        if (!(mask_ & bit)) continue;
        rows_->addNew();
        rows_->setValue("Name", pelta::Variant(std::string(names[i])));
        // Deny is tested first, so a bit set in both masks shows as denied; e.g. allow = deny = 1
        // gives operation 0 the state kDenied.
        rows_->setValue("State", pelta::Variant((deny & bit)    ? kDenied
                                                : (allow & bit) ? kAllowed
                                                                : kNeither));
        // The hidden Bit column carries the row's single flag, so show rebuilds the masks without
        // depending on row order.
        rows_->setValue("Bit", pelta::Variant(bit));
        rows_->update();
    }
    grid_->Bind(rows_);
}

PermissionsDialog::~PermissionsDialog() {
    // Drops the click handler so the footer can no longer call back into this dialog.
    footer_->Events() = {};
}

bool PermissionsDialog::show(int32_t& allow, int32_t& deny) {
    // Holds a reference to the dialog for the whole modal loop.
    pelta::Ref<PermissionsDialog> keep(this);
    if (!form_->ShowModal()) return false;
    int32_t allowed = 0, denied = 0;
    // A separate cursor is used to read every row, so the grid's bound cursor is not moved.
    auto all = rows_->clone();
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        const pelta::Variant state = all->value("State");
        // A row with no state counts as neither, so its bit ends up in neither mask.
        if (state.isNull() || state.isEmpty()) continue;
        const int32_t bit = static_cast<int32_t>(all->value("Bit").toLong());
        if (state.toLong() == kAllowed) allowed |= bit;
        if (state.toLong() == kDenied) denied |= bit;
    }
    // Only bits inside the mask are replaced. E.g. mask 3, incoming allow 4, op 0 allowed and op 1
    // denied: allow = (4 & ~3) | 1 = 5, and deny gets bit 1 and keeps its bits outside the mask.
    allow = (allow & ~mask_) | allowed;
    deny = (deny & ~mask_) | denied;
    return true;
}

// Buttons 0 to 2 are the footer's own bulk buttons, and confirm ends the loop with true. Any other
// button ends it with false, so show reports no change.
void PermissionsDialog::click(int32_t button) {
    switch (button) {
        case kAllowAll:
            setEvery(kAllowed);
            break;
        case kDenyAll:
            setEvery(kDenied);
            break;
        case kClearAll:
            setEvery(kNeither);
            break;
        case PeltaNom15::kFooterConfirm:
            // Commits a cell still being edited, so its value reaches rows_ before show reads
            // them.
            grid_->commitRow();
            form_->EndModal(true);
            break;
        default:
            form_->EndModal(false);
            break;
    }
}

void PermissionsDialog::setEvery(int32_t state) {
    // Commits an open edit first, so it cannot later overwrite the bulk state; Refresh then
    // redraws the changed rows.
    grid_->commitRow();
    auto all = rows_->clone();
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        all->setValue("State", pelta::Variant(state));
        all->update();
    }
    grid_->Refresh();
}

bool startsPermissions(const pelta::Variant& start) {
    // Exactly three numeric elements are required; e.g. [1, 2] or [1, "x", 3] is not a permission
    // start.
    if (!start.isArray() || start.array().size() != 3) return false;
    for (const pelta::Variant& v : start.array())
        if (!v.isNumber()) return false;
    return true;
}

bool pressSelectorButton(GridExtender& grid, const std::string& column, const std::string& text) {
    // Keeps the grid alive while the selector and the dialog run.
    pelta::Ref<GridExtender> keep(&grid);
    const pelta::Variant start = grid.showSelector(column, text);
    if (!startsPermissions(start)) return false;
    const auto& masks = start.array();
    int32_t allow = static_cast<int32_t>(masks[0].toLong());
    int32_t deny = static_cast<int32_t>(masks[1].toLong());
    const int32_t mask = static_cast<int32_t>(masks[2].toLong());
    std::string caption;
    // The dialog is titled with the column's caption (the last column with that key wins), or with
    // the fixed fallback text when none is found.
    for (const PeltaNom15::ColumnDecl& c : grid.Columns())
        if (c.Key == column) caption = c.Caption;
    auto dialog =
        pelta::makeRef<PermissionsDialog>(caption.empty() ? "Права" : caption, allow, deny, mask);
    // On cancel the grid is not told anything and the masks are discarded.
    if (!dialog->show(allow, deny)) return false;
    grid.addFromSelector(
        pelta::Variant(std::vector<pelta::Variant>{pelta::Variant(allow), pelta::Variant(deny)}));
    return true;
}

}  // namespace pelta::fw
