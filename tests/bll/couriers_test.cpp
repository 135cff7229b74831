// The service's side of the courier import: what it answers of a country
// and a courier, the demo's couriers among the countries' reference sets,
// and the one write, refused whole when any row of it is refused.
#include "bll/demo/demo_couriers.h"
#include "bll_support.h"

namespace bll_test {
namespace {

using pelta::PropertyBag;
using pelta::Recordset;

// Fixture that seeds the courier demo over the base BLL fixture and reads back the keys of one
// country and one courier, which the helpers below send with each request.
class CouriersTest : public BllTest {
protected:
    void SetUp() override {
        BllTest::SetUp();
        // The demo is generated inside a transaction that is committed before the two lookups
        // below read the seeded country and courier.
        pelta::bll::Transaction tx(admin_->database(), true);
        // The URL given here is the base of the stored endpoint: the first test expects it back
        // with "/rapido" appended.
        pelta::bll::generateCouriersDemo(admin_->database(), 7, "http://127.0.0.1:1");
        tx.commit();
        bulgaria = scalar("SELECT ID FROM nom_countries WHERE Name = 'България'").toString();
        // The courier with Code 'KU1' is the one whose codes held() asks for and whose key the
        // tests put into new code rows.
        speedy = scalar("SELECT ID FROM nom_contragents WHERE Code = 'KU1'").toString();
    }
    // Asks the service what it holds for the courier and the country; the reply carries the
    // Cities, Streets and CourierCodes recordsets that write() sends back after the test adds rows
    // to them.
    Reply held() {
        PropertyBag req;
        req.writeProperty("CourierCg_ID", Variant(speedy));
        req.writeProperty("Country_ID", Variant(bulgaria));
        return call(*admin_, "GetNomImportFromCourierService", &req);
    }
    // A new row of `rs` with the values given.
    static void add(Recordset& rs, std::initializer_list<std::pair<const char*, Variant>> values) {
        rs.addNew();
        for (const auto& [f, v] : values)
            rs.setValue(f, v);
        // Each row is finished with update before the caller's next addNew, so rows are added one
        // at a time.
        rs.update();
    }
    // Sends all three recordsets of a held reply, with the rows the test added, as one
    // UpdNomImportFromCourierService call, so a refusal of any row covers the whole write.
    Reply write(const Reply& h) {
        PropertyBag req;
        req.writeProperty("Cities", Variant(h.rs("Cities")));
        req.writeProperty("Streets", Variant(h.rs("Streets")));
        req.writeProperty("CourierCodes", Variant(h.rs("CourierCodes")));
        return call(*admin_, "UpdNomImportFromCourierService", &req);
    }

