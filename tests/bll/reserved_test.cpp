// Reserved quantities in the service: reservations written as a batch, the
// stores' reserved balances kept equal to their sums in the same save, the
// over-reserved state worked out against the store's stock, and the forms'
// saves that reach only their item's or document's rows. Figures by hand.
#include <algorithm>

#include "bll_support.h"

namespace bll_test {
namespace {

using pelta::Decimal;

class ReservedTest : public BllTest {
protected:
    void SetUp() override {
        BllTest::SetUp();
        store_ = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1").toString();
        store2_ = scalar("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1 OFFSET 1").toString();
        item_ = scalar(
                    "SELECT ID FROM nom_items WHERE ID NOT IN (SELECT Itm_ID FROM "
                    "nom_itemsreserved) ORDER BY Code DESC LIMIT 1")
                    .toString();
        partnerA_ = scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1").toString();
        partnerB_ =
            scalar("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1 OFFSET 1").toString();
        // Ten in stock in the first store, none in the second.
        admin_->database().execute(
            "UPDATE nom_storesaldo SET Quantity = 10000000 WHERE Itm_ID = '" + item_ +
            "' AND Store_ID = '" + store_ + "'");
        admin_->database().execute("DELETE FROM nom_storesaldo WHERE Itm_ID = '" + item_ +
                                   "' AND Store_ID <> '" + store_ + "'");
    }

    Ref<pelta::Recordset> list() {
        Reply r = call(*admin_, "GetNomItemsReservedList");
        EXPECT_TRUE(r.success);
        return r.rs("ItemsReserved");
    }
    Reply saveList(const Ref<pelta::Recordset>& rows) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ItemsReserved", Variant(pelta::ObjectRef(rows)));
        req->writeProperty("NeedFetch", Variant(true));
        return call(*admin_, "UpdNomItemsReservedList", req.get());
    }
    static void add(pelta::Recordset& rs, const std::string& item, const std::string& store,
                    const std::string& partner, int64_t quantity) {
        rs.addNew();
        rs.setValue("Itm_ID", Variant(item));
        rs.setValue("CgStore_ID", Variant(store));
        rs.setValue("Cg_ID", Variant(partner));
        rs.setValue("Quantity", Variant(Decimal(quantity)));
        rs.update();
    }
    // The item's reserved balance in a store, as text ("<none>" without one).
    std::string reserved(const std::string& store) {
        Variant v = scalar(
            "SELECT QuantityReserved FROM nom_storesaldo WHERE Itm_ID = ?1 AND Store_ID = ?2",
            {Variant(item_), Variant(store)});
        return v.isNull() ? "<none>" : units(v).toString();
    }
    // The item's rows of a list: "partner quantity over;" by partner.
    std::string rowsOf(const Ref<pelta::Recordset>& rs) {
        std::vector<std::string> rows;
        auto c = rs->clone();
        for (c->moveFirst(); !c->eof(); c->moveNext()) {
            if (c->value("Itm_ID").toString() != item_) continue;
            rows.push_back((c->value("Cg_ID").toString() == partnerA_ ? "A " : "B ") +
                           c->value("Quantity").toDecimal().toString() +
                           (c->value("IsOverReserved").toBool() ? " над" : "") + ";");
        }
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& r : rows)
            out += r;
        return out;
    }

    // A quantity as the database keeps it (scaled by a million) in units.
    static Decimal units(const Variant& v) { return v.toDecimal() / Decimal(1000000); }

    std::string store_, store2_, item_, partnerA_, partnerB_;
};

