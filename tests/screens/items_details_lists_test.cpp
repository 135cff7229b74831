// The item editor's tree of lists as a person uses it: the grid of a node is
// filled when the node is shown, bills of materials are added, renamed,
// copied and deleted as nodes of their own, the lots are read when shown,
// and the document nodes open the other libraries' lists filtered by the item.
#include "framework/permissions_dialog.h"
#include "framework/siblings.h"
#include "items_details_support.h"
#include "library/frame/Forms.h"

namespace screentest {
namespace {

// Builds on ItemDetailsTest and adds helpers that read the editor's tree, make a saved item, find
// a bill's node key, and count the rows not marked deleted.
class ItemListsTest : public ItemDetailsTest {
protected:
    pelta::fw::TreeExtender* tree(frmItemsDetails* d) {
        // dynamic_cast gives null when the editor's tree is not a TreeExtender, and the first test
        // asserts against that.
        return dynamic_cast<pelta::fw::TreeExtender*>(d->Tree());
    }
    // The texts of the children of `parent`, in their order.
    std::vector<std::string> children(frmItemsDetails* d, const std::string& parent) {
        std::vector<std::string> out;
        // Top-level nodes have an empty parentKey, so children(d, "") gives the roots, in the
        // order nodes() returns them.
        for (const auto& n : tree(d)->nodes())
            if (n.parentKey == parent) out.push_back(n.text);
        return out;
    }
    // A saved item of our own, opened.
    frmItemsDetails* savedItem(const std::string& name) {
        auto* d = newItem();
        // These checks are non-fatal, so the editor is returned even when saving failed, and each
        // caller asserts on it.
        EXPECT_NE(d, nullptr);
        f(d)->userSetValue("txtName", pelta::Variant(name));
        // On failure the last prompt's text is printed, since a refused save is reported through
        // the agent.
        EXPECT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
        return d;
    }
    std::string bomNode(frmItemsDetails* d, const std::string& name) {
        auto boms = d->Rows("Boms")->clone();
        // An unknown name gives an empty key, which callers assert against or compare with.
        if (!boms->find("Name = '" + name + "'")) return {};
        // A bill's node key is "Bom:" followed by its ID. SelectedKey and SelectNode use this same
        // form.
        return "Bom:" + C2Str(boms->value("ID"));
    }
    int64_t liveRows(const RecordsetRef& rows) {
        int64_t n = 0;
        auto r = rows->clone();
        for (r->moveFirst(); !r->eof(); r->moveNext())
            n += r->status() != pelta::RowStatus::Deleted;
        return n;
    }
};

TEST_F(ItemListsTest, EveryListHasItsNodeAndItsGridIsFilledWhenTheNodeIsShown) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    auto* t = tree(d);
    ASSERT_NE(t, nullptr);
    // Six root nodes must appear, in exactly this order.
    EXPECT_EQ(children(d, ""),
              (std::vector<std::string>{"Списъци", "Производство и придобиване", "Контрол",
                                        "Търговска система", "Счетоводна система", "Организация"}));
    const auto lists = children(d, "Списъци");
    // The Списъци node holds sixteen lists. The second and the last are checked to pin their
    // order.
    ASSERT_EQ(lists.size(), 16u);
    EXPECT_EQ(lists[1], "Фасети на мерки");
    EXPECT_EQ(lists.back(), "Материал в рецепти");
    EXPECT_EQ(children(d, "Търговска система").size(), 6u);
    // The placeholder (Нова рецепта) is the last child only while the item has no bill, because
    // saved bills follow it.
    EXPECT_EQ(children(d, "Производство и придобиване").back(), "(Нова рецепта)");

