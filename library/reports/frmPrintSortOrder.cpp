/*
 * Runs a modal dialog where the person orders the printed groups of a price list's rows and picks
 * the column that orders rows within a group, then writes a fresh SeqNo into every row. Choose
 * builds the form once through pvInit, loads one row per group through Init and shows it. An edit
 * of a group's place in the grid renumbers all groups through pvPlaceGroup. The confirm button
 * takes the row-order column and runs OK, which passes GroupOrder to NumberPrintRows. Terminate
 * drops the event handlers before it releases the extenders.
 */
#include "library/reports/frmPrintSortOrder.h"

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "library/contracts/Constants.h"
#include "library/frame/Declarations.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "library/reports/cReportScreen.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kObjectName = "frmPrintSortOrder";
constexpr const char* kGrid = "grdGroups";
constexpr const char* kRowOrder = "cboRowOrder";

const ClassCreator s_oRegistered = RegisterFormClass(
    kObjectName, [] { return pelta::ObjectRef(pelta::makeRef<frmPrintSortOrder>()); });

}  // namespace

void NumberPrintRows(const RecordsetRef& Rows, const std::vector<std::string>& Groups,
                     int32_t RowOrder) {
    if (!Rows || Rows->recordCount() == 0) return;
    // Any RowOrder other than 2 or 3 falls back to RowNo, which keeps the rows' own order within
    // each group.
    const char* field = RowOrder == frmPrintSortOrder::kByItemCode   ? "ItemCode"
                        : RowOrder == frmPrintSortOrder::kByItemName ? "ItmName"
                                                                     : "RowNo";
    // The rows of each group, by their bookmarks; the groups in the order
    // given, then the others as their first rows come.
    std::map<std::string, std::vector<pelta::Variant>> members;
    std::vector<std::string> order(Groups.begin(), Groups.end());
    // Walking a clone sorted by RowNo means a group not named in Groups joins the order where its
    // lowest RowNo appears.
    auto rows = Rows->clone();
    rows->setSort("RowNo");
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        std::string group = C2Str(rows->value("DimValueName"));
        auto& marks = members[group];
        // A group is appended only on its first row, and only if Groups did not already name it; a
        // named group with no rows stays in the order but is skipped below because its list is
        // empty.
        if (marks.empty() && std::find(order.begin(), order.end(), group) == order.end())
            order.push_back(group);
        marks.push_back(rows->bookmark());
    }
    // The counter runs across all groups, so SeqNo goes 1..N over the whole recordset; groups A (2
    // rows) then B (1 row) give A's rows 1 and 2 and B's row 3.
    int32_t no = 0;
    for (const std::string& name : order) {
        auto& marks = members[name];
        if (marks.empty()) continue;
        auto group = Rows->clone();
        // A fresh clone is filtered to this group's bookmarks and sorted by the chosen column,
        // with RowNo breaking ties.
        group->setFilter(std::span<const pelta::Variant>(marks));
        group->setSort(std::string(field) + ", RowNo");
        // The bookmarks are collected first and the writes go through the other clone, so no
        // update happens while the filtered, sorted cursor is being walked.
        std::vector<pelta::Variant> ordered;
        for (group->moveFirst(); !group->eof(); group->moveNext())
            ordered.push_back(group->bookmark());
        for (const auto& mark : ordered) {
            rows->setBookmark(mark);
            rows->setValue("SeqNo", pelta::Variant(++no));
            rows->update();
        }
        // Clearing the list makes a name repeated in Groups number its rows only once.
        marks.clear();
    }
}

