// The attribute grid: values typed into the head's current row, lists,
// fixed lists and selectors, its events, edit state and help texts.
#include <gtest/gtest.h>

#include <future>

#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "platform/automation/ascii.h"
#include "test_screens.h"

namespace {

using namespace fwtest;
using pelta::Decimal;
using pelta::Variant;
using pelta::fw::AttribGridExtender;
using pelta::fw::formatNumber;
using pelta::fw::parseTypedNumber;

// Keys of the currency list. kItem is a key that no list offers; it is used both as a refused list
// value and as the selector's pick.
constexpr const char* kUsd = "{33333333-0000-0000-0000-00000000000A}";
constexpr const char* kEur = "{33333333-0000-0000-0000-00000000000B}";
constexpr const char* kItem = "{44444444-0000-0000-0000-000000000001}";
// kRoot has no parent and kLeaf is its child in the tree list.
constexpr const char* kRoot = "{55555555-0000-0000-0000-000000000001}";
constexpr const char* kLeaf = "{55555555-0000-0000-0000-000000000002}";

// One row whose fields cover the grid's conversions: text up to 10 characters, DECIMAL(18,8),
// Long, Double, Currency, Guid and Boolean. PriceMake and IsRatePrice are the fields appended with
// false, and the tests show the head refusing null for PriceMake, so both are given values here.
RecordsetRef itemHead() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Guid);
    rs->appendField("Name2", pelta::FieldType::Text, 10);
    rs->appendDecimalField("WeightNeto", 18, 8);
    rs->appendField("BasicMeasureScale", pelta::FieldType::Long);
    rs->appendField("Vat", pelta::FieldType::Double);
    rs->appendField("DefRatePrice", pelta::FieldType::Currency);
    rs->appendField("Currency_ID", pelta::FieldType::Guid);
    rs->appendField("PriceMake", pelta::FieldType::Long, 0, false);
    rs->appendField("IsRatePrice", pelta::FieldType::Boolean, 0, false);
    rs->appendField("SecItm_ID", pelta::FieldType::Guid);
    rs->appendField("SecItmName", pelta::FieldType::Text, 100);
    rs->appendField("FinStruct_ID", pelta::FieldType::Guid);
    rs->open();
    rs->addNew();
    rs->setValue("ID", Variant("{44444444-0000-0000-0000-0000000000FF}"));
    rs->setValue("Name2", Variant("Widget"));
    rs->setValue("WeightNeto", Variant(Decimal(2)));
    rs->setValue("PriceMake", Variant(0));
    rs->setValue("IsRatePrice", Variant(false));
    rs->update();
    // Once update and updateBatch have run, the row has no pending edit; several tests check that
    // editMode() is None after a value is refused.
    rs->updateBatch();
    return rs;
}

RecordsetRef currencies() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Guid);
    rs->appendField("Code", pelta::FieldType::Text, 3);
    rs->open();
    for (auto [id, code] : {std::pair{kUsd, "USD"}, std::pair{kEur, "EUR"}}) {
        rs->addNew();
        rs->setValue("ID", Variant(id));
        rs->setValue("Code", Variant(code));
        rs->update();
    }
    return rs;
}

// P_ID is null for the root and kRoot for the leaf. The fixture passes P_ID as the parent field,
// which makes the list a tree.
RecordsetRef directions() {
    auto rs = pelta::makeRef<pelta::Recordset>();
    rs->appendField("ID", pelta::FieldType::Guid);
    rs->appendField("P_ID", pelta::FieldType::Guid);
    rs->appendField("Name", pelta::FieldType::Text, 50);
    rs->open();
    rs->addNew();
    rs->setValue("ID", Variant(kRoot));
    rs->setValue("Name", Variant("Продажби"));
    rs->update();
    rs->addNew();
    rs->setValue("ID", Variant(kLeaf));
    rs->setValue("P_ID", Variant(kRoot));
    rs->setValue("Name", Variant("Едро"));
    rs->update();
    return rs;
}

// Sets only the common members of a declaration. Values, Help and ShownField are filled in by the
// caller where needed.
AttribDecl attrib(int32_t group, std::string caption, std::string field,
                  AttribEditor editor = AttribEditor::Entry, std::string format = {}) {
    AttribDecl a;
    a.Group = group;
    a.Caption = std::move(caption);
    a.Field = std::move(field);
    a.Editor = editor;
    a.Format = std::move(format);
    return a;
}

