// The item editor opened from the items list as the framework opens it: a
// new product with its defaults, the checks in their order, saving into the
// list, the duplicates the service refuses, the copy and the delete.
#include <tuple>

#include "items_details_support.h"

namespace screentest {
namespace {

// A new item gets its defaults from the form, its head record and its attributes. One save must
// then give it a key and a code and put the items list on the new row without reopening the list.
TEST_F(ItemDetailsTest, ANewProductStartsWithItsDefaultsAndTheServiceNumbersIt) {
    auto* d = newItem();
    ASSERT_NE(d, nullptr);
    // The key stays empty until the first save, even though the head already carries a generated
    // ID. After the save that same ID is expected to become the key.
    EXPECT_TRUE(d->Key().empty());
    auto head = d->Head();
    EXPECT_TRUE(IsGuid(C2Str(head->value("ID"))));
    // Each of the three checkboxes starts checked on a new item. The streamed control name tells
    // which one failed.
    for (const char* c : {"chkIsActive", "chkIsAccQuo", "chkIsAccPr"})
        EXPECT_TRUE(C2Bool(f(d)->ControlValue(c))) << c;
    EXPECT_TRUE(C2Bool(d->Attributes()->Value("IsVatAllowed")));
    // The expected type is looked up by name in nom_itemtypes, so the test follows whatever ID the
    // fixture data gives it.
    EXPECT_EQ(C2Str(f(d)->ControlValue("cboItmType")), idOf("nom_itemtypes", "Name", "Стока"));
    EXPECT_FALSE(C2Bool(head->value("IsService")));
    EXPECT_EQ(C2Str(f(d)->ControlValue("cboMeasure")), measure("бр"));
    EXPECT_EQ(C2Str(f(d)->ControlValue("cboStore")), idOf("nom_stores", "Code", "1"));
    // The currency default is compared, as text, with the stored DefCurrency_ID system setting.
    EXPECT_EQ(C2Str(d->Attributes()->Value("Currency_ID")),
              text("SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'"));
    // The tax group is stored as the number 2 but shown as a letter, so both the value and the
    // shown text are checked.
    EXPECT_EQ(C2Lng(d->Attributes()->Value("TaxGroup")), 2);
    EXPECT_EQ(d->Attributes()->ShownText("TaxGroup"), "Б");
    EXPECT_EQ(C2Str(d->Attributes()->Value("Vat")), "20");
    EXPECT_EQ(C2Lng(d->Attributes()->Value("PriceScale")), 2);
    EXPECT_EQ(C2Str(head->value("CU")), connection->CurrentUserID());
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtCode")), "");
    // Defaults put in by the form must not count as user edits. Otherwise closing an untouched new
    // item would ask about saving.
    EXPECT_FALSE(f(d)->isModified()) << "an untouched new item closes without asking";
    // A list behind the type combo shows the type choices were loaded for the new form.
    EXPECT_NE(f(d)->controlList("cboItmType"), nullptr);

    // Only the name is typed by hand. Every other field, the empty code included, is sent to the
    // service as defaulted.
    f(d)->userSetValue("txtName", pelta::Variant("Нов продукт за тест"));
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const std::string id = d->Key();
    ASSERT_TRUE(IsGuid(id));
    EXPECT_EQ(id, C2Str(head->value("ID"))) << "the key made for it is kept";
    // The code is read back by the item's key, because the service assigns it.
    const std::string code = text("SELECT Code FROM nom_items WHERE ID = ?1", pelta::Variant(id));
    EXPECT_FALSE(code.empty()) << "an empty code is numbered";
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtCode")), code) << "the saved state is shown";
    // count returns the single value selected, so this checks that the stored TaxGroup equals 2.
    EXPECT_EQ(count("SELECT TaxGroup FROM nom_items WHERE ID = ?1", pelta::Variant(id)), 2);
    // g() is the items list grid. Its current row must be the new item.
    EXPECT_EQ(C2Str(g()->CurrentValue("ID")), id) << "the list shows the new row";
    EXPECT_EQ(C2Str(g()->CurrentValue("Name")), "Нов продукт за тест");
}

// Several checks are made to fail at once, and the first failing check is the one reported. Each
// failure is then cleared in turn, so every message is seen in the form's order before a save
// finally goes through.
TEST_F(ItemDetailsTest, ChecksComeInTheirOrderAndNothingIsSentUntilAllPass) {
    // The group is required.
    exec("UPDATE nom_dimensions SET IsRequired = 1");
    // The item is created after every dimension was made required, so an empty group becomes a
    // failure.
    auto* d = newItem();
    ASSERT_NE(d, nullptr);
    // expect runs a refused save and checks which control took focus and what message was shown.
    // It returns the prompt so its title can be inspected too.
    auto expect = [&](const char* control, const std::string& message) {
        auto shown = refused(d);
        EXPECT_EQ(shown.control, control);
        EXPECT_EQ(shown.text, message);
        return shown;
    };
    // Attribute failures all focus the geAttribs grid. The selected field inside it is what tells
    // them apart.
    auto expectAttribute = [&](const char* field, const std::string& message) {
        expect("geAttribs", message);
        EXPECT_EQ(d->Attributes()->SelectedField(), field);
    };
    // Every check of the head fails at once: no name, type, measure or
    // group, a second measure without its facet, three precisions out of
    // range. Each save tells the first that fails.
    f(d)->userSetValue("txtCode", pelta::Variant("T-1"));
    // Type and measure are cleared, because the defaults from newItem would otherwise pass.
    f(d)->userSetValue("cboItmType", pelta::Variant());
    f(d)->userSetValue("cboMeasure", pelta::Variant());
    d->Attributes()->UserSetValue("SecMeasure_ID", pelta::Variant(measure("кг")));
    d->Attributes()->UserSetValue("BasicMeasureScale", pelta::Variant(5));
    d->Attributes()->UserSetValue("VatPriceScale", pelta::Variant(9));
    // PriceScale is given as the text "12". It is still expected to fail the 0 to 8 range.
    d->Attributes()->UserSetValue("PriceScale", pelta::Variant("12"));

    expect("txtName", "Невалидно име");
    // A name made only of spaces is refused like a missing one.
    f(d)->userSetValue("txtName", pelta::Variant("  "));
    expect("txtName", "Невалидно име");
    f(d)->userSetValue("txtName", pelta::Variant("Проверки"));
    expect("cboItmType", "Невалиден тип на продукт");
    // The service type is chosen here. That is why IsService is 1 after the final save.
    f(d)->userSetValue("cboItmType", pelta::Variant(idOf("nom_itemtypes", "Name", "Услуга")));
    expect("cboMeasure", "Невалидна мярка");
    f(d)->userSetValue("cboMeasure", pelta::Variant(measure("бр")));
    // The group fails only because the dimensions were marked required at the start.
    expect("cboGroup", "Невалидна дименсия");
    f(d)->userSetValue("cboGroup", pelta::Variant(idOf("nom_dimvalues", "Name", "Храни")));

    // The second measure needs its facet.
    expectAttribute("SecMeasure_ID", "Моля въведете валидно отношение м/у мерките");
    // Selecting the tree node brings up the measure facets grid, where the facet for the second
    // measure is added.
    ASSERT_TRUE(d->Tree()->SelectNode("Фасети на мерки"));
    auto* mg = grid(d->Grid("geMeasures"));
    mg->addRow();
    mg->editCell("Measure_ID", pelta::Variant(measure("кг")));
    mg->editCell("RatioPerUnits", pelta::Variant(pelta::Decimal(1)));
    mg->editCell("RatioCoeff", pelta::Variant(pelta::Decimal(5)));
    // Committing this row clears the SecMeasure_ID failure, so the scale checks come next.
    ASSERT_TRUE(mg->commitRow());

    // 5 is above the 0 to 4 range, and -1 below it. Both give the same message.
    expectAttribute("BasicMeasureScale",
                    "Стойността на полето 'Прецизност в осн. мярка' трябва да е между 0 и 4.");
    d->Attributes()->UserSetValue("BasicMeasureScale", pelta::Variant(-1));
    expectAttribute("BasicMeasureScale",
                    "Стойността на полето 'Прецизност в осн. мярка' трябва да е между 0 и 4.");
    d->Attributes()->UserSetValue("BasicMeasureScale", pelta::Variant(4));
    expectAttribute("VatPriceScale",
                    "Стойността на полето 'Прецизност крайна цена с ДДС' трябва да е между 0 и 8.");
    d->Attributes()->UserSetValue("VatPriceScale", pelta::Variant(2));
    // A facet on the base measure itself fails too: the head is told first.
    f(d)->userSetValue("cboMeasure", pelta::Variant(measure("кг")));
    expectAttribute("PriceScale",
                    "Стойността на полето 'Прецизност крайна цена с TO%' трябва да е между 0 и 8.");
    d->Attributes()->UserSetValue("PriceScale", pelta::Variant(0));
    // With PriceScale at 0, the facet on the base measure is the last failure. It is reported on
    // geMeasures with its own title.
    auto facet = expect("geMeasures", "За основната мярка 'кг' не може да бъде дефиниран фасет.");
    EXPECT_EQ(facet.title, "Невалиден фасет.");
    // None of the refused saves reached the service.
    EXPECT_EQ(connection->calls["UpdNomItemsDetails"], 0);

    // Back on "бр" as the base, the kg facet is valid again.
    f(d)->userSetValue("cboMeasure", pelta::Variant(measure("бр")));
    // Recorded prompts are dropped so that, if this save fails, its own message is the one
    // streamed.
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const pelta::Variant id(d->Key());
    // 4, the upper bound of its range, is kept as given.
    EXPECT_EQ(count("SELECT BasicMeasureScale FROM nom_items WHERE ID = ?1", id), 4);
    EXPECT_EQ(count("SELECT IsService FROM nom_items WHERE ID = ?1", id), 1)
        << "the service flag follows the type";
    EXPECT_EQ(text("SELECT Measure_ID FROM nom_itemsmeasures WHERE Itm_ID = ?1", id),
              measure("кг"));
    EXPECT_EQ(text("SELECT v.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                   "WHERE i.ID = ?1",
                   id),
              "Храни");
}

// An edit is saved and the list row is refreshed in place. A barcode added in the grid is stored
// with the item.
TEST_F(ItemDetailsTest, AnEditIsSavedAndTheListRowRefreshedWithoutReadingTheList) {
    const std::string code = firstCode();
    auto* d = openItem(code);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Key(), itemId(code));
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtCode")), code);
    EXPECT_FALSE(f(d)->isModified());
    // The list read count is taken before the save. It must be unchanged afterwards, because the
    // row is refreshed without rereading the list.
    const int reads = connection->calls["GetNomItems"];

