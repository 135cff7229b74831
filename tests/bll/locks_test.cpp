// Categories and working periods in the service: the master list written as
// a batch without losing a system row, the periods written with their rules,
// and the question whether an operation on a date is allowed, asked of real
// periods with dates worked out by hand.
#include "bll_support.h"

namespace bll_test {
namespace {

using pelta::makeDate;

// Fixture for the category master list. Each helper goes through the admin connection, so a test
// can compare what the service accepts with what the table holds afterwards.
class CategoriesTest : public BllTest {
protected:
    // Fetches the whole list for one kind through GetNomCategories. The success check does not
    // stop the test, so on failure whatever "List" holds is still returned, and the caller's
    // ASSERT on the pointer ends the test.
    Ref<pelta::Recordset> read(int32_t type) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Type", Variant(type));
        Reply r = call(*admin_, "GetNomCategories", req.get());
        EXPECT_TRUE(r.success);
        return r.rs("List");
    }
    // Sends the edited recordset back with the kind as its own property, apart from the rows.
    // NeedFetch asks for the refreshed list in the reply, which the first test counts.
    Reply write(int32_t type, const Ref<pelta::Recordset>& list) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Type", Variant(type));
        req->writeProperty("List", Variant(pelta::ObjectRef(list)));
        req->writeProperty("NeedFetch", Variant(true));
        return call(*admin_, "UpdNomCategories", req.get());
    }
    // Reads the table directly, without the service. Each row becomes its Name, then "/с" when
    // IsSystem or "/скрита" when IsHidden, then ";", ordered by Name. One string comparison thus
    // checks names, flags and the absence of extra rows, and a kind with no rows gives "".
    std::string names(int32_t type) {
        auto st = admin_->database().prepare(
            "SELECT Name, IsSystem, IsHidden FROM nom_categories WHERE Type = ?1 ORDER BY Name");
        st->bind(1, Variant(type));
        std::string out;
        while (st->step())
            out += st->value(0).toString() + (st->value(1).toBool() ? "/с" : "") +
                   (st->value(2).toBool() ? "/скрита" : "") + ";";
        return out;
    }
};

// Kind 1 starts with six rows. The save keeps six, because one user row is deleted and one is
// added. The refreshed list in the reply is counted to prove this.
TEST_F(CategoriesTest, AListIsReadByKindAndWrittenAsABatch) {
    auto list = read(1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->recordCount(), 6);  // four of the system, two of the users
    EXPECT_EQ(read(2)->recordCount(), 4);

    // A system row hidden, a user row renamed, one deleted, one added.
    ASSERT_TRUE(list->find("Name = 'Услуги'"));
    // find leaves the cursor on the matching row, so setValue and update apply to that row.
    // moveFirst returns to the first row before each further find.
    list->setValue("IsHidden", Variant(true));
    list->update();
    list->moveFirst();
    ASSERT_TRUE(list->find("Name = 'Сезонни'"));
    list->setValue("Name", Variant("Летни"));
    list->update();
    list->moveFirst();
    ASSERT_TRUE(list->find("Name = 'Промоционални'"));
    // The deleted name is added again in the same batch. The expected result shows that this is
    // not reported as a duplicate.
    list->deleteRecord();
    list->addNew();
    list->setValue("Name", Variant("Промоционални"));  // the name freed in the same save
    list->setValue("Type", Variant(7));                // the kind sent wins
    list->setValue("IsSystem", Variant(true));         // the service's own column
    list->update();

    // The expected string shows how the added row was stored: under kind 1, not kind 7, and
    // without "/с", so the sent IsSystem is ignored. The system row kept its "/с" and gained the
    // hidden flag. The resulting six names are Летни, Материали, Продукция, Промоционални, Стоки
    // and Услуги.
    Reply r = write(1, list);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    EXPECT_EQ(names(1), "Летни;Материали/с;Продукция/с;Промоционални;Стоки/с;Услуги/с/скрита;");
    EXPECT_EQ(r.rs("List")->recordCount(), 6);
    EXPECT_EQ(names(7), "");
}