// Groups are declared in Init, attributes are added, lists are set on attributes already declared,
// and the head is bound last. g is the concrete extender, used to read the groups, choices and
// shown rows, which the interface does not expose.
class AttribGrid : public ::testing::Test {
protected:
    void SetUp() override {
        pelta::fw::registerFramework();
        grid = create<IAttribGridExtender>(kProgIdAttribGridExtender);
        g = pelta::query<AttribGridExtender>(grid.get());
        // Groups are given as "number|caption" pairs, here 1, 2 and 99.
        grid->Init(&owner, "agAttribs", "1|Основни|2|Мерки|99|Други");
        grid->AddAttribute(attrib(1, "Допълнително име", "Name2"));
        grid->AddAttribute(attrib(1, "Валута по подразбиране", "Currency_ID", AttribEditor::List));
        AttribDecl make = attrib(1, "Ценообразуване", "PriceMake", AttribEditor::FixedList);
        // Also "key|text" pairs. The keys are typed as text and stored into the Long field, e.g.
        // "2" becomes 2.
        make.Values = "0|(Няма)|1|На база обем|2|На база тегло";
        make.Help = "Как се образуват [b]цените[/b].";
        grid->AddAttribute(make);
        AttribDecl weight =
            attrib(2, "Нето тегло", "WeightNeto", AttribEditor::Entry, "#,##0.000#####");
        weight.Help = "Нетото тегло.";
        grid->AddAttribute(weight);
        grid->AddAttribute(
            attrib(2, "Прецизност", "BasicMeasureScale", AttribEditor::Entry, "#,##0"));
        grid->AddAttribute(attrib(99, "ДДС", "Vat", AttribEditor::Entry, "General Number"));
        grid->AddAttribute(attrib(99, "Цена", "DefRatePrice", AttribEditor::Entry, "#,##0.00"));
        grid->AddAttribute(attrib(99, "Стандартна цена", "IsRatePrice", AttribEditor::CheckBox));
        AttribDecl sec = attrib(99, "Продукт", "SecItm_ID", AttribEditor::Selector);
        // The text a selector shows is written to this head field (SecItmName).
        sec.ShownField = "SecItmName";
        grid->AddAttribute(sec);
        grid->AddAttribute(attrib(99, "Направление", "FinStruct_ID", AttribEditor::TreeList));
        grid->SetList("Currency_ID", currencies(), "ID", "Code");
        // The fifth argument names the parent-key field, turning this list into a tree.
        grid->SetList("FinStruct_ID", directions(), "ID", "Name", "P_ID");
        grid->Bind(head);
    }

    Variant value(const char* field) { return head->value(field); }

    // Only its address matters: the services look up grids and trees by their owner.
    struct Owner : pelta::Object {
    } owner;
    // Built by the member initializer, so the head exists before SetUp binds it.
    RecordsetRef head = itemHead();
    pelta::Ref<IAttribGridExtender> grid;
    AttribGridExtender* g = nullptr;
};

TEST_F(AttribGrid, DeclarationsAreChecked) {
    auto other = create<IAttribGridExtender>(kProgIdAttribGridExtender);
    // Refused: a number without a caption, a group number used twice, and a number that is not
    // numeric.
    EXPECT_THROW(other->Init(&owner, "x", "1|Основни|2"), pelta::Error);
    EXPECT_THROW(other->Init(&owner, "x", "1|Основни|1|Пак"), pelta::Error);
    EXPECT_THROW(other->Init(&owner, "x", "едно|Основни"), pelta::Error);

    // Field names compare without case, so "name2" is the same field as Name2 and is refused as a
    // duplicate.
    EXPECT_THROW(grid->AddAttribute(attrib(1, "Пак", "name2")), pelta::Error);  // twice
    EXPECT_THROW(grid->AddAttribute(attrib(3, "Без група", "Other")), pelta::Error);
    EXPECT_THROW(grid->AddAttribute(attrib(1, "Без поле", "")), pelta::Error);
    AttribDecl odd = attrib(1, "Нечетни", "Odd", AttribEditor::FixedList);
    odd.Values = "0|(Няма)|1";
    EXPECT_THROW(grid->AddAttribute(odd), pelta::Error);

    // Refused: a list on an Entry attribute, a text field the rows lack ("Name"), and an attribute
    // never declared.
    EXPECT_THROW(grid->SetList("Name2", currencies(), "ID", "Code"), pelta::Error);
    EXPECT_THROW(grid->SetList("Currency_ID", currencies(), "ID", "Name"), pelta::Error);
    EXPECT_THROW(grid->SetList("Missing", currencies(), "ID", "Code"), pelta::Error);

    // The groups keep their declared order.
    ASSERT_EQ(g->groups().size(), 3u);
    EXPECT_EQ(g->groups()[2].number, 99);
    EXPECT_EQ(g->groups()[2].caption, "Други");
    auto declared = grid->Attributes();
    // Only the ten accepted attributes are kept, in the order they were added.
    ASSERT_EQ(declared.size(), 10u);
    EXPECT_EQ(declared[0].Field, "Name2");
    EXPECT_EQ(declared[9].Field, "FinStruct_ID");
}

