// The lots and the bills of materials chosen from the item editor, as a
// person chooses them: the lots in stock per store with the store band's two
// values for several stores and the quick filters; a bill of another product
// copied in (329) and a bill written to a file (328); a bill's head edited
// in its own dialog, where an inactive bill is never the default.
#include <fstream>

#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "items_details_support.h"
#include "library/frame/Forms.h"
#include "library/items/frmItemsBomsSelector.h"
#include "library/items/frmItemsLotsSelector.h"

namespace screentest {
namespace {

// The stores are inserted with fixed IDs so that tests can pass them to the store band directly,
// without reading them back. Only kStoreC gets a Cg_ID, which ties it to a contragent.
constexpr const char* kStoreA = "{5A000000-0000-4000-8000-00000000000A}";
constexpr const char* kStoreB = "{5A000000-0000-4000-8000-00000000000B}";
constexpr const char* kStoreC = "{5A000000-0000-4000-8000-00000000000C}";
// This contragent type is both inserted and written to the CgTypeConsig_ID setting. The store that
// points at a contragent of this type is therefore listed only under the band's second value.
constexpr const char* kConsigType = "{5A000000-0000-4000-8000-0000000000C7}";

// The fixture runs on whatever demo catalogue is loaded. It picks its items by code order instead
// of by fixed codes. TearDown ends any selector a test opened.
class ItemLotsTest : public ItemDetailsTest {
protected:
    void SetUp() override {
        ItemDetailsTest::SetUp();
        // x and y are the first and second item codes in Code order.
        x = text("SELECT Code FROM nom_items ORDER BY Code LIMIT 1");
        y = text("SELECT Code FROM nom_items ORDER BY Code LIMIT 1 OFFSET 1");
    }
    void TearDown() override {
        // The selector is terminated before the reference is dropped and before the base class
        // tears down the screen it was opened on.
        if (lots) lots->Terminate();
        lots.reset();
        ItemDetailsTest::TearDown();
    }

