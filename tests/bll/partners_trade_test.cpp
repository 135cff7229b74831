// What the partner editor reads of the other modules' documents: the
// documents of a partner counted per module, the quantities sold to it per
// product and store in a period, and its own price lists.
#include <map>

#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

// Fixture that writes its partners, stores and documents straight into the admin database, without
// going through the service. The tests then read them back through service calls.
class PartnerTradeBllTest : public BllTest {
protected:
    // The base SetUp has to run first because every helper below goes through admin_. The
    // quantities listed below are the ones the expectations in the tests add up.
    void SetUp() override {
        BllTest::SetUp();
        partner = add(
            "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES (?1, 'ТР-1', "
            "'Търговец тест', 'Пловдив', (SELECT ID FROM nom_cgtypes LIMIT 1))");
        other = add(
            "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES (?1, 'ТР-2', "
            "'Друг тест', 'Варна', (SELECT ID FROM nom_cgtypes LIMIT 1))");
        north = add("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'ТС1', 'Тест север')");
        south = add("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'ТС2', 'Тест юг')");
        // a and b are the first and second items by Code, whatever the base fixture seeded. sold()
        // names them A and B.
        a = scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
        b = scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1 OFFSET 1").toString();
        // Sales to the partner: 3 of A and 2 of B from the north on 05.03.2025,
        // 4 of A from the south on 20.03.2025, 10 of A from the north on 02.04.2025.
        doc(2, partner, north, pelta::makeDate(2025, 3, 5), {{a, 3}, {b, 2}});
        doc(2, partner, south, pelta::makeDate(2025, 3, 20), {{a, 4}});
        doc(2, partner, north, pelta::makeDate(2025, 4, 2), {{a, 10}});
        // A purchase from the partner and a sale to another are not its sales.
        doc(1, partner, north, pelta::makeDate(2025, 3, 10), {{a, 100}});
        // Same store and month as the partner's sales, but this 50 belongs to the other partner
        // and must never reach the partner's sums.
        doc(2, other, north, pelta::makeDate(2025, 3, 6), {{a, 50}});
        // Has no store and no rows, so it adds nothing to the quantities. It still shows in the
        // per-module count as 8:1.
        doc(8, partner, Variant::null(), pelta::makeDate(2025, 3, 11), {});
    }

    // Binds params to ?1, ?2 and so on in order, then steps once and reads no result.
    void exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
    }
    // Puts a new GUID first, as ?1, so the caller's params start at ?2. params is taken by value,
    // so the insert never touches the caller's vector.
    std::string add(const std::string& sql, std::vector<Variant> params = {}) {
        std::string id = pelta::newGuidString();
        params.insert(params.begin(), Variant(id));
        exec(sql, params);
        return id;
    }
    // Every header gets DocNo '1'. A null store Variant is bound as it stands. Each quantity is
    // stored scaled by 1e6, so 3 is written as 3000000.
    void doc(int module, const std::string& cg, const Variant& store, pelta::Date date,
             const std::vector<std::pair<std::string, int>>& rows) {
        const std::string d = add(
            "INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate, Cg_ID, Store_ID) VALUES (?1, "
            "?2, '1', ?3, ?4, ?5)",
            {Variant(module), Variant(date), Variant(cg), store});
        for (const auto& [itm, quantity] : rows)
            add("INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES (?1, ?2, ?3, ?4)",
                {Variant(d), Variant(itm), Variant(static_cast<double>(quantity) * 1e6)});
    }
    // The quantities sold, as "product/store=quantity;" with the products
    // and stores named A, B, N (north) and S (south).
    std::string sold(const std::string& stores, Variant fd, Variant td) {
        // Item and store lists are joined with \x01. In the tests, an empty Store string reads
        // every store, and a null FD or TD leaves that end of the period open.
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(partner));
        req->writeProperty("Items", Variant(a + "\x01" + b));
        req->writeProperty("Store", Variant(stores));
        req->writeProperty("FD", fd);
        req->writeProperty("TD", td);
        Reply r = call(*admin_, "GetNomItemsStoreSellQuo", req.get());
        EXPECT_TRUE(r.success);
        auto rs = r.rs("List");
        // The std::map sorts its keys, which fixes the output order as A/N, A/S, B/N. This keeps
        // the expected strings independent of the order in which the service returns rows.
        std::map<std::string, std::string> shown;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            // Any item other than a reads as B, and any store other than north reads as S.
            const std::string itm = rs->value("Itm_ID").toString() == a ? "A" : "B";
            const std::string sto = rs->value("Store_ID").toString() == north ? "N" : "S";
            // The expected strings need SellQuo in whole units, for example 3 rather than the
            // 3000000 that doc() stored.
            shown[itm + "/" + sto] = std::to_string(rs->value("SellQuo").toLong());
        }
        std::string out;
        for (const auto& [k, v] : shown)
            out += k + "=" + v + ";";
        return out;
    }

    std::string partner, other, north, south, a, b;
};

