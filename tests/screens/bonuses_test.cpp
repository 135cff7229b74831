// The loyalty programmes' list and detail form over the real service: a
// programme whose type changes keeps the rows of every list, the lists of
// each type, the vouchers unique by code and partner, the date checks in
// their order, and a programme saved and reopened.
#include "framework/attrib_grid.h"
#include "library/bonuses/frmBonusesDetails.h"
#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "screen_support.h"

namespace screentest {
namespace {

using pelta::Variant;
using Nodes = std::vector<std::string>;

class BonusesTest : public ListAndDetailTest<frmBonusesDetails> {
protected:
    BonusesTest() : ListAndDetailTest("PeltaNom15.ctxBonuses") {}
    frmBonusesDetails* newProgramme(const std::string& name) {
        list->FormExtender()->Execute(kCmdNew);
        if (!take()) return nullptr;
        f()->userSetValue("txtName", Variant(name));
        return details.get();
    }
    pelta::fw::FormExtender* f() { return form(details->FormExtender()); }
    pelta::fw::GridExtender* g(const char* name) { return grid(details->Grid(name)); }
    pelta::fw::AttribGridExtender* a() {
        return dynamic_cast<pelta::fw::AttribGridExtender*>(details->Attributes());
    }
    std::string text(const std::string& sql, const Variant& p1 = {}) {
        Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }
    bool voucher(const std::string& code) {
        auto* v = g("geVouchers");
        if (!v->commitRow()) return false;
        v->addRow();
        EXPECT_TRUE(v->editCell("Code", Variant(code)));
        return v->commitRow();
    }
    void choose(const char* node) { details->Tree()->SelectNode(node); }
};

TEST_F(BonusesTest, ATypesListsComeAndGoWithTheirRowsKeptAndAllIsSaved) {
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 3);  // the demo's LOY, CAT and VOU
    const std::string docs = text("SELECT ID FROM nom_doctypes ORDER BY Code LIMIT 1");
    ASSERT_FALSE(docs.empty());
    execute("UPDATE sys_settings SET Value = ?1 WHERE Name = 'DT_BLACK_DOCS_GRP_ID'",
            Variant(docs));
    ASSERT_TRUE(newProgramme("Зимна програма"));
    EXPECT_EQ(a()->Value("GrpDocType_ID").toString(), docs);
    EXPECT_EQ(f()->Caption(), "Програма за лоялност");
    // A new programme: points for a trade discount that count when consumed.
    EXPECT_EQ(f()->ControlValue("cobBonusType").toLong(), 1);
    EXPECT_TRUE(a()->Value("IsActiveWhenConsumed").toBool());
    EXPECT_EQ(details->ListsInUse(), (Nodes{"#1", "#2"}));