    // The price lists are shown first; the other grids wait for their node.
    EXPECT_EQ(t->SelectedKey(), "PriceList");
    EXPECT_EQ(d->Grid("gePriceList")->Rows(), d->Rows("PriceList"));
    // geBarCodes has no rows bound until its node is selected.
    EXPECT_FALSE(d->Grid("geBarCodes")->Rows());
    ASSERT_TRUE(t->SelectNode("Баркодове"));
    EXPECT_EQ(d->Grid("geBarCodes")->Rows(), d->Rows("BarCodes"));
    EXPECT_EQ(C2Str(f(d)->GetSetting("TreeLists", {})), "Баркодове")
        << "the chosen node is kept with the form's settings";
    EXPECT_FALSE(f(d)->isModified()) << "showing a list changes nothing";
}

TEST_F(ItemListsTest, BillsOfMaterialsAreNodesOfTheirOwnAndAreSavedWithTheItem) {
    auto* d = savedItem("Торта с рецепта");
    ASSERT_NE(d, nullptr);
    const std::string component = itemId(firstCode());

    // The answer is tied to the prompt text and consumed when the command asks for the bill's
    // name.
    agent->answerInput(pelta::Variant("Основна"), "Име на рецепта:");
    d->FormExtender()->Execute(117);
    const std::string main = bomNode(d, "Основна");
    ASSERT_FALSE(main.empty());
    // The new bill is selected at once. Being the only one, it is marked as the default.
    EXPECT_EQ(tree(d)->SelectedKey(), main);
    EXPECT_TRUE(C2Bool(d->Rows("Boms")->clone()->value("IsDefault")))
        << "the first bill is the default one";
    auto* rows = grid(d->Grid("geBomsDetails"));
    rows->addRow();
    rows->editCell("Itm_ID", pelta::Variant(component));
    rows->editCell("Measure_ID", pelta::Variant(measure("бр")));
    rows->editCell("Quantity", pelta::Variant(pelta::Decimal(3)));
    rows->editCell("Price", pelta::Variant(pelta::Decimal::parse("1.25").value()));
    // The committed row takes its Bom_ID from the selected bill node.
    ASSERT_TRUE(rows->commitRow());
    EXPECT_EQ("Bom:" + C2Str(rows->CurrentValue("Bom_ID")), main)
        << "a row added under a bill belongs to it";

    // A name is taken once per item: the person is told and asked again.
    agent->answerInput(pelta::Variant("Основна"));
    agent->answerInput(pelta::Variant("Резервна"));
    d->FormExtender()->Execute(117);
    // The last prompt is the name prompt, so the error was shown before the name was asked again.
    EXPECT_EQ(agent->last().text, "Име на рецепта:");
    bool told = false;
    for (const auto& p : agent->prompts())
        told = told || p.text == "Вече съществува рецепта с име 'Основна'.";
    EXPECT_TRUE(told);
    // Bill nodes read "Рецепта" plus the name and follow the placeholder.
    EXPECT_EQ(children(d, "Производство и придобиване"),
              (std::vector<std::string>{"(Нова рецепта)", "Рецепта Основна", "Рецепта Резервна"}));
    EXPECT_TRUE(rows->Rows()) << "the new bill shows its (empty) rows";

    // The placeholder given up on leaves no bill and is not asked again.
    agent->cancelInput("Име на рецепта:");
    // Selecting the placeholder asks for a name, and the queued cancel leaves no bill.
    ASSERT_TRUE(tree(d)->SelectNode(frmItemsDetails::kNewBomNode));
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(agent->pending(), 0u);
    // With the placeholder abandoned, the selection falls back to its parent node.
    EXPECT_EQ(tree(d)->SelectedKey(), "Производство и придобиване");
    // Two bills and the single row added under Основна remain after the save.
    EXPECT_EQ(liveRows(d->Rows("Boms")), 2);
    ASSERT_EQ(liveRows(d->Rows("BomsDetails")), 1);
    EXPECT_EQ(bomNode(d, "Основна"), main) << "the saved bills keep their keys";

    // Renamed, copied with its rows, deleted after asking.
    ASSERT_TRUE(tree(d)->SelectNode(main));
    // The dialog titled Редакция is answered by typing the new name and pressing its confirm
    // footer button. The command below opens it for the selected bill.
    agent->answerModalForm(
        [](pelta::fw::FormExtender& m) {
            m.userSetValue("txtName", pelta::Variant("Главна"));
            pelta::fw::services()->footersOfOwner(m.owner()).front()->click(kFooterConfirm);
        },
        "Редакция");
    d->FormExtender()->Execute(243);
    // The bill is selected again before copying, and the copy takes its name from the queued Копие
    // answer.
    ASSERT_TRUE(tree(d)->SelectNode(main));
    agent->answerInput(pelta::Variant("Копие"));
    d->FormExtender()->Execute(310);
    EXPECT_EQ(liveRows(d->Rows("BomsDetails")), 2) << "the copy has the rows of the bill";
    EXPECT_EQ(tree(d)->SelectedKey(), bomNode(d, "Копие"));
    ASSERT_TRUE(tree(d)->SelectNode(bomNode(d, "Резервна")));
    // A No answer keeps the bill. execute still reports the command as handled, and Главна,
    // Резервна and Копие remain: three bills.
    agent->answer(vbNo, "Желаете ли да изтриете 'Резервна'?");
    EXPECT_TRUE(tree(d)->execute(kCmdDelete));
    EXPECT_EQ(liveRows(d->Rows("Boms")), 3);
    // A Yes answer removes Резервна, leaving Главна and Копие.
    agent->answer(vbYes, "Желаете ли да изтриете 'Резервна'?");
    EXPECT_TRUE(tree(d)->execute(kCmdDelete));
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;

    EXPECT_EQ(children(d, "Производство и придобиване"),
              (std::vector<std::string>{"(Нова рецепта)", "Рецепта Главна", "Рецепта Копие"}));
    // After the save the two rows are the original and its copy, each with the same component and
    // a quantity of 3.
    EXPECT_EQ(liveRows(d->Rows("BomsDetails")), 2);
    auto details = d->Rows("BomsDetails")->clone();
    for (details->moveFirst(); !details->eof(); details->moveNext()) {
        EXPECT_EQ(C2Str(details->value("Itm_ID")), component);
        EXPECT_EQ(details->value("Quantity").toDecimal(), pelta::Decimal(3));
    }
    EXPECT_FALSE(f(d)->isModified());
}

TEST_F(ItemListsTest, TheBillsArePricedByTheServiceAfterUnsavedEditsAreSaved) {
    auto* d = savedItem("Продукт за цени на рецепти");
    ASSERT_NE(d, nullptr);
    agent->answerInput(pelta::Variant("Основна"));
    d->FormExtender()->Execute(117);
    // Reads of the item are counted from here on, so the re-read after pricing shows up as exactly
    // one more.
    const int reads = connection->calls["GetNomItemsDetails"];
    d->FormExtender()->Execute(340);
    // savedItem saved once already. The pricing command saves the unsaved new bill a second time
    // and then calls the pricing service once.
    EXPECT_EQ(connection->calls["UpdNomItemsDetails"], 2) << "the new bill was saved first";
    EXPECT_EQ(connection->calls["UpdNomItemsBomPrices"], 1);
    EXPECT_EQ(connection->calls["GetNomItemsDetails"], reads + 1) << "and the item read again";
    // The re-read item still has its one bill.
    EXPECT_EQ(liveRows(d->Rows("Boms")), 1);
}

TEST_F(ItemListsTest, TheTotalsLineShowsTheChosenBillsQuantityValueAndUnitPrice) {
    auto* d = savedItem("Продукт с итог на рецепта");
    ASSERT_NE(d, nullptr);
    agent->answerInput(pelta::Variant("Основна"));
    d->FormExtender()->Execute(117);
    auto* rows = grid(d->Grid("geBomsDetails"));
    // Each row takes the first item as its component with the given quantity and price, and is
    // committed at once.
    auto addRow = [&](const char* quantity, const char* price) {
        rows->addRow();
        rows->editCell("Itm_ID", pelta::Variant(itemId(firstCode())));
        rows->editCell("Quantity", pelta::Variant(D(quantity)));
        rows->editCell("Price", pelta::Variant(D(price)));
        ASSERT_TRUE(rows->commitRow());
    };
    // The three totals are read in the order quantity, unit price, value.
    auto totals = [&] {
        return std::vector<pelta::Variant>{norm(f(d)->ControlValue("txtBomQuantity")),
                                           norm(f(d)->ControlValue("txtBomUnitPrice")),
                                           norm(f(d)->ControlValue("txtBomValue"))};
    };
    addRow("2", "1.5");
    // One row of 2 × 1.5 gives a value of 3. The bill's quantity is 1, so the unit price is also
    // 3.
    EXPECT_EQ(totals(), (std::vector<pelta::Variant>{norm(D("1")), norm(D("3")), norm(D("3"))}));
    addRow("3", "0.25");
    // Adding 3 × 0.25 = 0.75 brings both the value and the unit price to 3.75.
    EXPECT_EQ(totals(),
              (std::vector<pelta::Variant>{norm(D("1")), norm(D("3.75")), norm(D("3.75"))}));
    // For two of the product the unit price is half the value.
    auto boms = d->Rows("Boms")->clone();
    boms->moveFirst();
    // The bill's own quantity is set to 2 in its row set. It shows once the node is chosen again
    // after moving away.
    boms->setValue("Quantity", pelta::Variant(D("2")));
    boms->update();
    ASSERT_TRUE(tree(d)->SelectNode("Производство и придобиване"));
    EXPECT_TRUE(f(d)->ControlValue("txtBomValue").isEmpty()) << "no bill chosen";
    ASSERT_TRUE(tree(d)->SelectNode(bomNode(d, "Основна")));
    // 3.75 / 2 = 1.875 per unit, while the value stays 3.75.
    EXPECT_EQ(totals(),
              (std::vector<pelta::Variant>{norm(D("2")), norm(D("1.875")), norm(D("3.75"))}));
}

TEST_F(ItemListsTest, ABillsPricesComeFromItsRowsOrFromItsComponentsOnlyForThatBill) {
    auto* d = savedItem("Продукт с две рецепти");
    ASSERT_NE(d, nullptr);
    const std::string component = itemId(firstCode());
    auto* rows = grid(d->Grid("geBomsDetails"));
    // Each name creates a bill, which becomes the selected node, and gets one row of 2 × 1.5.
    // Основна is added last.
    for (const char* name : {"Резервна", "Основна"}) {
        agent->answerInput(pelta::Variant(name));
        d->FormExtender()->Execute(117);
        rows->addRow();
        rows->editCell("Itm_ID", pelta::Variant(component));
        rows->editCell("Quantity", pelta::Variant(D("2")));
        rows->editCell("Price", pelta::Variant(D("1.5")));
        ASSERT_TRUE(rows->commitRow());
    }
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // The component's standard price is 4 from now on.
    exec("UPDATE nom_items SET RatePrice = 400000000 WHERE ID = ?1", pelta::Variant(component));
    // total and price read the stored tables, so they change only once the service has written its
    // result.
    auto total = [&](const char* bill) {
        return dec("SELECT TotalSum FROM nom_boms WHERE Itm_ID = ?1 AND Name = '" +
                       std::string(bill) + "'",
                   8, pelta::Variant(d->Key()));
    };
    auto price = [&](const char* bill) {
        return dec(
            "SELECT r.Price FROM nom_bomsdetails r JOIN nom_boms b ON b.ID = r.Bom_ID "
            "WHERE b.Itm_ID = ?1 AND b.Name = '" +
                std::string(bill) + "'",
            8, pelta::Variant(d->Key()));
    };

    ASSERT_TRUE(tree(d)->SelectNode(bomNode(d, "Основна")));
    d->FormExtender()->Execute(340);  // the bill's prices: its rows as they are
    // The row keeps its price of 1.5 and the total is 2 × 1.5 = 3.
    EXPECT_EQ(price("Основна"), D("1.5"));
    EXPECT_EQ(total("Основна"), D("3"));
    ASSERT_TRUE(tree(d)->SelectNode(bomNode(d, "Основна")));
    d->FormExtender()->Execute(323);  // its components' prices first
    EXPECT_EQ(price("Основна"), D("4"));
    // With the component priced at 4, the total is 2 × 4 = 8.
    EXPECT_EQ(total("Основна"), D("8"));
    EXPECT_EQ(price("Резервна"), D("1.5")) << "the other bill is left as it was";
    // The other bill was never priced, so its TotalSum is still null.
    EXPECT_TRUE(scalar("SELECT TotalSum FROM nom_boms WHERE Itm_ID = ?1 AND Name = 'Резервна'",
                       pelta::Variant(d->Key()))
                    .isNull());
}

TEST_F(ItemListsTest, ARefusedPricingOfABillIsTold) {
    // The Operators group gets a rights row for ctxItems, under which pricing a bill is refused
    // below.
    exec(
        "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) SELECT ID, 'ctxItems', 4 "
        "FROM sec_groups WHERE Name = 'Operators'");
    // The first item by code that has a stored bill; the test needs an existing one.
    const std::string code = text(
        "SELECT i.Code FROM nom_boms b JOIN nom_items i ON i.ID = b.Itm_ID ORDER BY i.Code "
        "LIMIT 1");
    ASSERT_FALSE(code.empty());
    // The screen is reopened under the operator's connection so that the group's rights apply.
    close();
    connect("operator");
    open();
    auto* d = openItem(code);
    ASSERT_NE(d, nullptr);
    auto boms = d->Rows("Boms")->clone();
    boms->moveFirst();
    ASSERT_TRUE(tree(d)->SelectNode("Bom:" + C2Str(boms->value("ID"))));
    const int reads = connection->calls["GetNomItemsDetails"];
    agent->clear();
    d->FormExtender()->Execute(340);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    EXPECT_EQ(connection->calls["GetNomItemsDetails"], reads) << "nothing to read again";
}

TEST_F(ItemListsTest, APriceOfABaseTypeBringsTheRowsOfTheListsGeneratedFromIt) {
    // The first price list type by code serves as the base.
    const std::string base = text("SELECT ID FROM nom_pricelisttypes ORDER BY Code LIMIT 1");
    const std::string online = pelta::newGuidString();
    // ONL is generated automatically from the base type, which is its parent.
    exec(
        "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsActive, IsAutoGener, PriceFormType, "
        "ParentPlType_ID) VALUES (?1, 'ONL', 'Онлайн', 1, 1, 3, ?2)",
        pelta::Variant(online), pelta::Variant(base));
    // 10 % on everything (stored with eight decimals).
    exec(
        "INSERT INTO nom_pricelistdimvalues (ID, PriceListType_ID, CoefficientA, CoefficientB) "
        "VALUES ('" +
            pelta::newGuidString() + "', ?1, 1000000000, 0)",
        pelta::Variant(online));
    auto* d = savedItem("Продукт с генерирани цени");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("PriceList"));
    auto* prices = grid(d->Grid("gePriceList"));
    prices->addRow();
    prices->editCell("PriceList_ID", pelta::Variant(base));
    prices->editCell("Measure_ID", pelta::Variant(measure("бр")));
    prices->editCell("Currency_ID", pelta::Variant(currency("BGN")));
    prices->editCell("BasePrice", pelta::Variant(pelta::Decimal(10)));
    EXPECT_EQ(prices->CurrentValue("BasePriceWithVat").toDecimal(), pelta::Decimal(12))
        << "the price with VAT follows the price at the item's 20 %";
    ASSERT_TRUE(prices->commitRow());
    auto generated = [&] {
        auto r = d->Rows("PriceList")->clone();
        r->setFilter("PriceList_ID = '" + online + "'");
        return r;
    };
    // Committing the base price adds one generated row for ONL: 10 plus 10 % gives 11, in the same
    // measure.
    ASSERT_EQ(generated()->recordCount(), 1);
    EXPECT_TRUE(C2Bool(generated()->value("IsAutoGener")));
    EXPECT_EQ(generated()->value("BasePrice").toDecimal(), pelta::Decimal(11));
    EXPECT_EQ(C2Str(generated()->value("Measure_ID")), measure("бр"));