TEST_F(ReservedTest, TheDemoReservationsShowTheirStateAndTheirSumsInTheBalances) {
    auto rs = list();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), 4);
    int over = 0, withDocument = 0;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        over += rs->value("IsOverReserved").toBool() ? 1 : 0;
        if (!rs->value("Doc_ID").isNull()) {
            ++withDocument;
            EXPECT_FALSE(rs->value("DocCode").toString().empty());
            EXPECT_GT(rs->value("AvaQuantity").toDecimal(), Decimal(0));
        }
        const Variant balance = scalar(
            "SELECT QuantityReserved FROM nom_storesaldo WHERE Itm_ID = ?1 AND Store_ID = ?2",
            {rs->value("Itm_ID"), rs->value("CgStore_ID")});
        EXPECT_EQ(units(balance), rs->value("Quantity").toDecimal());
    }
    EXPECT_EQ(over, 1);
    EXPECT_EQ(withDocument, 1);
    // No balance of any product or store holds a reservation the demo did
    // not write.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_storesaldo s WHERE s.QuantityReserved <> "
                     "COALESCE((SELECT SUM(r.Quantity) FROM nom_itemsreserved r WHERE r.Itm_ID = "
                     "s.Itm_ID AND r.CgStore_ID = s.Store_ID), 0)")
                  .toLong(),
              0);
    Reply r = call(*admin_, "GetNomItemsReservedList");
    EXPECT_GT(r.rs("Store")->recordCount(), 1);
    EXPECT_TRUE(r.rs("Store")->fieldIndex("FullName") >= 0);
}

TEST_F(ReservedTest, EverySaveKeepsTheBalanceAtTheSumAndTellsWhenStockIsExceeded) {
    auto rs = list();
    add(*rs, item_, store_, partnerA_, 4);
    add(*rs, item_, store_, partnerB_, 5);
    Reply r = saveList(rs);
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    // 4 + 5 = 9 of 10 in stock.
    EXPECT_EQ(rowsOf(r.rs("ItemsReserved")), "A 4;B 5;");
    EXPECT_EQ(reserved(store_), "9");

    // B's 5 becomes 7: 4 + 7 = 11 over 10, both rows over.
    rs = r.rs("ItemsReserved");
    rs->setFilter("Itm_ID = '" + item_ + "'");
    ASSERT_TRUE(rs->find("Cg_ID = '" + partnerB_ + "'"));
    rs->setValue("Quantity", Variant(Decimal(7)));
    rs->update();
    rs->clearFilter();
    r = saveList(rs);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(rowsOf(r.rs("ItemsReserved")), "A 4 над;B 7 над;");
    EXPECT_EQ(reserved(store_), "11");

    // A's row goes: 7 of 10.
    rs = r.rs("ItemsReserved");
    rs->setFilter("Itm_ID = '" + item_ + "'");
    ASSERT_TRUE(rs->find("Cg_ID = '" + partnerA_ + "'"));
    rs->deleteRecord();
    rs->clearFilter();
    r = saveList(rs);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(rowsOf(r.rs("ItemsReserved")), "B 7;");
    EXPECT_EQ(reserved(store_), "7");

    // The row moves to the second store, where the item has no balance yet:
    // one is made, of no stock, and the first store's goes back to 0.
    rs = r.rs("ItemsReserved");
    ASSERT_TRUE(rs->find("Itm_ID = '" + item_ + "'"));
    rs->setValue("CgStore_ID", Variant(store2_));
    rs->update();
    r = saveList(rs);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(rowsOf(r.rs("ItemsReserved")), "B 7 над;");
    EXPECT_EQ(reserved(store_), "0");
    EXPECT_EQ(reserved(store2_), "7");
    EXPECT_EQ(
        units(scalar("SELECT Quantity FROM nom_storesaldo WHERE Itm_ID = ?1 AND Store_ID = ?2",
                     {Variant(item_), Variant(store2_)})),
        Decimal(0));
}

TEST_F(ReservedTest, AReservationWithoutAStoreIsRefusedAndNothingIsWritten) {
    const std::string before = dump(path_);
    auto rs = list();
    add(*rs, item_, store_, partnerA_, 4);
    rs->addNew();
    rs->setValue("Itm_ID", Variant(item_));
    rs->setValue("Quantity", Variant(Decimal(1)));
    rs->update();
    Reply r = saveList(rs);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 19);
    EXPECT_EQ(r.get("BllTable").toString(), "nom_stores");
    EXPECT_EQ(dump(path_), before);
}