TEST_F(AttribGrid, NumbersTypedAsTextTakeTheFieldsType) {
    // A lone comma is the decimal separator.
    ASSERT_TRUE(grid->UserSetValue("WeightNeto", Variant("1,5")));
    EXPECT_EQ(value("WeightNeto").toDecimal(), *Decimal::parse("1.5"));
    // Outer spaces are trimmed and inner spaces group thousands.
    ASSERT_TRUE(grid->UserSetValue("WeightNeto", Variant(" 1 234,125 ")));
    EXPECT_EQ(value("WeightNeto").toDecimal(), *Decimal::parse("1234.125"));
    // With a dot after it, the comma groups thousands. The format "#,##0.000#####" allows up to
    // eight decimals, so every digit shows.
    ASSERT_TRUE(grid->UserSetValue("WeightNeto", Variant("1,234.12345678")));
    EXPECT_EQ(value("WeightNeto").toDecimal(), *Decimal::parse("1234.12345678"));
    EXPECT_EQ(grid->ShownText("WeightNeto"), "1,234.12345678");

    ASSERT_TRUE(grid->UserSetValue("BasicMeasureScale", Variant("3")));
    EXPECT_EQ(value("BasicMeasureScale"), Variant(3));
    ASSERT_TRUE(grid->UserSetValue("Vat", Variant("20,5")));
    EXPECT_EQ(value("Vat"), Variant(20.5));
    ASSERT_TRUE(grid->UserSetValue("DefRatePrice", Variant("12.34")));
    // The Currency value is held scaled by 10,000, so 12.34 is 123400.
    EXPECT_EQ(value("DefRatePrice").toCurrency().scaled, 123400);
    EXPECT_EQ(grid->ShownText("DefRatePrice"), "12.34");
    // A value that is already a number skips text parsing and takes the field's Double type.
    ASSERT_TRUE(grid->UserSetValue("Vat", Variant(9)));  // a number as it is
    EXPECT_EQ(value("Vat"), Variant(9.0));

    // Refused: the old value stays.
    for (const char* bad : {"abc", "1,2,3", "1.5.5", "1,5.3", "12a"}) {
        // Each text is refused and the last value accepted, 1234.12345678, stays.
        EXPECT_FALSE(grid->UserSetValue("WeightNeto", Variant(bad))) << bad;
        EXPECT_EQ(value("WeightNeto").toDecimal(), *Decimal::parse("1234.12345678")) << bad;
    }
    EXPECT_FALSE(grid->UserSetValue("BasicMeasureScale", Variant("2,5")));  // a fraction
    // Too large for the Long field.
    EXPECT_FALSE(grid->UserSetValue("BasicMeasureScale", Variant("99999999999")));
    EXPECT_FALSE(grid->UserSetValue("BasicMeasureScale", Variant(true)));
    EXPECT_EQ(value("BasicMeasureScale"), Variant(3));
    // A refused value leaves the head with no pending edit.
    EXPECT_EQ(head->editMode(), pelta::EditMode::None);

    // Empty text clears.
    ASSERT_TRUE(grid->UserSetValue("WeightNeto", Variant("  ")));
    // Text of spaces only clears the field to Null.
    EXPECT_TRUE(value("WeightNeto").isNull());
    ASSERT_TRUE(grid->UserSetValue("Name2", Variant("")));
    EXPECT_TRUE(value("Name2").isNull());
}

