// The grid extender over a recordset: groups, the current row, marks, edits.
#include <gtest/gtest.h>

#include <set>

#include "framework/extenders.h"
#include "framework/grid_extender.h"
#include "test_screens.h"

namespace {

using namespace fwtest;
using pelta::fw::GridExtender;

std::string idOfCurrent(GridExtender& g) {
    // Reads the grid's current row through CurrentValue, not through the screen's recordset, whose
    // cursor the grid does not follow.
    return g.CurrentValue("ID").toString();
}

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        pelta::fw::registerFramework();
        // g is the concrete GridExtender behind grid, used for the members the tests call on the
        // class rather than on IGridExtender.
        grid = create<IGridExtender>(kProgIdGridExtender);
        g = pelta::query<GridExtender>(grid.get());
        g->Init(nullptr, "geCtl", 2123, "{E604AA9E-3601-4FDE-93D8-86CFC5920C47}");
    }
    pelta::Ref<IGridExtender> grid;
    GridExtender* g = nullptr;
    // A fresh recordset of three rates for each test: kRateBnb1 and kRateBnb2 share one PrName,
    // and kRateUcb has another.
    RecordsetRef rows = ratesList();
};

TEST_F(Grid, GroupValueFiltersAClonedViewAndLeavesTheScreensRecordset) {
    // Moving the screen's cursor to the last row before binding lets the test prove that the grid
    // leaves it there.
    rows->moveLast();
    auto screenBookmark = rows->bookmark();
    g->Bind(rows, "PrName", pelta::Variant("УниКредит"));
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(idOfCurrent(*g), kRateUcb);
    // The screen's recordset keeps its rows, its filter and its cursor.
    EXPECT_EQ(rows->recordCount(), 3);
    EXPECT_TRUE(rows->filter().isEmpty() || rows->filter().toLong() == 0);
    EXPECT_EQ(rows->bookmark(), screenBookmark);
    // Rows gives back the screen's recordset itself, not the clone the grid filters.
    EXPECT_EQ(grid->Rows(), rows);

    // This value shows every row; groupValues lists it first.
    g->setGroupValue(pelta::Variant("(Всички)"));
    EXPECT_EQ(g->rowCount(), 3);
    // The lower-case text still matches both rows of that group.
    g->setGroupValue(pelta::Variant("бнб"));  // text compares without case
    EXPECT_EQ(g->rowCount(), 2);

    // The first entry is the one that shows every row, followed by each distinct PrName once.
    auto groups = g->groupValues();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].toString(), "(Всички)");
    EXPECT_EQ(groups[1].toString(), "БНБ");
    EXPECT_EQ(groups[2].toString(), "УниКредит");

    // A quote in the group value is data, not grammar.
    g->setGroupValue(pelta::Variant("O'Neil"));
    // With no row shown, HasCurrentRow is false and CurrentValue gives Empty instead of throwing.
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_FALSE(g->HasCurrentRow());
    EXPECT_TRUE(g->CurrentValue("ID").isEmpty());
}

TEST_F(Grid, UnknownGroupColumnIsRefused) {
    // The group column must exist in the recordset; an unknown one makes Bind throw.
    EXPECT_THROW(g->Bind(rows, "Bank", pelta::Variant("БНБ")), pelta::Error);
}

TEST_F(Grid, MoveToRowSearchesFromTheTopAndStaysWhenNothingMatches) {
    g->Bind(rows);
    ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + kRateUcb + "'"));
    EXPECT_EQ(idOfCurrent(*g), kRateUcb);
    // The search starts at the top, so it lands on kRateBnb1 even though the cursor stands on
    // kRateUcb, after it.
    ASSERT_TRUE(g->MoveToRow("PrName = 'БНБ'"));  // the first match, not the next one
    EXPECT_EQ(idOfCurrent(*g), kRateBnb1);
    // A failed search returns false and leaves the cursor where it was.
    EXPECT_FALSE(g->MoveToRow("PrName = 'ДСК'"));
    EXPECT_EQ(idOfCurrent(*g), kRateBnb1);
    // A malformed criterion throws and still leaves the cursor on kRateBnb1.
    EXPECT_THROW(g->MoveToRow("PrName = = 'x'"), pelta::Error);
    EXPECT_EQ(idOfCurrent(*g), kRateBnb1);

    int changes = 0;
    grid->Events().RowColChange = [&](const pelta::Variant&, const std::string&) { ++changes; };
    g->MoveToRow(std::string("ID = '") + kRateBnb2 + "'");
    g->MoveToRow(std::string("ID = '") + kRateBnb2 + "'");
    // RowColChange fires only when the row actually changes, so the second MoveToRow to the same
    // row adds nothing.
    EXPECT_EQ(changes, 1);
}

