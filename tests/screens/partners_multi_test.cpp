// Several partners edited at once, opened by 102 with three rows marked in
// the partners list: what they share is shown, what differs reads
// "(Различни)" in the inactive style, and the save writes to all three only
// what the person changed in this opening.
#include "framework/attrib_grid.h"
#include "library/frame/Forms.h"
#include "library/partners/frmContragentsMultiDetails.h"
#include "tests/screens/partners_support.h"

namespace screentest {
namespace {

class PartnersMultiTest : public PartnersScreenTest {
protected:
    void SetUp() override {
        PartnersScreenTest::SetUp();
        // Two notes alike and one apart; the same phone for all three.
        exec("UPDATE nom_contragents SET Note = 'стар', Phone = '02 123' WHERE Code IN ('2', '3')");
        exec("UPDATE nom_contragents SET Note = 'друг', Phone = '02 123' WHERE Code = '4'");
        exec(
            "UPDATE nom_contragents SET CgType_ID = (SELECT ID FROM nom_cgtypes WHERE Code = "
            "'CL') WHERE Code IN ('2', '3', '4')");
        list->FormExtender()->Execute(kCmdRefresh);
    }
    frmContragentsMultiDetails* openThree() {
        auto* g = list->GridExtender();
        std::vector<pelta::Variant> marks;
        for (const char* code : {"2", "3", "4"}) {
            EXPECT_TRUE(g->MoveToRow("Code = '" + std::string(code) + "'"));
            marks.push_back(g->CurrentBookmark());
        }
        g->SetSelectedBookmarks(marks);
        list->FormExtender()->Execute(kCmdOpen);
        for (const auto& f : Forms().Items())
            if (auto* m = pelta::query<frmContragentsMultiDetails>(f.get()))
                return multi = pelta::Ref<frmContragentsMultiDetails>(m), m;
        return nullptr;
    }
    pelta::fw::AttribGridExtender* attribs(frmContragentsMultiDetails* m) {
        return dynamic_cast<pelta::fw::AttribGridExtender*>(m->Attributes());
    }
    void TearDown() override {
        multi.reset();
        PartnersScreenTest::TearDown();
    }
    std::string said() {
        std::string out;
        for (const auto& t : agent->texts())
            out += t + "\n";
        return out;
    }
    pelta::Ref<frmContragentsMultiDetails> multi;
};

TEST_F(PartnersMultiTest, WhatDiffersReadsDifferentAndOnlyTheChangedFieldIsWritten) {
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FormExtender()->Caption(), "Контрагенти (3)");
    auto* a = attribs(m);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shownRow("Note").text, "(Различни)");
    EXPECT_EQ(a->shownRow("Note").style, "Inactive");
    EXPECT_EQ(a->shownRow("Phone").text, "02 123");
    EXPECT_EQ(a->shownRow("Phone").style, "");
    EXPECT_EQ(a->shownRow("CgType_ID").style, "Required");

    // Meanwhile another user gives all three another phone.
    exec("UPDATE nom_contragents SET Phone = '02 999' WHERE Code IN ('2', '3', '4')");
    const std::string supplier = typeId("SU");
    ASSERT_FALSE(supplier.empty());
    ASSERT_TRUE(a->UserSetValue("CgType_ID", pelta::Variant(supplier)));
    EXPECT_EQ(m->Changed(), std::set<std::string>{"CgType_ID"});
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();

    for (const char* code : {"2", "3", "4"}) {
        EXPECT_EQ(
            text("SELECT CgType_ID FROM nom_contragents WHERE Code = ?1", pelta::Variant(code)),
            supplier)
            << code;
        // The other user's phone stays; the notes as they were.
        EXPECT_EQ(text("SELECT Phone FROM nom_contragents WHERE Code = ?1", pelta::Variant(code)),
                  "02 999");
    }
    EXPECT_EQ(text("SELECT Note FROM nom_contragents WHERE Code = '2'"), "стар");
    EXPECT_EQ(text("SELECT Note FROM nom_contragents WHERE Code = '4'"), "друг");
}

TEST_F(PartnersMultiTest, ANoteTypedForAllIsWrittenToAll) {
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    auto* a = attribs(m);
    ASSERT_TRUE(a->UserSetValue("Note", pelta::Variant("общ")));
    EXPECT_EQ(a->shownRow("Note").text, "общ");
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE Note = 'общ'"), 3);
}

}  // namespace
}  // namespace screentest
