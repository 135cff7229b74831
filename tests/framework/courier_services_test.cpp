// The transport library's courier clients: their calls over HTTP to the
// local courier service, the request objects' answers and news, and the
// reading of a courier's answer, which refuses anything malformed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/courier_services.h"
#include "framework/framework.h"
#include "framework/thread_tasks.h"
#include "library/contracts/Framework.h"
#include "local_courier.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace {

using pelta::Variant;

// Builds LocalCourier options from the number of settlements it answers with and, optionally, a
// member to fail and the call at which that member fails.
pelta::courier::ServerOptions serving(int settlements, std::string failMember = {},
                                      int failAt = 0) {
    pelta::courier::ServerOptions o;
    o.settlements = settlements;
    o.failMember = std::move(failMember);
    o.failAt = failAt;
    return o;
}

// Records the news a request gives, on the thread that asked for it.
class Sink final : public PeltaNom15::IHttpDownloadEvents {
public:
    // Complete only counts the calls and Error only keeps the descriptions, so a test checks how
    // many times each kind of news came and never what the answer held.
    void Complete(const std::string&) override { ++completed; }
    void Error(int32_t, const std::string& Description) override { errors.push_back(Description); }
    int completed = 0;
    std::vector<std::string> errors;
};

class CourierServicesTest : public ::testing::Test {
protected:
    // Registration comes first, so that createObject can resolve the courier and grid prog ids
    // used below.
    void SetUp() override { pelta::fw::registerFramework(); }
    // Clears the endpoint override that one test sets, so it cannot redirect the clients of the
    // tests after it.
    void TearDown() override { ::unsetenv("PELTA_COURIER_ENDPOINT"); }

    // Creates the client by prog id and calls Init with user "demo", the password and the
    // endpoint. The default password is the one the local courier accepts; "wrong" is refused in
    // FailuresAreToldInTheRequestsLastError.
    pelta::ObjectRef client(const char* progId, const std::string& endPoint,
                            const std::string& pass = "demo") {
        pelta::ObjectRef c = pelta::createObject(progId);
        Variant args[] = {Variant("demo"), Variant(pass), Variant(endPoint)};
        EXPECT_TRUE(c->invoke("Init", pelta::CallKind::Method, args).toBool());
        return c;
    }
    // Invokes a member as a method. For the courier calls the result is a request object, read
    // with result and lastError.
    static Variant call(const pelta::ObjectRef& c, const char* member,
                        std::vector<Variant> args = {}) {
        return c->invoke(member, pelta::CallKind::Method, args);
    }
    // Asks the request for GetResult and queries it for the Recordset interface. A failed request
    // gives an empty Ref, which the tests check with EXPECT_FALSE.
    static pelta::Ref<pelta::Recordset> result(const Variant& request) {
        Variant rs = request.object()->invoke("GetResult", pelta::CallKind::Method, {});
        return pelta::Ref<pelta::Recordset>(pelta::query<pelta::Recordset>(rs.object()));
    }
    static std::string lastError(const pelta::Object& o) {
        // invoke is not const, so the cast lets a const reference reach the LastError property.
        return const_cast<pelta::Object&>(o)
            .invoke("LastError", pelta::CallKind::PropertyGet, {})
            .toString();
    }
    // Walks the recordset from the first row to eof, so it leaves the cursor past the end. Nulls
    // come back as "<null>". An empty recordset returns at once, without moving the cursor.
    static std::vector<std::string> column(pelta::Recordset& rs, const char* field) {
        std::vector<std::string> out;
        if (rs.recordCount() == 0) return out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out.push_back(rs.value(field).isNull() ? "<null>" : rs.value(field).toString());
        return out;
    }
};

// Makes five HTTP calls in all: countries, the cities of two regions, quarters and streets. The
// count checked at the end rests on each nomenclature call being one call to the server.
TEST_F(CourierServicesTest, SpeedyAndRapidoAnswerTheirNomenclaturesOverHttp) {
    fwtest::LocalCourier courier(serving(25));
    auto speedy = client(pelta::fw::kProgIdSpeedyService, courier.url() + "/speedy/");
    auto countries = result(call(speedy, "GetAddressNomenclature", {Variant(1)}));
    ASSERT_TRUE(countries);
    EXPECT_EQ(column(*countries, "Name"),
              (std::vector<std::string>{"България", "Румъния", "Гърция"}));
    // With serving(25), every one of the 25 settlements is listed under region "100", so the whole
    // set comes back.
    auto cities = result(call(speedy, "GetAddressNomenclature", {Variant(2), Variant("100")}));
    ASSERT_TRUE(cities);
    ASSERT_EQ(cities->recordCount(), 25);
    // Settlement 21 (i = 20) is the town after Русе; 22 a village under it.
    cities->setFilter("ID = '10022'");
    ASSERT_EQ(cities->recordCount(), 1);
    // The village's ParentId is the town before it, 10021, as the comment above gives.
    EXPECT_EQ(cities->value("ParentId").toString(), "10021");
    EXPECT_EQ(cities->value("NamePrefix").toString(), "с.");
    EXPECT_EQ(cities->value("Type").toLong(), 1);
    // A region with no settlements yields an empty recordset, not a null one; the arrow would fail
    // on null.
    EXPECT_TRUE(result(call(speedy, "GetAddressNomenclature", {Variant(2), Variant("642")}))
                    ->recordCount() == 0);
    auto quarters = result(call(speedy, "ListQuarters", {Variant("10001"), Variant("")}));
    EXPECT_EQ(column(*quarters, "Name"),
              (std::vector<std::string>{"Младост", "Изток", "Възраждане"}));
    EXPECT_EQ(column(*quarters, "CityId"), (std::vector<std::string>{"10001", "10001", "10001"}));

    // This endpoint has no trailing slash, unlike the first client's, and the calls still reach
    // the server.
    auto rapido = client(pelta::fw::kProgIdRapidoService, courier.url() + "/rapido");
    auto streets = result(
        call(rapido, "GetStreets", {Variant("10002"), Variant(""), Variant(""), Variant("")}));
    ASSERT_TRUE(streets);
    EXPECT_EQ(streets->recordCount(), 15);
    // The filter narrows the 15 streets of city 10002 to the 3 of Type 2.
    streets->setFilter("Type = 2");
    EXPECT_EQ(streets->recordCount(), 3);
    // 1 countries + 2 city lists + 1 quarters + 1 streets = 5 calls counted by the server.
    EXPECT_EQ(courier.counts.calls.load(), 5);
}