TEST_F(CategoriesTest, ASystemRowIsNeverDeletedAndANameIsUniquePerKind) {
    // A snapshot of the whole database file is taken before any write. It is compared after each
    // refused save, so a refusal must leave every byte as it was.
    const std::string before = dump(path_);
    auto list = read(2);
    ASSERT_TRUE(list->find("Name = 'Клиенти'"));
    list->deleteRecord();
    Reply r = write(2, list);
    ASSERT_TRUE(r.success);
    // The call itself succeeds. The refusal is carried as bllError 18, and nothing from the batch
    // reaches the file.
    EXPECT_EQ(r.bllError(), 18);
    EXPECT_EQ(dump(path_), before);

    // The list is read again so that the deletion refused above is not sent a second time together
    // with the new row.
    list = read(2);
    list->addNew();
    list->setValue("Name", Variant("Доставчици"));
    list->update();
    r = write(2, list);
    // A name already present in kind 2 is refused with 20, and the file again stays unchanged.
    EXPECT_EQ(r.bllError(), 20);
    EXPECT_EQ(dump(path_), before);
    // The same name in another kind is no duplicate.
    list = read(1);
    list->addNew();
    list->setValue("Name", Variant("Доставчици"));
    list->update();
    // The same name in kind 1 is accepted. The next check shows kind 2 untouched, with "Ключови
    // клиенти" as its only user row.
    EXPECT_EQ(write(1, list).bllError(), 0);
    EXPECT_EQ(names(2), "Доставчици/с;Клиенти/с;Ключови клиенти;Служители/с;");
}

// Fixture for working periods. Two groups without admin rights are inserted, and the first two
// stores by Code are picked.
class LocksTest : public BllTest {
protected:
    void SetUp() override {
        BllTest::SetUp();
        // group_ is the key of the first inserted group. Every rule is written for it, and ask
        // uses it by default. The second group gets no rules.
        group_ = "{6B000001-0000-4000-8000-000000000001}";
        admin_->database().execute(
            "INSERT INTO sec_groups (ID, Name, IsAdmin) VALUES "
            "('{6B000001-0000-4000-8000-000000000001}', 'Склад', 0), "
            "('{6B000001-0000-4000-8000-000000000002}', 'Каса', 0)");
        store1_ = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1").toString();
        store2_ = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1 OFFSET 1").toString();
        // The store tests need two different stores. An empty second ID means the seed data holds
        // only one.
        ASSERT_FALSE(store2_.empty());
    }