    // Two own stores and the store of a consignment holder (quantities are
    // kept scaled by a million); item x has 5 of
    // lot L1 in store A, none in store B and 3 of L2 at the holder's; item
    // y has 2 of L3 in store A.
    void stock() {
        // Emptying the table first means the grid holds only the four lots below, so shown() can
        // be compared with exact lists.
        exec("DELETE FROM nom_itemlots");
        exec("INSERT INTO nom_cgtypes (ID, Code, Name) VALUES (?1, 'KS', 'консигнатор')",
             pelta::Variant(kConsigType));
        // This is an UPDATE, so it changes the setting only if the row already exists; it never
        // adds the row.
        exec("UPDATE sys_settings SET Value = ?1 WHERE Name = 'CgTypeConsig_ID'",
             pelta::Variant(kConsigType));
        // The consignment holder is the first contragent by code, and it is given the new type.
        const std::string holder = text("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1");
        exec("UPDATE nom_contragents SET CgType_ID = ?1 WHERE ID = ?2", pelta::Variant(kConsigType),
             pelta::Variant(holder));
        exec("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'SA', 'Склад А')",
             pelta::Variant(kStoreA));
        exec("INSERT INTO nom_stores (ID, Code, Name) VALUES (?1, 'SB', 'Склад Б')",
             pelta::Variant(kStoreB));
        // The store ID is spliced into the text here because exec binds at most two parameters and
        // both are needed elsewhere; only the holder is bound, as ?1.
        exec("INSERT INTO nom_stores (ID, Code, Name, Cg_ID) VALUES ('" + std::string(kStoreC) +
                 "', 'SC', 'Консигнация', ?1)",
             pelta::Variant(holder));
        // "5000000" is 5 at the million scale, which is the LotStoreSaldo the test expects for L1.
        lot(x, kStoreA, "L1", "5000000");
        // This lot has a row but zero stock, which is what shows that store B offers nothing.
        lot(x, kStoreB, "L1", "0");
        // Only L2 carries a vendor lot and a serial number, so each "/" and "//" lot filter has
        // exactly one row it can match.
        lot(x, kStoreC, "L2", "3000000", "V-9", "SN-1");
        lot(y, kStoreA, "L3", "2000000");
    }
    void lot(const std::string& code, const char* store, const char* name, const char* quantity,
             const char* vendor = nullptr, const char* serial = nullptr) {
        // The helper opens its own connection because the statement needs seven parameters, more
        // than exec binds.
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(
            "INSERT INTO nom_itemlots (ID, Itm_ID, Store_ID, Lot, Quantity, VendorLot, SerialNo) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        st->bindText(1, pelta::newGuidString());
        st->bindText(2, itemId(code));
        st->bindText(3, store);
        st->bindText(4, name);
        st->bindText(5, quantity);
        // A vendor lot or serial number that is not given is stored as NULL, not as an empty text.
        st->bind(6, vendor ? pelta::Variant(vendor) : pelta::Variant::null());
        st->bind(7, serial ? pelta::Variant(serial) : pelta::Variant::null());
        st->step();
    }

    // The selector is kept in lots so that TearDown terminates it. EXPECT is used instead of
    // ASSERT because gtest allows ASSERT only in void functions; callers check the pointer for
    // null.
    frmItemsLotsSelector* lotsSelector() {
        lots = pelta::queryRef<frmItemsLotsSelector>(CreateRegisteredClass("frmItemsLotsSelector"));
        EXPECT_TRUE(lots && lots->Init(site.get(), {}));
        return lots.get();
    }
    // The lots the selector's grid shows, as "lot@store", in its order.
    std::vector<std::string> shown(frmItemsLotsSelector* s) {
        std::vector<std::string> out;
        // Only the first hundred visible rows are read, which is far more than stock() writes.
        auto* g = grid(s->GridExtender());
        for (const pelta::Variant& b : g->visibleBookmarks(0, 100))
            out.push_back(C2Str(g->cellValue(b, "Lot")) + "@" +
                          C2Str(g->cellValue(b, "CgStoreName")));
        return out;
    }
    // The chosen filter gets the text and every other filter is blanked, so earlier calls never
    // combine. For example, quick(s, kFilterItem, "/" + y) also clears the lot text.
    void quick(frmItemsLotsSelector* s, int32_t filter, const std::string& text) {
        for (int32_t id : {frmItemsLotsSelector::kFilterLot, frmItemsLotsSelector::kFilterItem})
            s->QuickFilter()->SetText(id, id == filter ? text : std::string());
        s->QuickFilter()->Apply();
    }

    // x and y are set in SetUp.
    std::string x, y;
    pelta::Ref<frmItemsLotsSelector> lots;
};

TEST_F(ItemLotsTest, LotsInStockPerStoreWithTheTwoValuesForSeveralStoresAndTheQuickFilters) {
    stock();
    auto* s = lotsSelector();
    ASSERT_NE(s, nullptr);
    // The own stores: L1 in store A (none left in B); the holder's L2 not.
    s->InitFilter(itemId(x), {});
    ASSERT_TRUE(s->FormExtender()->Refresh());
    EXPECT_EQ(shown(s), (std::vector<std::string>{"L1@Склад А"}));
    // The row is found by condition, and its saldo is read from the current row.
    grid(s->GridExtender())->MoveToRow("Lot = 'L1'");
    EXPECT_EQ(C2Dec(s->GridExtender()->CurrentValue("LotStoreSaldo")), pelta::Decimal(5));

    // The band: the two values first, the holders named by their type.
    auto* band = dynamic_cast<pelta::fw::FilterBandExtender*>(s->StoreBand());
    ASSERT_NE(band, nullptr);
    // The band is expected to hold exactly one filter, the store filter, which kFilterStore
    // selects below.
    ASSERT_EQ(band->filters().size(), 1u);
    // The clone is walked rather than the band's own rows, and its first two rows are the band's
    // fixed values.
    auto rows = band->filters().front().rows->clone();
    rows->moveFirst();
    EXPECT_EQ(C2Str(rows->value("FullName")), "(Всички складове)");
    rows->moveNext();
    EXPECT_EQ(C2Str(rows->value("FullName")), "(Всички консигнатори и складове)");
    EXPECT_EQ(C2Str(rows->value("ID")), frmItemsLotsSelector::kAllConsigStores);

    // This value adds the holders' stores to the own ones, and the rows come in the order
    // asserted.
    band->select(frmItemsLotsSelector::kFilterStore,
                 pelta::Variant(frmItemsLotsSelector::kAllConsigStores));
    EXPECT_EQ(shown(s), (std::vector<std::string>{"L2@Консигнация", "L1@Склад А"}));
    // Store B has only L1, and its quantity there is zero.
    band->select(frmItemsLotsSelector::kFilterStore, pelta::Variant(kStoreB));
    EXPECT_TRUE(shown(s).empty()) << "a lot with no stock is not offered";

    // Both items, every store.
    s->InitFilter(itemId(x) + "\x01" + itemId(y), frmItemsLotsSelector::kAllConsigStores);
    EXPECT_EQ(shown(s).size(), 3u);
    // On the lot filter, "/" searches vendor lots and "//" searches serial numbers. That is why
    // "//V-9" below finds nothing: V-9 is a vendor lot, not a serial number.
    quick(s, frmItemsLotsSelector::kFilterLot, "/V-9");
    EXPECT_EQ(shown(s), (std::vector<std::string>{"L2@Консигнация"})) << "the vendor's lot";
    quick(s, frmItemsLotsSelector::kFilterLot, "//SN-1");
    EXPECT_EQ(shown(s), (std::vector<std::string>{"L2@Консигнация"})) << "the serial number";
    quick(s, frmItemsLotsSelector::kFilterLot, "//V-9");
    EXPECT_TRUE(shown(s).empty());
    // On the item filter, "/" matches the item's code.
    quick(s, frmItemsLotsSelector::kFilterItem, "/" + y);
    EXPECT_EQ(shown(s), (std::vector<std::string>{"L3@Склад А"})) << "the item's code";
    // This call blanks both filters, so QuickFind below sees all three lots.
    quick(s, frmItemsLotsSelector::kFilterLot, {});

    // A lot found by item and lot, walked as item and lot.
    pelta::Variant found;
    // The QuickFind key is an item ID and a lot name joined by "|". It fails when that item has no
    // lot of that name.
    EXPECT_FALSE(s->QuickFind(itemId(y) + "|L2", found)) << "L2 is not y's";
    ASSERT_TRUE(s->QuickFind(itemId(x) + "|L2", found));
    pelta::Variant id, name, item;
    // The walk returns the item ID as id and the lot as name. It then stops after the single found
    // row.
    ASSERT_TRUE(s->GetNextItem(id, name, item));
    EXPECT_EQ(C2Str(id), itemId(x));
    EXPECT_EQ(C2Str(name), "L2");
    EXPECT_FALSE(s->GetNextItem(id, name, item));
}

TEST_F(ItemLotsTest, TheDefaultLotIsChosenAmongTheItemsLotsAndSaved) {
    stock();
    auto* d = openItem(x);
    ASSERT_NE(d, nullptr);
    auto* a = dynamic_cast<pelta::fw::AttribGridExtender*>(d->Attributes());
    ASSERT_NE(a, nullptr);
    // The answer is registered before the click because the "Партиди" selector opens inside
    // buttonClick. The answer picks the row whose Lot is L2.
    agent->answerSelector("Lot = 'L2'", "Партиди");
    a->buttonClick("DefaultLot");
    EXPECT_EQ(C2Str(a->Value("DefaultLot")), "L2");
    // When the save fails, the agent's last message explains why.
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // The value is read back from the database, not from the grid, to prove that it was saved.
    EXPECT_EQ(text("SELECT DefaultLot FROM nom_items WHERE Code = ?1", pelta::Variant(x)), "L2");
}

// The fixture reuses x, y, openItem and the database helpers of the lots fixture.
class ItemBomsTest : public ItemLotsTest {
protected:
    // Item x's bill "Основна" for 10: 2 pieces of y at 1.50 and 0.5 of z at 4.
    void bill() {
        bomId = pelta::newGuidString();
        // Quantity 10000000 is 10 at the million scale, and NumRows matches the two rows added
        // next.
        exec(
            "INSERT INTO nom_boms (ID, Itm_ID, Name, Quantity, NumRows) VALUES (?1, ?2, "
            "'Основна', 10000000, 2)",
            pelta::Variant(bomId), pelta::Variant(itemId(x)));
        // z is the third code in Code order, so the catalogue needs at least three items.
        z = text("SELECT Code FROM nom_items ORDER BY Code LIMIT 1 OFFSET 2");
        // Quantities are kept at the million scale and prices at 10^8. For example, "150000000" is
        // 1.50 and "400000000" is 4.
        row(1, y, "2000000", "150000000", "за тесто");
        row(2, z, "500000", "400000000", nullptr);
    }
    void row(int no, const std::string& code, const char* quantity, const char* price,
             const char* note) {
        // Like lot(), this helper needs more parameters than exec binds.
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(
            "INSERT INTO nom_bomsdetails (ID, Bom_ID, Itm_ID, RowNo, Measure_ID, Quantity, Price, "
            "Note) VALUES (?1, ?2, ?3, ?4, (SELECT ID FROM nom_measures WHERE Code = 'бр'), ?5, "
            "?6, ?7)");
        st->bindText(1, pelta::newGuidString());
        st->bindText(2, bomId);
        st->bindText(3, itemId(code));
        st->bind(4, pelta::Variant(no));
        st->bindText(5, quantity);
        st->bindText(6, price);
        // Row 2 has no note, so its exported line ends with an empty last field.
        st->bind(7, note ? pelta::Variant(note) : pelta::Variant::null());
        st->step();
    }
    pelta::fw::TreeExtender* tree(frmItemsDetails* d) {
        return dynamic_cast<pelta::fw::TreeExtender*>(d->Tree());
    }
    std::string name(const std::string& code) {
        return text("SELECT Name FROM nom_items WHERE Code = ?1", pelta::Variant(code));
    }
    std::string bomId, z;
};

TEST_F(ItemBomsTest, ABillOfAnotherProductIsCopiedInWithItsRows) {
    bill();
    // The bill is copied into y, which starts with no bill of its own.
    auto* d = openItem(y);
    ASSERT_NE(d, nullptr);
    // The callback runs while the selector is open. An ASSERT inside it returns from the lambda
    // only.
    agent->answerSelectorBy([&](const pelta::fw::ListPick& pick) {
        // The person finds the product by its code, then the bill.
        auto* own = dynamic_cast<frmItemsBomsSelector*>(pick.selector);
        ASSERT_NE(own, nullptr);
        // "/" followed by x filters the bills by product code, and one row means only x's single
        // bill matches.
        own->QuickFilter()->SetText(frmItemsBomsSelector::kFilterItem, "/" + x);
        own->QuickFilter()->Apply();
        EXPECT_EQ(grid(own->GridExtender())->rowCount(), 1);
        EXPECT_TRUE(own->GridExtender()->MoveToRow("Name = 'Основна'"));
    });
    // The selector answered above opens inside this command.
    d->FormExtender()->Execute(frmItemsDetails::kCmdImportBom);
    EXPECT_EQ(tree(d)->SelectedKey().rfind("Bom:", 0), 0u) << "the new bill is shown";
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;

    // The copy keeps the source's name and quantity and is saved as y's default bill.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_boms WHERE Itm_ID = ?1 AND Name = 'Основна' AND "
                    "Quantity = 10000000 AND IsDefault = 1",
                    pelta::Variant(itemId(y))),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_bomsdetails d JOIN nom_boms b ON b.ID = d.Bom_ID "
                    "WHERE b.Itm_ID = ?1",
                    pelta::Variant(itemId(y))),
              2);
    EXPECT_EQ(text("SELECT d.Note FROM nom_bomsdetails d JOIN nom_boms b ON b.ID = d.Bom_ID "
                   "WHERE b.Itm_ID = ?1 AND d.RowNo = 1",
                   pelta::Variant(itemId(y))),
              "за тесто");
    // The copy leaves the source bill's two rows in place.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_bomsdetails WHERE Bom_ID = ?1", pelta::Variant(bomId)), 2)
        << "the other product's bill keeps its rows";
}