    f(d)->userSetValue("txtName", pelta::Variant("Преименуван продукт"));
    // The note as the rich editor writes it: "бел" in bold, then "ежка".
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
        "\\b\\u1073?\\u1077?\\u1083?\\b0 \\u1077?\\u1078?\\u1082?\\u1072?}";
    // The save derives the plain Note from this RTF. The list and the table get "бележка", while
    // NoteRtf keeps the RTF exactly.
    f(d)->userSetValue("rchNoteRtf", pelta::Variant(rtf));
    EXPECT_TRUE(f(d)->isModified());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(text("SELECT Name FROM nom_items WHERE Code = ?1", pelta::Variant(code)),
              "Преименуван продукт");
    // The save sets LU to the current user.
    EXPECT_EQ(text("SELECT LU FROM nom_items WHERE Code = ?1", pelta::Variant(code)),
              connection->CurrentUserID());
    EXPECT_FALSE(f(d)->isModified());
    EXPECT_EQ(connection->calls["GetNomItems"], reads);
    EXPECT_EQ(C2Str(g()->CurrentValue("Name")), "Преименуван продукт");
    EXPECT_EQ(C2Str(g()->CurrentValue("Note")), "бележка");
    EXPECT_EQ(text("SELECT Note FROM nom_items WHERE Code = ?1", pelta::Variant(code)), "бележка");
    EXPECT_EQ(text("SELECT NoteRtf FROM nom_items WHERE Code = ?1", pelta::Variant(code)), rtf);