TEST_F(Grid, BookmarksOfHiddenRowsAreNotStoodOn) {
    g->Bind(rows, "PrName", pelta::Variant("(Всички)"));
    ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + kRateUcb + "'"));
    auto ucb = g->CurrentBookmark();
    g->setGroupValue(pelta::Variant("БНБ"));
    // kRateUcb is hidden by the group, so its bookmark is refused and the grid stays on the first
    // visible row.
    EXPECT_FALSE(g->SetCurrentBookmark(ucb));
    EXPECT_EQ(idOfCurrent(*g), kRateBnb1);
}

TEST_F(Grid, MarkedRows) {
    g->Bind(rows);
    std::vector<pelta::Variant> marks;
    for (auto* id : {kRateBnb1, kRateUcb}) {
        ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + id + "'"));
        marks.push_back(g->CurrentBookmark());
    }
    int changes = 0;
    grid->Events().SelectionChange = [&] { ++changes; };

    // A single-select grid keeps one mark.
    g->SetSelectedBookmarks(marks);
    // Given two marks, a single-select grid keeps the last one.
    ASSERT_EQ(g->SelectedBookmarks().size(), 1u);
    EXPECT_EQ(g->SelectedBookmarks()[0], marks[1]);

    g->SetMultiSelect(true);
    g->SetSelectedBookmarks(marks);
    EXPECT_EQ(g->SelectedBookmarks(), marks);
    g->SetSelectedBookmarks(marks);  // the same marks: no event
    // One event for the single-select set and one for the multi-select set; repeating identical
    // marks adds none.
    EXPECT_EQ(changes, 2);

    // Marks name rows of the shared table: the screen's recordset finds them.
    rows->setBookmark(g->SelectedBookmarks()[1]);
    EXPECT_EQ(rows->value("ID").toString(), kRateUcb);

    // Binding again clears them.
    g->Bind(rows);
    EXPECT_TRUE(g->SelectedBookmarks().empty());
}

TEST_F(Grid, DeleteRowsAsksTheScreenAndMarksTheRowsDeleted) {
    g->Bind(rows);
    std::vector<pelta::Variant> offered;
    // BeforeDeleteEX receives the bookmarks to be deleted; BeforeDelete decides whether the
    // deletion is cancelled.
    grid->Events().BeforeDeleteEX = [&](const std::vector<pelta::Variant>& b, bool&) {
        offered = b;
    };
    bool refuse = true;
    grid->Events().BeforeDelete = [&](bool& cancel) { cancel = refuse; };
    ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + kRateBnb2 + "'"));
    // A refused delete returns false and leaves the grid unmodified, though the one bookmark was
    // still offered.
    EXPECT_FALSE(g->DeleteRows());
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_FALSE(g->EditState());

    refuse = false;
    // Once accepted, the row leaves the grid (3 to 2), the grid counts as modified, and the row
    // can no longer be found.
    EXPECT_TRUE(g->DeleteRows());
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_TRUE(g->EditState());
    EXPECT_FALSE(g->MoveToRow(std::string("ID = '") + kRateBnb2 + "'"));
}

TEST_F(Grid, EditStateCountsChangesSinceBinding) {
    // Rows already pending when bound (a new record's default rows) do not
    // make the grid modified.
    rows->moveFirst();
    // This change is pending before Bind, so it belongs to the starting state.
    rows->setValue("PrName", pelta::Variant("ДСК"));
    rows->update();
    g->Bind(rows);
    EXPECT_FALSE(g->EditState());

    ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + kRateUcb + "'"));
    int before = 0, after = 0;
    grid->Events().BeforeColUpdate = [&](const std::string& column, const pelta::Variant& old,
                                         bool& cancel) {
        ++before;
        EXPECT_EQ(column, "PrName");
        EXPECT_EQ(old.toString(), "УниКредит");
        // before is 1 only on the first call, so only that edit is cancelled.
        cancel = before == 1;  // the first edit is refused
    };
    grid->Events().AfterColUpdate = [&](const std::string&) { ++after; };
    // The refused edit returns false, runs no AfterColUpdate, and leaves EditState false.
    EXPECT_FALSE(g->editCell("PrName", pelta::Variant("Пощенска")));
    EXPECT_FALSE(g->EditState());
    EXPECT_TRUE(g->editCell("PrName", pelta::Variant("Пощенска")));
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(g->EditState());
    // EditState stays true after commitRow: it counts changes since Bind, not uncommitted ones.
    EXPECT_TRUE(g->commitRow());
    EXPECT_TRUE(g->EditState());
}

