// The import of a country's settlements, streets and quarters from a
// courier's service, run from the countries of the flat reference lists
// against the local courier service in process, over the real service: the
// pick of the courier, the progress window's steps, what the database holds
// afterwards, a second import, and imports cut off at each step.
#include "../framework/local_courier.h"
#include "bll/demo/demo_couriers.h"
#include "framework/extenders.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "framework/thread_tasks.h"
#include "library/contracts/Constants.h"
#include "library/flat/ctxFlat.h"
#include "screen_support.h"

namespace screentest {
namespace {

using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;

constexpr const char* kDone = "Импорт от SOAP услуга на куриер приключи успешно";

class CourierImportTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto db = pelta::bll::openDatabase(dbFile_);
        pelta::bll::Transaction tx(*db, true);
        pelta::bll::generateCouriersDemo(*db, 1);
        tx.commit();
    }
    void TearDown() override {
        close();
        courier.reset();
        ScreenTest::TearDown();
    }

    // A courier service of `settlements` settlements; the demo couriers'
    // configurations point at it.
    void serve(int settlements, std::string failMember = {}, int failAt = 0) {
        pelta::courier::ServerOptions o;
        o.settlements = settlements;
        o.failMember = std::move(failMember);
        o.failAt = failAt;
        courier = std::make_unique<fwtest::LocalCourier>(o);
        configure("KU1", "speedy", "demo", courier->url() + "/speedy");
        configure("KU2", "rapido", "demo", courier->url() + "/rapido");
    }
    void configure(const char* code, const char* type, const char* pass,
                   const std::string& endPoint) {
        pelta::PropertyBag config;
        config.writeProperty("Type", pelta::Variant(type));
        config.writeProperty("User", pelta::Variant("demo"));
        config.writeProperty("Pass", pelta::Variant(pass));
        config.writeProperty("EndPoint", pelta::Variant(endPoint));
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare("UPDATE nom_contragents SET ServiceConfig = ?1 WHERE Code = ?2");
        st->bind(1, pelta::Variant(config.contents()));
        st->bindText(2, code);
        st->step();
    }

    // The countries' kind, standing on `country`.
    void openCountries(const std::string& country = "България") {
        listObject = openList("PeltaNom15.ctxFlat");
        flat = pelta::Ref<ctxFlat>(pelta::query<ctxFlat>(listObject.get()));
        ASSERT_TRUE(flat);
        ASSERT_TRUE(flat->FormExtender()->Refresh());
        auto* tree = dynamic_cast<pelta::fw::TreeExtender*>(flat->KindsTree());
        ASSERT_TRUE(tree->SelectNode("34#"));
        auto* g = grid(flat->GridExtender());
        auto rows = g->view()->clone();
        rows->setFilter("Name = '" + country + "'");
        ASSERT_EQ(rows->recordCount(), 1);
        rows->moveFirst();
        ASSERT_TRUE(g->SetCurrentBookmark(rows->bookmark()));
    }
    void close() {
        if (flat) {
            bool cancel = false;
            flat->QueryTerminate(cancel);
            flat->Terminate();
        }
        flat.reset();
        listObject.reset();
    }