    // A new base price changes the generated row instead of adding one.
    ASSERT_TRUE(prices->MoveToRow("PriceList_ID = '" + base + "'"));
    // A new base price of 20 plus 10 % gives 22.
    prices->editCell("BasePrice", pelta::Variant(pelta::Decimal(20)));
    ASSERT_TRUE(prices->commitRow());
    ASSERT_EQ(generated()->recordCount(), 1);
    EXPECT_EQ(generated()->value("BasePrice").toDecimal(), pelta::Decimal(22));
    // The proposal service is asked once per committed base price, and there are two commits here.
    EXPECT_EQ(connection->calls["GetNomItemPlProposal"], 2);

    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    ASSERT_EQ(generated()->recordCount(), 1) << "saved and read back";
    EXPECT_EQ(generated()->value("BasePrice").toDecimal(), pelta::Decimal(22));
}

TEST_F(ItemListsTest, ALinkSwitchedOffIsGreyedAndAnActiveOneIsNot) {
    const std::string item = text("SELECT ID FROM nom_items ORDER BY Code LIMIT 1");
    // Two links are added from the first item: to the second item by code, active, and to the
    // third, switched off.
    for (const auto& [code, active] : {std::pair{"ON", 1}, std::pair{"OFF", 0}})
        exec(
            "INSERT INTO nom_itemssimilar (ID, Itm_ID, SimilarItm_ID, Type, LnkWeight, IsActive) "
            "SELECT '" +
                pelta::newGuidString() + "', ?1, ID, 1, 1, " + std::to_string(active) +
                " FROM nom_items WHERE Code = (SELECT Code FROM nom_items ORDER BY Code LIMIT 1 "
                "OFFSET " +
                (active ? "1" : "2") + ")",
            pelta::Variant(item));
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("Свързани продукти"));
    auto* links = grid(d->Grid("geSimilar"));
    std::vector<std::string> styles;
    auto rows = d->Rows("ItemsSimilar")->clone();
    ASSERT_EQ(rows->recordCount(), 2);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        styles.push_back(C2Str(rows->value("IsActive")) + ":" +
                         links->formatRow(rows->bookmark()).RowStyle);
    // Sorting keeps the check independent of row order.
    std::sort(styles.begin(), styles.end());
    // Only the switched-off link gets the Inactive style.
    EXPECT_EQ(styles, (std::vector<std::string>{"False:Inactive", "True:"}));
    // The link switched off shows it in its icon too.
    std::vector<std::string> icons;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        icons.push_back(C2Str(rows->value("IsActive")) + ":" +
                        C2Str(links->fetchData(rows->bookmark(), "Icon")));
    std::sort(icons.begin(), icons.end());
    // The icon text is "inactive" for that link and empty for the active one.
    EXPECT_EQ(icons, (std::vector<std::string>{"False:inactive", "True:"}));
}