TEST_F(CourierServicesTest, AClientRefusesCallsItDoesNotKnowOrWithTheWrongArguments) {
    // Port 1 has no listener. The refusals below must therefore come before any connection is
    // tried.
    auto speedy = client(pelta::fw::kProgIdSpeedyService, "http://127.0.0.1:1/speedy");
    try {
        // An unknown member throws NotSupported at once, rather than giving a request that fails
        // later.
        call(speedy, "GetCountries");
        FAIL() << "Speedy has no GetCountries";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), pelta::errc::NotSupported);
    }
    auto rapido = client(pelta::fw::kProgIdRapidoService, "http://127.0.0.1:1/rapido");
    try {
        // The argument count is checked when the call is made: one argument where three are needed
        // throws WrongArgumentCount.
        call(rapido, "GetCities", {Variant("100")});
        FAIL() << "GetCities takes three arguments";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), pelta::errc::WrongArgumentCount);
    }
    // An endpoint that is no address starts nothing.
    auto nowhere = client(pelta::fw::kProgIdRapidoService, "127.0.0.1:1");
    // No request object comes back. The message is kept on the client's own LastError, since there
    // is no request to hold it.
    EXPECT_TRUE(call(nowhere, "GetCountries").isNothing());
    EXPECT_EQ(lastError(*nowhere), "Невалиден адрес на куриерската услуга");
}

TEST_F(CourierServicesTest, FailuresAreToldInTheRequestsLastError) {
    fwtest::LocalCourier courier(serving(5, "GetCountries", 2));
    auto wrong = client(pelta::fw::kProgIdRapidoService, courier.url() + "/rapido", "wrong");
    // A refused login still gives a request. Its result is empty and its LastError holds the
    // server's refusal.
    Variant r = call(wrong, "GetCountries");
    EXPECT_FALSE(result(r));
    EXPECT_EQ(lastError(*r.object()), "Невалидно потребителско име или парола");

    auto rapido = client(pelta::fw::kProgIdRapidoService, courier.url() + "/rapido");
    // The first authorised GetCountries is served; the next one meets the failure configured in
    // serving.
    EXPECT_TRUE(result(call(rapido, "GetCountries")));
    Variant failed = call(rapido, "GetCountries");
    EXPECT_FALSE(result(failed));
    EXPECT_EQ(lastError(*failed.object()), "Куриерската услуга временно не е достъпна");

    // Nobody listens on port 1.
    auto closed = client(pelta::fw::kProgIdRapidoService, "http://127.0.0.1:1/rapido");
    // A connection failure is reported the same way as a server refusal: through the request's
    // LastError, not by an exception.
    Variant none = call(closed, "GetCountries");
    EXPECT_FALSE(result(none));
    EXPECT_EQ(lastError(*none.object()), "Няма връзка с куриерската услуга");
}