    static FooterExtender* footerOf(FormExtender& f) {
        auto footers = pelta::fw::services()->footersOfOwner(f.owner());
        return footers.empty() ? nullptr : footers.front();
    }
    static pelta::fw::GridExtender* gridOf(FormExtender& f) {
        auto grids = pelta::fw::services()->gridsOfOwner(f.owner());
        return grids.empty() ? nullptr : grids.front();
    }
    // The person chooses the courier of `name` in the pick dialog.
    void scriptPick(const std::string& name, std::vector<std::string>* offered = nullptr) {
        agent->answerModalForm(
            [name, offered](FormExtender& f) {
                auto* g = gridOf(f);
                ASSERT_NE(g, nullptr);
                auto rows = g->Rows()->clone();
                for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
                    const std::string shown = rows->value("Name").toString();
                    if (offered) offered->push_back(shown);
                    if (shown == name) {
                        ASSERT_TRUE(g->SetCurrentBookmark(rows->bookmark()));
                    }
                }
                footerOf(f)->click(kFooterConfirm);
            },
            "Импорт от SOAP услуга");
    }
    // The person watches the progress window until it ends by itself, or
    // presses its cancel once `stopAt` holds; `seen` collects each status
    // text shown.
    void scriptProgress(std::vector<std::string>& seen,
                        std::function<bool(FooterExtender&)> stopAt = {}) {
        agent->answerModalForm(
            [&seen, stopAt](FormExtender& f) {
                FooterExtender* footer = footerOf(f);
                ASSERT_NE(footer, nullptr);
                for (int i = 0; i < 6000 && !f.modalEnded(); ++i) {
                    if (seen.empty() || seen.back() != footer->StatusText())
                        seen.push_back(footer->StatusText());
                    if (stopAt && stopAt(*footer)) {
                        footer->click(kFooterCancel);
                        break;
                    }
                    pelta::fw::runThreadTasks(std::chrono::milliseconds(20));
                }
                seen.push_back(footer->StatusText());
            },
            "Импорт от SOAP услуга от ");
    }
    void runImport() { form(flat->FormExtender())->Execute(ctxFlat::kCmdCourierImport); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& p : agent->prompts())
            if (p.kind != pelta::fw::PromptKind::ModalForm) out.push_back(p.text);
        return out;
    }

    // What the database holds of Bulgaria's settlements and streets and of
    // the couriers' codes.
    struct Held {
        int64_t cities, streets, codes;
        bool operator==(const Held&) const = default;
    };
    Held held() {
        return {count("SELECT COUNT(*) FROM nom_cities c JOIN nom_countries k ON "
                      "k.ID = c.Country_ID WHERE k.Name = 'България'"),
                count("SELECT COUNT(*) FROM nom_streets s JOIN nom_cities c ON c.ID = s.City_ID "
                      "JOIN nom_countries k ON k.ID = c.Country_ID WHERE k.Name = 'България'"),
                count("SELECT COUNT(*) FROM nom_couriercodes")};
    }
    std::string text(const std::string& sql, const pelta::Variant& p1 = {}) {
        pelta::Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }

    std::unique_ptr<fwtest::LocalCourier> courier;
    pelta::ObjectRef listObject;
    pelta::Ref<ctxFlat> flat;
};

TEST_F(CourierImportTest, TheCommandIsOfferedOnlyWithTheCountries) {
    serve(40);
    openCountries();
    auto* f = form(flat->FormExtender());
    EXPECT_TRUE(f->command(ctxFlat::kCmdCourierImport)->visible);
    EXPECT_TRUE(f->command(ctxFlat::kCmdCourierImport)->enabled);
    ASSERT_TRUE(dynamic_cast<pelta::fw::TreeExtender*>(flat->KindsTree())->SelectNode("52#"));
    EXPECT_FALSE(f->command(ctxFlat::kCmdCourierImport)->visible);
    // Run anyway on another kind: nothing is asked.
    runImport();
    EXPECT_TRUE(agent->prompts().empty());
}