    // A barcode added in its grid reaches the item's code list.
    const int64_t had = d->Rows("BarCodes")->recordCount();
    ASSERT_TRUE(d->Tree()->SelectNode("Баркодове"));
    auto* bg = grid(d->Grid("geBarCodes"));
    bg->addRow();
    bg->editCell("Code", pelta::Variant("4012345000016"));
    ASSERT_TRUE(bg->commitRow()) << agent->last().text;
    EXPECT_TRUE(f(d)->isModified());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // BarCodes holds the item's codes as text, so the new code is searched for rather than
    // compared.
    EXPECT_NE(text("SELECT BarCodes FROM nom_items WHERE Code = ?1", pelta::Variant(code))
                  .find("4012345000016"),
              std::string::npos);
    EXPECT_EQ(d->Rows("BarCodes")->recordCount(), had + 1) << "the saved rows are shown";
}

// Each kind of duplicate the service refuses has its own message, title and focused control. A
// refused save keeps the user's edits and writes nothing.
TEST_F(ItemDetailsTest, DuplicatesAreToldByTheirKindAndTheEditsStay) {
    const std::string code = firstCode();
    const std::string owner =
        text("SELECT Name FROM nom_items WHERE Code = ?1", pelta::Variant(code));
    auto* d = newItem();
    ASSERT_NE(d, nullptr);
    f(d)->userSetValue("txtName", pelta::Variant("Двойник"));
    // This code belongs to an existing item, so the refusal names that item.
    f(d)->userSetValue("txtCode", pelta::Variant(code));
    auto shown = refused(d);
    EXPECT_EQ(shown.control, "txtCode");
    EXPECT_EQ(shown.text, "Вече съществува продукт '" + owner + "' с този код");
    EXPECT_EQ(shown.title, "Дублиране на код");
    EXPECT_EQ(shown.hint,
              "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
              "автоматична генерация на пореден уникален номер.");
    // After the refusal the record stays unsaved, with the typed name and the modified flag
    // intact, so the user can correct it.
    EXPECT_TRUE(d->Key().empty());
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtName")), "Двойник");
    EXPECT_TRUE(f(d)->isModified());

    // An empty code is numbered by the service, which leaves the copied name as the only
    // duplicate.
    f(d)->userSetValue("txtCode", pelta::Variant());
    f(d)->userSetValue("txtName", pelta::Variant(owner));
    shown = refused(d);
    EXPECT_EQ(shown.control, "txtName");
    EXPECT_EQ(shown.text, "Вече съществува продукт с това име.");
    EXPECT_EQ(shown.title, "Дублиране на име");
    EXPECT_EQ(shown.hint, "Използвайте текстовото поле, за да модифицирате името.");

    // A barcode another item holds names that item.
    addBarcode(code, "5901234123457");
    // The name is made unique again so the barcode is the only duplicate.
    f(d)->userSetValue("txtName", pelta::Variant("Двойник"));
    ASSERT_TRUE(d->Tree()->SelectNode("Баркодове"));
    auto* bg = grid(d->Grid("geBarCodes"));
    bg->addRow();
    bg->editCell("Code", pelta::Variant("5901234123457"));
    ASSERT_TRUE(bg->commitRow());
    shown = refused(d);
    EXPECT_EQ(shown.text, "Вече съществува баркод на продукт '" + owner + "' с този код.");
    EXPECT_EQ(shown.hint, "Използвайте текстовото поле, за да модифицирате кода");
    // No row with the refused name exists, so nothing of the refused item was written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE Name = 'Двойник'"), 0)
        << "nothing of a refused save is written";

    // The same grid row is edited to a free barcode. The save then succeeds and exactly one row
    // holds that code.
    bg->editCell("Code", pelta::Variant("4006381333931"));
    ASSERT_TRUE(bg->commitRow());
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_itemsbarcodes WHERE BarCode = '4006381333931'"), 1);
}

// A copy becomes a new, unsaved record without the code. A delete needs a yes to the question.
TEST_F(ItemDetailsTest, ACopyTakesTheItemButNotItsCodeAndADeleteAsksFirst) {
    auto* d = newItem();
    ASSERT_NE(d, nullptr);
    f(d)->userSetValue("txtName", pelta::Variant("Образец"));
    f(d)->userSetValue("cboMeasure", pelta::Variant(measure("кг")));
    f(d)->userSetValue("txtCode", pelta::Variant("ОБР-1"));
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const std::string source = d->Key();

    // After the copy command the key is empty, the head gets a new ID and the code is cleared.
    // Other fields such as the measure stay, and the form counts as modified.
    d->FormExtender()->Execute(kCmdCopy);
    EXPECT_TRUE(d->Key().empty()) << "a new record";
    EXPECT_NE(C2Str(d->Head()->value("ID")), source);
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtCode")), "");
    EXPECT_EQ(C2Str(f(d)->ControlValue("cboMeasure")), measure("кг"));
    EXPECT_TRUE(f(d)->isModified());
    // The copy keeps the source's name, so its first save is refused as a duplicate name.
    EXPECT_EQ(refused(d).text, "Вече съществува продукт с това име.");
    f(d)->userSetValue("txtName", pelta::Variant("Копие на образец"));
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const std::string copy = d->Key();
    EXPECT_NE(copy, source);
    EXPECT_EQ(text("SELECT Measure_ID FROM nom_items WHERE ID = ?1", pelta::Variant(copy)),
              measure("кг"));

    // Answers are scripted before the command runs. vbNo leaves the row, while vbYes deletes it,
    // closes the form and removes the row from the list.
    agent->answer(vbNo, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE ID = ?1", pelta::Variant(copy)), 1);
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_items WHERE ID = ?1", pelta::Variant(copy)), 0);
    EXPECT_TRUE(f(d)->closed());
    EXPECT_FALSE(g()->MoveToRow("ID = '" + copy + "'"));
    // No scripted answers are left over, so the question was asked both times.
    EXPECT_EQ(agent->pending(), 0u);
}

// A second price row equal to an existing one in the copied fields is refused by the form before
// any service call.
TEST_F(ItemDetailsTest, ARepeatedPriceOfATypeIsRefusedBeforeTheServiceIsCalled) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    auto prices = d->Rows("PriceList");
    ASSERT_GT(prices->recordCount(), 0);
    prices->moveFirst();
    // The six copied fields. The new row differs from the first only in its ID.
    std::vector<std::pair<std::string, pelta::Variant>> row;
    for (const char* field :
         {"PriceList_ID", "Cg_ID", "Currency_ID", "Measure_ID", "BasePrice", "BasePriceWithVat"})
        row.emplace_back(field, prices->value(field));
    prices->addNew();
    // A fresh ID avoids a key clash, so the only repeat is in the copied fields.
    prices->setValue("ID", pelta::Variant(pelta::newGuidString()));
    for (const auto& [field, value] : row)
        prices->setValue(field, value);
    prices->update();
    f(d)->userSetValue("rchNoteRtf", pelta::Variant("с цена"));
    auto shown = refused(d);
    EXPECT_EQ(shown.text, "Този тип ценова листа, доставчик и мярка вече са въведени в списъка.");
    EXPECT_EQ(shown.title, "Дублиране на запис в ценови листи");
    EXPECT_EQ(connection->calls["UpdNomItemsDetails"], 0);

    // Another currency of the same type is a price of its own.
    const std::string other =
        text("SELECT ID FROM nom_currencies WHERE ID <> ?1 ORDER BY Code LIMIT 1", row[2].second);
    // With a different currency the row is distinct and the save goes through.
    prices->setValue("Currency_ID", pelta::Variant(other));
    prices->update();
    agent->clear();
    EXPECT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
}

// A price edited in the item's price rows is what the list cell shows after the save. A change of
// base measure switches the list to the price in that measure.
TEST_F(ItemDetailsTest, APriceSavedInTheEditorIsWhatTheListShowsNext) {
    const std::string code = firstCode();
    // The list cell is compared with RetailPrice after norm formats it.
    const pelta::Decimal before = RetailPrice(code, currency("BGN"), measure("бр"));
    ASSERT_EQ(cell(code, "BasePrice"), norm(before));
    auto* d = openItem(code);
    ASSERT_NE(d, nullptr);
    auto prices = d->Rows("PriceList");
    const std::string retail = idOf("nom_pricelisttypes", "Name", "Дребно");
    // The loop stops on the retail BGN row in "бр". If no row matches, it ends at eof and the
    // assert fails.
    for (prices->moveFirst(); !prices->eof(); prices->moveNext())
        if (C2Str(prices->value("Currency_ID")) == currency("BGN") &&
            C2Str(prices->value("Measure_ID")) == measure("бр") &&
            C2Str(prices->value("PriceList_ID")) == retail)
            break;
    ASSERT_FALSE(prices->eof());
    prices->setValue("BasePrice", pelta::Variant(D("12.34")));
    // 14.808 is 12.34 × 1.2. Both prices are set directly, so no recomputation by the form is
    // relied on.
    prices->setValue("BasePriceWithVat", pelta::Variant(D("14.808")));
    prices->update();
    f(d)->userSetValue("txtName", pelta::Variant("С нова цена"));
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(RetailPrice(code, currency("BGN"), measure("бр")), D("12.34"));
    // The list shows the item's new price and its other items' as they were.
    EXPECT_EQ(cell(code, "BasePrice"), norm(D("12.34")));
    EXPECT_EQ(cell(code, "BasePriceWithVat"), norm(D("14.808")));
    // Another item's cell still equals its own retail price, so only the saved item's row changed.
    EXPECT_EQ(cell("0000002", "BasePrice"),
              norm(RetailPrice("0000002", currency("BGN"), measure("бр"))));

    // A new base measure: the list shows the price in it, of which there
    // is none.
    d = openItem(code);
    ASSERT_NE(d, nullptr);
    f(d)->userSetValue("cboMeasure", pelta::Variant(measure("кг")));
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(cell(code, "MeasureCode"), pelta::Variant("кг"));
    EXPECT_EQ(cell(code, "BasePrice"), pelta::Variant("N/A"));
}

TEST_F(ItemDetailsTest, OnlyALeafDirectionMayBeChosen) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    // Two rows are added to the FinStruct reference: a root with no P_ID, and a leaf whose P_ID is
    // the root.
    auto directions = d->Reference("FinStruct");
    ASSERT_TRUE(directions);
    const std::string parent = pelta::newGuidString(), leaf = pelta::newGuidString();
    for (const auto& [id, up, name] :
         {std::tuple{parent, std::string(), "Продажби"}, std::tuple{leaf, parent, "Търговия"}}) {
        directions->addNew();
        directions->setValue("ID", pelta::Variant(id));
        if (!up.empty()) directions->setValue("P_ID", pelta::Variant(up));
        directions->setValue("Name", pelta::Variant(name));
        directions->update();
    }
    // The root has a child, so choosing it is refused with focus on the FinStruct_ID attribute.
    d->Attributes()->UserSetValue("FinStruct_ID", pelta::Variant(parent));
    auto shown = refused(d);
    EXPECT_EQ(shown.control, "geAttribs");
    EXPECT_EQ(d->Attributes()->SelectedField(), "FinStruct_ID");
    EXPECT_EQ(shown.title, "Невалидно направление");
    EXPECT_EQ(shown.text,
              "Могат да се избират само крайни разклонения от списъка. Междинните възли в "
              "структурата не са позволени за избор.");
    EXPECT_EQ(shown.hint,
              "Използвайте падащия списък, за да изберете елемент без наследници в йерархията с "
              "направления.");
    // The leaf has no children and is accepted, and it is stored as the item's direction.
    d->Attributes()->UserSetValue("FinStruct_ID", pelta::Variant(leaf));
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(text("SELECT FinStruct_ID FROM nom_items WHERE ID = ?1", pelta::Variant(d->Key())),
              leaf);
}

