// A partner's persons and departments for the selectors, and the store made
// for a department of a consignee.
#include "platform/automation/guid.h"
#include "tests/bll/bll_support.h"

namespace bll_test {
namespace {

using pelta::PropertyBag;

class PartnerListsOpsTest : public BllTest {
protected:
    // Sends the operation through the admin connection with ID always set; NeedList is written
    // only when non-empty, so leaving it out and passing an empty string build the same request.
    Reply ask(const std::string& op, const std::string& id, const std::string& needList = {}) {
        PropertyBag req;
        req.writeProperty("ID", Variant(id));
        if (!needList.empty()) req.writeProperty("NeedList", Variant(needList));
        return call(*admin_, op, &req);
    }
    // Partners are found by their Code, so each test can reach a demo partner without knowing its
    // generated key.
    std::string partnerId(const std::string& code) {
        return scalar("SELECT ID FROM nom_contragents WHERE Code = ?1", {Variant(code)}).toString();
    }
    // Opens a separate database handle on path_ for each statement instead of going through
    // admin_, and drops it once the statement has run.
    void exec(const std::string& sql) {
        auto db = pelta::bll::openDatabase(path_);
        db->execute(sql);
    }
    // Returns the Name column of the answer's "List" in the order the rows come, so tests can
    // check the order as well as the content.
    std::vector<std::string> names(const Reply& r) {
        std::vector<std::string> out;
        auto rs = r.rs("List");
        // The early return keeps moveFirst from being called on an empty recordset; an answer
        // without rows gives an empty vector.
        if (rs->recordCount() == 0) return out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out.push_back(rs->value("Name").toString());
        return out;
    }
};

TEST_F(PartnerListsOpsTest, PersonsAndDepartmentsOfOnePartner) {
    const std::string cg = partnerId("1");
    // Two persons for the partner, one with IsActive 0; the assertion below expects that one to be
    // left out of the answer.
    exec(
        "INSERT INTO nom_cgpersons (ID, Cg_ID, Name, IsActive) VALUES "
        "('{A0000000-0000-4000-8000-000000000001}', '" +
        cg +
        "', 'Неактивен', 0), "
        "('{A0000000-0000-4000-8000-000000000002}', '" +
        cg + "', 'Анна', 1)");
    // D2/Юг is inserted before D1/Вход, so the expected order Вход, Юг shows the answer is sorted
    // rather than in insertion order; Вход comes first by both code and name, so either sort
    // passes.
    exec(
        "INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name) VALUES "
        "('{A0000000-0000-4000-8000-000000000003}', '" +
        cg +
        "', 'D2', 'Юг'), "
        "('{A0000000-0000-4000-8000-000000000004}', '" +
        cg + "', 'D1', 'Вход')");
    Reply persons = ask("GetNomCgPersons", cg);
    ASSERT_TRUE(persons.success);
    auto got = names(persons);
    ASSERT_EQ(got.size(), 2u) << "the demo person and Анна; no inactive one";
    EXPECT_EQ(got[0], "Анна");
    EXPECT_EQ(names(ask("GetNomCgDepartments", cg)), (std::vector<std::string>{"Вход", "Юг"}));
    // Partner "2" gets no department rows here, so its list comes back empty rather than failing.
    EXPECT_TRUE(names(ask("GetNomCgDepartments", partnerId("2"))).empty());
}

TEST_F(PartnerListsOpsTest, ADepartmentGetsAStoreOfItsOwnOnce) {
    const std::string cg = partnerId("3");
    // A fixed key, so the department can be named in the request and in the checks below.
    const std::string dep = "{A0000000-0000-4000-8000-000000000010}";
    // A store coded 41 is inserted first, so the generated code must be the next number: 41 + 1
    // gives the "42" checked below.
    exec(
        "INSERT INTO nom_stores (ID, Code, Name, IsActive) VALUES "
        "('{A0000000-0000-4000-8000-000000000011}', '41', 'Централен', 1)");
    exec("INSERT INTO nom_cgdepartments (ID, Cg_ID, Name) VALUES ('" + dep + "', '" + cg +
         "', 'Пазар')");
    const std::string partner =
        scalar("SELECT Name FROM nom_contragents WHERE ID = ?1", {Variant(cg)}).toString();
    // NeedList "ctxContragents" asks for the partner's list row in ListResult; the second call
    // sends no NeedList and is expected to carry none.
    Reply r = ask("GenerNomCgStoresFromConsigDep", dep, "ctxContragents");
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    auto store = r.rs("Store");
    ASSERT_EQ(store->recordCount(), 1);
    // The store name is the partner's name, " - ", then the department name: for this partner and
    // Пазар it reads "<partner> - Пазар".
    EXPECT_EQ(store->value("Name").toString(), partner + " - Пазар");
    EXPECT_EQ(store->value("Code").toString(), "42") << "after the highest numeric code";
    EXPECT_EQ(store->value("Cg_ID").toString(), cg);
    EXPECT_EQ(store->value("Dep_ID").toString(), dep);
    // The department's CgStore_ID must point at the store just made, which lets a later call find
    // the store and return it.
    EXPECT_EQ(
        scalar("SELECT CgStore_ID FROM nom_cgdepartments WHERE ID = ?1", {Variant(dep)}).toString(),
        store->value("ID").toString());
    ASSERT_EQ(r.rs("ListResult")->recordCount(), 1);
    EXPECT_EQ(r.rs("ListResult")->value("ID").toString(), cg);
    // Asked again, the department keeps its store.
    Reply again = ask("GenerNomCgStoresFromConsigDep", dep);
    // The second call must return the same store, and only one store may carry this Dep_ID.
    EXPECT_EQ(again.rs("Store")->value("ID").toString(), store->value("ID").toString());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_stores WHERE Dep_ID = ?1", {Variant(dep)}).toInt64(),
              1);
    EXPECT_FALSE(again.has("ListResult"));
    // A department of the same name elsewhere gets a name of its own.
    exec(
        "INSERT INTO nom_cgdepartments (ID, Cg_ID, Name) VALUES "
        "('{A0000000-0000-4000-8000-000000000012}', '" +
        cg + "', 'Пазар ')");
    // Inserted with a trailing space, then renamed, so two departments of the same partner end up
    // both named 'Пазар'.
    exec(
        "UPDATE nom_cgdepartments SET Name = 'Пазар' WHERE ID = "
        "'{A0000000-0000-4000-8000-000000000012}'");
    Reply other = ask("GenerNomCgStoresFromConsigDep", "{A0000000-0000-4000-8000-000000000012}");
    // The name clash with the first department's store is settled by appending " (2)".
    EXPECT_EQ(other.rs("Store")->value("Name").toString(), partner + " - Пазар (2)");
    // A department not saved has no store to get.
    EXPECT_EQ(ask("GenerNomCgStoresFromConsigDep", pelta::newGuidString()).bllError(), 18);
}

}  // namespace
}  // namespace bll_test