TEST_F(AttribGrid, TypedNumbers) {
    // These show the typed-number rules: a comma is taken as the decimal mark when it is the only
    // separator, and a dot then groups thousands ("1.234,5" is 1234.5). Several commas are all
    // group marks.
    EXPECT_EQ(parseTypedNumber("-1,5"), Decimal::parse("-1.5"));
    EXPECT_EQ(parseTypedNumber("1.234,5"), Decimal::parse("1234.5"));
    EXPECT_EQ(parseTypedNumber("1,234,567"), Decimal::parse("1234567"));
    // A UTF-8 non-breaking space also groups digits.
    EXPECT_EQ(parseTypedNumber("1\xC2\xA0"
                               "234"),
              Decimal::parse("1234"));
    EXPECT_EQ(parseTypedNumber("0,1234567890123456789012345678"),
              Decimal::parse("0.1234567890123456789012345678"));  // exact, no binary double
    // Refused with no value: empty text, separators at both ends, groups not of three digits, and
    // stray letters.
    EXPECT_FALSE(parseTypedNumber(""));
    EXPECT_FALSE(parseTypedNumber(",5,"));
    EXPECT_FALSE(parseTypedNumber("12,34,567"));
    EXPECT_FALSE(parseTypedNumber("1 2x"));
}

TEST_F(AttribGrid, NumberFormats) {
    const Variant w(*Decimal::parse("1234.5"));
    // The zeros after the point are required digits and each '#' is optional, so 1234.5 shows
    // three decimals.
    EXPECT_EQ(formatNumber(w, "#,##0.000#####"), "1,234.500");
    EXPECT_EQ(formatNumber(Variant(*Decimal::parse("1.123456789")), "#,##0.000#####"),
              "1.12345679");  // rounded half away from zero
    // -2.5 rounds to -3.
    EXPECT_EQ(formatNumber(Variant(*Decimal::parse("-2.5")), "#,##0"), "-3");
    EXPECT_EQ(formatNumber(Variant(1234567), "#,##0"), "1,234,567");
    // A value that rounds to zero shows no minus sign.
    EXPECT_EQ(formatNumber(Variant(*Decimal::parse("-0.0004")), "#,##0.000"), "0.000");
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet rounding to three places gives 0.300.
    EXPECT_EQ(formatNumber(Variant(0.1 + 0.2), "0.000"), "0.300");
    // '%' multiplies by 100: 0.125 becomes 12.50%.
    EXPECT_EQ(formatNumber(Variant(0.125), "0.00%"), "12.50%");
    // A leading '#' drops the zero before the point.
    EXPECT_EQ(formatNumber(Variant(0.5), "#.##"), ".5");
    // "General Number" drops trailing zeros and "Standard" uses two decimals with groups.
    EXPECT_EQ(formatNumber(Variant(*Decimal::parse("20.50")), "General Number"), "20.5");
    EXPECT_EQ(formatNumber(Variant(1234.5), "Standard"), "1,234.50");
    // Null shows as empty text, and a value that is not a number passes through unchanged.
    EXPECT_EQ(formatNumber(Variant::null(), "#,##0"), "");
    EXPECT_EQ(formatNumber(Variant("текст"), "#,##0"), "текст");
}

TEST_F(AttribGrid, CheckBoxesTakeBooleans) {
    ASSERT_TRUE(grid->UserSetValue("IsRatePrice", Variant(true)));
    EXPECT_EQ(value("IsRatePrice"), Variant(true));
    // A check box shows no text.
    EXPECT_EQ(grid->ShownText("IsRatePrice"), "");  // the host draws the box from the value
    ASSERT_TRUE(grid->UserSetValue("IsRatePrice", Variant::null()));
    // Null becomes false in the Boolean field.
    EXPECT_EQ(value("IsRatePrice"), Variant(false));
    // The text "True" is read as a Boolean. Text that is not a Boolean is refused and the value
    // stays.
    ASSERT_TRUE(grid->UserSetValue("IsRatePrice", Variant("True")));
    EXPECT_EQ(value("IsRatePrice"), Variant(true));
    EXPECT_FALSE(grid->UserSetValue("IsRatePrice", Variant("може би")));
    EXPECT_EQ(value("IsRatePrice"), Variant(true));
}

