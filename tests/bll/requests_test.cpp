// Open requests take the current prices of their partner's price list, or of
// the price list it is formed on: only requests not fulfilled and due after
// the day given, counted by document.
#include "bll_support.h"

namespace bll_test {
namespace {

// Each test starts with no requests and a fixed set of prices. On the default list (retail_),
// item_ is priced 10/12 and other_ has no price at all. kChild, whose parent is the default list,
// prices item_ at 8/9.6. kOther, which has no parent, prices item_ at 5/6. Each request made by
// request() has one line of each item at 1/1, so any price it takes can be told apart from the
// others.
class RequestsTest : public BllTest {
protected:
    void SetUp() override {
        BllTest::SetUp();
        auto& db = admin_->database();
        // Clears every request and line so that the DocCount totals and the prices read later come
        // only from the requests these tests write.
        db.execute("DELETE FROM doc_requestlines; DELETE FROM doc_requests");
        retail_ =
            scalar("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'").toString();
        // The first item, by ID, with a price on the default list that belongs to no particular
        // partner (Cg_ID IS NULL); this is the product the update is expected to reprice.
        item_ = scalar(
                    "SELECT Itm_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL "
                    "ORDER BY Itm_ID LIMIT 1",
                    {Variant(retail_)})
                    .toString();
        other_ =
            scalar("SELECT ID FROM nom_items WHERE ID <> ?1 ORDER BY ID LIMIT 1", {Variant(item_)})
                .toString();
        // The measure of item_'s default-list price row, reused for both lines of every request.
        measure_ = scalar(
                       "SELECT Measure_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS "
                       "NULL AND Itm_ID = ?2",
                       {Variant(retail_), Variant(item_)})
                       .toString();
        // Sets the figures later expected as "10/12" on requests of the default list.
        exec(
            "UPDATE nom_prices SET BasePrice = ?3, BasePriceWithVat = ?4 WHERE PlType_ID = ?1 "
            "AND Cg_ID IS NULL AND Itm_ID = ?2",
            {Variant(retail_), Variant(item_), money("10"), money("12")});
        // Removes other_'s default-list price, if it has one; without this its line could be
        // repriced and the "1/1" expectations would fail.
        exec("DELETE FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL AND Itm_ID = ?2",
             {Variant(retail_), Variant(other_)});
        // A price list formed on the retail one, and one of no relation.
        for (const auto& [id, code, parent] :
             {std::tuple{kChild, "C1", Variant(retail_)}, std::tuple{kOther, "C2", Variant()}}) {
            // A null ParentPlType_ID marks kOther as formed on no list; kChild is formed on the
            // default one.
            exec(
                "INSERT INTO nom_pricelisttypes (ID, Code, Name, PriceFormType, ParentPlType_ID) "
                "VALUES (?1, ?2, ?2, 3, ?3)",
                {Variant(id), Variant(code), parent.isEmpty() ? Variant::null() : parent});
            // Copies item_'s default-list row into the new list, keeping its currency and measure
            // and changing only the two prices. The price row's ID is the list's ID with its
            // second character turned to 'B', e.g. "{C000…0001}" becomes "{B000…0001}"; the test
            // later updates kChild's price by that ID.
            exec(
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
                "BasePrice, BasePriceWithVat) SELECT ?1, ?2, NULL, Itm_ID, Currency_ID, "
                "Measure_ID, ?3, ?4 FROM nom_prices WHERE PlType_ID = ?5 AND Cg_ID IS NULL AND "
                "Itm_ID = ?6 LIMIT 1",
                {Variant(std::string(id).replace(1, 1, "B")), Variant(id),
                 money(id == kChild ? "8" : "5"), money(id == kChild ? "9.6" : "6"),
                 Variant(retail_), Variant(item_)});
        }
    }
    // Parses text into a Decimal so that exact values such as 9.6 are stored without any binary
    // rounding.
    static Variant money(const char* text) { return Variant(pelta::Decimal::parse(text).value()); }
    // Runs one statement with 1-based parameters. A Decimal is bound with the DECIMAL(18,8) column
    // type and a Date with the DATE type, so each is stored the way its column keeps it. Any other
    // value is bound as it is.
    void exec(const std::string& sql, const std::vector<Variant>& params) {
        auto st = admin_->database().prepare(sql);
        const auto price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
        const auto day = pelta::bll::ColumnType::parse("DATE").value();
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            if (params[i].type() == pelta::VarType::Decimal)
                st->bind(at, params[i], price);
            else if (params[i].type() == pelta::VarType::Date)
                st->bind(at, params[i], day);
            else
                st->bind(at, params[i]);
        }
        // A single step runs the statement; any rows it returns are not read.
        st->step();
    }
    // A partner buying by `list` with a request due on `due`, one line of the
    // priced product and one of another, both at 1.00.
    std::string request(int n, const std::string& list, pelta::Date due, bool completed = false) {
        // Request n belongs to the n-th partner by Code, whose price list is then set to `list`.
        // Each n must therefore be a different partner, and the demo must have at least n + 1
        // partners.
        const std::string partner =
            scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1 OFFSET ?1", {Variant(n)})
                .toString();
        exec("UPDATE nom_contragents SET PriceList_ID = ?2 WHERE ID = ?1",
             {Variant(partner), Variant(list)});
        // The request ID ends in the digit n, e.g. n = 3 gives
        // {00000000-0000-4000-8000-000000000003}.
        const std::string id = "{00000000-0000-4000-8000-00000000000" + std::to_string(n) + "}";
        exec(
            "INSERT INTO doc_requests (ID, DocNo, Cg_ID, DeliveryDate, IsCompleted) VALUES (?1, "
            "?5, ?2, ?3, ?4)",
            {Variant(id), Variant(partner), Variant(due), Variant(completed ? 1 : 0),
             Variant("З-" + std::to_string(n))});
        int k = 0;
        for (const std::string& item : {item_, other_})
            exec(
                "INSERT INTO doc_requestlines (ID, Request_ID, Itm_ID, Measure_ID, Quantity, "
                "Price, PriceWithVat) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?5)",
                {Variant("{00000000-0000-4000-8000-000000001" + std::to_string(n) +
                         std::to_string(++k) + "}"),
                 Variant(id), Variant(item), Variant(measure_), money("1")});
        return id;
    }
    // The prices of a request's lines: "price/with VAT;" by item.
    std::string prices(const std::string& request) {
        // "Itm_ID = ?2" is 1 for item_'s line and 0 for the other, so sorting DESC puts item_
        // first. The text then reads in item order, e.g. "10/12;1/1;".
        auto st = admin_->database().prepare(
            "SELECT Price, PriceWithVat FROM doc_requestlines WHERE Request_ID = ?1 ORDER BY "
            "Itm_ID = ?2 DESC");
        st->bind(1, Variant(request));
        st->bind(2, Variant(item_));
        const auto price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
        std::string out;
        while (st->step())
            out += st->value(0, price).toDecimal().toString() + "/" +
                   st->value(1, price).toDecimal().toString() + ";";
        return out;
    }
    // Asks the service to reprice against `list`, with DeliveryFD as the day that requests must be
    // due after.
    Reply update(const std::string& list, pelta::Date today) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("DeliveryFD", Variant(today));
        req->writeProperty("PriceList", Variant(list));
        return call(*admin_, "UpdNomReqPriceList", req.get());
    }
    // Gives -1 when the reply lacks the Count recordset or that recordset does not hold exactly
    // one row. Otherwise it gives that row's DocCount.
    static int32_t count(const Reply& r) {
        auto rs = r.rs("Count");
        if (!rs || rs->recordCount() != 1) return -1;
        rs->moveFirst();
        return rs->value("DocCount").toLong();
    }

