/*
 * Fills demo trade documents, partner quantity limits, store limits and purchase prices.
 * generateTradeDemo takes up to six active partners with the highest numeric codes, the last eight
 * items by code and the first store. For each partner it writes documents of the kModules modules,
 * with rows only for modules 1 and 2, and partner minimum and maximum rows. It then calls
 * addItemLimits and addPurchasePrices with the same DemoSequence, so keys, dates and quantities
 * follow one fixed order of draws per seed. Quantities and prices are whole numbers scaled by a
 * million.
 */
#include "bll/demo/demo_trade.h"

#include <string>
#include <vector>

#include "bll/demo/demo.h"
#include "bll/demo/demo_sequence.h"
#include "bll/store/database.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

namespace {

// Reads the first column of every row the query returns, in the query's order.
std::vector<std::string> firstKeys(Database& db, const char* sql) {
    std::vector<std::string> keys;
    auto st = db.prepare(sql);
    while (st->step())
        keys.emplace_back(st->text(0));
    return keys;
}

// Every module the partner editor counts documents of.
constexpr int kModules[] = {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14, 15};

// The minimum and maximum quantities of the traded products in the store,
// from their stock: every third at its minimum, the next above its maximum,
// the third between the two.
void addItemLimits(Database& db, DemoSequence& seq, const std::vector<std::string>& items,
                   const std::string& store) {
    auto stock =
        db.prepare("SELECT Quantity FROM nom_storesaldo WHERE Store_ID = ?1 AND Itm_ID = ?2");
    auto limits = db.prepare(
        "INSERT INTO nom_itemsminquo (ID, Itm_ID, CgStore_ID, MinQuantity, MaxQuantity) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    // A quantity of 1 in the million-scaled integer form.
    constexpr int64_t kUnit = 1000000;
    for (size_t i = 0; i < items.size(); ++i) {
        stock->reset();
        stock->bindText(1, store);
        stock->bindText(2, items[i]);
        // A missing or Null balance counts as 0.
        const int64_t quantity = stock->step() && !stock->isNull(0) ? stock->int64(0) : 0;
        // Example: with a stock of 10 units, i % 3 == 0 gives a minimum of 15 and a maximum of 60,
        // i % 3 == 1 gives 0 and 9, and i % 3 == 2 gives 9 and 11.
        int64_t min = quantity + 5 * kUnit, max = quantity + 50 * kUnit;
        if (i % 3 == 1) {
            min = 0;
            // A stock of one unit or less gives 0 rather than a negative limit.
            max = quantity > kUnit ? quantity - kUnit : 0;
        } else if (i % 3 == 2) {
            min = quantity > kUnit ? quantity - kUnit : 0;
            max = quantity + kUnit;
        }
        limits->reset();
        limits->bindText(1, seq.key());
        limits->bindText(2, items[i]);
        limits->bindText(3, store);
        limits->bindInt64(4, min);
        limits->bindInt64(5, max);
        limits->step();
    }
}

// Two purchases of every component of a bill of materials, in spring and in
// autumn, each at its price: the last delivery prices of the bills' cost.
void addPurchasePrices(Database& db, DemoSequence& seq, const std::string& supplier,
                       const std::string& store) {
    // Each distinct item used in any bill of materials that is present in nom_items, ordered by
    // key.
    const auto components = firstKeys(
        db,
        "SELECT DISTINCT r.Itm_ID FROM nom_bomsdetails r JOIN nom_items i ON i.ID = r.Itm_ID "
        "ORDER BY r.Itm_ID");
    if (components.empty()) return;
    auto doc = db.prepare(
        "INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate, Cg_ID, Store_ID) "
        "VALUES (?1, 1, ?2, ?3, ?4, ?5)");
    auto row = db.prepare(
        "INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity, Price) VALUES (?1, ?2, ?3, ?4, "
        "?5)");
    // Two purchase documents, numbered Д-1 and Д-2, each holding a row for every component.
    const Date dates[] = {makeDate(2025, 3, 10), makeDate(2025, 9, 10)};
    for (int d = 0; d < 2; ++d) {
        const std::string id = seq.key();
        doc->reset();
        doc->bindText(1, id);
        doc->bindText(2, "Д-" + std::to_string(d + 1));
        doc->bind(3, Variant(dates[d]));
        doc->bindText(4, supplier);
        doc->bindText(5, store);
        doc->step();
        for (const std::string& item : components) {
            row->reset();
            row->bindText(1, seq.key());
            row->bindText(2, id);
            row->bindText(3, item);
            // Quantities are 10 to 99 units.
            row->bindInt64(4, static_cast<int64_t>(10 + seq.below(90)) * 1000000);
            // Whole cents, the later a little dearer.
            row->bindInt64(5, static_cast<int64_t>(100 + seq.below(2000) + 25 * d) * 1000000);
            row->step();
        }
    }
}

}  // namespace

void generateTradeDemo(Database& db, uint64_t seed) {
    DemoSequence seq(seed ^ 0x7AD3u);
    // Sorts the highest numeric codes first, and by text where codes compare equal as numbers, so
    // partners.front() has the largest numeric code.
    const auto partners = firstKeys(db,
                                    "SELECT ID FROM nom_contragents WHERE IsActive = 1 ORDER BY "
                                    "CAST(Code AS INTEGER) DESC, Code DESC LIMIT 6");
    const auto items = firstKeys(db, "SELECT ID FROM nom_items ORDER BY Code DESC LIMIT 8");
    const auto stores = firstKeys(db, "SELECT ID FROM nom_stores ORDER BY Code LIMIT 1");
    // Nothing is written without a partner, an item and a store.
    if (partners.empty() || items.empty() || stores.empty()) return;
    auto doc = db.prepare(
        "INSERT INTO trd_documents (ID, ModuleID, DocNo, DocDate, Cg_ID, Store_ID) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    auto row = db.prepare(
        "INSERT INTO trd_docrows (ID, Doc_ID, Itm_ID, Quantity) VALUES (?1, ?2, ?3, ?4)");
    auto minQuo = db.prepare(
        "INSERT INTO nom_cgminquo (ID, Cg_ID, Itm_ID, CgStore_ID, MinQuantity, MaxQuantity) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    int number = 0;
    for (size_t p = 0; p < partners.size(); ++p) {
        for (int module : kModules) {
            // The last partner has documents of every module, the others of some.
            const int count =
                p == 0 ? 1 + static_cast<int>(seq.below(3)) : static_cast<int>(seq.below(3));
            for (int d = 0; d < count; ++d) {
                const std::string id = seq.key();
                // Dates fall in 2025 on days 1 to 28, so every month gives a valid date. The month
                // is drawn before the day.
                const Date date = makeDate(2025, 1 + static_cast<int>(seq.below(12)),
                                           1 + static_cast<int>(seq.below(28)));
                doc->reset();
                doc->bindText(1, id);
                doc->bindInt64(2, module);
                // Document numbers run on across all partners and modules.
                doc->bindText(3, std::to_string(++number));
                doc->bind(4, Variant(date));
                doc->bindText(5, partners[p]);
                doc->bindText(6, stores.front());
                doc->step();
                // Only modules 1 and 2 get rows; the others stay heads alone.
                if (module != 1 && module != 2) continue;
                // Partners alternate between even and odd items: p = 0 takes items 0, 2, 4 and 6,
                // and p = 1 takes items 1, 3, 5 and 7.
                for (size_t i = p % 2; i < items.size(); i += 2) {
                    row->reset();
                    row->bindText(1, seq.key());
                    row->bindText(2, id);
                    row->bindText(3, items[i]);
                    row->bindInt64(4, static_cast<int64_t>(1 + seq.below(20)) * 1000000);
                    row->step();
                }
            }
        }
        // Takes every fourth item from the partner's parity, so p = 0 gets items 0 and 4 and p = 1
        // gets items 1 and 5. Each row gets limits of 5 and 50 units.
        for (size_t i = p % 2; i < items.size(); i += 4) {
            minQuo->reset();
            minQuo->bindText(1, seq.key());
            minQuo->bindText(2, partners[p]);
            minQuo->bindText(3, items[i]);
            minQuo->bindText(4, stores.front());
            minQuo->bindInt64(5, 5000000);
            minQuo->bindInt64(6, 50000000);
            minQuo->step();
        }
    }
    // Runs after the documents so the order of the draws stays fixed. The purchases use the first
    // partner read as their supplier.
    addItemLimits(db, seq, items, stores.front());
    addPurchasePrices(db, seq, partners.front(), stores.front());
}

}  // namespace pelta::bll