TEST_F(AttribGrid, ListsTakeOnlyTheirKeys) {
    ASSERT_TRUE(grid->UserSetValue("Currency_ID", Variant(kEur)));
    EXPECT_EQ(value("Currency_ID"), Variant(kEur));
    EXPECT_EQ(grid->ShownText("Currency_ID"), "EUR");
    // Keys compare without case; the list's own spelling is written.
    const std::string lower = pelta::lowerAscii(kUsd);
    // Matched without case, but the head receives the list's own spelling, kUsd.
    ASSERT_TRUE(grid->UserSetValue("Currency_ID", Variant(lower)));
    EXPECT_EQ(value("Currency_ID"), Variant(kUsd));

    EXPECT_FALSE(grid->UserSetValue("Currency_ID", Variant(kItem)));  // not offered
    // A list accepts only keys. Shown text such as "USD" is not matched.
    EXPECT_FALSE(grid->UserSetValue("Currency_ID", Variant("USD")));  // a text, not a key
    EXPECT_EQ(value("Currency_ID"), Variant(kUsd));
    // Empty text clears the nullable Currency_ID.
    ASSERT_TRUE(grid->UserSetValue("Currency_ID", Variant("")));
    EXPECT_TRUE(value("Currency_ID").isNull());
    EXPECT_EQ(grid->ShownText("Currency_ID"), "");

    // A tree list offers every node with its parent.
    auto nodes = g->choices("FinStruct_ID");
    // Nodes come in row order. A node without a parent has an empty parentKey.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].key, kLeaf);
    EXPECT_EQ(nodes[1].text, "Едро");
    EXPECT_EQ(nodes[1].parentKey, kRoot);
    EXPECT_EQ(nodes[0].parentKey, "");
    ASSERT_TRUE(grid->UserSetValue("FinStruct_ID", Variant(kLeaf)));
    EXPECT_EQ(grid->ShownText("FinStruct_ID"), "Едро");

    // Without its rows a list offers nothing.
    grid->SetList("Currency_ID", nullptr, "", "");
    EXPECT_TRUE(g->choices("Currency_ID").empty());
    EXPECT_FALSE(grid->UserSetValue("Currency_ID", Variant(kUsd)));
}

TEST_F(AttribGrid, FixedListsTakeTheirValues) {
    ASSERT_TRUE(grid->UserSetValue("PriceMake", Variant("2")));
    // The typed key "2" is stored as the Long 2 and shown as its text.
    EXPECT_EQ(value("PriceMake"), Variant(2));
    EXPECT_EQ(grid->ShownText("PriceMake"), "На база тегло");
    ASSERT_TRUE(grid->UserSetValue("PriceMake", Variant(1)));
    EXPECT_EQ(grid->ShownText("PriceMake"), "На база обем");
    // Neither a key the list lacks nor an item's text is accepted.
    EXPECT_FALSE(grid->UserSetValue("PriceMake", Variant("3")));
    EXPECT_FALSE(grid->UserSetValue("PriceMake", Variant("На база обем")));
    // Null is not allowed by the field: refused by the head, the value stays.
    EXPECT_FALSE(grid->UserSetValue("PriceMake", Variant("")));
    EXPECT_EQ(value("PriceMake"), Variant(1));
    EXPECT_EQ(head->editMode(), pelta::EditMode::None);

    auto offered = g->choices("PriceMake");
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].key, "0");
    EXPECT_EQ(offered[0].text, "(Няма)");
    // SetValue skips the list check. A value with no entry shows as its own text.
    grid->SetValue("PriceMake", Variant(7));  // the screen's own value, not offered
    EXPECT_EQ(grid->ShownText("PriceMake"), "7");
}