// Forty settlements: the five towns the demo holds are matched, so are the
// five streets each of them holds and the demo's "ул. Оборище", "жк Изток"
// of София, "жк Младост", "жк Възраждане" of Варна, "ул. Оборище" of Бургас
// and "жк Възраждане" of Русе (31 streets); the other 35 settlements and
// 158 - 31 = 127 streets are new, and every one of the 40 settlements and
// 158 streets gets the courier's code.
TEST_F(CourierImportTest, ASpeedyImportAddsTheSettlementsAndStreetsTheDatabaseLacks) {
    serve(40);
    openCountries();
    const Held before = held();
    std::vector<std::string> offered, seen;
    scriptPick("Спиди Демо", &offered);
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    EXPECT_EQ(offered, (std::vector<std::string>{"Рапидо Демо", "Спиди Демо"}));
    EXPECT_EQ(messages(), std::vector<std::string>{kDone});
    const Held after = held();
    EXPECT_EQ(after.cities - before.cities, 35);
    EXPECT_EQ(after.streets - before.streets, 127);
    EXPECT_EQ(after.codes - before.codes, 198);
    // The person saw the streets' count grow, settlement by settlement.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Получаване улици/квартали: 1 - 40"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Получаване улици/квартали: 40 - 40"),
              seen.end());
    EXPECT_EQ(seen.back(), "Запис данни: 162");

    // A village's parent is the town of its municipality: the demo's Русе
    // for the first villages, the new Борград for those after it; the
    // courier's own identifiers never reach Parent_ID.
    const std::string ruse =
        text("SELECT ID FROM nom_cities WHERE Name = 'Русе' AND NamePrefix = 'гр.' AND Code = '5'");
    ASSERT_FALSE(ruse.empty());
    EXPECT_EQ(text("SELECT Parent_ID FROM nom_cities WHERE Name = 'Златово'"), ruse);
    const std::string borgrad = text("SELECT ID FROM nom_cities WHERE Name = 'Борград'");
    ASSERT_FALSE(borgrad.empty());
    EXPECT_EQ(text("SELECT Parent_ID FROM nom_cities WHERE Name = 'Бор''ица'"), borgrad);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cities WHERE Parent_ID LIKE '1000%'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cities WHERE Parent_ID = ?1", pelta::Variant(ruse)),
              15);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cities WHERE Parent_ID = ?1", pelta::Variant(borgrad)), 19);
    // The new rows as the flat editor shows them: a town is of type 2, a
    // quarter of type 2, with the courier's EKNM and postal code.
    EXPECT_EQ(text("SELECT SettlementType || '|' || EKNM || '|' || PostalCode || '|' || "
                   "Municipality || '|' || Region FROM nom_cities WHERE Name = 'Борград'"),
              "2|10140|2010|Борград|Габрово");
    EXPECT_EQ(text("SELECT StreetType FROM nom_streets WHERE Name = 'Изток' AND City_ID = ?1",
                   pelta::Variant(borgrad)),
              "2");
    // The courier's code of the matched София is its identifier 10001.
    EXPECT_EQ(text("SELECT c.Name FROM nom_couriercodes k JOIN nom_cities c ON c.ID = k.Nom_ID "
                   "WHERE k.NomType = 52 AND k.Code = '10001'"),
              "София");
}

TEST_F(CourierImportTest, ASecondImportAddsNothingAndARapidoImportMatchesTheSameRows) {
    serve(40);
    openCountries();
    std::vector<std::string> seen;
    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    const Held first = held();

    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    EXPECT_EQ(held(), first);
    EXPECT_EQ(seen.back(), "Запис данни: 0");

    // Another courier finds every row by its names and adds only its codes.
    scriptPick("Рапидо Демо");
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    const Held third = held();
    EXPECT_EQ(third.cities, first.cities);
    EXPECT_EQ(third.streets, first.streets);
    EXPECT_EQ(third.codes, first.codes + 198);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cities WHERE Name = 'Бел''ево'"), 1);

    // A town renamed since is still the courier's town, by its code.
    execute("UPDATE nom_cities SET Name = 'Борград (център)' WHERE Name = 'Борград'");
    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    EXPECT_EQ(held(), third);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cities WHERE Name = 'Борград'"), 0);
}

// A name with an apostrophe is one quoted literal: the settlement the
// database held under it is matched, not added again nor refused.
TEST_F(CourierImportTest, NamesWithApostrophesMatchTheRowsTheDatabaseHolds) {
    serve(40);
    const std::string bulgaria = text("SELECT ID FROM nom_countries WHERE Name = 'България'");
    execute(
        "INSERT INTO nom_cities (ID, Name, NamePrefix, Municipality, Region, Country_ID) VALUES "
        "('{0A000000-0000-4000-8000-000000000001}', 'Бел''ево', 'с.', 'Русе', 'Русе', ?1)",
        pelta::Variant(bulgaria));
    // A look-alike without the apostrophe is another settlement.
    execute(
        "INSERT INTO nom_cities (ID, Name, NamePrefix, Municipality, Region, Country_ID) VALUES "
        "('{0A000000-0000-4000-8000-000000000002}', 'Белево', 'с.', 'Русе', 'Русе', ?1)",
        pelta::Variant(bulgaria));
    openCountries();
    const Held before = held();
    std::vector<std::string> seen;
    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK, kDone);
    runImport();
    EXPECT_EQ(held().cities - before.cities, 34);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cities WHERE Name = 'Бел''ево'"), 1);
    EXPECT_EQ(text("SELECT Nom_ID FROM nom_couriercodes WHERE NomType = 52 AND Code = '10017'"),
              "{0A000000-0000-4000-8000-000000000001}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_couriercodes WHERE Nom_ID = "
                    "'{0A000000-0000-4000-8000-000000000002}'"),
              0);
    // Every town's "ул. Жан д'Арк".
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_streets WHERE Name = 'Жан д''Арк'"), 6);
}

