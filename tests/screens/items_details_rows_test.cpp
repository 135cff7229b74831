// The item editor's lists as a person fills them: each grid refuses a row
// that lacks what it needs or repeats what it holds once, barcodes lose the
// leading zero of (Auto) and have their check digit verified (corrected only
// when the person says so), a weight template keeps only its characters,
// and a row in every list is saved and read back.
#include "items_details_support.h"

namespace screentest {
namespace {

constexpr const char* kWrongDigit = "\r\n\r\nЖелаете ли автоматична корекция?";

class ItemRowsTest : public ItemDetailsTest {
protected:
    // Shorthand that turns a form grid, found by its name, into the extender the tests drive.
    pelta::fw::GridExtender* g(frmItemsDetails* d, const char* name) { return grid(d->Grid(name)); }
    // A row added and filled as the person fills it, then left.
    bool addRow(frmItemsDetails* d, const char* node, const char* gridName,
                std::vector<std::pair<std::string, pelta::Variant>> cells) {
        EXPECT_TRUE(d->Tree()->SelectNode(node));
        auto* x = g(d, gridName);
        // Stops here if the pending row is still refused, so no second blank row is stacked on top
        // of it.
        if (!x->commitRow()) return false;
        x->addRow();
        for (auto& [column, value] : cells) {
            // A partner or an item is chosen in its list by a criterion.
            if (column == "CgName" || column == "ItemName") {
                // The answer is queued before the selector opens, so the selector takes this
                // criterion as soon as it is shown.
                agent->answerSelector(C2Str(value));
                x->showSelector(column);
            } else {
                x->editCell(column, value);
            }
        }
        // The result is the grid's own verdict on the filled row; on false the row stays open in
        // the grid.
        return x->commitRow();
    }
    // A saved item of our own, opened.
    frmItemsDetails* savedItem(const std::string& name) {
        // Each test works on a new item saved under its own name, so its rows can be counted by
        // the item's ID.
        auto* d = newItem();
        EXPECT_NE(d, nullptr);
        f(d)->userSetValue("txtName", pelta::Variant(name));
        // The streamed text is the last prompt, which explains why the save was refused.
        EXPECT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
        return d;
    }
    // Kept apart from text only to name queries that return an ID.
    std::string id(const std::string& sql) { return text(sql); }
    std::string measure(const char* code) {
        return text("SELECT ID FROM nom_measures WHERE Code = ?1", pelta::Variant(code));
    }
    // The lowest-coded measure other than the one given, so a row never repeats the base measure.
    std::string otherMeasure(const std::string& notThis) {
        return text("SELECT ID FROM nom_measures WHERE ID <> ?1 ORDER BY Code LIMIT 1",
                    pelta::Variant(notThis));
    }
    std::string baseMeasure(frmItemsDetails* d) { return C2Str(d->Head()->value("Measure_ID")); }
    std::string partner(int n) {
        // Zero-based position in code order, so partner(0) and partner(1) are two different
        // partners.
        return text("SELECT ID FROM nom_contragents ORDER BY Code LIMIT 1 OFFSET " +
                    std::to_string(n));
    }
    // The criterion that chooses that partner in the partners' list.
    pelta::Variant pickPartner(int n) {
        // Builds a criterion of the form Code = '...'. The selector answer in addRow uses it to
        // choose this partner.
        return pelta::Variant("Code = '" +
                              text("SELECT Code FROM nom_contragents ORDER BY Code LIMIT 1 "
                                   "OFFSET " +
                                   std::to_string(n)) +
                              "'");
    }
    pelta::Variant pickItem(const std::string& code) {
        return pelta::Variant("Code = '" + code + "'");
    }
    // All barcodes of the item joined by '|' in BarCode order, so the comparison does not depend
    // on insertion order.
    std::string codes(const std::string& item) {
        return text(
            "SELECT GROUP_CONCAT(BarCode, '|') FROM (SELECT BarCode FROM "
            "nom_itemsbarcodes WHERE Itm_ID = ?1 ORDER BY BarCode)",
            pelta::Variant(item));
    }
};

TEST_F(ItemRowsTest, BarcodesAreCheckedByTheirTypeAndCorrectedOnlyWhenThePersonSaysSo) {
    auto* d = savedItem("Баркодове за проверка");
    ASSERT_NE(d, nullptr);
    const std::string item = C2Str(d->Head()->value("ID"));
    // Clears the prompts from saving, so the prompt counts below cover only barcode entry.
    agent->clear();
    // (Auto): the 13-digit form of UPC-A 036000291452 loses one leading zero;
    // its digit is right (3·0+3+3·6+0+0+0+3·2+9+3·1+4+3·5 = 58, so 2).
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes",
                       {{"Code", pelta::Variant("0036000291452")}, {"Type", pelta::Variant(0)}}))
        << agent->last().text;
    // The 13-character entry 0036000291452 comes back as 12 characters with its first zero
    // removed, and the digit check then passes with no prompt.
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "036000291452");
    EXPECT_EQ(agent->prompts().size(), 0u);

    // (Auto) names the type it takes a code for by its length: EAN-8
    // 96385074 (3·9+6+3·3+8+3·5+0+3·7 = 86, so 4) typed with 1.
    agent->answer(vbYes, std::string("Некоректна EAN-8 контролна цифра.") + kWrongDigit);
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes", {{"Code", pelta::Variant("96385071")}}));
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "96385074");
    // EAN-13 4006381333931 with a wrong last digit: corrected after Yes.
    agent->answer(vbYes, std::string("Некоректна EAN-13 контролна цифра.") + kWrongDigit);
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes",
                       {{"Code", pelta::Variant("4006381333937")}, {"Type", pelta::Variant(1)}}))
        << agent->last().text;
    // Worked check for EAN-13: 4+0+0+18+3+24+1+9+3+9+9+9 = 89, so the last digit becomes 1 and
    // replaces the typed 7.
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "4006381333931");
    // UPC-E 0123456 stands for UPC-A 01234500006, whose digit is 5.
    agent->answer(vbYes, std::string("Некоректна UPC-E контролна цифра.") + kWrongDigit);
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes",
                       {{"Code", pelta::Variant("01234560")}, {"Type", pelta::Variant(5)}}));
    // Expanding 0123456 into UPC-A gives 01234500006. Triple the odd places (0+2+4+0+0+6 = 12, so
    // 36), add the even places (9): 45, and the digit becomes 5.
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "01234565");
    // EAN-8 96385074 typed with 0: No keeps it as typed, and it is asked once.
    agent->answer(vbNo, std::string("Некоректна EAN-8 контролна цифра.") + kWrongDigit);
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes",
                       {{"Code", pelta::Variant("96385070")}, {"Type", pelta::Variant(2)}}));
    // Answering No leaves the typed 0 in place, and later saving does not raise the question
    // again.
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "96385070");
    // EAN-128: the GTIN of (01)10614141000415 with a wrong digit.
    agent->answer(vbYes, std::string("Некоректна EAN-128 контролна цифра.") + kWrongDigit);
    ASSERT_TRUE(addRow(
        d, "Баркодове", "geBarCodes",
        {{"Code", pelta::Variant("(01)10614141000410(10)A1")}, {"Type", pelta::Variant(3)}}));
    // The GTIN after (01) is checked with weights 3,1 from the left: 3+18+1+12+1+12+1+4+3 = 55, so
    // 5. The rest, (10)A1, is kept as typed.
    EXPECT_EQ(C2Str(g(d, "geBarCodes")->CurrentValue("Code")), "(01)10614141000415(10)A1");

    // A weight template takes digits and ".wldc" only; No leaves the row in edit.
    agent->answer(vbNo,
                  "Некоректни символи за теглови баркод. Допустими символи са само цифри "
                  "или '.', 'w', 'l', 'd' и 'c'.\r\n\r\nЖелаете ли да продължите?");
    // The x is outside the allowed characters, and answering No leaves the row open in the grid,
    // so the grid refuses the commit.
    EXPECT_FALSE(addRow(d, "Баркодове", "geBarCodes",
                        {{"Code", pelta::Variant("29wwwwx")}, {"Type", pelta::Variant(-1)}}));
    // Fixing the same open row in place is the only way forward, because addRow would first try to
    // commit it again.
    g(d, "geBarCodes")->editCell("Code", pelta::Variant("29wwwww.ddc"));
    ASSERT_TRUE(g(d, "geBarCodes")->commitRow()) << agent->last().text;

    // A code twice is refused; a code with a quote is found as typed.
    ASSERT_TRUE(addRow(d, "Баркодове", "geBarCodes", {{"Code", pelta::Variant("O'NEIL-1")}}));
    // Committing again checks the row against the others and must not count the row against
    // itself.
    ASSERT_TRUE(g(d, "geBarCodes")->commitRow()) << "the row is not its own duplicate";
    agent->clear();
    // Identical text to a stored code, quote included, is refused; the next line checks that the
    // refusal comes under the duplicate-code title.
    EXPECT_FALSE(addRow(d, "Баркодове", "geBarCodes", {{"Code", pelta::Variant("O'NEIL-1")}}));
    EXPECT_EQ(agent->last().title, "Дублиране на код");
    // Changing the open row to a new code lets it commit, because addRow cannot be used while the
    // row is refused.
    g(d, "geBarCodes")->editCell("Code", pelta::Variant("O'NEIL-2"));
    ASSERT_TRUE(g(d, "geBarCodes")->commitRow());

    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(agent->prompts().size(), 0u) << "the kept code is not asked about again";
    // In this order '(' sorts before digits and 'O' after them, which fixes where each of the nine
    // codes appears.
    EXPECT_EQ(codes(item),
              "(01)10614141000415(10)A1|01234565|036000291452|29wwwww.ddc|4006381333931|"
              "96385070|96385074|O'NEIL-1|O'NEIL-2");
}