TEST_F(AttribGrid, SelectorsShowTheirNameAndAskTheScreenToPick) {
    std::vector<std::string> clicked;
    // The screen's pick: it writes the key through UserSetValue, then the name through
    // SetShownText.
    grid->Events().ButtonClick = [&](const std::string& field) {
        clicked.push_back(field);
        ASSERT_TRUE(grid->UserSetValue(field, Variant(kItem)));
        grid->SetShownText(field, "Комплект");
    };
    // Found without case; the event receives the declared spelling "SecItm_ID".
    g->buttonClick("secitm_id");
    EXPECT_EQ(clicked, std::vector<std::string>{"SecItm_ID"});
    EXPECT_EQ(value("SecItm_ID"), Variant(kItem));
    // SetShownText wrote the name into the ShownField, SecItmName.
    EXPECT_EQ(value("SecItmName"), Variant("Комплект"));
    EXPECT_EQ(grid->ShownText("SecItm_ID"), "Комплект");
    // The key came through UserSetValue, so the grid counts it as the user's edit.
    EXPECT_TRUE(grid->EditState());

    // Text that is no key does not convert to the Guid field.
    EXPECT_FALSE(grid->UserSetValue("SecItm_ID", Variant("не е ключ")));
    // Only a selector takes shown text or a button click; any other attribute throws.
    EXPECT_THROW(grid->SetShownText("Name2", "x"), pelta::Error);
    EXPECT_THROW(g->buttonClick("Name2"), pelta::Error);
}

TEST_F(AttribGrid, EventsSeeTheConvertedValueAndMayChangeOrCancelIt) {
    std::vector<std::string> log;
    // The handler sees the converted value and the head's old one. It cancels at 13 and changes 5
    // into 4.
    grid->Events().BeforeUpdate = [&](const std::string& field, Variant& v, bool& cancel) {
        log.push_back("before " + field + " " + v.toString() + " head " +
                      head->value(field).toString());
        if (v.toString() == "13") cancel = true;
        if (v.toString() == "5") v = Variant(4);
    };
    grid->Events().AfterUpdate = [&](const std::string& field) {
        log.push_back("after " + field + " " + head->value(field).toString() +
                      (grid->EditState() ? " edited" : ""));
    };

    head->moveFirst();
    // SetValue fires no event: the log begins with the change from 1 to 2.
    grid->SetValue("BasicMeasureScale", Variant(1));
    ASSERT_TRUE(grid->UserSetValue("BasicMeasureScale", Variant("2")));
    // Cancelled: the user call returns false and the head keeps 2.
    EXPECT_FALSE(grid->UserSetValue("BasicMeasureScale", Variant("13")));
    EXPECT_EQ(value("BasicMeasureScale"), Variant(2));
    ASSERT_TRUE(grid->UserSetValue("BasicMeasureScale", Variant("5")));
    // The handler's value, 4, is the one written.
    EXPECT_EQ(value("BasicMeasureScale"), Variant(4));
    // Text that fails to convert is refused before any event runs.
    EXPECT_FALSE(grid->UserSetValue("BasicMeasureScale", Variant("x")));  // no event at all

    EXPECT_EQ(log, (std::vector<std::string>{
                       "before BasicMeasureScale 2 head 1",
                       "after BasicMeasureScale 2 edited",
                       "before BasicMeasureScale 13 head 2",
                       "before BasicMeasureScale 5 head 2",
                       "after BasicMeasureScale 4 edited",
                   }));
    // An unknown field throws, while a bad value only returns false.
    EXPECT_THROW(grid->UserSetValue("Unknown", Variant(1)), pelta::Error);
}

