// The lists' filter forms driven as the framework drives them: command 506
// opens the form over the list, the person sets values, saves a preset and
// confirms; the list the service answers narrows to the rows worked out by
// hand; the preset chosen again fills the form and narrows the list again.
#include <set>

#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/frame/cDetailFrame.h"
#include "library/items/ctxItems.h"
#include "library/partners/ctxContragents.h"
#include "tests/screens/screen_support.h"

namespace screentest {
namespace {

using pelta::Variant;
using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;

// Returns the first footer the framework services list for the form's owner, or null when there is
// none. The `filter` helper asserts on null, but the partners' tests dereference the result
// directly.
FooterExtender* footerOf(FormExtender& f) {
    auto footers = pelta::fw::services()->footersOfOwner(f.owner());
    return footers.empty() ? nullptr : footers.front();
}

// Walks a clone of the rows rather than the recordset passed in, and collects their "Code" values
// into a set. Tests can therefore compare the outcome without regard to row order, and duplicate
// codes count once.
std::set<std::string> codesOf(const RecordsetRef& rows) {
    std::set<std::string> out;
    auto view = rows->clone();
    // With no rows it returns before `moveFirst`, so an empty list gives an empty set.
    if (view->recordCount() == 0) return out;
    for (view->moveFirst(); !view->eof(); view->moveNext())
        out.insert(view->value("Code").toString());
    return out;
}

// A null control value becomes an empty string, so an untouched control compares equal to "".
// `ControlValue` is read twice, once for the null check and once for the text.
std::string controlText(FormExtender& f, const char* control) {
    return f.ControlValue(control).isNull() ? std::string() : f.ControlValue(control).toString();
}

// The fixture is the items list with its detail frame. `SetUp` adds store СФ with stock of 0000001
// and 0000002, and dimension "Цвят Ф" with the value "Червен" on 0000002 and 0000003. A store
// filter then gives {0000001, 0000002}, the colour gives {0000002, 0000003}, and both together
// give {0000002}.
class ItemsFilterFormTest : public ListAndDetailTest<cDetailFrame, ctxItems> {
protected:
    ItemsFilterFormTest() : ListAndDetailTest("PeltaNom15.ctxItems") {}
    void SetUp() override {
        // The base `SetUp` runs before the inserts, and these select their items from `nom_items`
        // by code.
        ListAndDetailTest::SetUp();
        // A store keeping 0000001 and 0000002, and a colour 0000002 and 0000003 carry.
        execute(
            "INSERT INTO nom_stores (ID, Code, Name) VALUES "
            "('{F5000000-0000-0000-0000-000000000001}', 'СФ', 'Склад Ф')");
        execute(
            "INSERT INTO nom_dimensions (ID, Name, Type) VALUES "
            "('{F5000000-0000-0000-0000-000000000002}', 'Цвят Ф', 2)");
        execute(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
            "('{F5000000-0000-0000-0000-000000000003}', '{F5000000-0000-0000-0000-000000000002}', "
            "'Червен', 'Червен')");
        // Each stock row gets its own key from `randomblob` in SQL, because the SELECT yields one
        // row per item and a fixed ID could not serve two rows.
        execute(
            "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, "
            "TotalSum) "
            "SELECT lower(hex(randomblob(16))), '{F5000000-0000-0000-0000-000000000001}', ID, 3, "
            "0, 6 "
            "FROM nom_items WHERE Code IN ('0000001', '0000002')");
        // Only 0000002 and 0000003 are linked to "Червен", so 0000001 is in the store but not the
        // colour.
        execute(
            "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) "
            "SELECT lower(hex(randomblob(16))), ID, '{F5000000-0000-0000-0000-000000000002}', "
            "'{F5000000-0000-0000-0000-000000000003}' FROM nom_items WHERE Code IN ('0000002', "
            "'0000003')");
    }
    // These repeat the store and colour keys inserted in `SetUp`, and are compared as text with
    // the control values.
    static constexpr const char* kStore = "{F5000000-0000-0000-0000-000000000001}";
    static constexpr const char* kRed = "{F5000000-0000-0000-0000-000000000003}";