TEST_F(ItemListsTest, AGroupsRightsAreToldInWords) {
    // One permission row is added for the first item and the first group it pairs with, allowing 3
    // = bits 0 and 1 and denying 4 = bit 2.
    exec("INSERT INTO nom_itemspermissions (ID, Itm_ID, Group_ID, AllowPerm, DenyPerm) SELECT '" +
         pelta::newGuidString() +
         "', i.ID, g.ID, 3, 4 FROM nom_items i, sec_groups g ORDER BY i.Code, g.Name LIMIT 1");
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("Права на групи"));
    auto rows = d->Rows("ItemsPermissions")->clone();
    ASSERT_EQ(rows->recordCount(), 1);
    rows->moveFirst();
    // Bits 0 and 1 allowed, bit 2 denied.
    EXPECT_EQ(C2Str(grid(d->Grid("gePermissions"))->fetchData(rows->bookmark(), "Permissions")),
              "Разрешени: Създаване, Редакция; Забранени: Изтриване");
}

// The rights are chosen in the framework's permission selector, opened from
// the cell as the shell opens it: every operation allowed, denied or
// neither; confirmed, they are the row's and are saved with the item.
TEST_F(ItemListsTest, AGroupsRightsAreChosenOperationByOperationAndSavedWithTheItem) {
    const std::string group = text("SELECT ID FROM sec_groups ORDER BY Name LIMIT 1");
    const std::string item = text("SELECT ID FROM nom_items ORDER BY Code LIMIT 1");
    // The same allow 3, deny 4 row as above, this time for known ids.
    exec("INSERT INTO nom_itemspermissions (ID, Itm_ID, Group_ID, AllowPerm, DenyPerm) VALUES ('" +
         pelta::newGuidString() + "', '" + item + "', '" + group + "', 3, 4)");
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("Права на групи"));
    auto* rights = grid(d->Grid("gePermissions"));
    ASSERT_TRUE(rights->MoveToRow("Group_ID = '" + group + "'"));
    auto shown = [&] { return C2Str(rights->fetchData(rights->CurrentBookmark(), "Permissions")); };

    // The dialog lists the 13 operations with the row's choice of each; the
    // person denies "Печат", leaves "Създаване" to neither and confirms.
    std::vector<std::string> offered;
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& dialog) {
            // The dialog's first grid lists the operations. Each row is visited by bookmark to
            // record its Name and State.
            auto* ops = pelta::fw::services()->gridsOfOwner(dialog.owner()).front();
            for (int64_t i = 0; i < ops->rowCount(); ++i) {
                ops->SetCurrentBookmark(ops->visibleBookmarks(i, 1).front());
                offered.push_back(C2Str(ops->CurrentValue("Name")) + "=" +
                                  C2Str(ops->CurrentValue("State")));
            }
            // As the page sends a choice: its key as text; an empty choice is neither.
            ASSERT_TRUE(ops->MoveToRow("Name = 'Печат'"));
            // As offered, allowed reads 1, denied 2 and neither 0: Създаване (bit 0) shows 1 and
            // Изтриване (bit 2) shows 2.
            EXPECT_TRUE(ops->editCell("State", pelta::Variant("2")));
            ASSERT_TRUE(ops->MoveToRow("Name = 'Създаване'"));
            EXPECT_TRUE(ops->editCell("State", pelta::Variant::null()));
            pelta::fw::services()
                ->footersOfOwner(dialog.owner())
                .front()
                ->click(PeltaNom15::kFooterConfirm);
        },
        "Права");
    // The call returns true when the dialog was confirmed. The row then loses Създаване from its
    // allowed list and gains Печат among the denied.
    EXPECT_TRUE(pelta::fw::pressSelectorButton(*rights, "Permissions", ""));
    ASSERT_EQ(offered.size(), 13u);
    EXPECT_EQ(offered[0], "Създаване=1");
    EXPECT_EQ(offered[1], "Редакция=1");
    EXPECT_EQ(offered[2], "Изтриване=2");
    EXPECT_EQ(offered[6], "Печат=0");
    EXPECT_EQ(offered[12], "Преглед=0");
    EXPECT_EQ(shown(), "Разрешени: Редакция; Забранени: Изтриване, Печат");
    ASSERT_TRUE(rights->commitRow());
    // A committed change shows the "changed" icon and marks the item as modified.
    EXPECT_EQ(C2Str(rights->fetchData(rights->CurrentBookmark(), "Icon")), "changed");
    EXPECT_TRUE(f(d)->isModified());

    // Cancelled, "Забрани всички" changes nothing.
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& dialog) {
            auto footer = pelta::fw::services()->footersOfOwner(dialog.owner()).front();
            footer->click(pelta::fw::PermissionsDialog::kDenyAll);
            footer->click(PeltaNom15::kFooterCancel);
        },
        "Права");
    // A cancelled dialog returns false and leaves the row's text as it was.
    EXPECT_FALSE(pelta::fw::pressSelectorButton(*rights, "Permissions", ""));
    EXPECT_EQ(shown(), "Разрешени: Редакция; Забранени: Изтриване, Печат");

    ASSERT_TRUE(rights->commitRow());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // Редакция is bit 1 (2); Изтриване bit 2 (4) and Печат bit 6 (64).
    EXPECT_EQ(text("SELECT AllowPerm || '/' || DenyPerm FROM nom_itemspermissions WHERE Itm_ID = "
                   "?1",
                   pelta::Variant(item)),
              "2/68");
    // The editor is closed and the item opened anew, so everything that follows is read back from
    // storage.
    d->FormExtender()->CloseDocument();
    d = openItem(firstCode());
    ASSERT_TRUE(tree(d)->SelectNode("Права на групи"));
    rights = grid(d->Grid("gePermissions"));
    ASSERT_TRUE(rights->MoveToRow("Group_ID = '" + group + "'"));
    EXPECT_EQ(shown(), "Разрешени: Редакция; Забранени: Изтриване, Печат");
    EXPECT_EQ(C2Str(rights->fetchData(rights->CurrentBookmark(), "Icon")), "")
        << "a saved row has no state to show";

    // "Разреши всички" allows every operation.
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& dialog) {
            auto footer = pelta::fw::services()->footersOfOwner(dialog.owner()).front();
            footer->click(pelta::fw::PermissionsDialog::kAllowAll);
            footer->click(PeltaNom15::kFooterConfirm);
        },
        "Права");
    // Allow all gives the short text "всички" and clears every deny bit.
    EXPECT_TRUE(pelta::fw::pressSelectorButton(*rights, "Permissions", ""));
    EXPECT_EQ(shown(), "Разрешени: всички");
    EXPECT_EQ(C2Lng(rights->CurrentValue("DenyPerm")), 0);
}