TEST_F(AttribGrid, EditStateFollowsThePersonsChanges) {
    EXPECT_FALSE(grid->EditState());
    // Changes made by the screen, values already held, and refused values all leave EditState
    // false.
    grid->SetValue("Name2", Variant("Уред"));  // the screen's own change
    EXPECT_FALSE(grid->EditState());
    ASSERT_TRUE(grid->UserSetValue("Name2", Variant("Уред")));  // nothing changed
    EXPECT_FALSE(grid->EditState());
    EXPECT_FALSE(grid->UserSetValue("Name2", Variant("твърде дълго име")));  // longer than 10
    EXPECT_FALSE(grid->EditState());
    EXPECT_EQ(value("Name2"), Variant("Уред"));
    ASSERT_TRUE(grid->UserSetValue("Name2", Variant("Друг")));
    // Only an accepted change that alters the value sets EditState.
    EXPECT_TRUE(grid->EditState());
    grid->ResetEditState();
    EXPECT_FALSE(grid->EditState());
    ASSERT_TRUE(grid->UserSetValue("Name2", Variant("Трети")));
    // Binding again clears EditState.
    grid->Bind(head);
    EXPECT_FALSE(grid->EditState());

    // The values are the head's: a pending edit of the screen is kept.
    head->setValue("Vat", Variant(20.0));
    // The grid writes into the head's pending edit rather than starting a new one. Vat set by the
    // screen survives the head's update.
    ASSERT_TRUE(grid->UserSetValue("Name2", Variant("Четвърти")));
    EXPECT_NE(head->editMode(), pelta::EditMode::None);
    head->update();
    EXPECT_EQ(value("Vat"), Variant(20.0));

    // A field the head lacks has no value and takes none.
    grid->AddAttribute(attrib(99, "Липсващо", "Missing"));
    // A field missing from the head gives an Empty value rather than Null, shows no text and
    // throws on input.
    EXPECT_TRUE(grid->Value("Missing").isEmpty());
    EXPECT_EQ(grid->ShownText("Missing"), "");
    EXPECT_THROW(grid->UserSetValue("Missing", Variant("x")), pelta::Error);

    // Unbound, every value is Empty and input throws.
    grid->Bind(nullptr);
    EXPECT_TRUE(grid->Value("Name2").isEmpty());
    EXPECT_THROW(grid->UserSetValue("Name2", Variant("x")), pelta::Error);
}

TEST_F(AttribGrid, TheChosenRowGivesTheHelpText) {
    std::vector<std::string> changes;
    grid->Events().SelChange = [&](const std::string& field) { changes.push_back(field); };
    EXPECT_EQ(grid->SelectedField(), "");
    EXPECT_EQ(grid->HelpText(), "");
    // Select matches without case and reports the declared spelling.
    grid->Select("pricemake");
    EXPECT_EQ(grid->SelectedField(), "PriceMake");
    EXPECT_EQ(grid->HelpText(), "Как се образуват [b]цените[/b].");
    // Selecting the row already selected raises no SelChange, so only three changes are logged.
    grid->Select("PriceMake");  // no change
    grid->Select("WeightNeto");
    EXPECT_EQ(grid->HelpText(), "Нетото тегло.");
    // A row without help gives empty text.
    grid->Select("Name2");
    EXPECT_EQ(grid->HelpText(), "");
    EXPECT_EQ(changes, (std::vector<std::string>{"PriceMake", "WeightNeto", "Name2"}));
    // An unknown field throws and the selection stays on Name2.
    EXPECT_THROW(grid->Select("Unknown"), pelta::Error);
    EXPECT_EQ(grid->SelectedField(), "Name2");
}

TEST_F(AttribGrid, RowFormatMayChangeTextAndStyle) {
    // The handler receives the formatted text and style and may change both.
    grid->Events().RowFormat = [](const std::string& field, std::string& text, std::string& style) {
        if (field == "WeightNeto") {
            text += " кг";
            style = "Required";
        }
    };
    auto row = g->shownRow("WeightNeto");
    // 2 formatted with "#,##0.000#####" gives "2.000", then the handler adds the suffix.
    EXPECT_EQ(row.text, "2.000 кг");
    EXPECT_EQ(row.style, "Required");
    EXPECT_EQ(g->shownRow("Name2").style, "");
    // A Null value shows as empty text.
    EXPECT_EQ(grid->ShownText("Vat"), "");  // Null
}

TEST_F(AttribGrid, HostsFindTheGridsAndTreesOfAScreenOnItsThread) {
    auto tree = create<ITreeExtender>(kProgIdTreeExtender);
    tree->Init(&owner, "tvLists", 0);
    auto services = pelta::fw::services();
    auto grids = services->attribGridsOfOwner(&owner);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0], g);
    auto trees = services->treesOfOwner(&owner);
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0]->treeName(), "tvLists");
    // The lookups are kept per thread: another thread finds none of this owner's grids or trees.
    auto elsewhere = std::async(std::launch::async, [&] {
        return services->attribGridsOfOwner(&owner).size() + services->treesOfOwner(&owner).size();
    });
    EXPECT_EQ(elsewhere.get(), 0u);
    // Releasing the tree removes it from the owner's trees.
    tree.reset();
    EXPECT_TRUE(services->treesOfOwner(&owner).empty());
}

}  // namespace