    static constexpr const char* kChild = "{C0000000-0000-4000-8000-000000000001}";
    static constexpr const char* kOther = "{C0000000-0000-4000-8000-000000000002}";
    std::string retail_, item_, other_, measure_;
};

TEST_F(RequestsTest, OpenRequestsDueLaterTakeTheirPartnersListsPrices) {
    // Every request below is due on or after this day.
    const pelta::Date today = pelta::makeDate(2026, 12, 7);
    // Of the five requests, only `retail` and `child` are open, due after today and on the default
    // list or a list formed on it.
    const std::string retail = request(0, retail_, pelta::makeDate(2027, 1, 10));
    const std::string done = request(1, retail_, pelta::makeDate(2027, 1, 10), true);
    const std::string dueToday = request(2, retail_, today);
    const std::string child = request(3, kChild, pelta::makeDate(2027, 2, 1));
    const std::string other = request(4, kOther, pelta::makeDate(2027, 2, 1));

    Reply r = update(retail_, today);
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(count(r), 2);
    // The priced product follows its list; the product the list lacks keeps its price.
    EXPECT_EQ(prices(retail), "10/12;1/1;");
    // A list formed on the default one contributes its own price, 8/9.6, not the default list's
    // 10/12.
    EXPECT_EQ(prices(child), "8/9.6;1/1;") << "a partner of a list formed on it";
    EXPECT_EQ(prices(done), "1/1;1/1;") << "fulfilled";
    EXPECT_EQ(prices(dueToday), "1/1;1/1;") << "due not after today";
    EXPECT_EQ(prices(other), "1/1;1/1;") << "another price list";

    // Nothing differs any more: no document counted.
    EXPECT_EQ(count(update(retail_, today)), 0);
    // The child's own: its partners only.
    exec("UPDATE nom_prices SET BasePrice = ?2 WHERE ID = ?1",
         {Variant(std::string(kChild).replace(1, 1, "B")), money("7.5")});
    // With kChild's price at 7.5, only the child's request differs from its list. The retail
    // request already matches 10/12, so it is not counted.
    EXPECT_EQ(count(update(kChild, today)), 1);
    // Only BasePrice was changed, so the price with VAT stays at 9.6.
    EXPECT_EQ(prices(child), "7.5/9.6;1/1;");
}

}  // namespace
}  // namespace bll_test