// Each editable list starts with the picture of its row's state: a row
// added, a row changed (once stored), a row greyed by its own flag; the
// lots have none.
TEST_F(ItemListsTest, ARowsStateIsShownInItsListsIcon) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    // Each editable grid's first column is Icon, captioned Икона.
    for (const char* name : {"gePriceList", "geMeasures", "geBarCodes", "geAttachments",
                             "gePermissions", "geBomsDetails", "geMaterialBoms"}) {
        auto columns = d->Grid(name)->Columns();
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front().Key + "|" + columns.front().Caption, "Icon|Икона") << name;
    }
    // The lots grid has no Icon column at any position.
    for (const auto& c : d->Grid("geLotsSaldo")->Columns())
        EXPECT_NE(c.Key, "Icon");

    ASSERT_TRUE(tree(d)->SelectNode("Баркодове"));
    auto* codes = grid(d->Grid("geBarCodes"));
    // Whatever row is current is committed first, so the row added below is the only change.
    ASSERT_TRUE(codes->commitRow());
    codes->addRow();
    // A row just added shows "new".
    EXPECT_EQ(C2Str(codes->fetchData(codes->CurrentBookmark(), "Icon")), "new");
    EXPECT_TRUE(codes->editCell("Code", pelta::Variant("5901234123457")));
    EXPECT_TRUE(codes->editCell("Type", pelta::Variant(1)));
    ASSERT_TRUE(codes->commitRow()) << agent->last().text;
    EXPECT_EQ(C2Str(codes->fetchData(codes->CurrentBookmark(), "Icon")), "new")
        << "still new until the item is saved";
    // After saving, the node is selected again and the grid fetched anew before reading.
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    ASSERT_TRUE(tree(d)->SelectNode("Баркодове"));
    codes = grid(d->Grid("geBarCodes"));
    ASSERT_TRUE(codes->MoveToRow("Code = '5901234123457'"));
    // A saved, unchanged row has no icon.
    EXPECT_EQ(C2Str(codes->fetchData(codes->CurrentBookmark(), "Icon")), "");
    EXPECT_TRUE(codes->editCell("Note", pelta::Variant("на кашона")));
    ASSERT_TRUE(codes->commitRow());
    EXPECT_EQ(C2Str(codes->fetchData(codes->CurrentBookmark(), "Icon")), "changed")
        << "changed once the person leaves the row";
}

