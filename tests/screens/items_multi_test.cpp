// Several items edited at once, opened by 102 with three rows marked in the
// items list: what they share is shown, what differs reads "(Различни)" in
// the inactive style, and the save writes to all three only what the person
// changed in this opening; a change another user saved meanwhile stays.
#include "framework/attrib_grid.h"
#include "items_support.h"
#include "library/frame/Forms.h"
#include "library/items/frmItemsMultiDetails.h"

namespace screentest {
namespace {

class ItemsMultiTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare("SELECT Code FROM nom_items ORDER BY Code LIMIT 3");
        while (st->step())
            codes.emplace_back(st->text(0));
        ASSERT_EQ(codes.size(), 3u);
        // One name in the other language for all three; two types.
        exec("UPDATE nom_items SET Name2 = 'common', IsActive = 1 WHERE Code IN (?1, ?2, '" +
                 codes[2] + "')",
             pelta::Variant(codes[0]), pelta::Variant(codes[1]));
        const std::string first = text("SELECT ID FROM nom_itemtypes ORDER BY Name LIMIT 1");
        exec("UPDATE nom_items SET ItmType_ID = ?1 WHERE Code IN ('" + codes[0] + "', '" +
                 codes[1] + "')",
             pelta::Variant(first));
        exec(
            "INSERT INTO nom_itemtypes (ID, Name) VALUES "
            "('{7E000000-0000-4000-8000-000000000001}', "
            "'Друг тип')");
        exec(
            "UPDATE nom_items SET ItmType_ID = '{7E000000-0000-4000-8000-000000000001}' WHERE "
            "Code = ?1",
            pelta::Variant(codes[2]));
        items->FormExtender()->Execute(kCmdRefresh);
    }
    void TearDown() override {
        multi.reset();
        ItemsTest::TearDown();
    }
    std::string text(const std::string& sql, const pelta::Variant& p1 = {}) {
        auto v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }
    frmItemsMultiDetails* openThree() {
        std::vector<pelta::Variant> marks;
        for (const auto& code : codes) {
            EXPECT_TRUE(g()->MoveToRow("Code = '" + code + "'"));
            marks.push_back(g()->CurrentBookmark());
        }
        // Marking several rows makes the grid one of several choices, as the host does.
        g()->SetMultiSelect(true);
        g()->SetSelectedBookmarks(marks);
        items->FormExtender()->Execute(kCmdOpen);
        for (const auto& f : Forms().Items())
            if (auto* m = pelta::query<frmItemsMultiDetails>(f.get()))
                return multi = pelta::Ref<frmItemsMultiDetails>(m), m;
        return nullptr;
    }
    pelta::fw::AttribGridExtender* attribs(frmItemsMultiDetails* m) {
        return dynamic_cast<pelta::fw::AttribGridExtender*>(m->Attributes());
    }
    std::vector<std::string> codes;
    pelta::Ref<frmItemsMultiDetails> multi;
};

TEST_F(ItemsMultiTest, OnlyTheChangedFieldIsWrittenAndAnotherUsersChangeStays) {
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FormExtender()->Caption(), "Продукти/материали (3)");
    auto* a = attribs(m);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shownRow("ItmType_ID").text, "(Различни)");
    EXPECT_EQ(a->shownRow("ItmType_ID").style, "Inactive");
    EXPECT_EQ(a->shownRow("Name2").text, "common");
    EXPECT_EQ(a->shownRow("Name2").style, "");
    EXPECT_EQ(a->shownRow("Measure_ID").style, "Required");

    // Meanwhile another user gives all three another name in the other language.
    exec("UPDATE nom_items SET Name2 = 'changed meanwhile'");
    ASSERT_TRUE(a->UserSetValue("IsActive", pelta::Variant(false)));
    EXPECT_EQ(m->Changed(), std::set<std::string>{"IsActive"});
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << agent->last().text;

    for (const auto& code : codes) {
        EXPECT_EQ(count("SELECT IsActive FROM nom_items WHERE Code = ?1", pelta::Variant(code)), 0)
            << code;
        EXPECT_EQ(text("SELECT Name2 FROM nom_items WHERE Code = ?1", pelta::Variant(code)),
                  "changed meanwhile")
            << code;
    }
    // The types that differed stay as they were.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE ItmType_ID = "
                    "'{7E000000-0000-4000-8000-000000000001}'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Code = ?1 AND ItmType_ID = (SELECT "
                    "ItmType_ID FROM nom_items WHERE Code = '" +
                        codes[1] + "')",
                    pelta::Variant(codes[0])),
              1);
    // The list reads the three again: they show as inactive.
    ASSERT_TRUE(g()->MoveToRow("Code = '" + codes[0] + "'"));
    EXPECT_FALSE(C2Bool(g()->CurrentValue("IsActive")));
}

TEST_F(ItemsMultiTest, AFieldThatDifferedIsWrittenToAllWhenSet) {
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    auto* a = attribs(m);
    const std::string type = "{7E000000-0000-4000-8000-000000000001}";
    ASSERT_TRUE(a->UserSetValue("ItmType_ID", pelta::Variant(type)));
    EXPECT_EQ(a->shownRow("ItmType_ID").text, "Друг тип");
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE ItmType_ID = ?1", pelta::Variant(type)),
              3);
    EXPECT_EQ(a->shownRow("ItmType_ID").text, "Друг тип") << "now shared by all three";
}

}  // namespace
}  // namespace screentest
