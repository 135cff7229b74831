// The deterministic demo data. Keys, dates and rates come from a seeded
// generator whose sequence the language fixes (mt19937_64), so the same
// options give the same database on every machine.
#include <filesystem>

#include "bll/demo/demo.h"
#include "bll/demo/demo_items.h"
#include "bll/demo/demo_locks.h"
#include "bll/demo/demo_partners.h"
#include "bll/demo/demo_pricelists.h"
#include "bll/demo/demo_reference.h"
#include "bll/demo/demo_requests.h"
#include "bll/demo/demo_reserved.h"
#include "bll/demo/demo_sequence.h"
#include "bll/demo/demo_trade.h"
#include "bll/service.h"
#include "bll/store/database.h"

namespace pelta::bll {

namespace {

// Fills a database with demo data inside one transaction. It adds an Operators group and user with
// open-only rights to three screens, sixteen currencies, the banks, daily exchange rates per bank
// and default settings. It then calls the generators for partners, items, references, locks, price
// lists, requests, trade and reservations. Every key and random draw in generateDemo comes in
// order from one DemoSequence built from o.seed, so adding, removing or reordering a draw changes
// every key after it. createDemoDatabase refuses a path that exists, then opens it and runs
// generateDemo.
struct CurrencySeed {
    const char* code;
    const char* name;
    int64_t rate;  // BGN per `units`, scaled by 10^6
    // The number of units the rate is quoted for: EUR 1955830 over 1 unit is 1.955830 BGN per
    // euro, and JPY 1216180 over 100 units is 1.216180 BGN per 100 yen.
    int units;
};

// The national currency first; rates are against it.
constexpr CurrencySeed kCurrencies[] = {
    {"BGN", "Български лев", 1000000, 1},    {"EUR", "Евро", 1955830, 1},
    {"USD", "Щатски долар", 1802460, 1},     {"GBP", "Британска лира", 2285170, 1},
    {"CHF", "Швейцарски франк", 2049960, 1}, {"JPY", "Японска йена", 1216180, 100},
    {"RON", "Румънска лея", 393090, 1},      {"TRY", "Турска лира", 55900, 1},
    {"CZK", "Чешка крона", 78150, 1},        {"DKK", "Датска крона", 262200, 1},
    {"HUF", "Унгарски форинт", 499210, 100}, {"PLN", "Полска злота", 452780, 1},
    {"SEK", "Шведска крона", 168950, 1},     {"NOK", "Норвежка крона", 164720, 1},
    {"CAD", "Канадски долар", 1317310, 1},   {"AUD", "Австралийски долар", 1180570, 1},
};
// There are 16 currencies, so currenciesPerRate is clamped to 15, the currencies after BGN.
constexpr int kCurrencyCount = static_cast<int>(std::size(kCurrencies));

}  // namespace

void generateDemo(Database& db, const DemoOptions& o) {
    // At least one bank, since the first is the central bank; a negative day count gives no rates
    // at all.
    const int banks = std::max(1, o.banks);
    const int days = std::max(0, o.rateDays);
    const int perRate = std::clamp(o.currenciesPerRate, 0, kCurrencyCount - 1);
    DemoSequence keys(o.seed);
    const Date base = makeDate(2024, 1, 2);
    const Date stamp = makeDate(2024, 1, 1, 9, 0, 0);
    const ColumnType guid = ColumnType::parse("GUID").value();
    const ColumnType day = ColumnType::parse("DATE").value();
    const ColumnType rate = ColumnType::parse("DECIMAL(18,6)").value();
    // The demo administrator's key, bound as CU and LU of the records below.
    const Variant admin(kDemoAdminId);

    // One transaction around all the inserts, including those of the other generators, committed
    // only at the end.
    Transaction tx(db, true);

    // A restricted user: may open currency rates and the reference lists,
    // may change nothing.
    std::string operatorGroup = keys.key();
    std::string operatorUser = keys.key();
    {
        auto g =
            db.prepare("INSERT INTO sec_groups (ID, Name, IsAdmin) VALUES (?1, 'Operators', 0)");
        g->bindText(1, operatorGroup);
        g->step();
        auto u = db.prepare(
            "INSERT INTO sec_users (ID, Name, FullName, IsActive) VALUES (?1, 'operator', "
            "'Operator', 1)");
        u->bindText(1, operatorUser);
        u->step();
        auto m = db.prepare("INSERT INTO sec_usergroups (User_ID, Group_ID) VALUES (?1, ?2)");
        m->bindText(1, operatorUser);
        m->bindText(2, operatorGroup);
        m->step();
        auto r = db.prepare(
            "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) VALUES (?1, ?2, ?3)");
        for (const char* screen : {"ctxRatios", "ctxCurrencies", "ctxBanks"}) {
            // Reset before binding again, because the statement is reused for each screen.
            r->reset();
            r->bindText(1, operatorGroup);
            r->bindText(2, screen);
            r->bindInt64(3, rights::OpenDetails);
            r->step();
        }
    }

    std::vector<std::string> currencyIds;
    {
        auto c = db.prepare(
            "INSERT INTO nom_currencies (ID, Code, Name, IsActive, CU, CD, LU, LD) "
            "VALUES (?1, ?2, ?3, 1, ?4, ?5, ?4, ?5)");
        for (const CurrencySeed& s : kCurrencies) {
            // currencyIds follows kCurrencies, so currencyIds[c] is the key of kCurrencies[c].
            currencyIds.push_back(keys.key());
            c->reset();
            c->bindText(1, currencyIds.back());
            c->bindText(2, s.code);
            c->bindText(3, s.name);
            c->bind(4, admin, guid);
            c->bind(5, Variant(stamp));
            c->step();
        }
    }

    std::vector<std::string> bankIds;
    {
        auto b = db.prepare(
            "INSERT INTO nom_banks (ID, Name, Description, GroupName, IsActive, CU, CD, LU, LD) "
            "VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?5, ?6)");
        for (int i = 0; i < banks; ++i) {
            bankIds.push_back(keys.key());
            b->reset();
            b->bindText(1, bankIds.back());
            // Bank 0 is the central bank; the others are numbered commercial banks.
            if (i == 0) {
                b->bindText(2, "БНБ");
                b->bindText(3, "Българска народна банка");
                b->bindText(4, "Централни банки");
            } else {
                b->bindText(2, "Банка " + std::to_string(i));
                b->bindText(3, "Търговска банка " + std::to_string(i));
                b->bindText(4, "Търговски банки");
            }
            b->bind(5, admin, guid);
            b->bind(6, Variant(stamp));
            b->step();
        }
    }

    auto head = db.prepare(
        "INSERT INTO nom_currratios (ID, Date, IsActive, Pr_ID, Note, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?5, ?6)");
    auto row = db.prepare(
        "INSERT INTO nom_currratiosdetails (ID, CurrRatio_ID, Currency_ID, Pr_ID, Date, Units, "
        "Rate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (int b = 0; b < banks; ++b) {
        for (int d = 0; d < days; ++d) {
            std::string id = keys.key();
            Variant date(Date{base.oa + d});
            head->reset();
            head->bindText(1, id);
            head->bind(2, date, day);
            // Older rates of commercial banks are kept inactive now and then.
            head->bindInt64(3, (b > 0 && keys.below(10) == 0) ? 0 : 1);
            head->bind(4, Variant(bankIds[b]), guid);
            head->bind(5, admin, guid);
            head->bind(6, Variant(Date{stamp.oa + d}));
            head->step();
            // Starts from 1, skipping BGN, the currency that all rates are against.
            for (int c = 1; c <= perRate; ++c) {
                const CurrencySeed& s = kCurrencies[c];
                // Within half a percent of the seed rate, in whole millionths.
                int64_t swing = static_cast<int64_t>(keys.below(1001)) - 500;
                // Integer millionths: for EUR and a swing of 500, 1955830 + 977915000 / 100000 =
                // 1955830 + 9779 = 1965609, that is 1.965609; a swing of -500 gives 1946051.
                int64_t scaled = s.rate + s.rate * swing / 100000;
                row->reset();
                row->bindText(1, keys.key());
                row->bindText(2, id);
                row->bind(3, Variant(currencyIds[c]), guid);
                row->bind(4, Variant(bankIds[b]), guid);
                row->bind(5, date, day);
                row->bindInt64(6, s.units);
                // Scale 6 turns the millionths back into the rate.
                row->bind(7,
                          Variant(Decimal::fromParts(static_cast<uint64_t>(scaled), 0, 6, false)),
                          rate);
                row->step();
            }
        }
    }

    // UPDATE changes only settings rows that already exist; a name with no row stays absent.
    auto set = db.prepare("UPDATE sys_settings SET Value = ?2 WHERE Name = ?1");
    auto put = [&](const char* name, const std::string& value) {
        set->reset();
        set->bindText(1, name);
        set->bindText(2, value);
        set->step();
    };
    // BGN, the first currency, becomes the default.
    put("DefCurrency_ID", currencyIds[0]);
    put("DefVatPriceScale", "2");
    put("DefItmDimensionName", "Дименсии на продукти");
    put("DefCgDimensionName", "Дименсии на контрагенти");
    generatePartnersDemo(db, o);
    // The item count is clamped to 0 to 1,000,000, and the items receive the currency keys.
    generateDemoItems(db, DemoItemsContext{currencyIds}, std::clamp(o.items, 0, 1000000), o.seed);
    generateDemoItemDetails(db, o.seed, o.generatedPrices);
    generatePartnerReferencesDemo(db, o);
    generateReferenceDemo(db, o);
    generateLocksDemo(db);
    if (o.mediaDimension) {
        // Of a key of its own, so that the keys drawn after it stay the same.
        db.execute(
            "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, Code, ValueType, Description) "
            "VALUES ('{7E3B5A10-2C4D-4F61-8A9B-0D1E2F3A4B5C}', 'Описание за уеб магазин', 1, 2, "
            "'WEB', 10, 'Текст или HTML на продукта в уеб магазина')");
    }
    // Requests are generated only together with price lists.
    if (o.priceLists) {
        generatePriceListsDemo(db, o.seed, o.priceListItems);
        generateRequestsDemo(db, o.seed);
    }
    generateTradeDemo(db, o.seed);
    generateReservedDemo(db, o.seed);
    tx.commit();
}

void createDemoDatabase(const std::string& path, const DemoOptions& options) {
    // An existing file is refused, so demo data is never written into a database already there.
    if (std::filesystem::exists(path))
        raise(errc::Fail, "The file " + path + " exists already", "Demo");
    auto db = openDatabase(path);
    generateDemo(*db, options);
}

}  // namespace pelta::bll