TEST_F(ItemListsTest, TheLotsAreReadWhenTheirNodeIsShown) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(tree(d)->SelectNode("Наличност по партиди и складове"));
    // Showing the node reads the lots once.
    EXPECT_EQ(connection->calls["GetNomItemsLotsSaldo"], 1);
    EXPECT_EQ(d->Grid("geLotsSaldo")->Rows(), d->Rows("ItemLotsSaldo"));
    ASSERT_TRUE(tree(d)->SelectNode("Баркодове"));
    ASSERT_TRUE(tree(d)->SelectNode("Наличност по партиди и складове"));
    EXPECT_EQ(connection->calls["GetNomItemsLotsSaldo"], 2) << "read anew each time";

    auto* fresh = newItem();
    // Showing a new item's lots node makes no read.
    ASSERT_TRUE(tree(fresh)->SelectNode("Наличност по партиди и складове"));
    EXPECT_EQ(connection->calls["GetNomItemsLotsSaldo"], 2) << "a new item has no lots";
}

TEST_F(ItemListsTest, DocumentNodesOpenTheOtherLibrariesListsFilteredByTheItem) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    // Sibling calls are cleared so that only those made by showing the nodes are counted.
    pelta::fw::clearSiblingCalls();
    ASSERT_TRUE(tree(d)->SelectNode("Документи за продажба"));
    auto list = d->DocumentList("Документи за продажба");
    ASSERT_TRUE(list);
    ASSERT_TRUE(tree(d)->SelectNode("Баркодове"));
    ASSERT_TRUE(tree(d)->SelectNode("Документи за продажба"));
    // The same list object is returned at the second showing.
    EXPECT_EQ(d->DocumentList("Документи за продажба"), list) << "made once";
    const auto calls = pelta::fw::siblingCalls();
    // The filter is still set at each showing: two InitFilter calls, each filtering by the item's
    // key.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.progId, "PeltaTrade15.ctxInvDocuments");
        EXPECT_EQ(c.member, "InitFilter");
        ASSERT_EQ(c.args.size(), 1u);
        EXPECT_EQ(C2Str(c.args[0]), "Itm_ID='" + d->Key() + "'");
    }
    pelta::fw::clearSiblingCalls();
    ASSERT_TRUE(tree(d)->SelectNode("Планиране на производството"));
    ASSERT_EQ(pelta::fw::siblingCalls().size(), 1u);
    EXPECT_EQ(pelta::fw::siblingCalls()[0].progId, "PeltaCrm15.ctxMrpDocuments");
    // The production planning node filters by Bom_ID, not by the item.
    EXPECT_EQ(C2Str(pelta::fw::siblingCalls()[0].args[0]).rfind("Bom_ID=", 0), 0u);
}