TEST_F(PartnerTradeBllTest, SoldQuantitiesArePerProductAndStoreInThePeriod) {
    using pelta::makeDate;
    // March across both stores gives A/N=3, A/S=4 and B/N=2. The April 10 falls outside the
    // period, and the purchase and the other partner's sale are excluded.
    EXPECT_EQ(sold("", Variant(makeDate(2025, 3, 1)), Variant(makeDate(2025, 3, 31))),
              "A/N=3;A/S=4;B/N=2;");
    // Both ends of the period are in it.
    EXPECT_EQ(sold(north, Variant(makeDate(2025, 3, 5)), Variant(makeDate(2025, 4, 2))),
              "A/N=13;B/N=2;");
    // Both stores with no dates gives every sale: A/N = 3 + 10 = 13, A/S = 4, B/N = 2.
    EXPECT_EQ(sold(north + "\x01" + south, Variant(), Variant()), "A/N=13;A/S=4;B/N=2;");
    // The period ends on 04.03, a day before the first sale, so nothing is sold in it.
    EXPECT_EQ(sold("", Variant(), Variant(makeDate(2025, 3, 4))), "");
    // The only south sale is on 20.03, a day before this period opens.
    EXPECT_EQ(sold(south, Variant(makeDate(2025, 3, 21)), Variant()), "");
}

// Only the partner's documents are counted: one purchase, three sales and one module 8 document.
// The other partner's sale is not.
TEST_F(PartnerTradeBllTest, TheDetailsCountThePartnersDocumentsPerModule) {
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(partner));
    Reply r = call(*admin_, "GetNomContragentsDetails", req.get());
    ASSERT_TRUE(r.success);
    auto counts = r.rs("Count");
    ASSERT_TRUE(counts);
    std::string shown;
    for (counts->moveFirst(); !counts->eof(); counts->moveNext())
        shown += std::to_string(counts->value("ModuleID").toLong()) + ":" +
                 std::to_string(counts->value("NumRows").toLong()) + ";";
    EXPECT_EQ(shown, "1:1;2:3;8:1;");

    // A partner the documents name is not deleted.
    auto del = pelta::makeRef<pelta::PropertyBag>();
    del->writeProperty("ID", Variant(partner));
    // The test expects code 19 for this refusal. The count of 5 that follows shows all five of the
    // partner's documents are still there.
    EXPECT_EQ(call(*admin_, "DelNomContragents", del.get()).bllError(), 19);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM trd_documents WHERE Cg_ID = ?1", {Variant(partner)}).toLong(),
        5);
}

TEST_F(PartnerTradeBllTest, ThePartnersPriceListsWithTheirPrices) {
    const std::string type =
        add("INSERT INTO nom_pricelisttypes (ID, Code, Name) VALUES (?1, 'ТКЛ', 'Тест клиентска')");
    // The partner's list has a Note, and the other partner's list has none. Only the partner's
    // list may come back.
    add("INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, Note) VALUES (?1, ?2, ?3, "
        "'за търговеца')",
        {Variant(type), Variant(partner)});
    add("INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID) VALUES (?1, ?2, ?3)",
        {Variant(type), Variant(other)});
    const std::string currency = scalar("SELECT ID FROM nom_currencies LIMIT 1").toString();
    // The partner gets prices for both items, and the other partner for A only. NumRows must count
    // the partner's two, not all three.
    for (const auto& [cg, itm] : {std::pair{partner, a}, {partner, b}, {other, a}})
        add("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
            "BasePrice, BasePriceWithVat) VALUES (?1, ?2, ?3, ?4, ?5, (SELECT Measure_ID FROM "
            "nom_items WHERE ID = ?4), 100000000, 120000000)",
            {Variant(type), Variant(cg), Variant(itm), Variant(currency)});
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(partner));
    Reply r = call(*admin_, "GetNomCgPriceLists", req.get());
    ASSERT_TRUE(r.success);
    auto list = r.rs("List");
    ASSERT_EQ(list->recordCount(), 1);
    list->moveFirst();
    EXPECT_EQ(list->value("Name").toString(), "Тест клиентска");
    EXPECT_EQ(list->value("Note").toString(), "за търговеца");
    // Two prices, a and b. The other partner's price for a is left out.
    EXPECT_EQ(list->value("NumRows").toLong(), 2);
}

}  // namespace
}  // namespace bll_test