TEST_F(CourierImportTest, WithoutCouriersOrWithABadConfigurationNothingRuns) {
    serve(40);
    execute(
        "UPDATE nom_contragents SET CgType_ID = (SELECT ID FROM nom_cgtypes WHERE Code = 'CL') "
        "WHERE Code IN ('KU1', 'KU2')");
    openCountries();
    agent->answer(vbOK, "Липсват контрагенти от тип Куриер");
    runImport();
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Липсват контрагенти от тип Куриер за връзка с куриерска SOAP услуга"});
    close();

    execute(
        "UPDATE nom_contragents SET CgType_ID = (SELECT ID FROM nom_cgtypes WHERE Code = 'KU') "
        "WHERE Code IN ('KU1', 'KU2')");
    configure("KU1", "fedex", "demo", courier->url());
    openCountries();
    const Held before = held();
    scriptPick("Спиди Демо");
    agent->answer(vbOK, "Невалидна конфигурация");
    runImport();
    EXPECT_EQ(messages().back(), "Невалидна конфигурация за връзка с куриерска SOAP услуга");
    EXPECT_EQ(held(), before);
}

TEST_F(CourierImportTest, ACountryTheCourierDoesNotServeIsSaidSo) {
    serve(40);
    openCountries("Сърбия");
    const Held before = held();
    std::vector<std::string> seen;
    scriptPick("Рапидо Демо");
    scriptProgress(seen);
    agent->answer(vbOK, "Сърбия");
    runImport();
    EXPECT_EQ(messages().back(), "Държава 'Сърбия' не се обслужва от куриерската услуга");
    EXPECT_EQ(held(), before);
}

// Cut off at any step, the import writes nothing: the person stops it while
// the streets come, the courier fails in each of the first three steps, or
// the service refuses the one write at the end (a trigger refuses the last
// courier code, after the cities and streets went in).
TEST_F(CourierImportTest, AnImportCutOffAtAnyStepWritesNothing) {
    serve(40);
    openCountries();
    const Held before = held();
    std::vector<std::string> seen;
    scriptPick("Спиди Демо");
    scriptProgress(seen, [](FooterExtender& footer) {
        return footer.StatusText() == "Получаване улици/квартали: 12 - 40";
    });
    runImport();
    EXPECT_EQ(seen.back(), "Получаване улици/квартали: 12 - 40");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(held(), before);
    close();

    struct Fault {
        const char* member;
        int at;
        const char* courier;
    };
    for (const Fault& fault :
         {Fault{"GetAddressNomenclature", 1, "Спиди Демо"}, Fault{"GetCities", 1, "Рапидо Демо"},
          Fault{"ListQuarters", 7, "Спиди Демо"}, Fault{"GetStreets", 40, "Рапидо Демо"}}) {
        serve(40, fault.member, fault.at);
        openCountries();
        const size_t shown = messages().size();
        scriptPick(fault.courier);
        scriptProgress(seen);
        agent->answer(vbOK, "временно не е достъпна");
        runImport();
        ASSERT_EQ(messages().size(), shown + 1) << fault.member;
        EXPECT_EQ(messages().back(),
                  "Грешка от куриерска SOAP услуга:\r\nКуриерската услуга временно не е достъпна")
            << fault.member;
        EXPECT_EQ(courier->counts.failed.load(), 1) << fault.member;
        EXPECT_EQ(held(), before) << fault.member;
        close();
    }

    // A wrong password: the courier's own words.
    serve(40);
    configure("KU1", "speedy", "wrong", courier->url() + "/speedy");
    openCountries();
    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK, "парола");
    runImport();
    EXPECT_EQ(messages().back(),
              "Грешка от куриерска SOAP услуга:\r\nНевалидно потребителско име или парола");
    EXPECT_EQ(held(), before);
    close();

    execute(
        "CREATE TRIGGER tr_refuse_code BEFORE INSERT ON nom_couriercodes WHEN NEW.Code = '1002115' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    openCountries();
    scriptPick("Спиди Демо");
    scriptProgress(seen);
    agent->answer(vbOK);
    runImport();
    EXPECT_NE(messages().back(), kDone);
    EXPECT_EQ(held(), before);
}

}  // namespace
}  // namespace screentest
