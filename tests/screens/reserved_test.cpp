// Reserved quantities on the screens, driven as the framework drives them
// over the real service: the list edited in place with its filters and
// command 335, the item's form opened from the items list with command 334,
// and a document's form with its checks and the undelivered quantity.
#include "framework/extenders.h"
#include "framework/list_extenders.h"
#include "library/contracts/Constants.h"
#include "library/frame/Forms.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdGlobals.h"
#include "library/reserved/ctxItemsReserved.h"
#include "library/reserved/frmDocItemsReserved.h"
#include "library/reserved/frmItemsReserved.h"
#include "screen_support.h"

namespace screentest {
namespace {

using pelta::Variant;

// Each test opens the reservations list through open(), drives its grid, filter band and commands,
// and checks the tables afterwards; listObject keeps the opened object alive while list is its
// typed view, and TearDown closes both.
class ReservedScreensTest : public ScreenTest {
protected:
    // Closes the list first, then terminates every form still registered in Forms() that supports
    // IZonTerminate, such as the one command 334 opens, and only then runs the base teardown.
    void TearDown() override {
        close();
        for (auto& f : Forms().Items())
            if (auto* t = pelta::query<IZonTerminate>(f.get())) t->Terminate();
        ScreenTest::TearDown();
    }
    // Opens the list by its class name, takes its ctxItemsReserved interface and refreshes it; a
    // failed assertion here stops the test before any grid is touched.
    void open() {
        listObject = openList("PeltaNom15.ctxItemsReserved");
        list = pelta::Ref<ctxItemsReserved>(pelta::query<ctxItemsReserved>(listObject.get()));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->FormExtender()->Refresh());
    }
    // Asks QueryTerminate but ignores the cancel it returns, so edits not saved are dropped; both
    // references are then reset, so a second call, as TearDown makes after a test that closed the
    // list itself, does nothing.
    void close() {
        if (list) {
            bool cancel = false;
            list->QueryTerminate(cancel);
            list->Terminate();
        }
        list.reset();
        listObject.reset();
    }
    // Needs an open list: list is dereferenced without a check.
    pelta::fw::GridExtender* g() { return grid(list->GridExtender()); }
    pelta::fw::FilterBandExtender* band() {
        return dynamic_cast<pelta::fw::FilterBandExtender*>(list->FilterBand());
    }
    // A NULL result and an empty value both come back as "", so a missing row reads the same as an
    // empty column.
    std::string text(const std::string& sql, const Variant& p1 = {}) {
        Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }
    // A quantity as the database keeps it, in units.
    std::string units(const std::string& sql, const Variant& p1 = {}) {
        // Stored quantities are scaled by 1,000,000: a stored 12000000 reads as "12", and the
        // 1000000 inserted by the first test is one unit.
        return (scalar(sql, p1).toDecimal() / pelta::Decimal(1000000)).toString();
    }
    // Fills the new row of `grid` as the person does: items and partners
    // chosen in their lists by a criterion, other cells typed.
    static bool fill(pelta::fw::GridExtender* grid, pelta::fw::ScriptedUserAgent& agent,
                     std::vector<std::pair<std::string, Variant>> cells) {
        // Commits any pending row first so the new row starts clean; if that commit is refused, no
        // row is added and false is returned.
        if (!grid->commitRow()) return false;
        grid->addRow();
        for (auto& [column, value] : cells) {
            // The criterion is queued on the agent before the selector opens, so the selector
            // picks the row it matches, e.g. "Code = 'X'".
            if (column == "CgName" || column == "ItemName") {
                agent.answerSelector(value.toString());
                grid->showSelector(column);
            } else {
                // EXPECT rather than ASSERT: a refused cell is reported with its column and the
                // remaining cells are still filled, while the final commit decides the result.
                EXPECT_TRUE(grid->editCell(column, value)) << column;
            }
        }
        // When the row is refused, the message shown is left in agent->last(), which the tests
        // compare or print.
        return grid->commitRow();
    }
    // The default store is read from sys_settings as text so it can be compared with the ids shown
    // in the grid and the filter band.
    std::string defaultStore() {
        return text("SELECT Value FROM sys_settings WHERE Name = 'DefCgStore_ID'");
    }

