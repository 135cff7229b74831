// The working periods' list and detail form over the real service: a
// period with its span and rules, the row checks, the object list by
// functionality, the permission masks, and a copy saved as a second period.
#include "framework/date_offset.h"
#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "library/locks/frmLocksDetails.h"
#include "screen_support.h"

namespace screentest {
namespace {

// Every rule in these tests uses this group key, and `editCell` on "Group_ID" is expected to
// accept it.
constexpr const char* kAdmins = "{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}";

// The fixture is the working periods list with `frmLocksDetails` as its detail.
class LocksTest : public ListAndDetailTest<frmLocksDetails> {
protected:
    LocksTest() : ListAndDetailTest("PeltaNom15.ctxLocks") {}
    // `kCmdNew` opens the detail. The helper returns null when `take()` fails, so
    // `ASSERT_TRUE(newPeriod(...))` stops the test.
    frmLocksDetails* newPeriod(const std::string& name) {
        list->FormExtender()->Execute(kCmdNew);
        if (!take()) return nullptr;
        f()->userSetValue("txtName", pelta::Variant(name));
        // From 1 March 2025 to the end of the current month.
        f()->userSetValue("dtpFDType", pelta::Variant(1));
        f()->userSetValue("dtpFD", pelta::Variant("01.03.2025"));
        f()->userSetValue("dtpTDType", pelta::Variant(3));
        f()->userSetValue("dtpTD", pelta::Variant("0"));
        return details.get();
    }
    // `f()` and `g()` wrap the detail's form and its rules grid with the support helpers.
    pelta::fw::FormExtender* f() { return form(details->FormExtender()); }
    pelta::fw::GridExtender* g() { return grid(details->RulesGrid()); }
    // A rule entered as a person enters it; the masks through the selector.
    bool addRule(const pelta::Variant& module, const std::string& group, int32_t allow,
                 int32_t deny, const pelta::Variant& object = pelta::Variant::null()) {
        // Any pending row is committed first. If that commit fails, no row is added and the helper
        // returns false.
        if (!g()->commitRow()) return false;
        g()->addRow();
        if (!module.isNull()) {
            EXPECT_TRUE(g()->editCell("ModuleID", module));
        }
        EXPECT_TRUE(g()->editCell("Group_ID", pelta::Variant(group)));
        if (!object.isNull()) {
            EXPECT_TRUE(g()->editCell("Obj_ID", object));
        }
        // The selector must start from an array. `addFromSelector` then passes back [allow, deny],
        // and the final commit decides the result.
        pelta::Variant start = g()->showSelector("Permissions");
        EXPECT_TRUE(start.isArray());
        g()->addFromSelector(pelta::Variant(
            std::vector<pelta::Variant>{pelta::Variant(allow), pelta::Variant(deny)}));
        return g()->commitRow();
    }
    std::string text(const std::string& sql, const pelta::Variant& p1 = {}) {
        // A null scalar becomes an empty string.
        pelta::Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }
};

TEST_F(LocksTest, APeriodIsSavedWithItsSpanAndRules) {
    // The demo holds two periods; after the save there are three.
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 2);  // the demo's
    ASSERT_TRUE(newPeriod("Март 2025"));
    EXPECT_EQ(f()->Caption(), "Заключени периоди");
    const std::string stores = text("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1");
    // Allow 1|2 = 3 with deny 0 is shown as "Създаване, Редакция" and stored as AllowPerm = 3.
    ASSERT_TRUE(addRule(pelta::Variant(6), kAdmins, 1 | 2, 0, pelta::Variant(stores)));
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "Permissions").toString(),
              "Разрешени: Създаване, Редакция");
    // The selector starts from the row's masks and the full mask.
    pelta::Variant start = g()->showSelector("Permissions");
    ASSERT_TRUE(start.isArray());
    EXPECT_EQ(start.array()[0].toLong(), 3);
    EXPECT_EQ(start.array()[1].toLong(), 0);
    EXPECT_EQ(start.array()[2].toLong(), 8191);
    // With no module and no object, the rule is stored with ModuleID NULL and DenyPerm 4.
    ASSERT_TRUE(addRule(pelta::Variant::null(), kAdmins, 8191, 4));
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "Permissions").toString(),
              "Разрешени: всички; Забранени: Изтриване");
    ASSERT_TRUE(f()->SaveDocument());
    const std::string id = details->Key();
    EXPECT_EQ(text("SELECT Name || '|' || FDOffsetType || '|' || FDOffsetValue || '|' || "
                   "TDOffsetType || '|' || TDOffsetValue FROM nom_locks WHERE ID = ?1",
                   pelta::Variant(id)),
              "Март 2025|1|01.03.2025|3|0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_lockrules WHERE Lock_ID = ?1 AND ModuleID = 6 AND "
                    "AllowPerm = 3 AND DenyPerm = 0 AND Obj_ID IS NOT NULL",
                    pelta::Variant(id)),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_lockrules WHERE Lock_ID = ?1 AND ModuleID IS NULL "
                    "AND DocType_ID IS NULL AND Obj_ID IS NULL AND DenyPerm = 4",
                    pelta::Variant(id)),
              1);
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 3);
}