// A computed column with an editor (a tick the screen keeps) is edited
// through the events alone: the old value is the screen's, the typed one
// is answered meanwhile, and the rows stay as they were.
TEST_F(Grid, AComputedColumnIsEditedThroughItsEventsAlone) {
    g->Bind(rows);
    // An empty Field makes the column computed: its value comes from FetchData and not from the
    // recordset.
    auto column = [](const char* key, const char* field, EditorKind editor) {
        ColumnDecl c;
        c.Key = key;
        c.Caption = key;
        c.Field = field;
        c.Editor = editor;
        return c;
    };
    g->DeclareColumns(
        {column("ID", "ID", EditorKind::None), column("PrName", "PrName", EditorKind::Text),
         column("Tick", "", EditorKind::CheckBox), column("Nothing", "", EditorKind::None)});
    std::set<std::string> ticked{kRateUcb};
    grid->Events().FetchData = [&](const pelta::Variant& bm, const std::string& column,
                                   pelta::Variant& value) {
        // The lookup uses a clone, so answering FetchData never moves the grid's or the screen's
        // cursor.
        auto r = rows->clone();
        r->setBookmark(bm);
        // Only Tick is answered, which leaves Nothing with no value.
        if (column == "Tick") value = pelta::Variant(ticked.count(r->value("ID").toString()) > 0);
    };
    bool refuse = true;
    grid->Events().BeforeColUpdate = [&](const std::string& column, const pelta::Variant& old,
                                         bool& cancel) {
        EXPECT_EQ(column, "Tick");
        EXPECT_TRUE(old.toBool());
        cancel = refuse;
    };
    grid->Events().AfterColUpdate = [&](const std::string& column) {
        // During AfterColUpdate, CurrentValue gives the typed value, not the FetchData one, so
        // unticking removes the row's id.
        if (!g->CurrentValue(column).toBool()) ticked.erase(idOfCurrent(*g));
    };
    ASSERT_TRUE(g->MoveToRow(std::string("ID = '") + kRateUcb + "'"));
    // A refused edit returns false, and the screen's set still holds kRateUcb.
    EXPECT_FALSE(g->editCell("Tick", pelta::Variant(false)));
    EXPECT_EQ(ticked.size(), 1u);
    refuse = false;
    EXPECT_TRUE(g->editCell("Tick", pelta::Variant(false)));
    EXPECT_TRUE(ticked.empty());
    // Past the edit the column is the screen's again.
    EXPECT_FALSE(g->CurrentValue("Tick").toBool());
    ticked.insert(kRateUcb);
    // Reinserting the id shows through FetchData at once, since nothing of the edit was kept in
    // the grid.
    EXPECT_TRUE(g->CurrentValue("Tick").toBool());
    // Editing a computed column does not count as a change to the rows.
    EXPECT_FALSE(g->EditState());
    // A computed column without an editor is not edited.
    EXPECT_THROW(g->editCell("Nothing", pelta::Variant(true)), pelta::Error);
}

TEST_F(Grid, ValidateRowsVisitsChangedRowsEvenWhenHidden) {
    // The grid shows only the kRateBnb1/kRateBnb2 group, so the row changed below is hidden from
    // it.
    g->Bind(rows, "PrName", pelta::Variant("БНБ"));
    // The screen changes a row of another group.
    rows->find(std::string("ID = '") + kRateUcb + "'");
    rows->setValue("IsActive", pelta::Variant(true));
    rows->update();

    std::vector<std::string> visited;
    bool refuse = false;
    grid->Events().BeforeUpdate = [&](bool& cancel) {
        // Each BeforeUpdate runs with the grid standing on the changed row being validated.
        visited.push_back(idOfCurrent(*g));
        cancel = refuse;
    };
    // Only the changed row is visited, even though the group hides it, and the grid then returns
    // to kRateBnb1.
    EXPECT_TRUE(g->ValidateRows());
    EXPECT_EQ(visited, std::vector<std::string>{kRateUcb});
    EXPECT_EQ(idOfCurrent(*g), kRateBnb1);  // back where it stood

    refuse = true;
    // A refusal returns false and leaves the grid on the refused row, so the screen can show it.
    EXPECT_FALSE(g->ValidateRows());
    EXPECT_EQ(idOfCurrent(*g), kRateUcb);  // on the refused row
}