TEST_F(ItemListsTest, ACostCentreIsChosenByItsCodeAndClearedByNothing) {
    // Two cost centres share the code П-7 and differ only in Type: 1 and 0.
    exec(
        "INSERT INTO nom_costcenters (ID, Type, Code, Name, IsActive) VALUES "
        "('{6F1C2D3E-0000-4000-8000-000000000001}', 1, 'П-7', 'Обект Изток', 1), "
        "('{6F1C2D3E-0000-4000-8000-000000000002}', 0, 'П-7', 'Отдел Изток', 1)");
    items->FormExtender()->Execute(kCmdRefresh);
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    auto* attributes = d->Attributes();
    agent->answerInput(pelta::Variant("П-7"), "Код или име:");
    // The button asks for a code or a name and fills the field with the match.
    attributes->Events().ButtonClick("CcProject_ID");
    EXPECT_EQ(C2Str(attributes->Value("CcProject_ID")), "{6F1C2D3E-0000-4000-8000-000000000001}")
        << "the project of that code, not the department";
    EXPECT_EQ(attributes->ShownText("CcProject_ID"), "Обект Изток");
    EXPECT_TRUE(f(d)->isModified());

    agent->answerInput(pelta::Variant("Няма такъв"));
    attributes->Events().ButtonClick("CcProject_ID");
    // An unknown code is reported, and the centre chosen earlier stays shown.
    EXPECT_EQ(agent->last().text, "Не е намерен център на себестойност 'Няма такъв'.");
    EXPECT_EQ(attributes->ShownText("CcProject_ID"), "Обект Изток");

    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(text("SELECT ProjectCC_ID FROM nom_items WHERE ID = ?1", pelta::Variant(d->Key())),
              "{6F1C2D3E-0000-4000-8000-000000000001}");
    // An empty answer clears the field to null.
    agent->answerInput(pelta::Variant(""));
    attributes->Events().ButtonClick("CcProject_ID");
    EXPECT_TRUE(attributes->Value("CcProject_ID").isNull());
}