    // One rule row. module and obj may be null; allow and deny are permission bit masks.
    struct Rule {
        Variant module, obj;
        int32_t allow, deny;
    };
    // A period written through the service, as the form sends it.
    std::string period(const std::string& name, int32_t fromType, const std::string& from,
                       bool fromToday, int32_t toType, const std::string& to, bool toToday,
                       const std::vector<Rule>& rules) {
        // The service is first asked for the details of a blank ID. This returns empty Head and
        // Rows recordsets with the columns it expects, which are then filled as a new period.
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(std::string()));
        req->writeProperty("Referentials", Variant(false));
        Reply fresh = call(*admin_, "GetNomLocksDetails", req.get());
        auto head = fresh.rs("Head");
        auto rows = fresh.rs("Rows");
        EXPECT_EQ(head->recordCount(), 0);
        head->addNew();
        head->setValue("Name", Variant(name));
        head->setValue("IsActive", Variant(true));
        // Each end of the span has a type, a value text and a flag that counts it from today. The
        // tests use type 1 with a fixed date, 2 with a day offset, 3 with "0" and 0 with empty
        // values.
        head->setValue("FDOffsetType", Variant(fromType));
        head->setValue("FDOffsetValue", Variant(from));
        head->setValue("FDOffsetCurrentDate", Variant(fromToday));
        head->setValue("TDOffsetType", Variant(toType));
        head->setValue("TDOffsetValue", Variant(to));
        head->setValue("TDOffsetCurrentDate", Variant(toToday));
        head->update();
        for (const Rule& r : rules) {
            rows->addNew();
            rows->setValue("ModuleID", r.module);
            // Every rule is bound to group_, so these periods restrict only that group.
            rows->setValue("Group_ID", Variant(group_));
            rows->setValue("AllowPerm", Variant(r.allow));
            rows->setValue("DenyPerm", Variant(r.deny));
            rows->setValue("Obj_ID", r.obj);
            rows->update();
        }
        auto save = pelta::makeRef<pelta::PropertyBag>();
        save->writeProperty("Head", Variant(pelta::ObjectRef(head)));
        save->writeProperty("Rows", Variant(pelta::ObjectRef(rows)));
        save->writeProperty("NeedList", Variant("ctxLocks"));
        // The save must echo every rule row and return a one-row ListResult for "ctxLocks". The
        // new period's ID is returned so a test can delete it later.
        Reply r = call(*admin_, "UpdNomLocksDetails", save.get());
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.bllError(), 0);
        EXPECT_EQ(r.rs("Rows")->recordCount(), static_cast<int64_t>(rules.size()));
        EXPECT_EQ(r.rs("ListResult")->recordCount(), 1);
        return r.get("ID").toString();
    }

    // Holds what GetNomLocksPermission answers. Fields missing from the reply become 0 or empty.
    struct Answer {
        bool allowed;
        int32_t reason;
        std::string lock;
        std::string message;
    };
    // Asks whether the group may do `permission` in `module` on `date` for object `obj`. An empty
    // obj is sent as null, and an empty group falls back to group_.
    Answer ask(pelta::Date date, int32_t module, const std::string& obj, int32_t permission,
               const std::string& group = {}) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Date", Variant(date));
        req->writeProperty("ModuleID", Variant(module));
        req->writeProperty("Obj_ID", obj.empty() ? Variant::null() : Variant(obj));
        req->writeProperty("Group_ID", Variant(group.empty() ? group_ : group));
        req->writeProperty("Permission", Variant(permission));
        // Today is fixed at 10 June 2025, so relative periods resolve the same on every run. The
        // current-month period becomes 1–30 June, and the "-3" period becomes 7–10 June.
        req->writeProperty("Today", Variant(makeDate(2025, 6, 10)));
        Reply r = call(*admin_, "GetNomLocksPermission", req.get());
        EXPECT_TRUE(r.success);
        Answer a{r.get("Allowed").toBool(), r.has("Reason") ? r.get("Reason").toLong() : 0,
                 r.has("BllLockName") ? r.get("BllLockName").toString() : std::string(),
                 r.has("Message") ? r.get("Message").toString() : std::string()};
        return a;
    }

    std::string group_, store1_, store2_;
};

// Bit masks that are combined with | in rules. The first quarter allows kCreate | kEdit = 3.
constexpr int32_t kCreate = 1, kEdit = 2, kPrint = 64;