    // A coefficient for a group and a range leading to the demo's schema.
    choose("#1");
    auto* values = g("geDimValues");
    values->addRow();
    EXPECT_TRUE(values->editCell(
        "ListValue_ID", Variant(text("SELECT ID FROM nom_dimvalues WHERE Name = 'Напитки'"))));
    EXPECT_TRUE(values->editCell("Quotient", Variant("1.5")));
    ASSERT_TRUE(values->commitRow());
    choose("#2");
    auto* ranges = g("geRanges");
    ranges->addRow();
    EXPECT_TRUE(ranges->editCell("FromPoints", Variant("100")));
    EXPECT_TRUE(ranges->editCell("ToPoints", Variant("50")));
    EXPECT_FALSE(ranges->commitRow());
    EXPECT_EQ(agent->last().text, "Крайните точки трябва да са повече или равни на началните");
    EXPECT_TRUE(ranges->editCell("ToPoints", Variant("499")));
    EXPECT_FALSE(ranges->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете схема ТО");
    EXPECT_TRUE(ranges->editCell(
        "Discount_ID",
        Variant(text("SELECT ID FROM nom_discountschemas WHERE Name = 'Лоялни клиенти'"))));
    ASSERT_TRUE(ranges->commitRow());
    EXPECT_EQ(ranges->CurrentValue("SeqNo").toLong(), 1);

    // Vouchers: the lists of points give way to the vouchers'.
    f()->userSetValue("cobBonusType", Variant(3));
    EXPECT_EQ(details->ListsInUse(), (Nodes{"#1", "#2", "#4"}));
    choose("#4");
    ASSERT_TRUE(voucher("V-1"));
    // The row itself is no repeat: it is changed and accepted again.
    EXPECT_TRUE(g("geVouchers")->editCell("Note", Variant("първи")));
    EXPECT_TRUE(g("geVouchers")->commitRow());
    EXPECT_FALSE(voucher("V-1"));
    EXPECT_EQ(agent->last().title, "Дублиране на ваучер");
    g("geVouchers")->view()->cancelUpdate();
    // A quote in the code is the code's, not the criterion's end.
    ASSERT_TRUE(voucher("O'Neil"));
    EXPECT_FALSE(voucher("O'Neil"));
    EXPECT_EQ(agent->last().text, "Вече има ваучер 'O'Neil' за този контрагент");
    g("geVouchers")->view()->cancelUpdate();
    // The same code for a partner is another voucher.
    g("geVouchers")->addRow();
    agent->answerSelector("Code = '3'", "Контрагенти");
    g("geVouchers")->showSelector("CgName");
    EXPECT_TRUE(g("geVouchers")->editCell("Code", Variant("V-1")));
    ASSERT_TRUE(g("geVouchers")->commitRow()) << agent->last().text;
    EXPECT_EQ(g("geVouchers")->CurrentValue("CgName").toString(),
              text("SELECT Name FROM nom_contragents WHERE Code = '3'"));

    // Points for catalogue products: the partners' list in, the vouchers'
    // and ranges' out, their rows kept.
    f()->userSetValue("cobBonusType", Variant(2));
    EXPECT_EQ(details->ListsInUse(), (Nodes{"#1", "#3"}));
    EXPECT_EQ(details->Rows("BonusVouchers")->recordCount(), 3);
    EXPECT_EQ(details->Rows("Rows")->recordCount(), 1);
    choose("#3");
    // Two partners chosen in a new row's partner cell: the second enrolled in a row of its own.
    g("geCgs")->addRow();
    agent->answerSelectorRows({"Code = '5'", "Code = '6'"}, "Контрагенти");
    g("geCgs")->showSelector("CgName");
    EXPECT_EQ(g("geCgs")->rowCount(), 2);
    ASSERT_TRUE(g("geCgs")->commitRow()) << agent->last().text;
    // A partner's code typed into the cell finds the partner at once.
    g("geCgs")->addRow();
    agent->clear();
    g("geCgs")->showSelector("CgName", "/7");
    EXPECT_TRUE(agent->prompts().empty());
    EXPECT_EQ(g("geCgs")->CurrentValue("CgName").toString(),
              text("SELECT Name FROM nom_contragents WHERE Code = '7'"));
    g("geCgs")->view()->cancelUpdate();
    g("geCgs")->Refresh();

    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    const std::string id = details->Key();
    EXPECT_EQ(text("SELECT Code || '|' || BonusType || '|' || IsActiveWhenConsumed FROM "
                   "nom_bonuses WHERE ID = ?1",
                   Variant(id)),
              "1|2|1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonusdimvalues WHERE Bonus_ID = ?1", Variant(id)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonusranges WHERE Bonus_ID = ?1 AND SeqNo = 1",
                    Variant(id)),
              1);
    EXPECT_EQ(text("SELECT group_concat(Code, ',') FROM (SELECT g.Code FROM nom_bonuscgs c JOIN "
                   "nom_contragents g ON g.ID = c.Cg_ID WHERE c.Bonus_ID = ?1 ORDER BY g.Code)",
                   Variant(id)),
              "5,6");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonusvouchers WHERE Bonus_ID = ?1 AND Cg_ID IS NULL",
                    Variant(id)),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonusvouchers v JOIN nom_contragents g ON g.ID = "
                    "v.Cg_ID WHERE v.Bonus_ID = ?1 AND v.Code = 'V-1' AND g.Code = '3'",
                    Variant(id)),
              1);
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 4);

    // Reopened from the list: the type's lists and every list's rows.
    ASSERT_TRUE(grid(list->GridExtender())->MoveToRow("Name = 'Зимна програма'"));
    list->FormExtender()->Execute(kCmdOpen);
    ASSERT_TRUE(take());
    EXPECT_EQ(details->Key(), id);
    EXPECT_EQ(details->ListsInUse(), (Nodes{"#1", "#3"}));
    EXPECT_EQ(details->Rows("BonusVouchers")->recordCount(), 3);
    EXPECT_EQ(g("geCgs")->rowCount(), 2);
    EXPECT_FALSE(f()->isModified());
}