    // Command 506, the form handled by `act`.
    void filter(std::function<void(FormExtender&, FooterExtender&)> act) {
        // The answer is registered with "Филтър" before `Execute` is called, because the form
        // opens modally while `Execute` runs. `act` is run inside the modal form.
        agent->answerModalForm(
            [act](FormExtender& f) {
                FooterExtender* footer = footerOf(f);
                // `ASSERT_NE` inside this void lambda leaves only the lambda, so a missing footer
                // fails the test and skips `act`.
                ASSERT_NE(footer, nullptr);
                act(f, *footer);
            },
            "Филтър");
        list->FormExtender()->Execute(kCmdFilter);
    }
};

TEST_F(ItemsFilterFormTest, APresetSavedNarrowsTheListAndIsChosenAgain) {
    // The demo lists 40 items with no filter. `all` keeps that count so the cleared form can be
    // checked against it.
    const size_t all = codesOf(list->ListRecordset()).size();
    ASSERT_EQ(all, 40u);

    // "unset" makes the check below fail if `Find` never writes the description.
    std::string description = "unset";
    filter([&](FormExtender& f, FooterExtender& footer) {
        // A list without a filter: every control empty.
        EXPECT_EQ(controlText(f, "cboStore"), "");
        EXPECT_EQ(controlText(f, "txtCode"), "");
        // Store and colour together: only 0000002 is both kept in СФ and red.
        f.userSetValue("cboStore", Variant(kStore));
        f.userSetValue("cboDimensions", Variant(kRed));
        // The input answer is queued before the click, since saving a preset asks for its name
        // under the prompt "Име на готовия филтър".
        agent->answerInput(Variant("Червени в склад Ф"), "Име на готовия филтър");
        footer.click(cFilterForm::kBtnSavePreset);
        // The saved preset becomes the chosen one in `cboPreset`.
        EXPECT_EQ(controlText(f, "cboPreset"), "Червени в склад Ф");
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()), std::set<std::string>{"0000002"});

    // Opened again: the list's filter is in the controls; cleared, every item.
    filter([&](FormExtender& f, FooterExtender& footer) {
        // On reopening, the form shows the filter the list currently has, not an empty form.
        EXPECT_EQ(controlText(f, "cboStore"), kStore);
        EXPECT_EQ(controlText(f, "cboDimensions"), kRed);
        f.userSetValue("cboStore", Variant(""));
        f.userSetValue("cboDimensions", Variant(""));
        // `kBtnFilter` applies the values while the form stays open, unlike `kFooterConfirm`,
        // which ends the modal.
        footer.click(cFilterForm::kBtnFilter);  // applied, the form stays
        EXPECT_FALSE(f.modalEnded());
        footer.click(kFooterConfirm);
    });
    // With both controls cleared, the list returns to the 40 counted at the start.
    EXPECT_EQ(codesOf(list->ListRecordset()).size(), all);

    // The preset chosen: its values and description come back.
    filter([&](FormExtender& f, FooterExtender& footer) {
        // Choosing the preset by name fills the store and colour controls again.
        f.userSetValue("cboPreset", Variant("Червени в склад Ф"));
        EXPECT_EQ(controlText(f, "cboStore"), kStore);
        EXPECT_EQ(controlText(f, "cboDimensions"), kRed);
        // The presets are reached by querying the form's `Presets()` for a `PresetExtender`.
        // `Find` looks the preset up by name and writes its params and description.
        auto* presets = pelta::query<pelta::fw::PresetExtender>(
            pelta::query<cFilterForm>(f.owner())->Presets());
        ASSERT_NE(presets, nullptr);
        pelta::Bytes params;
        presets->Find("Червени в склад Ф", params, description);
        footer.click(kFooterConfirm);
    });
    // `description` was captured by reference and is checked after the modal form has closed.
    EXPECT_EQ(description, "Склад: Склад Ф; Дименсии: Червен");
    EXPECT_EQ(codesOf(list->ListRecordset()), std::set<std::string>{"0000002"});

    // Only the store: both items it keeps.
    filter([&](FormExtender& f, FooterExtender& footer) {
        // Only the colour is cleared, so the store from the preset remains and both items it keeps
        // come back.
        f.userSetValue("cboDimensions", Variant(""));
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()), (std::set<std::string>{"0000001", "0000002"}));
}

TEST_F(ItemsFilterFormTest, PresetsAreRenamedAndDeletedAfterTheQuestion) {
    filter([&](FormExtender& f, FooterExtender& footer) {
        // A code value is set so that there is something to save as a preset.
        f.userSetValue("txtCode", Variant("000000"));
        // No prompt text is given here, unlike the first test.
        agent->answerInput(Variant("Кодове"));
        footer.click(cFilterForm::kBtnSavePreset);
        agent->answerInput(Variant("Кодове 0"));
        footer.click(cFilterForm::kBtnRenamePreset);
        EXPECT_EQ(controlText(f, "cboPreset"), "Кодове 0");
        // The deletion asks a question about "Кодове 0"; answered No, the preset stays chosen.
        agent->answer(vbNo, "Кодове 0");
        footer.click(cFilterForm::kBtnDeletePreset);
        EXPECT_EQ(controlText(f, "cboPreset"), "Кодове 0") << "kept when the person says No";
        agent->answer(vbYes, "Кодове 0");
        footer.click(cFilterForm::kBtnDeletePreset);
        // Answered Yes, the preset is deleted and nothing is left chosen.
        EXPECT_EQ(controlText(f, "cboPreset"), "");
        // Nothing chosen: rename says so.
        footer.click(cFilterForm::kBtnRenamePreset);
        EXPECT_EQ(agent->last().text, "Изберете готов филтър.");
        // Cancel closes the form without passing the code filter to the list, hence the 40 rows
        // below.
        footer.click(kFooterCancel);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()).size(), 40u) << "cancelled: no filter";
}

// Several values ticked in the lists: a record takes any of a list's values,
// every list holds; dimension values of one dimension are alternatives.
TEST_F(ItemsFilterFormTest, SeveralStoresAndColoursTakeAnyOfTheirValues) {
    // A second store keeping 0000007, which is blue.
    execute(
        "INSERT INTO nom_stores (ID, Code, Name) VALUES "
        "('{F5000000-0000-0000-0000-000000000004}', 'СГ', 'Склад Г')");
    // Adds "Син" to the same dimension, so red and blue are alternatives of one dimension.
    execute(
        "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
        "('{F5000000-0000-0000-0000-000000000005}', '{F5000000-0000-0000-0000-000000000002}', "
        "'Син', 'Син')");
    // Store СГ keeps only 0000007.
    execute(
        "INSERT INTO nom_storesaldo (ID, Store_ID, Itm_ID, Quantity, QuantityReserved, TotalSum) "
        "SELECT lower(hex(randomblob(16))), '{F5000000-0000-0000-0000-000000000004}', ID, 1, 0, "
        "2 FROM nom_items WHERE Code = '0000007'");
    execute(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) "
        "SELECT lower(hex(randomblob(16))), ID, '{F5000000-0000-0000-0000-000000000002}', "
        "'{F5000000-0000-0000-0000-000000000005}' FROM nom_items WHERE Code = '0000007'");
    // Several ticked keys travel as one string joined by \x01. Store СФ is listed first and СГ
    // second, and that order is checked again after `WriteParams`.
    const std::string stores = std::string(kStore) + "\x01{F5000000-0000-0000-0000-000000000004}";
    const std::string colours = std::string(kRed) + "\x01{F5000000-0000-0000-0000-000000000005}";

