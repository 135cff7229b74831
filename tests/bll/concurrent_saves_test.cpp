// Two service instances on one server database, each with a connection of
// its own as two processes serving two sets of workstations have: a save
// over a change the other made since its read is refused and loses nothing,
// and saves from both at once keep every rule of one instance: codes
// numbered apart, a name or code given once, a record deleted while the
// other saves it gone with one clear outcome. On the server named by
// PELTA_TEST_PG, whichever engine the other tests run on; skipped without
// one (a file's writers are covered by the tests of one instance).
#include <barrier>
#include <set>
#include <thread>

#include "items_support.h"
#include "partners_support.h"

namespace bll_test {
namespace {

using pelta::bll::Connection;

class ConcurrentSavesTest : public ItemDetailsBllTest {
protected:
    void SetUp() override {
        if (testServer().empty()) GTEST_SKIP() << "PELTA_TEST_PG names no server";
        ItemDetailsBllTest::SetUp();
        // The other instance, with its own connection and log.
        otherLog_ = std::make_shared<RecordingLogger>();
        other_ = Connection::open(path_, "admin", otherLog_);
        measure_ = scalar("SELECT Measure_ID FROM nom_items WHERE Code = '0000001'").toString();
    }
    void TearDown() override {
        if (testServer().empty()) return;
        other_.reset();
        ItemDetailsBllTest::TearDown();
    }
    std::string testServer() const override {
        const char* server = std::getenv("PELTA_TEST_PG");
        return server ? server : "";
    }

    static Reply readOn(Connection& c, const std::string& id) {
        pelta::PropertyBag request;
        request.writeProperty("ID", Variant(id));
        request.writeProperty("Referentials", Variant(false));
        return call(c, "GetNomItemsDetails", &request);
    }
    Reply saveOn(Connection& c, const Reply& r, const std::string& id) {
        return call(c, "UpdNomItemsDetails", saveOf(r, id).get());
    }
    // A new item as its form starts one, saved: the code left empty is
    // numbered by the service.
    Reply addItem(Connection& c, const std::string& name, const std::string& code = {}) {
        Reply r = readOn(c, "");
        auto head = r.rs("Head");
        head->addNew();
        head->setValue("Name", Variant(name));
        head->setValue("Code", code.empty() ? Variant() : Variant(code));
        head->setValue("Measure_ID", Variant(measure_));
        head->update();
        return saveOn(c, r, "");
    }
    int64_t count(const std::string& sql, const std::vector<Variant>& params = {}) {
        return scalar(sql, params).toInt64();
    }
    // Runs `work(instance, step)` for steps 0..n-1 on both instances at
    // once, each in a thread of its own, meeting before every step so that
    // their calls collide.
    template <class F>
    void together(int n, F&& work) {
        std::barrier meet(2);
        auto run = [&](int instance) {
            for (int step = 0; step < n; ++step) {
                meet.arrive_and_wait();
                work(instance, step);
            }
        };
        std::thread second(run, 1);
        run(0);
        second.join();
    }
    Connection& instance(int n) { return n == 0 ? *admin_ : *other_; }