TEST_F(Grid, ColumnsAndComputedValues) {
    // The fourth argument false gives the ID column the hidden state that columnVisible reports
    // below.
    g->DeclareColumns({column("Bank", "Банка", "PrName"), column("Age", "Дни", ""),
                       column("ID", "", "ID", false)});
    // Keys that differ only in case are duplicates, and the whole declaration is refused.
    EXPECT_THROW(g->DeclareColumns({column("A", "", "ID"), column("a", "", "ID")}), pelta::Error);
    g->Bind(rows);
    EXPECT_EQ(g->CurrentValue("Bank").toString(), "БНБ");  // through the column's field
    // The recordset's field name, in any case, reads the same value as the column key.
    EXPECT_EQ(g->CurrentValue("prname").toString(), "БНБ");
    // A computed column with no FetchData handler reads as Empty.
    EXPECT_TRUE(g->CurrentValue("Age").isEmpty());
    grid->Events().FetchData = [&](const pelta::Variant& bookmark, const std::string& column,
                                   pelta::Variant& value) {
        // FetchData is asked with the bookmark of the current row.
        EXPECT_EQ(bookmark, g->CurrentBookmark());
        value = pelta::Variant(column + "!");
    };
    EXPECT_EQ(g->CurrentValue("Age").toString(), "Age!");
    EXPECT_THROW(g->CurrentValue("Nope"), pelta::Error);

    EXPECT_FALSE(g->columnVisible("ID"));
    // CanShowColumn can hide a column that is otherwise visible.
    grid->Events().CanShowColumn = [](const std::string& column, bool& show) {
        if (column == "Bank") show = false;
    };
    EXPECT_FALSE(g->columnVisible("Bank"));
    EXPECT_TRUE(g->columnVisible("Age"));
}

TEST_F(Grid, QuickFilterNarrowsTheGridWithinItsGroup) {
    auto filter = create<IQuickFilterExtender>(kProgIdQuickFilterExtender);
    filter->Init(nullptr, grid.get(), "(префикс '/' за код)");
    // Each field gets an id, a caption and the recordset fields its text is matched against.
    filter->AddField(1, "Банка", {"PrName"});
    filter->AddField(2, "Код", {"ID"});
    g->Bind(rows, "PrName", pelta::Variant("(Всички)"));

    // The text matches part of a name, regardless of case, and hits only the kRateUcb row.
    filter->SetText(1, "кред");
    filter->Apply();
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(idOfCurrent(*g), kRateUcb);
    // Typed quotes and wildcards are the text itself.
    for (const char* typed : {"'", "*", "%", "к*д", "[x]"}) {
        filter->SetText(1, typed);
        EXPECT_NO_THROW(filter->Apply()) << typed;
        EXPECT_EQ(g->rowCount(), 0) << typed;
    }

    // The screen builds its own clause for a field.
    filter->Events().FilterClause = [](int32_t id, const std::string& text, std::string& clause,
                                       bool& handled) {
        // Fields other than 2 keep the clause the filter builds itself.
        if (id != 2) return;
        clause = "ID = '" + text + "'";
        handled = true;
    };
    filter->SetText(1, "");
    filter->SetText(2, kRateBnb2);
    filter->Apply();
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(idOfCurrent(*g), kRateBnb2);

    // With a group as well, both hold.
    g->setGroupValue(pelta::Variant("УниКредит"));
    // kRateBnb2 is not in that group, and both conditions must hold, so no row is left.
    EXPECT_EQ(g->rowCount(), 0);

    bool refuse = true;
    filter->Events().BeforeFilter = [&](bool& cancel) { cancel = refuse; };
    g->setGroupValue(pelta::Variant("(Всички)"));
    filter->SetText(2, "");
    // BeforeFilter cancels the clearing, so the ID clause stays; only the group has widened,
    // giving the one matching row.
    filter->Apply();  // refused: the old clause stays
    EXPECT_EQ(g->rowCount(), 1);
}

