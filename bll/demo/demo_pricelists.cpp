/*
 * Builds demo supplier delivery prices and two price-list types formed on them. It reads the
 * default currency, the first two partners by code and the first items by code. It then inserts a
 * supplier price-list type when the setting names none, then one price-list head and its price
 * rows per supplier, then two child types with their coefficients. Every key comes from one
 * DemoSequence seeded from the caller's seed, so the order of the inserts fixes the keys. It ends
 * by passing the first supplier's list and the two child types to generateChildPriceLists.
 */
#include "bll/demo/demo_pricelists.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bll/demo/demo_sequence.h"
#include "bll/operations/pricelists.h"
#include "bll/store/database.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

namespace {

// Answers the first column of the first row as text. It answers an empty string when there is no
// row or the value is Null, and callers treat empty as "not set".
std::string textOf(Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st->step() && !st->isNull(0) ? std::string(st->text(0)) : std::string();
}

}  // namespace

void generatePriceListsDemo(Database& db, uint64_t seed, int supplierItems) {
    // XOR with a fixed constant gives this part its own sequence for the same demo seed. Each
    // keys.key() below takes two draws, so adding or moving an insert changes every later key.
    DemoSequence keys(seed ^ 0x5052494345ULL);
    const ColumnType price = ColumnType::parse("DECIMAL(18,8)").value();
    const ColumnType stamp = ColumnType::parse("DATETIME").value();
    // Every row is stamped as created and last changed by the demo administrator at this one
    // moment.
    const Variant when(makeDate(2024, 1, 1, 9, 0, 0));
    const std::string currency =
        textOf(db, "SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'");
    std::vector<std::string> suppliers;
    {
        auto st = db.prepare("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 2");
        while (st->step())
            suppliers.emplace_back(st->text(0));
    }
    struct Item {
        std::string id, measure;
        Decimal vat;
    };
    std::vector<Item> items;
    {
        auto st = db.prepare("SELECT ID, Measure_ID, Vat FROM nom_items ORDER BY Code LIMIT ?1");
        // At least eight items are read even when supplierItems is smaller. Fewer come back only
        // when the table holds fewer.
        st->bindInt64(1, std::max(8, supplierItems));
        while (st->step())
            items.push_back({std::string(st->text(0)), std::string(st->text(1)),
                             st->value(2, ColumnType::parse("DECIMAL(9,4)").value()).toDecimal()});
    }
    // Nothing is written without a supplier, an item and a default currency, and no key has been
    // drawn yet at this point.
    if (suppliers.empty() || items.empty() || currency.empty()) return;

    std::string supplierType =
        textOf(db, "SELECT Value FROM sys_settings WHERE Name = 'SupplPriceList_ID'");
    // Binds each parameter by its position in the list: Decimals as DECIMAL(18,8), dates as
    // DATETIME, Null as Null. The text "rate" stands for the exchange rate 1, which is bound as
    // DECIMAL(18,6).
    auto exec = [&](const std::string& sql, std::initializer_list<Variant> params) {
        auto st = db.prepare(sql);
        int i = 1;
        for (const Variant& v : params) {
            if (v.isNull())
                st->bindNull(i);
            else if (v.type() == VarType::Decimal)
                st->bind(i, v, price);
            else if (v.isString() && v.str() == "rate")
                st->bind(i, Variant(Decimal(1)), ColumnType::parse("DECIMAL(18,6)").value());
            else if (v.type() == VarType::Date)
                st->bind(i, v, stamp);
            else
                st->bind(i, v);
            ++i;
        }
        st->step();
    };
    // When the setting names no supplier type, one is created and the setting is pointed at it, so
    // later parts of the demo find it through the same setting.
    if (supplierType.empty()) {
        supplierType = keys.key();
        exec(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsPromo, IsActive, PriceFormType, CU, "
            "CD, LU, LD) VALUES (?1, 'S', 'Доставни цени', 0, 1, 1, ?2, ?3, ?2, ?3)",
            {Variant(supplierType), Variant(kDemoAdminId), when});
        exec("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'",
             {Variant(supplierType)});
    }
    // Each supplier's delivery prices: the first gives all its products (eight
    // by default), the second the first five a little dearer.
    for (size_t s = 0; s < suppliers.size(); ++s) {
        exec(
            "INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, Note, IsActive, CU, CD, LU, "
            "LD) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?5, ?6)",
            {Variant(keys.key()), Variant(supplierType), Variant(suppliers[s]),
             Variant(s == 0 ? "Основен доставчик" : "Резервен доставчик"), Variant(kDemoAdminId),
             when});
        // The first supplier (s == 0) takes every item read, and the second stops after n = 4.
        for (size_t n = 0; n < items.size() && (s == 0 || n < 5); ++n) {
            // Example: item 3 of the second supplier costs 120 + 3*37 + 15 = 246 cents, or 2.46.
            // With a VAT of 20 this becomes 2.46 * 1.2 = 2.952, which rounds to 2.95.
            const int64_t cents = 120 + static_cast<int64_t>(n) * 37 + static_cast<int64_t>(s) * 15;
            const Decimal basePrice = Decimal(cents) / Decimal(100);
            const Decimal withVat =
                (basePrice * (Decimal(1) + items[n].vat / Decimal(100))).round(2);
            // ?11 carries the rate marker. The lambda binds by list position, so the marker must
            // stay eleventh in the list even though Rate sits before CU in the column list.
            exec(
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
                "BasePrice, BasePriceWithVat, Rate, IsVat, CU, CD, LU, LD) VALUES (?1, ?2, ?3, ?4, "
                "?5, ?6, ?7, ?8, ?11, 0, ?9, ?10, ?9, ?10)",
                {Variant(keys.key()), Variant(supplierType), Variant(suppliers[s]),
                 Variant(items[n].id), Variant(currency), Variant(items[n].measure),
                 Variant(basePrice), Variant(withVat), Variant(kDemoAdminId), when,
                 Variant(std::string("rate"))});
        }
    }
    // Two price lists formed on the delivery prices: dealers at twenty percent
    // up to the next ten stotinki, distributors at ten percent and five
    // stotinki more, not rounded.
    const std::string upToTen = textOf(
        db,
        "SELECT ID FROM nom_roundtypes WHERE Modulo = 10 AND Direction = 1 ORDER BY Name LIMIT 1");
    // Collects the new type keys in the order of the tuples, D1 then D2, for
    // generateChildPriceLists.
    std::vector<std::string> children;
    // Each tuple is a code, a name, coefficient A, coefficient B in stotinki, and a rounding type
    // key. An empty key binds Null, so D2 is not rounded, and neither is D1 when no rounding type
    // with Modulo 10 and Direction 1 exists.
    for (const auto& [code, name, a, b, round] :
         {std::tuple{"D1", "Дилъри", 20, 0, upToTen},
          std::tuple{"D2", "Дистрибутори", 10, 5, std::string()}}) {
        children.push_back(keys.key());
        exec(
            "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsPromo, IsActive, IsAutoGener, "
            "PriceFormType, ParentPlType_ID, RoundType_ID, CU, CD, LU, LD) VALUES (?1, ?2, ?3, 0, "
            "1, 0, 3, ?4, ?5, ?6, ?7, ?6, ?7)",
            {Variant(children.back()), Variant(code), Variant(name), Variant(supplierType),
             round.empty() ? Variant::null() : Variant(round), Variant(kDemoAdminId), when});
        // Coefficient B is stored divided by 100, so 5 becomes 0.05, while A stays the whole 20 or
        // 10. ListValue_ID is Null.
        exec(
            "INSERT INTO nom_pricelistdimvalues (ID, PriceListType_ID, ListValue_ID, "
            "CoefficientA, CoefficientB, IsActive, CU, CD, LU, LD) VALUES (?1, ?2, NULL, ?3, ?4, "
            "1, ?5, ?6, ?5, ?6)",
            {Variant(keys.key()), Variant(children.back()), Variant(Decimal(a)),
             Variant(Decimal(b) / Decimal(100)), Variant(kDemoAdminId), when});
    }
    // Finds the supplier-type list of the partner with the lowest code. Since the suppliers were
    // read in code order, this is the list the first loop filled with every item.
    auto head = db.prepare(
        "SELECT h.ID FROM nom_pricelists h JOIN nom_contragents c ON c.ID = h.Cg_ID WHERE "
        "h.PriceListType_ID = ?1 ORDER BY c.Code LIMIT 1");
    head->bindText(1, supplierType);
    // Without a supplier list no child prices are generated.
    if (!head->step()) return;
    const std::string first(head->text(0));
    // Releases the reading statement before the child lists are generated.
    head.reset();
    // The key callback draws from the same sequence, so the generated rows' keys follow on from
    // those above.
    generateChildPriceLists(db, first, children, generation::Reprice | generation::AddMissing,
                            kDemoAdminId, when.toDate(), [&] { return keys.key(); });
}

}  // namespace pelta::bll
