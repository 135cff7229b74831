// The persons and departments selectors of a partner, made by name and
// shown through the framework as an editor shows them.
#include "framework/extenders.h"
#include "library/partners/frmCgSelectors.h"
#include "partners_support.h"

namespace screentest {
namespace {

// Fixture that builds the persons and departments selectors through the form dispatcher and shows
// them as an editor would, with the agent answering which row is picked.
class PartnerSelectorsTest : public PartnersScreenTest {
protected:
    template <class T>
    pelta::Ref<T> made(const std::string& name, pelta::Object* owner, const std::string& param) {
        // Each call makes its own dispatcher from the registered class name and asks it for the
        // form by name.
        auto dispatcher =
            pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
        std::string asked = name;
        // query<T> leaves the Ref empty when the form is not a T, and the EXPECT below reports
        // that with the form's name.
        pelta::Ref<T> selector(pelta::query<T>(dispatcher->GetForm(asked).get()));
        EXPECT_TRUE(selector) << name;
        // Init is skipped on an empty selector, so started is false and the caller gets the empty
        // Ref back.
        const bool started = selector && selector->Init(owner, param);
        EXPECT_TRUE(started) << name;
        return selector;
    }
    void exec(const std::string& sql) {
        // Opens the test database file on each call and runs the statement directly, without going
        // through the screen.
        auto db = pelta::bll::openDatabase(dbFile_);
        db->execute(sql);
    }
    // Shown as the framework shows it; the key and name chosen.
    std::pair<std::string, std::string> choose(cCgRowsSelector* s) {
        pelta::Variant result, id, name, item;
        if (!pelta::fw::services()->ShowSelector(s, {}, result)) return {"<none>", ""};
        if (!s->GetNextItem(id, name, item)) return {C2Str(result), "<no item>"};
        // The key the framework returned must be the same as the first item's key.
        EXPECT_EQ(C2Str(result), C2Str(id));
        return {C2Str(id), C2Str(name)};
    }
};

TEST_F(PartnerSelectorsTest, APersonOfThePartnerIsChosenAndTheChoiceCanBeCleared) {
    const std::string cg = partnerId("1");
    exec(
        "INSERT INTO nom_cgpersons (ID, Cg_ID, Name, IsActive) VALUES "
        "('{A1000000-0000-4000-8000-000000000001}', '" +
        cg +
        "', 'Анна Боева', 1), "
        "('{A1000000-0000-4000-8000-000000000002}', '" +
        cg + "', 'Неактивна', 0)");
    auto* d = openPartner("1");
    auto persons = made<cCgRowsSelector>("frmPersonsSelector", d, cg);
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->typeName(), "frmPersonsSelector");
    EXPECT_EQ(persons->FormExtender()->Caption(), "Избор");
    agent->answerSelector("Name = 'Анна Боева'");
    EXPECT_EQ(choose(persons.get()), (std::pair<std::string, std::string>{
                                         "{A1000000-0000-4000-8000-000000000001}", "Анна Боева"}));
    auto* grid = dynamic_cast<pelta::fw::GridExtender*>(persons->GridExtender());
    // The inactive person inserted above is left out of the list.
    EXPECT_EQ(grid->rowCount(), 2) << "the demo person and Анна, no inactive one";
    // Reset rewinds to the chosen row; nothing more after it.
    pelta::Variant id, name, item;
    // choose() already read the one item, so none is left until Reset.
    EXPECT_FALSE(persons->GetNextItem(id, name, item));
    EXPECT_TRUE(persons->Reset());
    EXPECT_TRUE(persons->GetNextItem(id, name, item));
    EXPECT_EQ(C2Str(name), "Анна Боева");
    pelta::Variant found;
    EXPECT_FALSE(persons->QuickFind("Анна", found));
    // The footer's first button clears the choice: an empty answer.
    dynamic_cast<pelta::fw::FooterExtender*>(persons->Footer())
        ->click(cCgRowsSelector::kButtonClear);
    pelta::Variant current, search, result;
    // After the clear, the select still succeeds, but with an empty key and no item to read.
    EXPECT_TRUE(persons->ShowSelect(current, search, result));
    EXPECT_EQ(C2Str(result), "");
    EXPECT_FALSE(persons->GetNextItem(id, name, item));
    // Terminate comes first, then Unload, in both tests.
    persons->Terminate();
    persons->Unload();
}

TEST_F(PartnerSelectorsTest, DepartmentsFollowThePartnerAndNoneWithoutOne) {
    const std::string one = partnerId("1"), two = partnerId("2");
    exec(
        "INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name) VALUES "
        "('{A1000000-0000-4000-8000-000000000011}', '" +
        one +
        "', 'D1', 'Север'), "
        "('{A1000000-0000-4000-8000-000000000012}', '" +
        one +
        "', 'D2', 'Юг'), "
        "('{A1000000-0000-4000-8000-000000000013}', '" +
        two + "', 'D3', 'Изток')");
    auto* d = openPartner("1");
    auto deps = made<frmDepartmentsSelector>("frmDepartmentsSelector", d, "");
    ASSERT_TRUE(deps);
    // No partner chosen: an empty list, and nothing to confirm.
    pelta::Variant current, search, result, id, name, item;
    // Made with an empty partner, the select fails and leaves result empty.
    EXPECT_FALSE(deps->ShowSelect(current, search, result));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(deps->GetNextItem(id, name, item));
    EXPECT_EQ(dynamic_cast<pelta::fw::GridExtender*>(deps->GridExtender())->rowCount(), 0);

    // The current department is the row the list stands on.
    deps->InitCgAndDep(one, "{A1000000-0000-4000-8000-000000000012}");
    EXPECT_TRUE(deps->ShowSelect(current, search, result));
    EXPECT_EQ(C2Str(result), "{A1000000-0000-4000-8000-000000000012}");
    agent->answerSelector("Code = 'D1'");
    EXPECT_EQ(choose(deps.get()).second, "Север");
    // Another partner between two openings: its own departments.
    deps->InitCgAndDep(two, "");
    agent->answerSelector("Code = 'D3'");
    EXPECT_EQ(choose(deps.get()).second, "Изток");
    EXPECT_EQ(dynamic_cast<pelta::fw::GridExtender*>(deps->GridExtender())->rowCount(), 1);
    deps->Terminate();
    deps->Unload();
}

}  // namespace
}  // namespace screentest