TEST_F(LocksTest, AnOperationIsAllowedWhereAPeriodAllowsItAndNoneForbidsIt) {
    // Stock documents: created and edited in the first quarter of 2025.
    period("Първо тримесечие 2025", 1, "01.01.2025", false, 1, "31.03.2025", false,
           {{Variant(6), Variant::null(), kCreate | kEdit, 0}});
    // The first store is counted from 15 to 20 March: no edits there.
    period("Инвентаризация март", 1, "15.03.2025", false, 1, "20.03.2025", false,
           {{Variant(6), Variant(store1_), 0, kEdit}});
    // Anything printed in the current month (June 2025 for the asker).
    period("Текущ месец", 3, "0", false, 3, "0", false,
           {{Variant::null(), Variant::null(), kPrint, 0}});
    // Cash documents from three days before today to today.
    period("Последни дни", 2, "-3", true, 2, "0", true,
           {{Variant(8), Variant::null(), kCreate, 0}});

    // 10 February lies in the first quarter and outside the stock count, so the edit is allowed.
    Answer a = ask(makeDate(2025, 2, 10), 6, store1_, kEdit);
    EXPECT_TRUE(a.allowed);
    // 17 March lies in both periods. The deny on store1_ outweighs the quarter's allow and gives
    // reason 2 with the period's name.
    a = ask(makeDate(2025, 3, 17), 6, store1_, kEdit);
    EXPECT_FALSE(a.allowed);
    EXPECT_EQ(a.reason, 2);
    EXPECT_EQ(a.lock, "Инвентаризация март");
    EXPECT_EQ(a.message, "Съществува забраняващ Работен период 'Инвентаризация март'");
    // The deny names store1_ only, so store2_ on the same day keeps the quarter's allow.
    EXPECT_TRUE(ask(makeDate(2025, 3, 20), 6, store2_, kEdit).allowed) << "another store";
    EXPECT_TRUE(ask(makeDate(2025, 3, 20), 6, store1_, kCreate).allowed) << "only edits forbidden";
    // Both ends of a span count: 20 March is the "to" date and still denies.
    EXPECT_FALSE(ask(makeDate(2025, 3, 20), 6, store1_, kEdit).allowed) << "its last day";
    EXPECT_TRUE(ask(makeDate(2025, 3, 21), 6, store1_, kEdit).allowed);
    // 1 April is past 31 March, so no period allows the operation. This gives reason 1 and no lock
    // name.
    a = ask(makeDate(2025, 4, 1), 6, store1_, kCreate);
    EXPECT_FALSE(a.allowed);
    EXPECT_EQ(a.reason, 1);
    EXPECT_EQ(a.lock, "");
    EXPECT_EQ(a.message, "Липсва разрешаващ Работен период");

    // The current month: 1 to 30 June 2025.
    EXPECT_FALSE(ask(makeDate(2025, 5, 31), 2, {}, kPrint).allowed);
    // The print rule has a null module, and it matches module 2 here.
    EXPECT_TRUE(ask(makeDate(2025, 6, 1), 2, {}, kPrint).allowed);
    EXPECT_TRUE(ask(makeDate(2025, 6, 30), 2, {}, kPrint).allowed);
    EXPECT_FALSE(ask(makeDate(2025, 7, 1), 2, {}, kPrint).allowed);
    // 15 June is inside the month, but that rule allows only bit 64, so an edit finds no allowing
    // period.
    EXPECT_FALSE(ask(makeDate(2025, 6, 15), 2, {}, kEdit).allowed) << "printing only";

    // Three days back from 10 June: 7 to 10 June.
    EXPECT_FALSE(ask(makeDate(2025, 6, 6), 8, {}, kCreate).allowed);
    // 10 June minus 3 days gives 7 June as the first day and 10 June as the last, both inclusive.
    // 6 and 11 June fall outside.
    EXPECT_TRUE(ask(makeDate(2025, 6, 7), 8, {}, kCreate).allowed);
    EXPECT_TRUE(ask(makeDate(2025, 6, 10), 8, {}, kCreate).allowed);
    EXPECT_FALSE(ask(makeDate(2025, 6, 11), 8, {}, kCreate).allowed);

    // A group no period speaks of is not restricted.
    EXPECT_TRUE(
        ask(makeDate(2019, 1, 1), 6, store1_, kEdit, "{6B000001-0000-4000-8000-000000000002}")
            .allowed);
}

TEST_F(LocksTest, OnlyActivePeriodsCountAndADeletedPeriodTakesItsRules) {
    // The ID is kept to delete this period at the end of the test.
    const std::string quarter =
        period("Първо тримесечие 2025", 1, "01.01.2025", false, 1, "31.03.2025", false,
               {{Variant(6), Variant::null(), kEdit, 0}});
    period("Април 2025", 1, "01.04.2025", false, 1, "30.04.2025", false,
           {{Variant(6), Variant::null(), kEdit, 0}});
    // Type 0 with empty values gives a span with no bounds.
    period("Счетоводство", 0, "", false, 0, "", false, {{Variant(4), Variant::null(), kEdit, 0}});
    EXPECT_TRUE(ask(makeDate(2025, 2, 10), 6, {}, kEdit).allowed);
    // The flag is cleared in the table directly, not through the service. The April period also
    // allows edits in module 6 but does not cover February, so the answer becomes reason 1.
    admin_->database().execute(
        "UPDATE nom_locks SET IsActive = 0 WHERE Name = 'Първо тримесечие 2025'");
    Answer a = ask(makeDate(2025, 2, 10), 6, {}, kEdit);
    EXPECT_FALSE(a.allowed);
    EXPECT_EQ(a.reason, 1);
    // An open span holds every date.
    EXPECT_TRUE(ask(makeDate(1999, 12, 31), 4, {}, kEdit).allowed);

    // Deleting the period must remove its rule rows too, so no nom_lockrules row with its Lock_ID
    // may remain.
    auto del = pelta::makeRef<pelta::PropertyBag>();
    del->writeProperty("ID", Variant(quarter));
    ASSERT_TRUE(call(*admin_, "DelNomLockedPeriod", del.get()).success);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_lockrules WHERE Lock_ID = ?1", {Variant(quarter)})
                  .toLong(),
              0);
}

}  // namespace
}  // namespace bll_test