TEST_F(ItemDetailsTest, AnItemThatIsGoneIsToldAndNotShown) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    agent->clear();
    // No item has this fresh ID. ShowDetails returns false and shows the not-found message.
    EXPECT_FALSE(d->ShowDetails(pelta::newGuidString()));
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
}

TEST_F(ItemDetailsTest, FeatureRefusalsHaveTheirOwnMessagesAndOthersTheCommonOne) {
    // RefusingConnection wraps the real connection. The client site is rebuilt on it and the list
    // reopened so the form saves through the wrapper.
    auto refusing = pelta::makeRef<RefusingConnection>(connection);
    site = pelta::makeRef<pelta::fw::ClientSite>(refusing);
    close();
    open();
    auto* d = newItem();
    ASSERT_NE(d, nullptr);
    f(d)->userSetValue("txtName", pelta::Variant("Признаци"));

    // The code set on the wrapper decides the refusal. 8103 and 8104 each get their own message
    // naming the category.
    refusing->code = 8103;
    auto shown = refused(d);
    EXPECT_EQ(shown.text, "Дублиране на код на признак от категория 'Цвят'");
    EXPECT_EQ(shown.hint,
              "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
              "автоматична генерация на пореден уникален номер.");
    refusing->code = 8104;
    shown = refused(d);
    EXPECT_EQ(shown.text, "Дублиране на име на признак от категория 'Цвят'");
    EXPECT_EQ(shown.hint, "Използвайте текстовото поле, за да модифицирате името.");

    // Anything else is the common display of the service's errors.
    refusing->code = 18;
    shown = refused(d);
    EXPECT_FALSE(shown.text.empty());
    EXPECT_EQ(shown.text.find("Цвят"), std::string::npos);
    EXPECT_TRUE(d->Key().empty());
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtName")), "Признаци") << "the edits stay";

    // With code 0 the wrapper refuses nothing, so the same edits now save.
    refusing->code = 0;
    agent->clear();
    EXPECT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
}