    pelta::ObjectRef listObject;
    pelta::Ref<ctxItemsReserved> list;
};

// Adds one reservation outside the default store, so the list shows the demo's four rows under the
// default filter and five once the store filter is cleared.
TEST_F(ReservedScreensTest, TheListStartsInTheDefaultStoreAndFiltersTheOverReserved) {
    // One more reservation, in another store.
    const std::string other = text("SELECT ID FROM nom_stores WHERE ID <> ?1 ORDER BY Code LIMIT 1",
                                   Variant(defaultStore()));
    // The id is generated here and spliced into the SQL; the first item by code gets one unit in
    // the other store.
    execute("INSERT INTO nom_itemsreserved (ID, Itm_ID, CgStore_ID, Quantity) SELECT '" +
                pelta::newGuidString() + "', ID, ?1, 1000000 FROM nom_items ORDER BY Code LIMIT 1",
            Variant(other));
    // Opened only after the insert, so the refresh already includes the extra row.
    open();
    EXPECT_EQ(list->Store(), defaultStore());
    EXPECT_EQ(C2Str(band()->Value(ctxItemsReserved::kFltStore)), defaultStore());
    EXPECT_EQ(g()->rowCount(), 4) << "the demo's four, not the other store's";
    // An empty Variant clears the store filter.
    band()->select(ctxItemsReserved::kFltStore, Variant());
    EXPECT_EQ(g()->rowCount(), 5);
    // The store list offers every store by its full name after "(Всички)".
    const auto stores = band()->entries(ctxItemsReserved::kFltStore);
    EXPECT_EQ(stores.front().second, "(Всички)");
    // One entry per store plus the leading "(Всички)" entry.
    EXPECT_EQ(static_cast<int64_t>(stores.size()), count("SELECT COUNT(*) FROM nom_stores") + 1);

    // Over-reserved: the other store holds none of its item, and one of the
    // demo's exceeds the default store's stock.
    band()->select(ctxItemsReserved::kFltState, Variant("1"));
    EXPECT_TRUE(list->OnlyOverReserved());
    EXPECT_EQ(g()->rowCount(), 2);
    // With the default store selected again, only the demo's over-reserved row is left; its item
    // code is kept for the find field.
    band()->select(ctxItemsReserved::kFltStore, Variant(defaultStore()));
    ASSERT_EQ(g()->rowCount(), 1);
    EXPECT_TRUE(g()->CurrentValue("IsOverReserved").toBool());
    EXPECT_EQ(C2Str(g()->CurrentValue("Note")), "Очаквана доставка");
    const std::string code = C2Str(g()->CurrentValue("ItemCode"));
    // The state filter is cleared so the find field searches all rows of the store.
    band()->select(ctxItemsReserved::kFltState, Variant());

    // Typed text: by code with "/", else by name, code or barcode.
    auto* quick = dynamic_cast<pelta::fw::QuickFilterExtender*>(list->QuickFilter());
    ASSERT_TRUE(quick);
    // A leading "/" searches by code; the current row's code must contain the one typed.
    quick->SetText(ctxItemsReserved::kFltFind, "/" + code);
    quick->Apply();
    EXPECT_GE(g()->rowCount(), 1);
    EXPECT_NE(C2Str(g()->CurrentValue("ItemCode")).find(code), std::string::npos);
    // Text found only in a note matches nothing, because notes are not among the searched fields.
    quick->SetText(ctxItemsReserved::kFltFind, "Очаквана");
    quick->Apply();
    EXPECT_EQ(g()->rowCount(), 0) << "a note is not searched by the find field";
    quick->SetText(ctxItemsReserved::kFltFind, "/няма-такъв-код");
    quick->Apply();
    EXPECT_EQ(g()->rowCount(), 0);
}

// Adds a row with the last item by code and the first partner, edits the note of an existing row,
// saves, then checks the tables and the reopened list.
TEST_F(ReservedScreensTest, ARowAddedAndANoteChangedInPlaceAreSavedAndReadBack) {
    open();
    const std::string item = text("SELECT Code FROM nom_items ORDER BY Code DESC LIMIT 1");
    const std::string partner = text("SELECT Code FROM nom_contragents ORDER BY Code LIMIT 1");
    ASSERT_TRUE(fill(g(), *agent,
                     {{"ItemName", Variant("Code = '" + item + "'")},
                      {"CgName", Variant("Code = '" + partner + "'")},
                      {"Quantity", Variant(pelta::Decimal(12))},
                      {"Note", Variant("За обекта")}}))
        << agent->last().text;
    // The new row takes the store the list is filtered on.
    EXPECT_EQ(C2Str(g()->CurrentValue("CgStore_ID")), defaultStore())
        << "the store shown takes the row";
    ASSERT_TRUE(g()->MoveToRow("Note = 'Поръчка по телефона'"));
    ASSERT_TRUE(g()->editCell("Note", Variant("Поръчка по имейл")));
    ASSERT_TRUE(g()->commitRow());
    // With edits not yet saved, QueryTerminate sets cancel so the list stays open.
    bool cancel = false;
    list->QueryTerminate(cancel);
    EXPECT_TRUE(cancel) << "the list does not close over edits not saved";
    ASSERT_TRUE(list->FormExtender()->SaveDocument()) << agent->last().text;

    const Variant itemId = scalar("SELECT ID FROM nom_items WHERE Code = ?1", Variant(item));
    EXPECT_EQ(units("SELECT Quantity FROM nom_itemsreserved WHERE Itm_ID = ?1", itemId), "12");
    EXPECT_EQ(text("SELECT Note FROM nom_itemsreserved WHERE Itm_ID = ?1", itemId), "За обекта");
    // Saving also updates the reserved quantity in nom_storesaldo; the sum is exactly 12 only
    // while this item has no other reservation.
    EXPECT_EQ(units("SELECT SUM(QuantityReserved) FROM nom_storesaldo WHERE Itm_ID = ?1", itemId),
              "12");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsreserved WHERE Note = 'Поръчка по имейл'"), 1);

    close();
    // Reopening reads from the database: the demo's four rows plus the one saved.
    open();
    EXPECT_EQ(g()->rowCount(), 5);
    ASSERT_TRUE(g()->MoveToRow("Note = 'За обекта'"));
    EXPECT_EQ(C2Str(g()->CurrentValue("ItemCode")), item);
}

TEST_F(ReservedScreensTest, ADocumentsRowBecomesThePartnersAloneKeepingItsNote) {
    open();
    // The first row that has a document code; its id is kept so the row can be found again after
    // the command.
    ASSERT_TRUE(g()->MoveToRow("DocCode <> ''"));
    const std::string docCode = C2Str(g()->CurrentValue("DocCode"));
    const std::string id = C2Str(g()->CurrentValue("ID"));
    ASSERT_TRUE(g()->editCell("Note", Variant("Спешно")));
    ASSERT_TRUE(g()->commitRow());
    // A row without a document, marked with it, stays as it is.
    ASSERT_TRUE(g()->MoveToRow("Note = 'Очаквана доставка'"));
    // The bookmark is taken before moving away so both rows can be selected together.
    const Variant plain = g()->CurrentBookmark();
    ASSERT_TRUE(g()->MoveToRow("ID = '" + id + "'"));
    g()->SetMultiSelect(true);
    g()->SetSelectedBookmarks({g()->CurrentBookmark(), plain});
    form(list->FormExtender())->Execute(ctxItemsReserved::kCmdPartnerOnly);
    ASSERT_TRUE(list->FormExtender()->SaveDocument()) << agent->last().text;

    // The note was edited first, so the result shows the new note followed by the document's code.
    EXPECT_EQ(text("SELECT Note FROM nom_itemsreserved WHERE ID = ?1", Variant(id)),
              "Спешно; Преди от " + docCode);
    EXPECT_TRUE(scalar("SELECT Doc_ID FROM nom_itemsreserved WHERE ID = ?1", Variant(id)).isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsreserved WHERE Note = 'Очаквана доставка' AND "
                    "Doc_ID IS NULL"),
              1);
    // No rows with a document remain, so the row converted was the demo's only one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsreserved WHERE Doc_ID IS NOT NULL"), 0);
}