bool frmPrintSortOrder::pvInit(const std::string& GroupTitle) {
    // The form is built only once, so a GroupTitle given to a later Choose does not change the
    // column caption set on the first.
    if (m_oForm) return true;
    m_oForm = CreateFormExtender(this, kCaption, kObjectName, 0);
    if (!m_oForm) return false;
    m_oForm->SetLayoutKey("{5D2C8A41-6E3B-4F17-9C80-2B7E1A4D6F93}");
    m_oForm->RemoveCommands({kCmdNew, kCmdOpen, kCmdCopyRecord, kCmdDelete, kCmdSave, kCmdSaveAs,
                             kCmdPrint, kCmdDeleteInactive, kCmdRefresh, kCmdExport, kCmdCopy,
                             kCmdProperties, kCmdFilter});
    m_oForm->DeclareControls({
        Control("lblHeading", ControlKind::Note, "Групи при печат"),
        Control(kGrid, ControlKind::Grid, "Подредба групи", {}, "Подредба групи"),
        Control(kRowOrder, ControlKind::Combo, "Колона:", {}, "Подредба редове"),
    });
    // NumberedList numbers from 1, so the combo's IDs 1, 2 and 3 match kByRowNo, kByItemCode and
    // kByItemName.
    m_oForm->SetControlList(kRowOrder,
                            NumberedList({"No. по ред", "Код на продукт", "Име на продукт"}), "ID",
                            {"Name"});
    m_oGridExt = CreateGridExtender(this, kGrid, {}, 0);
    m_oFooterExt = CreateFooterExtender(this, {});
    if (!m_oGridExt || !m_oFooterExt) return false;
    m_oGridExt->DeclareColumns(
        {Bound("DimValueName", GroupTitle.empty() ? std::string("Група") : GroupTitle),
         Column("SeqNo", "Подредба", EditorKind::Combo, true, "#,##0")});
    // Only the order changes: the groups are the report's.
    m_oGridExt->Events().BeforeColUpdate = [](const std::string& Column, const pelta::Variant&,
                                              bool& Cancel) { Cancel = Column != "SeqNo"; };
    // Each committed edit renumbers every group; an error is printed instead of thrown, because it
    // arises inside a grid event.
    m_oGridExt->Events().AfterUpdate = [this] {
        try {
            pvPlaceGroup();
        } catch (...) {
            PrintError("m_oGridExt_AfterUpdate", kObjectName);
        }
    };
    m_oFooterExt->Events().Click = [this](int32_t Button) { m_oFooterExt_Click(Button); };
    return true;
}

// A group given a place takes it; the others keep their order around it.
void frmPrintSortOrder::pvPlaceGroup() {
    // With order A, B, C and C given place 1: C is taken out to leave [A, B], the place is clamped
    // to 1..3, C goes in at index 0, and C, A, B get 1, 2, 3. Because the moved group is taken out
    // first, its new SeqNo tying with the one it displaced does not matter.
    if (!m_oGridExt || !m_oGridExt->HasCurrentRow()) return;
    const std::string moved = C2Str(m_oGridExt->CurrentValue("DimValueName"));
    std::vector<std::string> order;
    for (const std::string& group : GroupOrder())
        if (group != moved) order.push_back(group);
    const auto place = std::clamp<int64_t>(C2Lng(m_oGridExt->CurrentValue("SeqNo")), 1,
                                           static_cast<int64_t>(order.size()) + 1);
    order.insert(order.begin() + (place - 1), moved);
    for (size_t i = 0; i < order.size(); ++i)
        SetGroupOrder(order[i], static_cast<int32_t>(i + 1));
    m_oGridExt->Refresh();
}

void frmPrintSortOrder::Init(const RecordsetRef& Rows) {
    Load();
    m_rsRows = Rows;
    m_rsGroups = pelta::makeRef<pelta::Recordset>();
    m_rsGroups->appendField("DimValueName", pelta::FieldType::Text);
    m_rsGroups->appendField("SeqNo", pelta::FieldType::Long);
    m_rsGroups->open();
    // The rows are read by SeqNo, so rows numbered by an earlier OK keep that group order; each
    // group is numbered on its first row. Null or empty Rows leave an open recordset with no
    // groups.
    if (Rows && Rows->recordCount() > 0) {
        auto rows = Rows->clone();
        rows->setSort("SeqNo");
        std::map<std::string, bool> seen;
        int32_t no = 0;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            std::string group = C2Str(rows->value("DimValueName"));
            if (seen[group]) continue;
            seen[group] = true;
            m_rsGroups->addNew();
            m_rsGroups->setValue("DimValueName", pelta::Variant(group));
            m_rsGroups->setValue("SeqNo", pelta::Variant(++no));
            m_rsGroups->update();
        }
    }
    m_rsGroups->updateBatch();
    // Without a grid, as when Init is called before pvInit, only the group recordset is built.
    if (!m_oGridExt) return;
    // A group's place is chosen among the places there are.
    std::vector<std::string> places;
    // The places offered run from 1 to the number of groups.
    for (int32_t i = 1; i <= m_rsGroups->recordCount(); ++i)
        places.push_back(std::to_string(i));
    m_oGridExt->SetColumnList("SeqNo", NumberedList(places), "ID", {"Name"});
    m_oGridExt->Bind(m_rsGroups);
}