    std::shared_ptr<RecordingLogger> otherLog_;
    Ref<Connection> other_;
    std::string measure_;
};

// Both instances open the same item and change it; the second to save
// would overwrite the first's change unseen and is refused with nothing
// written, and the first's change is what the database holds.
TEST_F(ConcurrentSavesTest, TheLaterSaveOfTheSameItemIsRefusedAndTheEarlierKept) {
    const std::string id = itemId("0000008");
    Reply first = readOn(*admin_, id);
    Reply second = readOn(*other_, id);
    first.rs("Head")->setValue("Name", Variant("Промяна от първия"));
    first.rs("Head")->update();
    second.rs("Head")->setValue("Name", Variant("Промяна от втория"));
    second.rs("Head")->update();
    addRow(*second.rs("BarCodes"), {{"Code", Variant("9990000000017")}});

    ASSERT_EQ(saveOn(*admin_, first, id).bllError(), 0);
    const std::string before = dump(path_);
    // Told to the user only: nothing goes to the process's error output.
    ::testing::internal::CaptureStderr();
    Reply refused = saveOn(*other_, second, id);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(refused.bllError(), 18);
    EXPECT_EQ(refused.get("BllTable"), Variant("nom_items"));
    EXPECT_EQ(dump(path_), before);
    EXPECT_EQ(scalar("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(id)}).toString(),
              "Промяна от първия");

    // A change of a list alone stamps the item, so it is refused the same.
    Reply third = readOn(*admin_, id);
    Reply fourth = readOn(*other_, id);
    addRow(*third.rs("BarCodes"), {{"Code", Variant("9990000000024")}});
    addRow(*fourth.rs("BarCodes"), {{"Code", Variant("9990000000031")}});
    ASSERT_EQ(saveOn(*admin_, third, id).bllError(), 0);
    EXPECT_EQ(saveOn(*other_, fourth, id).bllError(), 18);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes WHERE BarCode = '9990000000024'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes WHERE BarCode = '9990000000031'"), 0);

    // Read again, the other's change goes through.
    Reply fresh = readOn(*other_, id);
    addRow(*fresh.rs("BarCodes"), {{"Code", Variant("9990000000031")}});
    EXPECT_EQ(saveOn(*other_, fresh, id).bllError(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes WHERE BarCode = '9990000000031'"), 1);
}

// Both instances add one to the same item's priority again and again, each
// reading before it saves and reading again when refused: every addition
// that was answered as saved is in the database, none twice.
TEST_F(ConcurrentSavesTest, NoAdditionIsLostWhenBothSaveTheSameItemAtOnce) {
    const std::string id = itemId("0000009");
    admin_->database().execute("UPDATE nom_items SET Priority = 0 WHERE Code = '0000009'");
    constexpr int kSteps = 25;
    int saved[2] = {0, 0}, refused[2] = {0, 0}, other[2] = {0, 0};
    together(kSteps, [&](int n, int) {
        for (;;) {
            Reply r = readOn(instance(n), id);
            auto head = r.rs("Head");
            head->setValue("Priority", Variant(head->value("Priority").toLong() + 1));
            head->update();
            const int32_t answer = saveOn(instance(n), r, id).bllError();
            if (answer == 0) {
                ++saved[n];
                return;
            }
            (answer == 18 ? refused[n] : other[n]) += 1;
            if (answer != 18) return;
        }
    });
    EXPECT_EQ(other[0] + other[1], 0) << "every refusal is a change by the other";
    EXPECT_EQ(saved[0], kSteps);
    EXPECT_EQ(saved[1], kSteps);
    EXPECT_EQ(scalar("SELECT Priority FROM nom_items WHERE ID = ?1", {Variant(id)}).toLong(),
              2 * kSteps);
    EXPECT_TRUE(logger_->lines.empty()) << logger_->lines.front();
    EXPECT_TRUE(otherLog_->lines.empty()) << otherLog_->lines.front();
}

// New items with empty codes from both instances at once each get a number
// of their own, one above the other's.
TEST_F(ConcurrentSavesTest, EmptyCodesSavedAtOnceAreNumberedApart) {
    const int64_t items = count("SELECT COUNT(*) FROM nom_items");
    const int64_t highest =
        count("SELECT MAX(CAST(Code AS INTEGER)) FROM nom_items WHERE Code NOT GLOB '*[^0-9]*'");
    constexpr int kSteps = 25;
    int answers[2] = {0, 0};
    together(kSteps, [&](int n, int step) {
        const std::string name =
            std::string(n == 0 ? "Първи " : "Втори ") + "нов артикул " + std::to_string(step);
        answers[n] += addItem(instance(n), name).bllError() == 0 ? 1 : 0;
    });
    EXPECT_EQ(answers[0], kSteps);
    EXPECT_EQ(answers[1], kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items"), items + 2 * kSteps);
    // The new codes are exactly the numbers that follow the highest.
    std::set<int64_t> codes;
    auto st = admin_->database().prepare(
        "SELECT Code FROM nom_items WHERE Name LIKE 'Първи нов%' OR Name LIKE 'Втори нов%'");
    while (st->step())
        codes.insert(std::stoll(std::string(st->text(0))));
    ASSERT_EQ(codes.size(), 2u * kSteps);
    EXPECT_EQ(*codes.begin(), highest + 1);
    EXPECT_EQ(*codes.rbegin(), highest + 2 * kSteps);
}

// A partner is kept by the same rules: the later of two saves over one read
// is refused and the earlier kept, and new partners saved from both at once
// take codes of their own.
TEST_F(ConcurrentSavesTest, APartnersLaterSaveIsRefusedAndNewPartnersAreNumberedApart) {
    const std::string id = scalar("SELECT ID FROM nom_contragents WHERE Code = '4'").toString();
    Reply first = partnerDetails(*admin_, id);
    Reply second = partnerDetails(*other_, id);
    first.rs("Head")->setValue("Name", Variant("Промяна от първия ЕООД"));
    first.rs("Head")->update();
    second.rs("Head")->setValue("Note", Variant("бележка от втория"));
    second.rs("Head")->update();
    ASSERT_EQ(savePartner(*admin_, first).bllError(), 0);
    const std::string before = dump(path_);
    EXPECT_EQ(savePartner(*other_, second).bllError(), 18);
    EXPECT_EQ(dump(path_), before);
    EXPECT_EQ(scalar("SELECT Name FROM nom_contragents WHERE ID = ?1", {Variant(id)}).toString(),
              "Промяна от първия ЕООД");

    const int64_t partners = count("SELECT COUNT(*) FROM nom_contragents");
    const std::string client = scalar("SELECT ID FROM nom_cgtypes WHERE Code = 'CL'").toString();
    constexpr int kSteps = 10;
    int answers[2] = {0, 0};
    together(kSteps, [&](int n, int step) {
        Reply r = partnerDetails(instance(n), "");
        auto head = r.rs("Head");
        head->addNew();
        head->setValue("ID", Variant(pelta::newGuidString()));
        head->setValue("Name", Variant(std::string(n == 0 ? "Първи" : "Втори") + " нов партньор " +
                                       std::to_string(step)));
        head->setValue("Address", Variant("гр. Враца"));
        head->setValue("IsActive", Variant(true));
        head->setValue("CgType_ID", Variant(client));
        head->update();
        answers[n] += savePartner(instance(n), r).bllError() == 0 ? 1 : 0;
    });
    EXPECT_EQ(answers[0], kSteps);
    EXPECT_EQ(answers[1], kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents"), partners + 2 * kSteps);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT Code) FROM nom_contragents WHERE Name LIKE '% нов "
                    "партньор %'"),
              2 * kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE Name LIKE '% нов партньор %' AND "
                    "(Code IS NULL OR Code = '')"),
              0);
}

// The same name, then the same code, from both instances at once: one is
// saved and the other refused by the rule it breaks, never both written.
TEST_F(ConcurrentSavesTest, AShareOfANameOrCodeSavedAtOnceGoesToOneOnly) {
    constexpr int kSteps = 20;
    int nameAnswers[2][2] = {{0, 0}, {0, 0}};  // [instance][saved, refused 11]
    int codeAnswers[2][2] = {{0, 0}, {0, 0}};  // [instance][saved, refused 10]
    int strays = 0;
    together(kSteps, [&](int n, int step) {
        const int32_t byName = addItem(instance(n), "Общо име " + std::to_string(step)).bllError();
        if (byName == 0 || byName == 11)
            ++nameAnswers[n][byName == 0 ? 0 : 1];
        else
            ++strays;
        const std::string name =
            std::string(n == 0 ? "Първи " : "Втори ") + "с общ код " + std::to_string(step);
        const int32_t byCode = addItem(instance(n), name, "ОК-" + std::to_string(step)).bllError();
        if (byCode == 0 || byCode == 10)
            ++codeAnswers[n][byCode == 0 ? 0 : 1];
        else
            ++strays;
    });
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(nameAnswers[0][0] + nameAnswers[1][0], kSteps);
    EXPECT_EQ(nameAnswers[0][1] + nameAnswers[1][1], kSteps);
    EXPECT_EQ(codeAnswers[0][0] + codeAnswers[1][0], kSteps);
    EXPECT_EQ(codeAnswers[0][1] + codeAnswers[1][1], kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Name LIKE 'Общо име %'"), kSteps);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT Name) FROM nom_items WHERE Name LIKE 'Общо име %'"),
              kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Code LIKE 'ОК-%'"), kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Name LIKE '% с общ код %'"), kSteps);
    EXPECT_TRUE(logger_->lines.empty()) << logger_->lines.front();
    EXPECT_TRUE(otherLog_->lines.empty()) << otherLog_->lines.front();
}

// One instance deletes an item while the other saves it with a new barcode:
// either the save comes first and the delete takes the item with its
// barcode, or the delete comes first and the save is refused as a change
// by someone else. Either way the item is gone and nothing of it is left.
TEST_F(ConcurrentSavesTest, AnItemDeletedWhileTheOtherSavesItEndsOneWay) {
    constexpr int kSteps = 20;
    int savedFirst = 0, deletedFirst = 0, strays = 0;
    std::vector<std::string> ids;
    for (int step = 0; step < kSteps; ++step) {
        ASSERT_EQ(addItem(*admin_, "За триене " + std::to_string(step)).bllError(), 0);
        ids.push_back(scalar("SELECT ID FROM nom_items WHERE Name = ?1",
                             {Variant("За триене " + std::to_string(step))})
                          .toString());
    }
    std::vector<Reply> fetched;
    for (const std::string& id : ids)
        fetched.push_back(readOn(*other_, id));
    std::vector<int32_t> deleted(kSteps), saved(kSteps);
    together(kSteps, [&](int n, int step) {
        const std::string& id = ids[static_cast<size_t>(step)];
        if (n == 0) {
            pelta::PropertyBag del;
            del.writeProperty("ID", Variant(id));
            deleted[static_cast<size_t>(step)] = call(*admin_, "DelNomItems", &del).bllError();
        } else {
            Reply& r = fetched[static_cast<size_t>(step)];
            r.rs("Head")->setValue("Name", Variant("Запазен " + std::to_string(step)));
            r.rs("Head")->update();
            addRow(*r.rs("BarCodes"),
                   {{"Code", Variant("99800000" + std::to_string(10000 + step))}});
            saved[static_cast<size_t>(step)] = saveOn(*other_, r, id).bllError();
        }
    });
    for (int step = 0; step < kSteps; ++step) {
        const auto s = static_cast<size_t>(step);
        if (deleted[s] != 0)
            ++strays;
        else if (saved[s] == 0)
            ++savedFirst;
        else if (saved[s] == 18)
            ++deletedFirst;
        else
            ++strays;
    }
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(savedFirst + deletedFirst, kSteps);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Name LIKE 'За триене %' OR Name LIKE "
                    "'Запазен %'"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes WHERE BarCode LIKE '99800000%'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes b WHERE NOT EXISTS (SELECT 1 FROM "
                    "nom_items i WHERE i.ID = b.Itm_ID)"),
              0);
    EXPECT_TRUE(logger_->lines.empty()) << logger_->lines.front();
    EXPECT_TRUE(otherLog_->lines.empty()) << otherLog_->lines.front();
}

}  // namespace
}  // namespace bll_test