TEST_F(ItemBomsTest, TheChosenBillIsWrittenToATextFile) {
    bill();
    auto* d = openItem(x);
    ASSERT_NE(d, nullptr);
    // The selected tree node decides which bill the export writes.
    ASSERT_TRUE(tree(d)->SelectNode("Bom:" + bomId));
    const auto path = dir_ / "bill.txt";
    agent->answerSaveFile(path, "Експорт на рецепта");
    d->FormExtender()->Execute(frmItemsDetails::kCmdExportBom);
    // The file is read in binary so that the "\r\n" line ends are compared exactly as they were
    // written.
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // 2 × 1.5 = 3 and 0.5 × 4 = 2.
    EXPECT_EQ(written, "Продукт/материал\t" + x + "\t" + name(x) +
                           "\r\n"
                           "Рецепта\tОсновна\r\n"
                           "За количество\t10\r\n"
                           "No.\tКод\tПродукт/материал\tМярка\tКоличество\tЦена\tОбща стойност\t"
                           "Забележка\r\n"
                           "1\t" +
                           y + "\t" + name(y) +
                           "\tбр\t2\t1.5\t3\tза тесто\r\n"
                           "2\t" +
                           z + "\t" + name(z) + "\tбр\t0.5\t4\t2\t\r\n");
}