// Every row with the name gets SeqNo and the others keep theirs, so numbers can repeat until the
// caller sets every group, as pvPlaceGroup does; an unknown name changes nothing.
void frmPrintSortOrder::SetGroupOrder(const std::string& Group, int32_t SeqNo) {
    if (!m_rsGroups || m_rsGroups->recordCount() == 0) return;
    auto g = m_rsGroups->clone();
    for (g->moveFirst(); !g->eof(); g->moveNext())
        if (C2Str(g->value("DimValueName")) == Group) {
            g->setValue("SeqNo", pelta::Variant(SeqNo));
            g->update();
        }
}

// Groups whose SeqNo ties come in whatever order the sort leaves them.
std::vector<std::string> frmPrintSortOrder::GroupOrder() const {
    std::vector<std::string> out;
    if (!m_rsGroups || m_rsGroups->recordCount() == 0) return out;
    auto groups = m_rsGroups->clone();
    groups->setSort("SeqNo");
    for (groups->moveFirst(); !groups->eof(); groups->moveNext())
        out.push_back(C2Str(groups->value("DimValueName")));
    return out;
}

bool frmPrintSortOrder::OK() {
    try {
        // False until Init has supplied both rows and groups; an error is printed and also
        // answered with false.
        if (!m_rsRows || !m_rsGroups) return false;
        NumberPrintRows(m_rsRows, GroupOrder(), m_lRowOrder);
        return true;
    } catch (...) {
        PrintError("OK", kObjectName);
        return false;
    }
}

bool frmPrintSortOrder::Choose(const RecordsetRef& Rows, const std::string& GroupTitle,
                               int32_t RowOrder) {
    // The extra reference keeps the dialog alive through the modal loop even if the caller drops
    // its own reference meanwhile.
    pelta::Ref<frmPrintSortOrder> keepAlive(this);
    try {
        if (!pvInit(GroupTitle)) return false;
        Init(Rows);
        // RowOrder is not checked here; only the confirm button maps a value out of range to
        // kByRowNo.
        m_lRowOrder = RowOrder;
        m_oForm->SetControlValue(kRowOrder, pelta::Variant(RowOrder));
        return m_oForm->ShowModal();
    } catch (...) {
        ShowError("Choose", kObjectName, kCaption);
        return false;
    }
}

void frmPrintSortOrder::m_oFooterExt_Click(int32_t Button) {
    try {
        if (Button == kFooterConfirm) {
            // An order still being typed counts.
            if (m_oGridExt && !m_oGridExt->ValidateRows()) return;
            const int32_t column = C2Lng(m_oForm->ControlValue(kRowOrder));
            m_lRowOrder = column >= kByRowNo && column <= kByItemName ? column : kByRowNo;
            // A failed OK keeps the dialog open; any button other than confirm closes it with
            // false.
            if (!OK()) return;
        }
        if (m_oForm) m_oForm->EndModal(Button == kFooterConfirm);
    } catch (...) {
        ShowError("m_oFooterExt_Click", kObjectName, kCaption);
    }
}

void frmPrintSortOrder::Terminate() {
    pelta::Ref<frmPrintSortOrder> keepAlive(this);
    try {
        // The handlers capture this, so clearing them first keeps them from running while the
        // extenders are released.
        if (m_oFooterExt) m_oFooterExt->Events() = {};
        if (m_oGridExt) m_oGridExt->Events() = {};
        m_oFooterExt.reset();
        m_oGridExt.reset();
        m_oForm.reset();
        m_rsRows.reset();
        m_rsGroups.reset();
        Unload();
    } catch (...) {
        PrintError("Terminate", kObjectName);
    }
}

}  // namespace PeltaNom15