TEST_F(LocksTest, RowChecksAndTheObjectListFollowTheFunctionality) {
    ASSERT_TRUE(newPeriod("Проверки"));
    // No group, then no masks.
    g()->addRow();
    EXPECT_FALSE(g()->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете група");
    EXPECT_TRUE(g()->editCell("Group_ID", pelta::Variant(kAdmins)));
    EXPECT_FALSE(g()->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете права");
    g()->view()->cancelUpdate();
    // A rule of a group alone, once per group.
    ASSERT_TRUE(addRule(pelta::Variant::null(), kAdmins, 1, 0));
    // A second group-only rule for the same group is refused as a duplicate, even though its mask
    // differs (2 against 1).
    EXPECT_FALSE(addRule(pelta::Variant::null(), kAdmins, 2, 0));
    EXPECT_EQ(agent->last().title, "Дублиране на правило");
    g()->view()->cancelUpdate();
    // Stores for stock documents, cash desks for cash.
    g()->addRow();
    // ModuleID 6 offers the active stores, 8 the active cash desks, and 2 offers no object list.
    EXPECT_TRUE(g()->editCell("ModuleID", pelta::Variant(6)));
    const auto* stores = g()->columnList("Obj_ID");
    ASSERT_TRUE(stores);
    EXPECT_EQ(stores->rows->recordCount(),
              count("SELECT COUNT(*) FROM nom_stores WHERE IsActive = 1"));
    EXPECT_TRUE(g()->editCell("ModuleID", pelta::Variant(8)));
    const auto* desks = g()->columnList("Obj_ID");
    ASSERT_TRUE(desks);
    EXPECT_EQ(desks->rows->recordCount(),
              count("SELECT COUNT(*) FROM nom_cashdesks WHERE IsActive = 1"));
    EXPECT_TRUE(g()->editCell("ModuleID", pelta::Variant(2)));
    EXPECT_EQ(g()->columnList("Obj_ID"), nullptr);
    g()->view()->cancelUpdate();

    // An empty name: the service is not called.
    f()->userSetValue("txtName", pelta::Variant(""));
    // An empty name is refused before saving, so "UpdNomLocksDetails" is called zero times.
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидно име на работен период");
    EXPECT_EQ(connection->calls["UpdNomLocksDetails"], 0);
}

TEST_F(LocksTest, ACopyGivesEveryRuleANewKeyAndTheNewPeriodsKey) {
    ASSERT_TRUE(newPeriod("Оригинал"));
    // The two rules have different modules (2 and 8), so each copied rule matches exactly one
    // original in the join below.
    ASSERT_TRUE(addRule(pelta::Variant(2), kAdmins, 1, 0));
    ASSERT_TRUE(addRule(pelta::Variant(8), kAdmins, 0, 2));
    ASSERT_TRUE(f()->SaveDocument());
    const std::string original = details->Key();
    std::vector<std::string> originalRules;
    {
        // The original rule keys are collected so that none of them may reappear in the copy.
        auto rows = details->Rows("Rows")->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            originalRules.push_back(rows->value("ID").toString());
    }
    ASSERT_EQ(originalRules.size(), 2u);

    // After `kCmdCopy`, `Key()` is empty (nothing saved yet) while the head already carries a
    // fresh ID. Each row points at that ID under its own new key.
    f()->Execute(kCmdCopy);
    EXPECT_TRUE(details->Key().empty());
    const std::string copy = details->Head()->value("ID").toString();
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy, original);
    auto rows = details->Rows("Rows")->clone();
    ASSERT_EQ(rows->recordCount(), 2);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        EXPECT_EQ(rows->value("Lock_ID").toString(), copy);
        const std::string key = rows->value("ID").toString();
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(std::count(originalRules.begin(), originalRules.end(), key), 0) << key;
    }
    EXPECT_EQ(f()->ControlValue("txtName").toString(), "Оригинал");
    f()->userSetValue("txtName", pelta::Variant("Копие"));
    ASSERT_TRUE(f()->SaveDocument());
    // Saving keeps the head ID made by the copy as the period's key.
    EXPECT_EQ(details->Key(), copy);
    // The original still has its two rules. The copy has two of its own, and each matches a rule
    // of another period by module and masks.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_lockrules WHERE Lock_ID = ?1", pelta::Variant(original)),
        2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_lockrules WHERE Lock_ID = ?1", pelta::Variant(copy)),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_lockrules r JOIN nom_lockrules o ON o.ModuleID = "
                    "r.ModuleID AND o.AllowPerm = r.AllowPerm AND o.DenyPerm = r.DenyPerm "
                    "WHERE r.Lock_ID = ?1 AND o.Lock_ID <> r.Lock_ID",
                    pelta::Variant(copy)),
              2);
    // The span is copied too: the copy's start value is still "01.03.2025".
    EXPECT_EQ(text("SELECT FDOffsetValue FROM nom_locks WHERE Name = 'Копие'"), "01.03.2025");
}

}  // namespace
}  // namespace screentest
