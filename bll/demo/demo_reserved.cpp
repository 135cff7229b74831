/*
 * Inserts a few demo reservations in the first store by code, then recomputes the stores' reserved
 * quantities from them. It needs one store, two active partners and three item rows joined to a
 * store balance, and writes nothing otherwise. One prepared insert is reused through the reserve
 * lambda, whose keys come from a DemoSequence in call order. Quantities are whole numbers scaled
 * by kUnit.
 */
#include "bll/demo/demo_reserved.h"

#include <string>
#include <vector>

#include "bll/demo/demo_sequence.h"
#include "bll/store/database.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

namespace {

constexpr int64_t kUnit = 1000000;  // a quantity of 1 as DECIMAL(18,6) keeps it

std::vector<std::string> column(Database& db, const char* sql) {
    std::vector<std::string> values;
    auto st = db.prepare(sql);
    while (st->step())
        values.emplace_back(st->text(0));
    return values;
}

}  // namespace

void generateReservedDemo(Database& db, uint64_t seed) {
    DemoSequence seq(seed ^ 0x5E5Eu);
    const auto stores = column(db, "SELECT ID FROM nom_stores ORDER BY Code LIMIT 1");
    const auto partners =
        column(db, "SELECT ID FROM nom_contragents WHERE IsActive = 1 ORDER BY Code LIMIT 2");
    const auto items = column(db,
                              "SELECT i.ID FROM nom_items i JOIN nom_storesaldo s ON s.Itm_ID = "
                              "i.ID ORDER BY i.Code LIMIT 3");
    // Returns before any key is drawn when the minimum data is missing.
    if (stores.empty() || partners.size() < 2 || items.size() < 3) return;
    auto stock =
        db.prepare("SELECT Quantity FROM nom_storesaldo WHERE Itm_ID = ?1 AND Store_ID = ?2");
    auto add = db.prepare(
        "INSERT INTO nom_itemsreserved (ID, Itm_ID, Lot, CgStore_ID, Cg_ID, Doc_ID, Quantity, "
        "Note, "
        "CU, CD, LU, LD) VALUES (?1, ?2, NULL, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8, ?9)");
    const Variant stamp(makeDate(2026, 1, 15));
    auto reserve = [&](const std::string& item, const std::string& partner, const std::string& doc,
                       int64_t quantity, const char* note) {
        add->reset();
        add->bindText(1, seq.key());
        add->bindText(2, item);
        add->bindText(3, stores.front());
        add->bindText(4, partner);
        // An empty doc binds Null, so the reservation belongs to the partner alone.
        if (doc.empty())
            add->bindNull(5);
        else
            add->bindText(5, doc);
        add->bindInt64(6, quantity);
        add->bindText(7, note);
        add->bindText(8, kDemoAdminId);
        add->bind(9, stamp);
        add->step();
    };
    reserve(items[0], partners[0], {}, 2 * kUnit, "Поръчка по телефона");
    reserve(items[1], partners[1], {}, 1 * kUnit, "");
    // More than the store holds of the third item.
    stock->bindText(1, items[2]);
    stock->bindText(2, stores.front());
    // A missing balance counts as 0. Example: a held quantity of 3000000 (3 units) gives a
    // reservation of 8000000; with no balance the reservation is 5000000.
    const int64_t held = stock->step() ? stock->int64(0) : 0;
    reserve(items[2], partners[0], {}, held + 5 * kUnit, "Очаквана доставка");
    // A line of the first sales document in the store.
    auto line = db.prepare(
        "SELECT d.ID, d.Cg_ID, r.Itm_ID FROM trd_documents d JOIN trd_docrows r ON r.Doc_ID = d.ID "
        "WHERE d.ModuleID = 2 AND d.Store_ID = ?1 ORDER BY CAST(d.DocNo AS INTEGER), r.ID LIMIT 1");
    line->bindText(1, stores.front());
    // Without a matching document this reservation is skipped. The reading statement is released
    // before the insert.
    if (line->step()) {
        const std::string doc(line->text(0)), partner(line->text(1)), item(line->text(2));
        line.reset();
        reserve(item, partner, doc, 3 * kUnit, "");
    }
    // Runs after all the inserts. It sets QuantityReserved of each balance row of a reserved item
    // to the sum of that item's reservations in that store, or 0 in stores without any. Balances
    // of items never reserved stay untouched.
    db.execute(
        "UPDATE nom_storesaldo SET QuantityReserved = COALESCE((SELECT SUM(r.Quantity) FROM "
        "nom_itemsreserved r WHERE r.Itm_ID = nom_storesaldo.Itm_ID AND r.CgStore_ID = "
        "nom_storesaldo.Store_ID), 0) WHERE Itm_ID IN (SELECT Itm_ID FROM nom_itemsreserved)");
}

}  // namespace pelta::bll