TEST_F(BonusesTest, TheChecksComeInTheirOrder) {
    ASSERT_TRUE(newProgramme(" "));
    auto refused = [&](const std::string& message) {
        agent->clear();
        EXPECT_FALSE(f()->SaveDocument());
        return agent->prompts().empty() ? std::string()
                                        : agent->last().text + "|" + agent->last().title;
    };
    f()->userSetValue("cobBonusType", Variant::null());
    EXPECT_EQ(refused("name"), "Невалидно име за програма за лоялност|");
    f()->userSetValue("txtName", Variant("Проверки"));
    EXPECT_EQ(refused("type"), "Невалиден тип на програма|");
    f()->userSetValue("cobBonusType", Variant(2));
    // Empty dates pass; then the end before the start, the consumption
    // before the start, and before the end.
    ASSERT_TRUE(a()->UserSetValue("FD", Variant("10.03.2026")));
    ASSERT_TRUE(a()->UserSetValue("TD", Variant("09.03.2026")));
    ASSERT_TRUE(a()->UserSetValue("PointsValidDate", Variant("01.03.2026")));
    EXPECT_EQ(refused("to"),
              "Крайната дата трябва да е по-голяма или равна на началната дата на "
              "програмата.|Невалидна дата");
    EXPECT_EQ(a()->SelectedField(), "TD");
    ASSERT_TRUE(a()->UserSetValue("TD", Variant("10.03.2026")));
    EXPECT_EQ(refused("points from"),
              "Датата трябва да е по-голяма или равна на началната дата на програмата.|Невалидна "
              "дата");
    ASSERT_TRUE(a()->UserSetValue("TD", Variant("31.03.2026")));
    ASSERT_TRUE(a()->UserSetValue("PointsValidDate", Variant("30.03.2026")));
    EXPECT_EQ(refused("points to"),
              "Датата трябва да е по-голяма или равна на крайната дата на програмата.|Невалидна "
              "дата");
    EXPECT_EQ(a()->SelectedField(), "PointsValidDate");
    ASSERT_TRUE(a()->UserSetValue("PointsValidDate", Variant("31.03.2026")));

    // A partner enrolled before the start, then after the end.
    details->Tree()->SelectNode("#3");
    g("geCgs")->addRow();
    agent->answerSelector("Code = '5'", "Контрагенти");
    g("geCgs")->showSelector("CgName");
    auto* cgs = g("geCgs");
    ASSERT_EQ(cgs->rowCount(), 1);
    EXPECT_TRUE(cgs->editCell("FD", Variant("01.03.2026")));
    ASSERT_TRUE(cgs->commitRow());
    EXPECT_EQ(refused("partner from"),
              "Списъкът с контрагенти съдържа начална дата преди начална дата на "
              "програмата.|Невалидна дата");
    EXPECT_TRUE(cgs->editCell("FD", Variant("10.03.2026")));
    EXPECT_TRUE(cgs->editCell("TD", Variant("01.04.2026")));
    ASSERT_TRUE(cgs->commitRow());
    EXPECT_EQ(refused("partner to"),
              "Списъкът с контрагенти съдържа крайна дата след крайна дата на "
              "програмата.|Невалидна дата");
    EXPECT_EQ(connection->calls["UpdNomBonusesDetails"], 0);
    // Equal dates are accepted.
    EXPECT_TRUE(cgs->editCell("TD", Variant("31.03.2026")));
    ASSERT_TRUE(cgs->commitRow());
    agent->clear();
    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonuscgs c JOIN nom_bonuses b ON b.ID = c.Bonus_ID "
                    "WHERE b.Name = 'Проверки' AND c.FD IS NOT NULL AND c.TD IS NOT NULL"),
              1);
}

TEST_F(BonusesTest, ADuplicateCodeIsToldAtTheCodeAndTheFormDeletes) {
    ASSERT_TRUE(newProgramme("Втора програма"));
    f()->userSetValue("txtCode", Variant("LOY"));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text,
              "Вече съществува програма за лоялност 'Точки за отстъпка' с този код");
    EXPECT_EQ(agent->last().control, "txtCode");
    f()->userSetValue("txtCode", Variant(""));
    ASSERT_TRUE(f()->SaveDocument());
    const std::string id = details->Key();
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    f()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bonuses WHERE ID = ?1", Variant(id)), 0);
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 3);
}

}  // namespace
}  // namespace screentest
