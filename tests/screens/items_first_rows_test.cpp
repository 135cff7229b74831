// The items list of more items than a page: it opens with its first page and
// reads the rest when the grid wants it — once the page is drawn, or before
// anything that needs every row (a find, a filter, a sort, an item saved).
#include "items_support.h"

namespace screentest {
namespace {

using pelta::Variant;

class ItemsFirstRowsTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // 120 items after the catalogue's 40: codes 1000000 to 1000119.
        exec(
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 119) "
            "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat) "
            "SELECT printf('{6A1E0C5B-0000-4000-8000-%012d}', k), printf('1%06d', k), "
            "'Пирон ' || k, (SELECT Measure_ID FROM nom_items WHERE Code = '0000001'), 2000 "
            "FROM n");
        close();
        open();
    }

    void reopen() {
        close();
        open();
    }

    std::string codeAt(int64_t position) {
        auto rows = g()->Rows()->clone();
        rows->setAbsolutePosition(position);
        return rows->value("Code").toString();
    }
    std::string currentCode() { return g()->CurrentValue("Code").toString(); }
};

TEST_F(ItemsFirstRowsTest, TheFirstPageComesFirstAndTheRestWhenTheGridWantsIt) {
    ASSERT_TRUE(g()->moreRows());
    ASSERT_EQ(g()->Rows()->recordCount(), 100);
    EXPECT_EQ(codeAt(1), "0000001");
    EXPECT_EQ(codeAt(100), "1000059");
    // The page's computed cells are there before the rest.
    const auto page = g()->visibleBookmarks(0, 100);
    ASSERT_EQ(page.size(), 100u);
    g()->prepareRows(page);
    EXPECT_EQ(norm(g()->cellValue(page[1], "BasePrice")),
              norm(RetailPrice("0000002", currency("BGN"), measure("бр"))));
    ASSERT_TRUE(g()->SetCurrentBookmark(page[1]));
    EXPECT_TRUE(g()->moreRows());
    EXPECT_EQ(g()->Rows()->recordCount(), 100);

    // The host drew the page: the rest comes, the grid stays on its item.
    g()->completeRows();
    EXPECT_FALSE(g()->moreRows());
    ASSERT_EQ(g()->Rows()->recordCount(), 160);
    EXPECT_EQ(codeAt(160), "1000119");
    EXPECT_EQ(currentCode(), "0000002");
}

TEST_F(ItemsFirstRowsTest, FindsAndFiltersWhileTheRestFollowsSeeEveryItem) {
    // A quick find of an item past the first page.
    Variant found;
    ASSERT_TRUE(items->QuickFind("/1000110", found));
    EXPECT_FALSE(g()->moreRows());
    EXPECT_EQ(currentCode(), "1000110");

    // A filter, and a find by the grid, on a list opened again.
    reopen();
    ASSERT_TRUE(g()->moreRows());
    g()->setRowFilter("Code >= '1000100'");
    EXPECT_EQ(g()->rowCount(), 20);
    reopen();
    ASSERT_TRUE(g()->moreRows());
    EXPECT_TRUE(g()->MoveToRow("Code = '1000118'"));
    EXPECT_EQ(currentCode(), "1000118");
    // Rows past the first page asked for by a host.
    reopen();
    EXPECT_EQ(g()->visibleBookmarks(150, 20).size(), 10u);
}

TEST_F(ItemsFirstRowsTest, AnItemSavedWhileTheRestFollowsTakesItsPlaceOnce) {
    // Saved in its editor meanwhile: the list merges the row it hands back.
    exec("UPDATE nom_items SET Name = 'Пирон поцинкован' WHERE Code = '1000110'");
    auto saved = pelta::makeRef<pelta::Recordset>();
    saved->appendField("ID", pelta::FieldType::Guid);
    saved->appendField("Code", pelta::FieldType::Text, 50);
    saved->appendField("Name", pelta::FieldType::Text, 250);
    saved->open();
    saved->addNew();
    saved->setValue("ID", Variant(itemId("1000110")));
    saved->setValue("Code", Variant("1000110"));
    saved->setValue("Name", Variant("Пирон поцинкован"));
    saved->update();
    items->DetailSaved(saved);

    EXPECT_FALSE(g()->moreRows());
    EXPECT_EQ(g()->Rows()->recordCount(), 160);
    EXPECT_EQ(currentCode(), "1000110");
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Пирон поцинкован");
}

}  // namespace
}  // namespace screentest