TEST_F(CourierServicesTest, ARequestTellsItsSinkOnTheCallingThreadOnceUnlessCancelled) {
    fwtest::LocalCourier courier(serving(5));
    // The configured server is replaced by the environment's, the path kept.
    ::setenv("PELTA_COURIER_ENDPOINT", (courier.url() + "/").c_str(), 1);
    // The configured endpoint points at port 1. The request reaches the local courier only because
    // the environment value replaces the server part of the endpoint.
    auto speedy = client(pelta::fw::kProgIdSpeedyService, "http://127.0.0.1:1/speedy");
    auto sink = pelta::makeRef<Sink>();
    Variant request = call(speedy, "ListStreets", {Variant("10003"), Variant("")});
    // The sink is passed as an object through its events interface, wrapped in a Variant for
    // Notify's single argument.
    Variant s(pelta::ObjectRef(static_cast<PeltaNom15::IHttpDownloadEvents*>(sink.get())));
    request.object()->invoke("Notify", pelta::CallKind::Method, std::span<Variant>(&s, 1));
    EXPECT_EQ(sink->completed, 0);  // never inside the call
    // Pumps the thread's task queue up to 200 times for 20 ms each, stopping as soon as Complete
    // has arrived.
    for (int i = 0; i < 200 && sink->completed == 0; ++i)
        pelta::fw::runThreadTasks(std::chrono::milliseconds(20));
    EXPECT_EQ(sink->completed, 1);
    // City 10003 has 12 streets in the local courier's answer.
    EXPECT_EQ(result(request)->recordCount(), 12);
    // Asked again after the answer came, the news comes again, once.
    request.object()->invoke("Notify", pelta::CallKind::Method, std::span<Variant>(&s, 1));
    // The second pump would catch any duplicate news. The count staying at 2 shows that the
    // repeated Notify delivers once.
    pelta::fw::runThreadTasks(std::chrono::milliseconds(50));
    pelta::fw::runThreadTasks(std::chrono::milliseconds(50));
    EXPECT_EQ(sink->completed, 2);

    auto cancelled = pelta::makeRef<Sink>();
    Variant c(pelta::ObjectRef(static_cast<PeltaNom15::IHttpDownloadEvents*>(cancelled.get())));
    Variant second = call(speedy, "ListQuarters", {Variant("10003"), Variant("")});
    second.object()->invoke("Notify", pelta::CallKind::Method, std::span<Variant>(&c, 1));
    // Cancel comes straight after Notify, before any pump, so no news has been delivered yet.
    second.object()->invoke("Cancel", pelta::CallKind::Method, {});
    for (int i = 0; i < 10; ++i)
        pelta::fw::runThreadTasks(std::chrono::milliseconds(20));
    // Ten pumps deliver neither Complete nor Error to a cancelled request's sink.
    EXPECT_EQ(cancelled->completed, 0);
    EXPECT_TRUE(cancelled->errors.empty());
}

TEST_F(CourierServicesTest, AnAnswerIsReadIntoTheCourierColumnsAndAnythingMalformedIsRefused) {
    // The first row has fields outside the courier columns (Extra) and a string Type. The second
    // has only an ID as text and a Region.
    auto rs = pelta::fw::decodeCourierRows(
        R"({"rows":[{"ID":10001,"Name":"О'Нийл","Type":"2","ParentId":null,"Extra":[1]},)"
        R"({"ID":"7","Region":"Русе"}]})");
    ASSERT_EQ(rs->recordCount(), 2);
    // The width is always that of courierColumns. Fields the rows name outside it are dropped, and
    // missing ones become columns of nulls.
    EXPECT_EQ(rs->fieldCount(), pelta::fw::courierColumns().size());
    // Both the number 10001 and the string "7" read into ID.
    EXPECT_EQ(column(*rs, "ID"), (std::vector<std::string>{"10001", "7"}));
    EXPECT_EQ(column(*rs, "Name"), (std::vector<std::string>{"О'Нийл", "<null>"}));
    // The string "2" is accepted into the numeric Type column. A row without Type gets null.
    EXPECT_EQ(column(*rs, "Type"), (std::vector<std::string>{"2", "<null>"}));
    EXPECT_EQ(column(*rs, "ParentId"), (std::vector<std::string>{"<null>", "<null>"}));
    // An empty rows array is a valid answer with no records, not an error.
    EXPECT_EQ(pelta::fw::decodeCourierRows(R"({"rows":[]})")->recordCount(), 0);

    // In order: not JSON, an array at the top, rows that are not an array, a row that is not an
    // object, a non-numeric Type, a fractional Type, an object as Name, a Type beyond the 32-bit
    // range, a Name of 401 characters, and a Name holding raw bytes.
    for (const std::string& bad :
         {std::string("not json"), std::string("[]"), std::string(R"({"rows":{}})"),
          std::string(R"({"rows":[1]})"), std::string(R"({"rows":[{"Type":"x"}]})"),
          std::string(R"({"rows":[{"Type":1.5}]})"), std::string(R"({"rows":[{"Name":{}}]})"),
          std::string(R"({"rows":[{"Type":99999999999}]})"),
          R"({"rows":[{"Name":")" + std::string(401, 'a') + R"("}]})",
          std::string("{\"rows\":[{\"Name\":\"\xC3\x28\"}]}")}) {
        try {
            pelta::fw::decodeCourierRows(bad);
            ADD_FAILURE() << "read: " << bad;
        } catch (const pelta::Error& e) {
            // Every malformed answer gives the same error number and the same description,
            // whatever the cause.
            EXPECT_EQ(e.number(), pelta::errc::InvalidData) << bad;
            EXPECT_EQ(e.description(), "Отговорът на куриерската услуга не може да бъде прочетен");
        }
    }
    // The "error" string of a JSON body is returned. A body that is not JSON gives an empty text.
    EXPECT_EQ(pelta::fw::courierRefusalText(R"({"error":"Отказ"})"), "Отказ");
    EXPECT_EQ(pelta::fw::courierRefusalText("<html>"), "");
}

}  // namespace