    // Both keys are kept as text and wrapped in a Variant wherever a request or a query needs
    // them.
    std::string bulgaria, speedy;
};

// GetNomFlat with Type 34 is expected to carry a Couriers recordset with the demo's two couriers;
// the first one's configuration is read field by field.
TEST_F(CouriersTest, TheCountriesOfferTheCouriersWithTheirConfiguration) {
    PropertyBag req;
    req.writeProperty("Type", Variant(34));
    Reply r = call(*admin_, "GetNomFlat", &req);
    ASSERT_EQ(r.bllError(), 0);
    auto couriers = r.rs("Couriers");
    ASSERT_TRUE(couriers);
    ASSERT_EQ(couriers->recordCount(), 2);
    couriers->moveFirst();
    EXPECT_EQ(couriers->value("Name").toString(), "Рапидо Демо");
    // ServiceConfig holds the bytes of a serialized property bag, which fromContents turns back
    // into a bag whose properties can be read.
    auto config = PropertyBag::fromContents(couriers->value("ServiceConfig").bytes());
    EXPECT_EQ(config->readProperty("Type").toString(), "rapido");
    EXPECT_EQ(config->readProperty("EndPoint").toString(), "http://127.0.0.1:1/rapido");
    EXPECT_EQ(config->readProperty("User").toString(), "demo");
}

// On a fresh demo the held cities are exactly the country's rows in nom_cities, and no courier
// codes exist yet.
TEST_F(CouriersTest, WhatIsHeldIsTheCountrysRowsAndTheCouriersCodes) {
    Reply h = held();
    ASSERT_EQ(h.bllError(), 0);
    // The demo's settlements of Bulgaria: its five partner towns and the
    // thirty towns of the reference lists; Sofia's streets among theirs.
    const int64_t cities =
        scalar("SELECT COUNT(*) FROM nom_cities WHERE Country_ID = ?1", {Variant(bulgaria)})
            .toInt64();
    // The expected count is read from the table rather than fixed, so only the lower bound of 30
    // is hard-coded.
    EXPECT_EQ(h.rs("Cities")->recordCount(), cities);
    EXPECT_GT(cities, 30);
    auto rs = h.rs("Cities");
    // The filter leaves the one row named Русе; its Type of 2 is the value the next test gives a
    // row prefixed гр.
    rs->setFilter("Name = 'Русе'");
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value("Type").toLong(), 2);
    EXPECT_EQ(h.rs("CourierCodes")->recordCount(), 0);
    EXPECT_GT(h.rs("Streets")->recordCount(), 25);
}

// New rows may name other new rows of the same write: a village names its town, a street and a
// code name the town.
TEST_F(CouriersTest, OneWriteAddsCitiesStreetsAndCodesLinkingNewRowsToEachOther) {
    Reply h = held();
    // Fixed braced GUIDs let the rows reference each other before any of them exists in the
    // database.
    const std::string town = "{0C000000-0000-4000-8000-000000000001}";
    const std::string village = "{0C000000-0000-4000-8000-000000000002}";
    const std::string street = "{0C000000-0000-4000-8000-000000000003}";
    // The village comes first and names the town written after it.
    add(*h.rs("Cities"), {{"ID", Variant(village)},
                          {"Name", Variant("Бел'ево")},
                          {"NamePrefix", Variant("с.")},
                          {"Type", Variant(1)},
                          {"Country_ID", Variant(bulgaria)},
                          {"Parent_ID", Variant(town)}});
    // The town is added after the village that already names it as Parent_ID, so the service has
    // to accept a reference to a row further on in the same write.
    add(*h.rs("Cities"), {{"ID", Variant(town)},
                          {"Name", Variant("Борград")},
                          {"NamePrefix", Variant("гр.")},
                          {"Type", Variant(2)},
                          {"Country_ID", Variant(bulgaria)}});
    add(*h.rs("Streets"), {{"ID", Variant(street)},
                           {"Name", Variant("Изток")},
                           {"NamePrefix", Variant("жк")},
                           {"Type", Variant(2)},
                           {"City_ID", Variant(town)}});
    // The code links the courier to the new town through Nom_ID, with NomType 52 as the test sets
    // it.
    add(*h.rs("CourierCodes"), {{"ID", Variant("{0C000000-0000-4000-8000-000000000004}")},
                                {"Code", Variant("10021")},
                                {"CourierCg_ID", Variant(speedy)},
                                {"NomType", Variant(52)},
                                {"Nom_ID", Variant(town)}});
    Reply r = write(h);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(
        scalar("SELECT Parent_ID FROM nom_cities WHERE ID = ?1", {Variant(village)}).toString(),
        town);
    // The recordsets' Type column lands in SettlementType for cities and in StreetType for
    // streets.
    EXPECT_EQ(
        scalar("SELECT SettlementType FROM nom_cities WHERE ID = ?1", {Variant(town)}).toLong(), 2);
    EXPECT_EQ(
        scalar("SELECT StreetType FROM nom_streets WHERE ID = ?1", {Variant(street)}).toLong(), 2);
    // Audited by the service.
    EXPECT_FALSE(scalar("SELECT CD FROM nom_couriercodes WHERE Code = '10021'").isNull());
    // Asked again, the service now holds the one code just written.
    Reply again = held();
    EXPECT_EQ(again.rs("CourierCodes")->recordCount(), 1);

    // Deleting the town takes its code and its streets with it.
    admin_->database().execute("DELETE FROM nom_cities WHERE Name = 'Борград'");
    // The count covers the whole table, which at this point holds only the new code, so 0 shows
    // that the delete of the town removed it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_couriercodes").toLong(), 0);
}

// A settlement the database holds already (its municipality and region
// blank, which the table's own unique key lets through), or a courier code
// twice: the whole write is refused and the database is as it was.
TEST_F(CouriersTest, ARepeatedRowRefusesTheWholeWrite) {
    // A village is inserted directly with no municipality or region; the doubled apostrophe is
    // SQL's escape, so the stored name equals the Бел'ево that the write sends below.
    admin_->database().execute(
        "INSERT INTO nom_cities (ID, Name, NamePrefix, Country_ID) SELECT "
        "'{0C000000-0000-4000-8000-0000000000A0}', 'Бел''ево', 'с.', ID FROM nom_countries "
        "WHERE Name = 'България'");
    // The snapshot is taken after the direct insert, so the comparisons below check only that the
    // refused writes changed nothing.
    const std::string before = dump(path_);
    Reply h = held();
    // This city would be accepted on its own; it comes first, so the unchanged dump shows it is
    // taken back along with the refused row.
    add(*h.rs("Cities"), {{"ID", Variant("{0C000000-0000-4000-8000-0000000000A1}")},
                          {"Name", Variant("Нов град")},
                          {"NamePrefix", Variant("гр.")},
                          {"Country_ID", Variant(bulgaria)}});
    // A new ID, but the same name, prefix and country as the inserted village.
    add(*h.rs("Cities"), {{"ID", Variant("{0C000000-0000-4000-8000-0000000000A2}")},
                          {"Name", Variant("Бел'ево")},
                          {"NamePrefix", Variant("с.")},
                          {"Country_ID", Variant(bulgaria)}});
    Reply r = write(h);
    EXPECT_EQ(r.bllError(), 20);
    EXPECT_EQ(dump(path_), before);

    // Second case: two codes with the same Code, courier, NomType and Nom_ID, the last pointing at
    // the inserted village; only a nonzero error is required.
    Reply h2 = held();
    for (const char* id :
         {"{0C000000-0000-4000-8000-0000000000B1}", "{0C000000-0000-4000-8000-0000000000B2}"})
        add(*h2.rs("CourierCodes"),
            {{"ID", Variant(id)},
             {"Code", Variant("10001")},
             {"CourierCg_ID", Variant(speedy)},
             {"NomType", Variant(52)},
             {"Nom_ID", Variant("{0C000000-0000-4000-8000-0000000000A0}")}});
    Reply r2 = write(h2);
    EXPECT_NE(r2.bllError(), 0);
    EXPECT_EQ(dump(path_), before);
}

TEST_F(CouriersTest, AUserWithoutTheRightToTheListsIsRefused) {
    // Only the write goes through the operator's connection; the rows to send are still fetched by
    // admin_.
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    Reply h = held();
    add(*h.rs("Cities"), {{"ID", Variant("{0C000000-0000-4000-8000-0000000000C1}")},
                          {"Name", Variant("Нов град")},
                          {"Country_ID", Variant(bulgaria)}});
    PropertyBag req;
    req.writeProperty("Cities", Variant(h.rs("Cities")));
    req.writeProperty("Streets", Variant(h.rs("Streets")));
    req.writeProperty("CourierCodes", Variant(h.rs("CourierCodes")));
    Reply r = call(*op, "UpdNomImportFromCourierService", &req);
    // Error 24 refuses the user, and the check below shows the new city was not written.
    EXPECT_EQ(r.bllError(), 24);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_cities WHERE Name = 'Нов град'").toLong(), 0);
}

}  // namespace
}  // namespace bll_test