// Command 334 on the items list opens the reservations form for the current item, with its id as
// Key and its default measure.
TEST_F(ReservedScreensTest, TheItemsListOpensTheItemsReservationsWithItsStoreAndMeasure) {
    pelta::ObjectRef itemsObject = openList("PeltaNom15.ctxItems");
    auto* items = pelta::query<PeltaNom15::cListFrame>(itemsObject.get());
    ASSERT_TRUE(items);
    ASSERT_TRUE(items->FormExtender()->Refresh());
    const std::string code = text("SELECT Code FROM nom_items ORDER BY Code DESC LIMIT 1");
    ASSERT_TRUE(items->GridExtender()->MoveToRow("Code = '" + code + "'"));
    const std::string measure = C2Str(items->GridExtender()->CurrentValue("DefMeasureCode"));
    form(items->FormExtender())->Execute(334);

    pelta::Ref<frmItemsReserved> reserved;
    // Forms() is scanned for the frmItemsReserved form; if several match, the last one wins.
    for (auto& f : Forms().Items())
        if (auto* r = pelta::query<frmItemsReserved>(f.get())) reserved = r;
    ASSERT_TRUE(reserved) << "command 334 opens the item's reservations";
    EXPECT_EQ(reserved->Key(), text("SELECT ID FROM nom_items WHERE Code = ?1", Variant(code)));
    EXPECT_EQ(reserved->Measure(), measure);
    // The form names its item above the rows.
    EXPECT_EQ(C2Str(reserved->FormExtender()->ControlValue("txtCode")), code);
    EXPECT_EQ(C2Str(reserved->FormExtender()->ControlValue("txtName")),
              text("SELECT Name FROM nom_items WHERE Code = ?1", Variant(code)));
    auto* rg = grid(reserved->GridExtender());
    EXPECT_EQ(rg->rowCount(), 0);

    const std::string partner = text("SELECT Code FROM nom_contragents ORDER BY Code LIMIT 1");
    ASSERT_TRUE(fill(rg, *agent,
                     {{"CgName", Variant("Code = '" + partner + "'")},
                      {"Quantity", Variant(pelta::Decimal(3))}}))
        << agent->last().text;
    // A new row takes the item's default measure from the form.
    EXPECT_EQ(C2Str(rg->CurrentValue("MeasureCode")), measure);
    ASSERT_TRUE(reserved->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(
        units("SELECT Quantity FROM nom_itemsreserved WHERE Itm_ID = ?1", Variant(reserved->Key())),
        "3");
    // The items list has no store filter, so the default store from the settings fills the row.
    EXPECT_EQ(text("SELECT CgStore_ID FROM nom_itemsreserved WHERE Itm_ID = ?1",
                   Variant(reserved->Key())),
              defaultStore())
        << "the items list shows every store: the site's default takes the row";
    // The items list is closed here because TearDown only closes the reservations list and the
    // forms in Forms().
    bool cancel = false;
    if (auto* t = pelta::query<IZonTerminate>(itemsObject.get())) {
        t->QueryTerminate(cancel);
        t->Terminate();
    }
}

// Opens the document's reservations form through the form dispatcher, initialised with a document
// that has exactly one reservation row.
TEST_F(ReservedScreensTest, ADocumentsFormRefusesARowWithoutAStoreAndARepeatedOne) {
    const std::string doc =
        text("SELECT Doc_ID FROM nom_itemsreserved WHERE Doc_ID IS NOT NULL LIMIT 1");
    auto dispatcher =
        pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    std::string name = "frmDocItemsReserved";
    auto made = dispatcher->GetForm(name);
    auto form = pelta::Ref<frmDocItemsReserved>(pelta::query<frmDocItemsReserved>(made.get()));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Init(site.get(), nullptr, Variant(doc)));
    auto* dg = grid(form->GridExtender());
    ASSERT_EQ(dg->rowCount(), 1);
    ASSERT_TRUE(form->Items());
    EXPECT_EQ(C2Str(form->FormExtender()->ControlValue("txtCode")),
              text("SELECT DocNo FROM trd_documents WHERE ID = ?1", Variant(doc)));
    EXPECT_EQ(C2Str(form->FormExtender()->ControlValue("txtName")),
              text("SELECT g.Name FROM trd_documents d JOIN nom_contragents g ON g.ID = d.Cg_ID "
                   "WHERE d.ID = ?1",
                   Variant(doc)));
    const std::string reservedCode = C2Str(dg->CurrentValue("ItemCode"));

    // The same item, lot and store again.
    EXPECT_FALSE(fill(dg, *agent,
                      {{"ItemName", Variant("Code = '" + reservedCode + "'")},
                       {"Quantity", Variant(pelta::Decimal(1))}}));
    EXPECT_EQ(agent->last().text, "Дублиране на запис по продукт, партида и склад");
    // Another lot is another reservation.
    ASSERT_TRUE(dg->editCell("Lot", Variant("L-7")));
    ASSERT_TRUE(dg->commitRow()) << agent->last().text;

    ASSERT_TRUE(form->FormExtender()->SaveDocument()) << agent->last().text;
    // The saved document now has two reservations: the original and the L-7 row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsreserved WHERE Doc_ID = ?1", Variant(doc)), 2);

    // A store taken away from a saved row is refused.
    ASSERT_TRUE(dg->MoveToRow("Lot = 'L-7'"));
    // Replacing the store of the saved L-7 row is refused with the message shown; the row is then
    // given the default store again so later steps start from a committed row.
    ASSERT_TRUE(dg->editCell("CgStore_ID", Variant("{00000000-0000-0000-0000-000000000000}")));
    EXPECT_FALSE(dg->commitRow());
    EXPECT_EQ(agent->last().text, "Невалиден склад");
    ASSERT_TRUE(dg->editCell("CgStore_ID", Variant(defaultStore())));
    ASSERT_TRUE(dg->commitRow());

    // The same item and lot in another store is another reservation.
    const std::string other = text("SELECT ID FROM nom_stores WHERE ID <> ?1 ORDER BY Code LIMIT 1",
                                   Variant(defaultStore()));
    // The same item with no lot in another store is accepted as a separate reservation.
    ASSERT_TRUE(fill(dg, *agent,
                     {{"ItemName", Variant("Code = '" + reservedCode + "'")},
                      {"CgStore_ID", Variant(other)},
                      {"Quantity", Variant(pelta::Decimal(1))}}))
        << agent->last().text;

    // A line of the document not reserved yet shows what it has not delivered.
    auto lines = form->Items()->clone();
    ASSERT_TRUE(lines->find("Code <> '" + reservedCode + "'"));
    const std::string otherCode = C2Str(lines->value("Code"));
    // Item chosen from a document line not reserved yet; these last rows are checked in the grid
    // only and are never saved.
    ASSERT_TRUE(fill(dg, *agent,
                     {{"ItemName", Variant("Code = '" + otherCode + "'")},
                      {"Quantity", Variant(pelta::Decimal(1))}}))
        << agent->last().text;
    // The new row's undelivered quantity and measure come from the document line for that item.
    EXPECT_EQ(dg->CurrentValue("AvaQuantity").toDecimal(), lines->value("AvaQuantity").toDecimal());
    EXPECT_EQ(C2Str(dg->CurrentValue("MeasureCode")), C2Str(lines->value("MeasureCode")));
    form->Terminate();
}

}  // namespace
}  // namespace screentest