TEST_F(ItemRowsTest, EachListRefusesARowWithoutWhatItNeeds) {
    auto* d = savedItem("Редове с проверки");
    ASSERT_NE(d, nullptr);
    // A facet must not reuse the item's base measure, so the test takes the next measure that
    // differs from it.
    const std::string kg = otherMeasure(baseMeasure(d));
    agent->clear();
    // Measure facets: both quantities, both above zero.
    EXPECT_FALSE(addRow(d, "Фасети на мерки", "geMeasures",
                        {{"Measure_ID", pelta::Variant(kg)}, {"RatioCoeff", pelta::Variant(12)}}));
    EXPECT_EQ(agent->last().text, "Моля въведете количество");
    auto* m = g(d, "geMeasures");
    // The quantity is now given but is zero, which gets its own title and message, distinct from
    // the empty case.
    m->editCell("RatioPerUnits", pelta::Variant(0));
    EXPECT_FALSE(m->commitRow());
    EXPECT_EQ(agent->last().title, "Невалидно количество");
    EXPECT_EQ(agent->last().text, "Количеството трябва да е положителна стойност.");
    m->editCell("RatioPerUnits", pelta::Variant(1));
    // The quantity is now valid, so only the negative coefficient is left to refuse.
    m->editCell("RatioCoeff", pelta::Variant(-1));
    EXPECT_FALSE(m->commitRow());
    EXPECT_EQ(agent->last().title, "Невалиден коефициент");
    m->editCell("RatioCoeff", pelta::Variant(12));
    ASSERT_TRUE(m->commitRow()) << agent->last().text;
    // The same measure with a different coefficient is still refused. The facet is matched on the
    // measure alone.
    EXPECT_FALSE(addRow(d, "Фасети на мерки", "geMeasures",
                        {{"Measure_ID", pelta::Variant(kg)},
                         {"RatioPerUnits", pelta::Variant(1)},
                         {"RatioCoeff", pelta::Variant(6)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на запис във фасети на мерки");

    // A store and a minimum are given, but the row is still refused with the missing-quantity
    // message.
    EXPECT_FALSE(addRow(d, "Мин/Макс количества", "geMinQuo",
                        {{"CgStore_ID", pelta::Variant(id("SELECT ID FROM nom_stores LIMIT 1"))},
                         {"MinQuantity", pelta::Variant(1)}}));
    EXPECT_EQ(agent->last().text, "Моля въведете количество");
    // Each of these rows lacks a different required cell, and the last prompt names that cell.
    EXPECT_FALSE(addRow(d, "Съставни продукти", "geParts", {{"Quantity", pelta::Variant(2)}}));
    EXPECT_EQ(agent->last().text, "Моля изберете продукт/материал");
    // Only the partner is chosen, so the missing required price is what gets refused.
    EXPECT_FALSE(addRow(d, "Нормативни цени", "geRatePrices", {{"CgName", pickPartner(0)}}));
    EXPECT_EQ(agent->last().text, "Моля въведете нормативна цена");
    EXPECT_FALSE(addRow(d, "Доставни цени", "geSupplPrice",
                        {{"Measure_ID", pelta::Variant(kg)},
                         {"Currency_ID", pelta::Variant(id("SELECT ID FROM nom_currencies "
                                                           "LIMIT 1"))}}));
    EXPECT_EQ(agent->last().text, "Моля изберете контрагент");
    // Measure only; the price-list type is the first required cell missing here.
    EXPECT_FALSE(addRow(d, "PriceList", "gePriceList", {{"Measure_ID", pelta::Variant(kg)}}));
    EXPECT_EQ(agent->last().text, "Моля изберете тип ценова листа");
}

TEST_F(ItemRowsTest, APairIsHeldOnceButTheSameSupplierWithAnotherMeasureIsAnotherRow) {
    auto* d = savedItem("Доставчици по мерки");
    ASSERT_NE(d, nullptr);
    // two is guaranteed to differ from one, so the pair (partner, measure) can vary by measure
    // alone.
    const std::string one = baseMeasure(d), two = otherMeasure(one);
    const pelta::Variant cg = pickPartner(0);
    agent->clear();
    for (const auto& [node, grid, title] :
         {std::tuple{"Вендор кодове/имена", "geItemsCodes",
                     "Дублиране на запис в кодове на доставчици"},
          std::tuple{"Предпочитани доставчици", "gePrefSuppl",
                     "Дублиране на запис в предпочитани доставчици"}}) {
        // Only the vendor-codes grid has a Code column; the preferred-suppliers grid rows leave it
        // out.
        const bool codes = std::string_view(grid) == "geItemsCodes";
        auto row = [&](const std::string& measure, const char* code) {
            std::vector<std::pair<std::string, pelta::Variant>> cells = {
                {"CgName", cg}, {"Measure_ID", pelta::Variant(measure)}};
            if (codes) cells.emplace_back("Code", pelta::Variant(code));
            return cells;
        };
        // Each code contains a quote, to show that quoted text is saved as entered.
        ASSERT_TRUE(addRow(d, node, grid, row(one, "К'1"))) << agent->last().text;
        ASSERT_TRUE(g(d, grid)->commitRow()) << "the row is not its own duplicate";
        // Same partner with the second measure is a new pair and is accepted.
        ASSERT_TRUE(addRow(d, node, grid, row(two, "К'2"))) << agent->last().text;
        // Back to the first measure repeats the pair (partner, measure), so the row is refused
        // whatever its code.
        EXPECT_FALSE(addRow(d, node, grid, row(one, "К'3")));
        EXPECT_EQ(agent->last().title, title);
        // Choosing the next partner on the open row makes the pair new. Cg_ID follows the chosen
        // name, and the commit then succeeds, leaving three rows in each list.
        agent->answerSelector(C2Str(pickPartner(1)));
        g(d, grid)->showSelector("CgName");
        EXPECT_EQ(C2Str(g(d, grid)->CurrentValue("Cg_ID")), partner(1));
        ASSERT_TRUE(g(d, grid)->commitRow()) << agent->last().text;
    }
    // Related items: the same item and type once.
    const pelta::Variant other = pickItem(firstCode());
    ASSERT_TRUE(addRow(d, "Свързани продукти", "geSimilar",
                       {{"ItemName", other}, {"LnkType", pelta::Variant(1)}}));
    // The chosen item brings its code.
    EXPECT_EQ(C2Str(g(d, "geSimilar")->CurrentValue("ItemCode")), firstCode());
    EXPECT_EQ(C2Str(g(d, "geSimilar")->CurrentValue("LnkItm_ID")), itemId(firstCode()));
    // Same item with another link type is a different pair and is accepted.
    ASSERT_TRUE(addRow(d, "Свързани продукти", "geSimilar",
                       {{"ItemName", other}, {"LnkType", pelta::Variant(2)}}));
    EXPECT_FALSE(addRow(d, "Свързани продукти", "geSimilar",
                        {{"ItemName", other}, {"LnkType", pelta::Variant(1)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на запис в свързани продукти");
    // Swaps the refused row to the item at offset 1 in code order, which gives the third related
    // row counted below.
    agent->answerSelector(
        C2Str(pickItem(text("SELECT Code FROM nom_items ORDER BY Code LIMIT 1 OFFSET 1"))));
    g(d, "geSimilar")->showSelector("ItemName");
    ASSERT_TRUE(g(d, "geSimilar")->commitRow()) << agent->last().text;
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const std::string item = C2Str(d->Head()->value("ID"));
    // Three rows each: two measures for the first partner plus one for the second, and three
    // related links.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_itemssupplcodes WHERE Itm_ID = ?1", pelta::Variant(item)),
        3);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_itemsprefsuppl WHERE Itm_ID = ?1", pelta::Variant(item)),
        3);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_itemssimilar WHERE Itm_ID = ?1", pelta::Variant(item)), 3);
}

TEST_F(ItemRowsTest, ARowInEveryListIsSavedAndReadBack) {
    // The supplier prices are of the site's supplier price-list type.
    const std::string supplierType =
        text("SELECT ID FROM nom_pricelisttypes WHERE IsAutoGener = 0 ORDER BY Name LIMIT 1");
    // Makes this non-generated type the supplier price list, so supplier prices land in nom_prices
    // under it.
    execute("UPDATE sys_settings SET Value = ?1 WHERE Name = 'SupplPriceList_ID'",
            pelta::Variant(supplierType));
    // Confirms the setting row exists, since an UPDATE on a missing name changes nothing silently.
    ASSERT_EQ(text("SELECT Value FROM sys_settings WHERE Name = 'SupplPriceList_ID'"),
              supplierType);
    auto* d = savedItem("Продукт с всички списъци");
    ASSERT_NE(d, nullptr);
    const std::string item = C2Str(d->Head()->value("ID"));
    const std::string base = baseMeasure(d), other = otherMeasure(base);
    // A second non-generated type, distinct from the supplier one, so the two price rows in
    // nom_prices can be told apart by PlType_ID.
    const std::string saleType = text(
        "SELECT ID FROM nom_pricelisttypes WHERE ID <> ?1 AND IsAutoGener = 0 ORDER BY Name LIMIT "
        "1",
        pelta::Variant(supplierType));
    const std::string currency = id("SELECT ID FROM nom_currencies ORDER BY Code LIMIT 1");
    auto v = [](const std::string& t) { return pelta::Variant(t); };
    // Table ends in WHERE or AND so that appending " Itm_ID = ?1" completes the query. For
    // example, "nom_itemsmeasures WHERE" becomes "nom_itemsmeasures WHERE Itm_ID = ?1".
    struct Row {
        const char* Node;
        const char* Grid;
        std::string Table;
        std::vector<std::pair<std::string, pelta::Variant>> Cells;
    };
    // One valid row per list, each with the required cells the previous test showed are demanded.
    const std::vector<Row> rows = {
        {"PriceList",
         "gePriceList",
         "nom_prices p WHERE p.PlType_ID <> '" + supplierType + "' AND",
         {{"PriceList_ID", v(saleType)},
          {"Measure_ID", v(base)},
          {"Currency_ID", v(currency)},
          {"BasePrice", pelta::Variant(10)}}},
        {"Доставни цени",
         "geSupplPrice",
         "nom_prices p WHERE p.PlType_ID = '" + supplierType + "' AND",
         {{"CgName", pickPartner(0)},
          {"Measure_ID", v(base)},
          {"Currency_ID", v(currency)},
          {"BasePrice", pelta::Variant(7)}}},
        {"Фасети на мерки",
         "geMeasures",
         "nom_itemsmeasures WHERE",
         {{"RatioPerUnits", pelta::Variant(1)},
          {"Measure_ID", v(other)},
          {"RatioCoeff", pelta::Variant(12)}}},
        {"Мин/Макс количества",
         "geMinQuo",
         "nom_itemsminquo WHERE",
         {{"CgStore_ID", v(id("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1"))},
          {"MinQuantity", pelta::Variant(1)},
          {"MaxQuantity", pelta::Variant(10)}}},
        {"Съставни продукти",
         "geParts",
         "nom_itemsboms WHERE",
         {{"SeqNo", pelta::Variant(1)},
          {"ItemName", pickItem(firstCode())},
          {"Quantity", pelta::Variant(2)},
          {"Measure_ID", v(base)}}},
        {"Нормативни цени",
         "geRatePrices",
         "nom_itemsrateprices WHERE",
         {{"CgName", pickPartner(0)}, {"RatePrice", pelta::Variant(3)}}},
        {"Баркодове",
         "geBarCodes",
         "nom_itemsbarcodes WHERE",
         {{"Code", v("5901234123457")}, {"Type", pelta::Variant(1)}}},
        {"Вендор кодове/имена",
         "geItemsCodes",
         "nom_itemssupplcodes WHERE",
         {{"CgName", pickPartner(0)}, {"Code", v("В'1")}, {"Measure_ID", v(base)}}},
        {"Местонахождение по стелажи",
         "geShelves",
         "nom_itemsshelves WHERE",
         {{"Shelf_ID", v(id("SELECT ID FROM nom_shelves ORDER BY Code LIMIT 1"))},
          {"SeqNo", pelta::Variant(1)}}},
        {"Прикачени файлове",
         "geAttachments",
         "nom_itemsattachments WHERE",
         {{"SeqNo", pelta::Variant(1)}, {"MediaFileUrl", v("https://example.com/lampa.png")}}},
        {"Свързани продукти",
         "geSimilar",
         "nom_itemssimilar WHERE",
         {{"ItemName", pickItem(firstCode())}, {"LnkType", pelta::Variant(2)}}},
        {"Права на групи",
         "gePermissions",
         "nom_itemspermissions WHERE",
         {{"Group_ID", v(id("SELECT ID FROM sec_groups ORDER BY Name LIMIT 1"))}}},
        {"Дейности",
         "geActivities",
         "nom_itemsactivities WHERE",
         {{"RowNo", pelta::Variant(1)}, {"Process", v("Рязане")}}},
        {"Предпочитани доставчици",
         "gePrefSuppl",
         "nom_itemsprefsuppl WHERE",
         {{"SeqNo", pelta::Variant(1)}, {"CgName", pickPartner(1)}, {"Measure_ID", v(base)}}},
        {"Дефиниция на варианти",
         "geVariantDef",
         "nom_itemsvariantdef WHERE",
         {{"SeqNo", pelta::Variant(1)},
          {"Dimension_ID",
           v(id("SELECT ID FROM nom_dimensions WHERE Type = 2 AND IsActive = 1 LIMIT 1"))}}},
    };
    agent->clear();
    // Rows are added in order, each on its own node. The message shows the grid and the last
    // prompt, if any, to point at the list that refused.
    for (const Row& r : rows)
        ASSERT_TRUE(addRow(d, r.Node, r.Grid, r.Cells))
            << r.Grid << ": " << (agent->prompts().empty() ? "" : agent->last().text);
    ASSERT_TRUE(d->FormExtender()->SaveDocument())
        << (agent->prompts().empty() ? "" : agent->last().text);
    // Exactly one row per list for this item, with the two price lists split by their type.
    for (const Row& r : rows)
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + r.Table + " Itm_ID = ?1", pelta::Variant(item)),
                  1)
            << r.Grid;

    // Opened again, each list holds its row.
    d = openItem(text("SELECT Code FROM nom_items WHERE ID = ?1", pelta::Variant(item)));
    ASSERT_NE(d, nullptr);
    // These are the form's record-set names, which differ from the grid names used to fill them.
    for (const char* list :
         {"PriceList", "SupplPrice", "ItemsMeasures", "ItmMinQuo", "ItemsParts", "RatePrices",
          "BarCodes", "ItemsCodes", "ItemsShelves", "ItemsAttachments", "ItemsSimilar",
          "ItemsPermissions", "Activities", "ItemsPrefSuppl", "ItemsVariantDef"})
        EXPECT_EQ(d->Rows(list)->recordCount(), 1) << list;
    // The quoted vendor code and the URL must come back exactly as typed.
    EXPECT_EQ(C2Str(d->Rows("ItemsCodes")->value("Code")), "В'1");
    EXPECT_EQ(C2Str(d->Rows("ItemsAttachments")->value("MediaFileUrl")),
              "https://example.com/lampa.png");
}

TEST_F(ItemRowsTest, TheLotsAreOnlyShownAndALotWithoutAPriceSaysNA) {
    auto* d = savedItem("Продукт с партиди");
    ASSERT_NE(d, nullptr);
    const std::string item = C2Str(d->Head()->value("ID"));
    const std::string store = id("SELECT ID FROM nom_stores ORDER BY Code LIMIT 1");
    // Lots are written straight to the table after the item is saved, so the grid has only stored
    // data to show.
    execute(
        "INSERT INTO nom_itemlots (ID, Itm_ID, Store_ID, Lot, Quantity, PriceAvg) VALUES "
        "('{6A0C2E1B-0000-4000-8000-000000000001}', ?1, '" +
            store + "', 'L-1', 5, 12.5)",
        pelta::Variant(item));
    // PriceAvg is omitted from this insert, giving the lot without a price.
    execute(
        "INSERT INTO nom_itemlots (ID, Itm_ID, Store_ID, Lot, Quantity) VALUES "
        "('{6A0C2E1B-0000-4000-8000-000000000002}', ?1, '" +
            store + "', 'L-2', 3)",
        pelta::Variant(item));
    ASSERT_TRUE(d->Tree()->SelectNode("Наличност по партиди и складове"));
    auto* lots = g(d, "geLotsSaldo");
    // Searched on a clone; the found bookmark is then passed to the grid's fetchData.
    auto rows = d->Rows("ItemLotsSaldo")->clone();
    ASSERT_EQ(rows->recordCount(), 2);
    ASSERT_TRUE(rows->find("Lot = 'L-1'"));
    // Decimal::parse is dereferenced, so the literal must parse; 12.5 is compared as a decimal,
    // not as text.
    EXPECT_EQ(lots->fetchData(rows->bookmark(), "PriceAvg").toDecimal(),
              *pelta::Decimal::parse("12.5"));
    ASSERT_TRUE(rows->find("Lot = 'L-2'"));
    // For the lot without a price, both PriceAvg and its nonzero-check column display "N/A".
    EXPECT_EQ(C2Str(lots->fetchData(rows->bookmark(), "PriceAvg")), "N/A");
    EXPECT_EQ(C2Str(lots->fetchData(rows->bookmark(), "PriceAvgB_DifferentFromZero")), "N/A");
    // The lots grid is display only and must refuse edits.
    EXPECT_FALSE(lots->AllowEdit()) << "the stock of the lots is only shown";
}

}  // namespace
}  // namespace screentest