TEST_F(ReservedTest, AnItemsFormReachesOnlyThatItemsRows) {
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("Itm_ID", Variant(item_));
    req->writeProperty("Referentials", Variant(true));
    Reply r = call(*admin_, "GetNomItemsReservedDetails", req.get());
    ASSERT_TRUE(r.success);
    auto rs = r.rs("ItemsReserved");
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_TRUE(r.rs("Store"));
    EXPECT_FALSE(r.has("Items"));
    // The form names its item even without reservations.
    EXPECT_EQ(r.get("Code").toString(),
              scalar("SELECT Code FROM nom_items WHERE ID = ?1", {Variant(item_)}).toString());
    EXPECT_EQ(r.get("Name").toString(),
              scalar("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(item_)}).toString());

    // A row added without an item takes the form's.
    rs->addNew();
    rs->setValue("CgStore_ID", Variant(store_));
    rs->setValue("Cg_ID", Variant(partnerA_));
    rs->setValue("Quantity", Variant(Decimal(3)));
    rs->update();
    auto save = pelta::makeRef<pelta::PropertyBag>();
    save->writeProperty("Itm_ID", Variant(item_));
    save->writeProperty("ItemsReserved", Variant(pelta::ObjectRef(rs)));
    save->writeProperty("NeedFetch", Variant(true));
    r = call(*admin_, "UpdNomItemsReservedDetails", save.get());
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(rowsOf(r.rs("ItemsReserved")), "A 3;");
    EXPECT_EQ(reserved(store_), "3");

    // Another item's demo reservation, sent through this item's form, is
    // not reached.
    const std::string before = dump(path_);
    auto all = list();
    ASSERT_TRUE(all->find("Itm_ID <> '" + item_ + "'"));
    all->setValue("Quantity", Variant(Decimal(1)));
    all->update();
    save->writeProperty("ItemsReserved", Variant(pelta::ObjectRef(all)));
    r = call(*admin_, "UpdNomItemsReservedDetails", save.get());
    EXPECT_EQ(r.bllError(), 18);
    EXPECT_EQ(dump(path_), before);
}

TEST_F(ReservedTest, ADocumentsFormShowsItsLinesAndTheUndeliveredQuantity) {
    const std::string doc =
        scalar("SELECT Doc_ID FROM nom_itemsreserved WHERE Doc_ID IS NOT NULL").toString();
    ASSERT_FALSE(doc.empty());
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("Doc_ID", Variant(doc));
    req->writeProperty("Referentials", Variant(true));
    Reply r = call(*admin_, "GetNomItemsReservedDetails", req.get());
    ASSERT_TRUE(r.success);
    auto rs = r.rs("ItemsReserved");
    ASSERT_EQ(rs->recordCount(), 1);
    // The document's number and its partner name the form.
    EXPECT_EQ(r.get("Code").toString(), rs->value("DocCode").toString());
    EXPECT_EQ(r.get("Name").toString(),
              scalar("SELECT g.Name FROM trd_documents d JOIN nom_contragents g ON g.ID = d.Cg_ID "
                     "WHERE d.ID = ?1",
                     {Variant(doc)})
                  .toString());
    auto items = r.rs("Items");
    ASSERT_TRUE(items);
    const Variant lines =
        scalar("SELECT COUNT(DISTINCT Itm_ID) FROM trd_docrows WHERE Doc_ID = ?1", {Variant(doc)});
    EXPECT_EQ(items->recordCount(), lines.toLong());
    // The reserved item's line: its quantity on the document, in the
    // document's store, with the item's measure.
    ASSERT_TRUE(items->find("ID = '" + rs->value("Itm_ID").toString() + "'"));
    const Variant onDocument =
        scalar("SELECT SUM(Quantity) FROM trd_docrows WHERE Doc_ID = ?1 AND Itm_ID = ?2",
               {Variant(doc), rs->value("Itm_ID")});
    EXPECT_EQ(items->value("AvaQuantity").toDecimal(), rs->value("AvaQuantity").toDecimal());
    EXPECT_EQ(items->value("AvaQuantity").toDecimal(), units(onDocument));
    EXPECT_EQ(items->value("CgStore_ID").toString(), rs->value("CgStore_ID").toString());
    EXPECT_FALSE(items->value("MeasureCode").toString().empty());
}

}  // namespace
}  // namespace bll_test
