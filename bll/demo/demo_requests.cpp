/*
 * Writes demo sales requests and their lines for up to three partners that buy by a price list
 * holding general prices. For each partner it inserts three requests in a fixed order. For each
 * request it copies up to three prices of the partner's list as lines at nine tenths of the price.
 * The three prepared statements are reused through reset and rebinding, and all keys come from one
 * DemoSequence, so the same seed gives the same rows.
 */
#include "bll/demo/demo_requests.h"

#include <string>
#include <vector>

#include "bll/demo/demo_sequence.h"
#include "bll/store/database.h"
#include "platform/automation/variant.h"

namespace pelta::bll {

void generateRequestsDemo(Database& db, uint64_t seed) {
    DemoSequence keys(seed ^ 0x5245515545ULL);
    const ColumnType date = ColumnType::parse("DATE").value();
    const ColumnType stamp = ColumnType::parse("DATETIME").value();
    const ColumnType price = ColumnType::parse("DECIMAL(18,8)").value();
    const ColumnType quantity = ColumnType::parse("DECIMAL(18,6)").value();
    const Variant when(makeDate(2024, 1, 1, 9, 0, 0));
    std::vector<std::pair<std::string, std::string>> partners;  // partner, price list
    {
        // Takes only partners whose list has rows without a partner (Cg_ID Null), the same rows
        // the line query reads, so each request gets lines.
        auto st = db.prepare(
            "SELECT c.ID, c.PriceList_ID FROM nom_contragents c WHERE c.PriceList_ID IS NOT NULL "
            "AND EXISTS (SELECT 1 FROM nom_prices p WHERE p.PlType_ID = c.PriceList_ID AND "
            "p.Cg_ID IS NULL) ORDER BY c.Code LIMIT 3");
        while (st->step())
            partners.emplace_back(std::string(st->text(0)), std::string(st->text(1)));
    }
    auto request = db.prepare(
        "INSERT INTO doc_requests (ID, DocNo, Cg_ID, DeliveryDate, IsCompleted, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6, ?7)");
    auto lines = db.prepare(
        "SELECT Itm_ID, Measure_ID, BasePrice, BasePriceWithVat FROM nom_prices WHERE PlType_ID = "
        "?1 AND Cg_ID IS NULL ORDER BY Itm_ID LIMIT 3");
    auto line = db.prepare(
        "INSERT INTO doc_requestlines (ID, Request_ID, Itm_ID, Measure_ID, Quantity, Price, "
        "PriceWithVat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Request numbers run 1, 2, 3 and on across all partners, three numbers per partner.
    int number = 0;
    for (const auto& [partner, list] : partners) {
        // Due in the future and open; fulfilled; due already.
        for (const auto& [due, completed] :
             {std::pair{makeDate(2030, 6, 30), 0}, std::pair{makeDate(2030, 6, 30), 1},
              std::pair{makeDate(2024, 1, 15), 0}}) {
            // The request key is drawn before its line keys, which fixes the order of the draws.
            const std::string id = keys.key();
            request->reset();
            request->bindText(1, id);
            request->bindText(2, std::to_string(++number));
            request->bindText(3, partner);
            request->bind(4, Variant(due), date);
            request->bindInt64(5, completed);
            request->bindText(6, kDemoAdminId);
            request->bind(7, when, stamp);
            request->step();
            lines->reset();
            lines->bindText(1, list);
            int n = 0;
            // Lines take the list's first three items by key, and a list of fewer items gives
            // fewer lines.
            while (lines->step()) {
                const Decimal old = lines->value(2, price).toDecimal();
                const Decimal oldWithVat = lines->value(3, price).toDecimal();
                line->reset();
                line->bindText(1, keys.key());
                line->bindText(2, id);
                line->bindText(3, lines->text(0));
                line->bindText(4, lines->text(1));
                // Quantities are 2, 4 and 6 for the first, second and third line.
                line->bind(5, Variant(Decimal(++n * 2)), quantity);
                // Both prices are scaled by 0.9 and rounded to two places. Example: a price of
                // 12.40 gives 11.16.
                line->bind(6, Variant((old * Decimal::parse("0.9").value()).round(2)), price);
                line->bind(7, Variant((oldWithVat * Decimal::parse("0.9").value()).round(2)),
                           price);
                line->step();
            }
        }
    }
}

}  // namespace pelta::bll