TEST_F(ItemListsTest, AnotherScreenOpensAnItemThroughTheDetailFormInterface) {
    // The editor is made from its registered class name and reached through IZonNomDetailForm, the
    // way another screen would reach it.
    auto object = CreateRegisteredClass("frmItemsDetails");
    auto* form = pelta::query<IZonNomDetailForm>(object.get());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Init(site.get()));
    auto rows = pelta::makeRef<pelta::Recordset>();
    // The row set has only an ID field and holds two items. moveLast leaves it standing on
    // 0000004.
    rows->appendField("ID", pelta::FieldType::Guid);
    rows->open();
    for (const char* code : {"0000003", "0000004"}) {
        rows->addNew();
        rows->setValue("ID", pelta::Variant(itemId(code)));
        rows->update();
    }
    rows->moveLast();
    // The editor shows the row the set stands on.
    ASSERT_TRUE(form->ShowFromRecordset(rows));
    auto* shown = pelta::query<frmItemsDetails>(object.get());
    EXPECT_EQ(shown->Key(), itemId("0000004"));
    // ShowDetail switches to another item by its id, which shows up in txtCode.
    ASSERT_TRUE(form->ShowDetail(itemId("0000003")));
    auto* extender = pelta::query<IFormExtender>(form->Form().get());
    ASSERT_NE(extender, nullptr);
    EXPECT_EQ(C2Str(extender->ControlValue("txtCode")), "0000003");
    // An id that matches no item returns false with the not-found message.
    EXPECT_FALSE(form->ShowDetail("{00000000-0000-4000-8000-0000000000AA}"));
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
    // Terminate ends the editor made here.
    shown->Terminate();
}

}  // namespace
}  // namespace screentest