    std::string description, sentStores;
    filter([&](FormExtender& f, FooterExtender& footer) {
        f.userSetValue("cboStore", Variant(stores));
        f.userSetValue("cboDimensions", Variant(colours));
        // `WriteParams` fills a property bag. Its "Contents" property holds the bytes of an inner
        // bag, and that inner bag has the list values.
        auto* form = pelta::query<cFilterForm>(f.owner());
        description = form->Description();
        pelta::PropertyBag params;
        form->WriteParams(params);
        auto contents = pelta::PropertyBag::fromContents(params.readProperty("Contents").bytes());
        sentStores = contents->readProperty("Store").toString();
        footer.click(kFooterConfirm);
    });
    // Named in the order the lists offer them.
    EXPECT_EQ(description, "Склад: Склад Г, Склад Ф; Дименсии: Син, Червен");
    // The "Store" value in "Contents" is the control string as it was set, with the keys in the
    // same order.
    EXPECT_EQ(sentStores, stores);
    // Stores: 0000001, 0000002, 0000007; colours: 0000002, 0000003, 0000007.
    EXPECT_EQ(codesOf(list->ListRecordset()), (std::set<std::string>{"0000002", "0000007"}));

    // Neither colour: the 40 items but the three coloured.
    filter([&](FormExtender& f, FooterExtender& footer) {
        f.userSetValue("cboStore", Variant(""));
        f.userSetValue("cboDimensions", Variant(""));
        // `cboNotDimensions` excludes instead. Red covers 0000002 and 0000003 and blue covers
        // 0000007, so 40 − 3 = 37 items remain.
        f.userSetValue("cboNotDimensions", Variant(colours));
        description = pelta::query<cFilterForm>(f.owner())->Description();
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(description, "Няма дименсии: Син, Червен");
    auto left = codesOf(list->ListRecordset());
    EXPECT_EQ(left.size(), 37u);
    EXPECT_FALSE(left.count("0000002") || left.count("0000003") || left.count("0000007"));

    // Two stores kept as a preset, chosen again on a cleared form.
    filter([&](FormExtender& f, FooterExtender& footer) {
        f.userSetValue("cboNotDimensions", Variant(""));
        f.userSetValue("cboStore", Variant(stores));
        // The preset is saved with both stores. Then the store is cleared before Confirm, so the
        // list gets no filter and shows all 40.
        agent->answerInput(Variant("Два склада"));
        footer.click(cFilterForm::kBtnSavePreset);
        f.userSetValue("cboStore", Variant(""));
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()).size(), 40u);
    filter([&](FormExtender& f, FooterExtender& footer) {
        EXPECT_EQ(controlText(f, "cboStore"), "");
        // Choosing the preset on the empty form restores the joined two-key string.
        f.userSetValue("cboPreset", Variant("Два склада"));
        EXPECT_EQ(controlText(f, "cboStore"), stores);
        // The description again names СГ before СФ, whatever the order of the keys in the string.
        EXPECT_EQ(pelta::query<cFilterForm>(f.owner())->Description(), "Склад: Склад Г, Склад Ф");
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()),
              (std::set<std::string>{"0000001", "0000002", "0000007"}));

    // A key no longer offered reads as such, after the others, and adds no items.
    filter([&](FormExtender& f, FooterExtender& footer) {
        // The FF key is not among the stores offered. It is described last, as "(изтрита
        // стойност)", and the list matches СФ alone.
        f.userSetValue("cboStore",
                       Variant("{F5000000-0000-0000-0000-0000000000FF}\x01" + std::string(kStore)));
        EXPECT_EQ(pelta::query<cFilterForm>(f.owner())->Description(),
                  "Склад: Склад Ф, (изтрита стойност)");
        footer.click(kFooterConfirm);
    });
    EXPECT_EQ(codesOf(list->ListRecordset()), (std::set<std::string>{"0000001", "0000002"}));
}

// The fixture is the partners list with its detail frame, with no rows added in `SetUp`.
class PartnersFilterFormTest : public ListAndDetailTest<cDetailFrame, ctxContragents> {
protected:
    PartnersFilterFormTest() : ListAndDetailTest("PeltaNom15.ctxContragents") {}
};

TEST_F(PartnersFilterFormTest, APersonsNameNarrowsThePartnersUnderItsHeading) {
    // Takes the partner with the lowest code and inserts a person named "Петровоф" under it.
    const std::string code =
        scalar("SELECT Code FROM nom_contragents ORDER BY Code LIMIT 1").toString();
    execute(
        "INSERT INTO nom_cgpersons (ID, Cg_ID, Name) SELECT "
        "'{F5000000-0000-0000-0000-000000000009}', "
        "ID, 'Петровоф' FROM nom_contragents WHERE Code = ?1",
        Variant(code));
    std::string description;
    // The modal answer is registered directly instead of through a helper. `footerOf` is
    // dereferenced without a null check.
    agent->answerModalForm(
        [&](FormExtender& f) {
            f.userSetValue("txtPersonName", Variant("Петровоф"));
            description = pelta::query<cFilterForm>(f.owner())->Description();
            footerOf(f)->click(kFooterConfirm);
        },
        "Филтър");
    list->FormExtender()->Execute(kCmdFilter);
    // The person's name is described under the heading "Персона —".
    EXPECT_EQ(description, "Персона — Име: Петровоф");
    // Only the partner carrying the person remains.
    EXPECT_EQ(codesOf(list->ListRecordset()), std::set<std::string>{code});
}

// The partners' texts travel in "Params" beside "Contents", which holds the
// lists; two types ticked take the partners of either; a preset brings the
// text back with the types.
TEST_F(PartnersFilterFormTest, TextsBesideTheListsAndSeveralTypes) {
    // Three types: А1 is "Тип Фа", А2 "Тип Фб", А3 "Тип Фв".
    execute(
        "INSERT INTO nom_cgtypes (ID, Code, Name) VALUES "
        "('{F5000000-0000-0000-0000-0000000000A1}', 'ФА', 'Тип Фа'), "
        "('{F5000000-0000-0000-0000-0000000000A2}', 'ФБ', 'Тип Фб'), "
        "('{F5000000-0000-0000-0000-0000000000A3}', 'ФВ', 'Тип Фв')");
    // Ф1 and Ф4 have type А1, Ф2 has А2 and Ф3 has А3. Ф4's name lacks "Филтров". The name matches
    // Ф1 to Ф3, the types А2 and А1 match Ф1, Ф2 and Ф4, and together they leave {Ф1, Ф2}.
    execute(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) VALUES "
        "('{F5000000-0000-0000-0000-0000000000B1}', 'Ф1', 'Филтров едно', 'Враца', "
        "'{F5000000-0000-0000-0000-0000000000A1}'), "
        "('{F5000000-0000-0000-0000-0000000000B2}', 'Ф2', 'Филтров две', 'Враца', "
        "'{F5000000-0000-0000-0000-0000000000A2}'), "
        "('{F5000000-0000-0000-0000-0000000000B3}', 'Ф3', 'Филтров три', 'Враца', "
        "'{F5000000-0000-0000-0000-0000000000A3}'), "
        "('{F5000000-0000-0000-0000-0000000000B4}', 'Ф4', 'Друг Ф', 'Враца', "
        "'{F5000000-0000-0000-0000-0000000000A1}')");
    // Type А2 is placed before А1 here, yet the description lists "Тип Фа, Тип Фб", while "Type"
    // in "Contents" keeps this order.
    const std::string types =
        "{F5000000-0000-0000-0000-0000000000A2}\x01{F5000000-0000-0000-0000-0000000000A1}";
    std::string description, name, innerName, innerType;
    agent->answerModalForm(
        [&](FormExtender& f) {
            f.userSetValue("txtName", Variant("Филтров"));
            f.userSetValue("cboType", Variant(types));
            auto* form = pelta::query<cFilterForm>(f.owner());
            pelta::PropertyBag params;
            form->WriteParams(params);
            // "Text" holds the description and "Name" sits at the top level of the bag. The inner
            // bag read from "Contents" must have no "Name" but must have "Type".
            description = params.readProperty("Text").toString();
            name = params.readProperty("Name").toString();
            auto contents =
                pelta::PropertyBag::fromContents(params.readProperty("Contents").bytes());
            innerName = contents->readProperty("Name").isEmpty() ? "" : "in Contents";
            innerType = contents->readProperty("Type").toString();
            // The preset "Филтрови" is saved with both the name text and the types before Confirm.
            agent->answerInput(Variant("Филтрови"));
            footerOf(f)->click(cFilterForm::kBtnSavePreset);
            footerOf(f)->click(kFooterConfirm);
        },
        "Филтър");
    list->FormExtender()->Execute(kCmdFilter);
    EXPECT_EQ(description, "Контрагент — Име: Филтров; Тип: Тип Фа, Тип Фб");
    EXPECT_EQ(name, "Филтров");
    EXPECT_EQ(innerName, "");
    EXPECT_EQ(innerType, types);
    EXPECT_EQ(codesOf(list->ListRecordset()), (std::set<std::string>{"Ф1", "Ф2"}));

    // Opened again: the list's text and types are in the form; cleared,
    // then the preset: they come back.
    agent->answerModalForm(
        [&](FormExtender& f) {
            EXPECT_EQ(controlText(f, "txtName"), "Филтров");
            EXPECT_EQ(controlText(f, "cboType"), types);
            f.userSetValue("txtName", Variant(""));
            f.userSetValue("cboType", Variant(""));
            // With the text and types cleared, the description is empty.
            EXPECT_EQ(pelta::query<cFilterForm>(f.owner())->Description(), "");
            // Choosing the preset brings back the text from "Params" as well as the types.
            f.userSetValue("cboPreset", Variant("Филтрови"));
            EXPECT_EQ(controlText(f, "txtName"), "Филтров");
            EXPECT_EQ(controlText(f, "cboType"), types);
            footerOf(f)->click(kFooterConfirm);
        },
        "Филтър");
    list->FormExtender()->Execute(kCmdFilter);
    EXPECT_EQ(codesOf(list->ListRecordset()), (std::set<std::string>{"Ф1", "Ф2"}));
}

// A product of a purchase price is chosen among those some partner has a
// price of, is described under the price list's heading, narrows the list to
// the partners pricing it and comes back when the form is opened again.
TEST_F(PartnersFilterFormTest, AProductOfAPurchasePriceNarrowsUnderThePriceListHeading) {
    // Partners Ц1 and Ц2 are added, both with the first partner type by code.
    execute(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, CgType_ID) SELECT p.ID, p.Code, "
        "p.Name, 'Враца', (SELECT ID FROM nom_cgtypes ORDER BY Code LIMIT 1) FROM (SELECT "
        "'{F5000000-0000-0000-0000-0000000000C1}' AS ID, 'Ц1' AS Code, 'Ценоф едно' AS Name "
        "UNION ALL SELECT '{F5000000-0000-0000-0000-0000000000C2}', 'Ц2', 'Ценоф две') p");
    // The demo prices none of its last two products with a partner: Ц1 gives
    // 0000040, Ц2 gives 0000039.
    auto price = [&](const char* partner, const char* code) {
        execute(std::string("INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, "
                            "Measure_ID, BasePrice, BasePriceWithVat) SELECT "
                            "lower(hex(randomblob(16))), (SELECT ID FROM nom_pricelisttypes "
                            "ORDER BY Code LIMIT 1), '") +
                    partner +
                    "', ID, (SELECT ID FROM nom_currencies WHERE Code = 'BGN'), Measure_ID, 1, "
                    "1.2 FROM nom_items WHERE Code = ?1",
                Variant(code));
    };
    price("{F5000000-0000-0000-0000-0000000000C1}", "0000040");
    price("{F5000000-0000-0000-0000-0000000000C2}", "0000039");
    // The item's key goes into the control, and its name is expected in the description.
    const std::string item = scalar("SELECT ID FROM nom_items WHERE Code = '0000040'").toString();
    const std::string name = scalar("SELECT Name FROM nom_items WHERE Code = '0000040'").toString();
    ASSERT_FALSE(item.empty());
    std::string description;
    agent->answerModalForm(
        [&](FormExtender& f) {
            // Only Ц1 prices 0000040. Ц2 has a price too, but of 0000039, so it is left out.
            f.userSetValue("cboPriceListItem", Variant(item));
            description = pelta::query<cFilterForm>(f.owner())->Description();
            footerOf(f)->click(kFooterConfirm);
        },
        "Филтър");
    list->FormExtender()->Execute(kCmdFilter);
    EXPECT_EQ(description, "Ценова листа — Продукт: " + name);
    EXPECT_EQ(codesOf(list->ListRecordset()), std::set<std::string>{"Ц1"});

    // On reopening, the control holds the item key. Cancel closes the form, and the list is not
    // checked afterwards.
    agent->answerModalForm(
        [&](FormExtender& f) {
            EXPECT_EQ(controlText(f, "cboPriceListItem"), item);
            footerOf(f)->click(kFooterCancel);
        },
        "Филтър");
    list->FormExtender()->Execute(kCmdFilter);
}

}  // namespace
}  // namespace screentest