TEST_F(ItemBomsTest, TheBillsHeadIsEditedInItsDialogAndAnInactiveBillIsNeverTheDefault) {
    bill();
    // The second bill is the current default and is the name the duplicate check below is expected
    // to reject.
    const std::string other = pelta::newGuidString();
    exec(
        "INSERT INTO nom_boms (ID, Itm_ID, Name, Quantity, IsDefault) VALUES (?1, ?2, 'Резервна', "
        "1000000, 1)",
        pelta::Variant(other), pelta::Variant(itemId(x)));
    auto* d = openItem(x);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("Bom:" + bomId));
    // confirm clicks the confirm button on the first footer that belongs to the dialog's owner.
    auto confirm = [](pelta::fw::FormExtender& m) {
        pelta::fw::services()->footersOfOwner(m.owner()).front()->click(kFooterConfirm);
    };
    // Each rejected confirm leaves the dialog open, and its message can be checked through
    // agent->last().
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& m) {
            EXPECT_EQ(C2Str(m.ControlValue("txtName")), "Основна");
            EXPECT_EQ(C2Dec(m.ControlValue("txtQuantity")), pelta::Decimal(10));
            // A name made only of a space is refused like an empty one.
            m.userSetValue("txtName", pelta::Variant(" "));
            confirm(m);
            EXPECT_FALSE(m.modalEnded());
            EXPECT_EQ(agent->last().text, "Невалидно име");
            m.userSetValue("txtName", pelta::Variant("Резервна"));
            confirm(m);
            EXPECT_EQ(agent->last().text, "Дублиране на име с вече съществуващ запис");
            m.userSetValue("txtName", pelta::Variant("Основна"));
            // A zero quantity is refused, and this message is checked by its title rather than its
            // text.
            m.userSetValue("txtQuantity", pelta::Variant(pelta::Decimal(0)));
            confirm(m);
            EXPECT_EQ(agent->last().title, "Невалидно количество");
            EXPECT_FALSE(m.modalEnded());
            m.userSetValue("txtQuantity", pelta::Variant(pelta::Decimal(12)));
            // Cleared "Активна" clears "Подразбиране"; ticked again it stays clear.
            m.userSetValue("chkDefault", pelta::Variant(true));
            m.userSetValue("chkActive", pelta::Variant(false));
            EXPECT_FALSE(C2Bool(m.ControlValue("chkDefault")));
            m.userSetValue("chkDefault", pelta::Variant(true));
            EXPECT_FALSE(C2Bool(m.ControlValue("chkDefault")));
            confirm(m);
            EXPECT_TRUE(m.modalEnded()) << "its own name is no duplicate";
        },
        "Редакция");
    // The dialog answered above opens inside this Execute, and the save that follows writes the
    // edited head.
    d->FormExtender()->Execute(243);
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // Quantity 12000000 is the dialog's 12 at the million scale. The bill was saved inactive and
    // not default.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_boms WHERE ID = ?1 AND Quantity = 12000000 AND IsActive = "
              "0 AND IsDefault = 0",
              pelta::Variant(bomId)),
        1);

    // Made the default while active: the other bill is no longer it.
    ASSERT_TRUE(tree(d)->SelectNode("Bom:" + bomId));
    // Here the bill is made active first and only then ticked as default, so the default tick is
    // kept.
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& m) {
            m.userSetValue("chkActive", pelta::Variant(true));
            m.userSetValue("chkDefault", pelta::Variant(true));
            confirm(m);
        },
        "Редакция");
    d->FormExtender()->Execute(243);
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // Exactly one default remains for x, so Резервна has lost it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_boms WHERE Itm_ID = ?1 AND IsDefault = 1",
                    pelta::Variant(itemId(x))),
              1);
    // count() returns the selected value itself, so 1 means IsDefault is set on this bill.
    EXPECT_EQ(count("SELECT IsDefault FROM nom_boms WHERE ID = ?1", pelta::Variant(bomId)), 1);
}

}  // namespace
}  // namespace screentest