TEST(ItemBomNames, NamesWithQuotesAreFoundNotParsed) {
    auto boms = pelta::makeRef<pelta::Recordset>();
    boms->appendField("ID", pelta::FieldType::Long);
    boms->appendField("Name", pelta::FieldType::Text);
    // BomNameTaken is tested on a recordset built in memory, with no database involved.
    boms->open();
    boms->addNew();
    boms->setValue("ID", pelta::Variant(1));
    boms->setValue("Name", pelta::Variant("Рецепта 'А'"));
    boms->update();
    EXPECT_TRUE(frmItemsDetails::BomNameTaken(boms, "Рецепта 'А'"));
    // A name differing only in case is found.
    EXPECT_TRUE(frmItemsDetails::BomNameTaken(boms, "рецепта 'а'"));
    EXPECT_FALSE(frmItemsDetails::BomNameTaken(boms, "Рецепта 'Б'"));
    // A name shaped like a filter expression matches nothing, so names are compared as values.
    EXPECT_FALSE(frmItemsDetails::BomNameTaken(boms, "x' OR Name LIKE '*"));
    // A null recordset gives false.
    EXPECT_FALSE(frmItemsDetails::BomNameTaken({}, "Рецепта"));
}

TEST_F(ItemDetailsTest, TheGroupIsMarkedRequiredWhenItsDimensionIs) {
    auto* d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    // The label is empty while the group's dimension is not required.
    EXPECT_EQ(f(d)->ControlValue("lblGroupRequired"), pelta::Variant(""));
    exec(
        "UPDATE nom_dimensions SET IsRequired = 1 WHERE ID = (SELECT Value FROM sys_settings "
        "WHERE Name = 'DefItmDimension_ID')");
    // The form and the list are dropped and reopened so the changed dimension is read anew when
    // the form opens.
    details.reset();
    close();
    open();
    d = openItem(firstCode());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f(d)->ControlValue("lblGroupRequired"), pelta::Variant("Задължителен реквизит"));
}

}  // namespace
}  // namespace screentest