TEST_F(Grid, CellsAreReadByBookmarkWhateverTheGridShowsAndWhereItStands) {
    g->DeclareColumns({column("Bank", "Банка", "PrName"), column("Day", "Ден", "")});
    // The screen's own recordset is sorted newest first; the grid shows only БНБ.
    rows->setSort("Date DESC");
    g->Bind(rows, "PrName", pelta::Variant("БНБ"));
    // A separate clone for FetchData, so its bookmark moves do not touch the rows or the grid.
    auto days = rows->clone();
    grid->Events().FetchData = [&](const pelta::Variant& bookmark, const std::string& column,
                                   pelta::Variant& value) {
        days->setBookmark(bookmark);
        value = pelta::Variant(column + " " + days->value("ID").toString());
    };
    auto mark = [&](const char* id) {
        // Finding the row in a clone gives its bookmark without moving the screen's or the grid's
        // cursor.
        auto r = rows->clone();
        EXPECT_TRUE(r->find(std::string("ID = '") + id + "'")) << id;
        return r->bookmark();
    };
    ASSERT_EQ(g->rowCount(), 2);
    const std::string current = idOfCurrent(*g);
    // Read in an order unlike the grid's, the hidden row too.
    EXPECT_EQ(g->cellValue(mark(kRateUcb), "Bank").toString(), "УниКредит");
    EXPECT_EQ(g->cellValue(mark(kRateBnb1), "Day").toString(), std::string("Day ") + kRateBnb1);
    EXPECT_EQ(g->cellValue(mark(kRateBnb2), "Day").toString(), std::string("Day ") + kRateBnb2);
    EXPECT_EQ(g->cellValue(mark(kRateBnb2), "Bank").toString(), "БНБ");
    EXPECT_EQ(idOfCurrent(*g), current) << "reading cells does not move the grid";

    // The filter changes between reads; the cells stay those of their rows.
    g->setRowFilter("IsActive = False");
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->cellValue(mark(kRateBnb1), "Day").toString(), std::string("Day ") + kRateBnb1);

    // A row added after binding is read; a deleted one is refused.
    rows->addNew();
    rows->setValue("ID", pelta::Variant("{11111111-0000-0000-0000-000000000009}"));
    rows->setValue("PrName", pelta::Variant("ОББ"));
    rows->update();
    // The bookmark of a row added to the screen's recordset after Bind is still read.
    EXPECT_EQ(g->cellValue(rows->bookmark(), "Bank").toString(), "ОББ");
    const pelta::Variant gone = mark(kRateBnb2);
    auto del = rows->clone();
    del->setBookmark(gone);
    // The row is deleted through a clone, so the grid's view is not used for the deletion.
    del->deleteRecord();
    // A deleted row's bookmark throws, while the cells of the other rows are still read.
    EXPECT_THROW(g->cellValue(gone, "Bank"), pelta::Error);
    EXPECT_EQ(g->cellValue(mark(kRateUcb), "Bank").toString(), "УниКредит");
}

TEST_F(Grid, ASelectorCellTellsWhatWasTypedOnlyWhileItsSelectorIsRaised) {
    g->Bind(rows);
    std::vector<std::string> seen;
    grid->Events().BeforeShowSelector = [&](const std::string& column, bool& cancel) {
        // SelectorText holds the typed text only during BeforeShowSelector: "/003" for Bank and
        // empty for Day.
        seen.push_back(column + ":" + grid->SelectorText());
        cancel = column == "Bank";
        grid->SetSelectorValue(pelta::Variant("начало"));
    };
    // A cancelled selector returns Empty, even though a value was set before cancelling.
    EXPECT_TRUE(g->showSelector("Bank", "/003").isEmpty()) << "cancelled: nothing to show";
    // When not cancelled, the value set through SetSelectorValue is returned.
    EXPECT_EQ(g->showSelector("Day").toString(), "начало");
    EXPECT_EQ(seen, (std::vector<std::string>{"Bank:/003", "Day:"}));
    EXPECT_EQ(grid->SelectorText(), "") << "forgotten once raised";
}

}  // namespace
