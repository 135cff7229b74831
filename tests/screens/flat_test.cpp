// The flat reference lists created through the registry and driven as the
// framework drives them, over the real service: the tree of kinds, editing
// in place, the row checks, the default flags and the selector.
#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/flat/ctxFlat.h"
#include "screen_support.h"

namespace screentest {
namespace {

// Each test starts with the flat list already open and refreshed, and ends by closing it. Because
// close() and open() are plain members, a test can close and reopen the list part-way through, for
// example to change the connected user.
class FlatTest : public ScreenTest {
protected:
    // The base setup has to run first, since open() creates the list through the base's openList
    // and site.
    void SetUp() override {
        ScreenTest::SetUp();
        open();
    }
    // The list is terminated before the base fixture tears down. close() has no effect on a list
    // that is already closed, so a test that closed without reopening does not fail here.
    void TearDown() override {
        close();
        ScreenTest::TearDown();
    }

    // The form is refreshed so the grid already holds the first kind's rows, the currencies,
    // before any test reads it.
    void open() {
        listObject = openList("PeltaNom15.ctxFlat");
        flat = pelta::Ref<ctxFlat>(pelta::query<ctxFlat>(listObject.get()));
        // A fatal assertion inside a helper returns only from open(), not from the test. If the
        // query fails, flat stays null and close() then skips termination.
        ASSERT_TRUE(flat);
        flat->FormExtender()->Refresh();
    }
    // The cancel flag from QueryTerminate is not looked at here, so a list with unsaved edits is
    // still terminated. Both references are then dropped, which makes a second call do nothing.
    void close() {
        if (flat) {
            bool cancel = false;
            flat->QueryTerminate(cancel);
            flat->Terminate();
        }
        flat.reset();
        listObject.reset();
    }

    // Both helpers dereference flat, so they need an open list; they pass the extenders through
    // the base's form and grid helpers.
    pelta::fw::FormExtender* f() { return form(flat->FormExtender()); }
    pelta::fw::GridExtender* g() { return grid(flat->GridExtender()); }
    // dynamic_cast returns null if the kinds tree is not a TreeExtender, and choose() would then
    // dereference it.
    pelta::fw::TreeExtender* tree() {
        return dynamic_cast<pelta::fw::TreeExtender*>(flat->KindsTree());
    }
    // The person clicks a kind in the tree.
    void choose(int kind) { ASSERT_TRUE(tree()->SelectNode(std::to_string(kind) + "#")); }
    // The edit command toggles editing. This is the first execution, and the assertion checks that
    // the list really entered editing.
    void edit() {
        f()->Execute(ctxFlat::kCmdEdit);
        ASSERT_TRUE(flat->Editing());
    }
    // Ends editing: the pending rows are saved first.
    bool endEdit() {
        // The same command run a second time tries to save and leave editing. The result is true
        // only if editing actually ended, so a refused save or a refused row shows up as false.
        f()->Execute(ctxFlat::kCmdEdit);
        return !flat->Editing();
    }
    // A new row with the values given, left as the person leaves it.
    bool addRow(std::initializer_list<std::pair<const char*, pelta::Variant>> values) {
        // Any row still in edit is committed first. If that row is refused, no new row is started,
        // and the refused row stays current for the test to fix.
        if (!g()->commitRow()) return false;
        g()->addRow();
        // A refused cell is reported but does not stop the remaining cells. The row checks
        // themselves run at the final commit, whose result is returned.
        for (const auto& [column, value] : values)
            EXPECT_TRUE(g()->editCell(column, value)) << column;
        return g()->commitRow();
    }
    // Stands on the row of `criterion` and changes `column`.
    bool change(const std::string& criterion, const char* column, const pelta::Variant& value) {
        // As in addRow, the pending row must commit before the grid can move to another row.
        if (!g()->commitRow()) return false;
        // A clone of the grid's view is filtered, so the grid's own filter stays untouched. Only
        // the clone's bookmark is used to move the grid onto the row.
        auto rows = g()->view()->clone();
        rows->setFilter(criterion);
        // The criterion must match exactly one row. With none the method returns false; with
        // several it reports a failure and goes on with the first.
        EXPECT_EQ(rows->recordCount(), 1) << criterion;
        if (rows->recordCount() == 0) return false;
        rows->moveFirst();
        EXPECT_TRUE(g()->SetCurrentBookmark(rows->bookmark())) << criterion;
        EXPECT_TRUE(g()->editCell(column, value));
        return g()->commitRow();
    }
    // A null result becomes an empty string, so a missing value compares equal to "".
    std::string text(const std::string& sql, const pelta::Variant& p1 = {}) {
        pelta::Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }

    // This owns the object created by the registry; flat is its ctxFlat interface, and close()
    // resets both.
    pelta::ObjectRef listObject;
    pelta::Ref<ctxFlat> flat;
};

TEST_F(FlatTest, TheTreeHoldsSixGroupsOfKindsAndAChosenKindIsRead) {
    std::vector<std::string> groups, trade;
    // Nodes whose parent is "Root" are the groups and are collected by caption. Those under "0Par"
    // are the trade kinds and are collected by key, in tree order.
    for (const auto& n : tree()->nodes()) {
        if (n.parentKey == "Root") groups.push_back(n.text);
        if (n.parentKey == "0Par") trade.push_back(n.key);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Търговска система", "Счетоводство", "Интрастат",
                                                "Дълготрайни активи", "ТРЗ", "Организация"}));
    // The trade kinds in their places: currencies, measures, ... settlements
    // and streets after the countries.
    ASSERT_GE(trade.size(), 12u);
    // Only the first twelve trade keys are compared; the ASSERT_GE above guarantees there are at
    // least twelve.
    EXPECT_EQ(std::vector<std::string>(trade.begin(), trade.begin() + 12),
              (std::vector<std::string>{"2#", "4#", "6#", "7#", "8#", "9#", "10#", "11#", "33#",
                                        "34#", "52#", "53#"}));
    // One root node, plus the six groups, plus 59 kinds: 1 + 6 + 59 = 66 nodes.
    EXPECT_EQ(tree()->nodes().size(), 1u + 6u + 59u);

    // Currencies first; the countries when chosen, with their EU flag.
    EXPECT_EQ(flat->Kind(), 2);
    // The demo database holds 16 currencies, the kind shown when the list opens.
    EXPECT_EQ(g()->rowCount(), 16);
    // Choosing a node changes Kind() and reloads the grid with that kind's rows.
    choose(34);
    EXPECT_EQ(flat->Kind(), 34);
    EXPECT_EQ(g()->rowCount(), 40);
    // MoveToRow takes a filter expression and makes the matching row current, so CurrentValue
    // reads that row.
    ASSERT_TRUE(g()->MoveToRow("Code = 'AT'"));
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Австрия");
    EXPECT_TRUE(g()->CurrentValue("IsEuMember").toBool());
    // Columns are checked by position: the first and the fourth captions.
    const auto columns = g()->Columns();
    EXPECT_EQ(columns[0].Caption, "Код");
    EXPECT_EQ(columns[3].Caption, "Член на ЕС");
}

TEST_F(FlatTest, EditingIsOfferedByKindAndRightAndAddedRowsAreSavedWhenItEnds) {
    // Read-only kinds: the VAT journals.
    choose(0);
    // For kind 0 the edit command is hidden altogether, not merely disabled.
    EXPECT_FALSE(f()->command(ctxFlat::kCmdEdit)->visible);
    choose(4);
    EXPECT_TRUE(f()->command(ctxFlat::kCmdEdit)->visible);
    EXPECT_TRUE(f()->command(ctxFlat::kCmdEdit)->enabled);
    // Being offered editing does not open the grid; AllowEdit turns on only after edit().
    EXPECT_FALSE(g()->AllowEdit()) << "the grid starts read-only";
    edit();
    // IsActive and CU are not entered here. The checks after the save show that the list fills
    // them in.
    ASSERT_TRUE(addRow({{"Code", pelta::Variant("пак")},
                        {"Name", pelta::Variant("Пакет")},
                        {"EcCode", pelta::Variant("PA")}}));
    ASSERT_TRUE(change("Code = 'л'", "Name", pelta::Variant("Литри")));
    // Added and changed rows stay in the grid until editing ends, so the table holds no row with
    // this code yet.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_measures WHERE Code = 'пак'"), 0)
        << "nothing is written while editing goes on";
    bool cancel = false;
    // With edits pending, QueryTerminate sets cancel to refuse closing.
    flat->QueryTerminate(cancel);
    EXPECT_TRUE(cancel) << "the list does not close over edits not saved";
    ASSERT_TRUE(endEdit());
    // The saved row keeps the entered EcCode, gains IsActive as true, and gains a fixed CU value
    // that was never typed.
    EXPECT_EQ(text("SELECT EcCode FROM nom_measures WHERE Code = 'пак'"), "PA");
    EXPECT_TRUE(scalar("SELECT IsActive FROM nom_measures WHERE Code = 'пак'").toBool());
    EXPECT_EQ(text("SELECT CU FROM nom_measures WHERE Code = 'пак'"),
              "{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}");
    EXPECT_EQ(text("SELECT Name FROM nom_measures WHERE Code = 'л'"), "Литри");
    // Ending editing also makes the grid read-only again.
    EXPECT_FALSE(g()->AllowEdit());

    // Reopened, the rows are there as saved.
    close();
    // A new list starts on currencies, not on the kind chosen last.
    open();
    EXPECT_EQ(flat->Kind(), 2) << "a new list starts with currencies";
    choose(4);
    ASSERT_TRUE(g()->MoveToRow("Code = 'пак'"));
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Пакет");
}

TEST_F(FlatTest, AUserWithoutTheSecondRightSeesTheKindReadOnly) {
    // The list is closed before reconnecting, so the reopened list runs under the "operator" user.
    close();
    connect("operator");
    open();
    choose(2);
    // Reading the kind is still allowed: all 16 currencies are shown.
    EXPECT_EQ(g()->rowCount(), 16);
    // The command stays visible but disabled; executing it anyway leaves editing off, and cell
    // edits are refused.
    EXPECT_TRUE(f()->command(ctxFlat::kCmdEdit)->visible);
    EXPECT_FALSE(f()->command(ctxFlat::kCmdEdit)->enabled);
    f()->Execute(ctxFlat::kCmdEdit);
    EXPECT_FALSE(flat->Editing());
    EXPECT_FALSE(g()->editCell("Name", pelta::Variant("Лев")));
    // A kind he may not see is refused and stays empty.
    agent->clear();
    // A refused kind is reported through the agent with the rights message.
    choose(1);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    // The grid is emptied, not left holding the currencies chosen before.
    EXPECT_EQ(g()->rowCount(), 0) << "no rows of the kind left before";
}

TEST_F(FlatTest, TheCurrencyGenderIsOneOfThreeLettersInAnyCase) {
    choose(2);
    edit();
    // A lower-case letter is accepted and stored upper case, as the grid shows straight after the
    // commit.
    ASSERT_TRUE(change("Code = 'USD'", "Gender", pelta::Variant("m")));
    EXPECT_EQ(g()->CurrentValue("Gender").toString(), "M");
    // An unknown letter is refused when the row commits, with a message and a hint that mentions
    // the Escape key.
    EXPECT_FALSE(change("Code = 'EUR'", "Gender", pelta::Variant("X")));
    const auto refused = agent->last();
    EXPECT_EQ(refused.text, "Невалидна стойност за род");
    EXPECT_NE(refused.hint.find("Използвайте клавиш Escape"), std::string::npos);
    // The refused row stays in edit; the save goes no further either.
    EXPECT_TRUE(g()->EditState());
    // Ending editing fails while the refused row cannot commit, and the stored EUR value is still
    // the old one.
    EXPECT_FALSE(endEdit());
    EXPECT_EQ(text("SELECT Gender FROM nom_currencies WHERE Code = 'EUR'"), "N");
    // The cell is fixed on the same refused row, which is still in edit. The next endEdit then
    // commits it and saves both currencies.
    ASSERT_TRUE(g()->editCell("Gender", pelta::Variant("f")));
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(text("SELECT Gender FROM nom_currencies WHERE Code = 'EUR'"), "F");
    EXPECT_EQ(text("SELECT Gender FROM nom_currencies WHERE Code = 'USD'"), "M");
}

TEST_F(FlatTest, ARequiredValueLeftBlankRefusesTheRow) {
    choose(8);
    edit();
    // Only Code is given, so the required Name is blank and the commit is refused. The row stays
    // current, which lets the next editCell fill it.
    EXPECT_FALSE(addRow({{"Code", pelta::Variant("9")}}));
    EXPECT_EQ(agent->last().text, "Полето 'Име' трябва да има стойност.");
    ASSERT_TRUE(g()->editCell("Name", pelta::Variant("Касиер")));
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(text("SELECT Name FROM nom_positions WHERE Code = '9'"), "Касиер");
}

TEST_F(FlatTest, UniquenessComparesWithTheOtherRowsOnly) {
    // Minimum wages: one row per year and month.
    choose(17);
    // Kind 17 is the minimum wages kind, one row per year and month according to the comment
    // above.
    edit();
    // The refusal shows that 2024 and month 1 already exist. The title names both fields of the
    // unique pair.
    EXPECT_FALSE(addRow({{"NominalSalary", pelta::Variant("1000")},
                         {"Year", pelta::Variant(2024)},
                         {"Month", pelta::Variant(1)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на полета 'Година' и 'Месец'");
    // Moving the new row to month 7 clears the clash, and it commits.
    ASSERT_TRUE(g()->editCell("Month", pelta::Variant(7)));
    ASSERT_TRUE(g()->commitRow());
    // A row changed in another column is not its own duplicate.
    ASSERT_TRUE(change("Year = 2024 AND Month = 1", "NetSalary", pelta::Variant("730")));
    ASSERT_TRUE(endEdit());
    // The existing January row plus the new July row give 2 rows for 2024.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_minsalaries WHERE Year = 2024"), 2);

    // Insurance rates: the kind's own message.
    choose(32);
    edit();
    // The ID of the insurance coded '01' is used as Tax_ID, so the new rate clashes with a stored
    // rate of the same insurance and date.
    const std::string pension = text("SELECT ID FROM nom_insurances WHERE Code = '01'");
    EXPECT_FALSE(addRow({{"Percentage", pelta::Variant("20")},
                         {"Tax_ID", pelta::Variant(pension)},
                         {"FD", pelta::Variant(pelta::makeDate(2024, 1, 1))}}));
    // This kind supplies its own title, text and hint instead of the generic duplicate message.
    EXPECT_EQ(agent->last().title, "Дублиране на полета 'От дата' и 'Осигуровка'");
    EXPECT_EQ(agent->last().text,
              "За една и съща стойност за поле 'От дата' може да има само една осигуровка от "
              "даден вид.");
    EXPECT_EQ(agent->last().hint, "Изберете различна стойност за едно от полетата.");
}

TEST_F(FlatTest, NamesWithAnApostropheNeitherBreakNorMatchWrongly) {
    choose(53);
    edit();
    // The IDs of two towns, so that the same street name can be placed in different towns.
    const std::string sofia = text("SELECT ID FROM nom_cities WHERE Name = 'София'");
    const std::string varna = text("SELECT ID FROM nom_cities WHERE Name = 'Варна'");
    // The apostrophe must survive the uniqueness check without breaking its query.
    ASSERT_TRUE(addRow({{"Code", pelta::Variant("9001")},
                        {"NamePrefix", pelta::Variant("ул.")},
                        {"Name", pelta::Variant("Жан д'Арк")},
                        {"City_ID", pelta::Variant(sofia)}}));
    // The same name elsewhere, and a name the quote would have cut short.
    ASSERT_TRUE(addRow({{"Code", pelta::Variant("9002")},
                        {"NamePrefix", pelta::Variant("ул.")},
                        {"Name", pelta::Variant("Жан д'Арк")},
                        {"City_ID", pelta::Variant(varna)}}));
    // A name equal to the first row cut off at the quote must not be taken for that row.
    ASSERT_TRUE(addRow({{"Code", pelta::Variant("9003")},
                        {"NamePrefix", pelta::Variant("ул.")},
                        {"Name", pelta::Variant("Жан д")},
                        {"City_ID", pelta::Variant(sofia)}}));
    // The same name, prefix and town as 9001 is refused; the title names the three fields
    // compared.
    EXPECT_FALSE(addRow({{"Code", pelta::Variant("9004")},
                         {"NamePrefix", pelta::Variant("ул.")},
                         {"Name", pelta::Variant("Жан д'Арк")},
                         {"City_ID", pelta::Variant(sofia)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на полета 'Име', 'Вид' и 'Населено място'");
    // Changing the prefix makes the row distinct, so it commits and editing ends.
    ASSERT_TRUE(g()->editCell("NamePrefix", pelta::Variant("пл.")));
    ASSERT_TRUE(endEdit());
    // In SQL the quote is doubled. Three rows carry the full name: 9001, 9002 and 9004 after its
    // new prefix.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_streets WHERE Name = 'Жан д''Арк'"), 3);
}

TEST_F(FlatTest, HtmlStylesKeepTheirJsonNormalised) {
    choose(51);
    edit();
    // An unquoted value is not valid JSON, so the row is refused with the format message.
    EXPECT_FALSE(addRow(
        {{"Name", pelta::Variant("Подпис")}, {"FormatJson", pelta::Variant("\"color\": red")}}));
    EXPECT_EQ(agent->last().title, "Невалиден формат");
    // rfind with position 0 tests that the text starts with the prefix; the parser's detail
    // follows it.
    EXPECT_EQ(agent->last().text.rfind("Грешка при обработка на JSON.\r\n\r\n", 0), 0u);
    EXPECT_EQ(agent->last().hint, "Въведете подходяща стойност в полето за редакция.");
    // The members are stored with whitespace removed and sorted by key: "a" comes before "color".
    ASSERT_TRUE(g()->editCell("FormatJson", pelta::Variant(" \"color\" : \"red\" , \"a\":1 ")));
    ASSERT_TRUE(g()->commitRow());
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(text("SELECT FormatJson FROM nom_htmlstyles WHERE Name = 'Подпис'"),
              "\"a\":1,\"color\":\"red\"");
    // Members of an object only: a second object is no member.
    std::string normalised, error;
    // The static helper is called without a list. A string that closes one object and opens
    // another is refused, while empty input is accepted and gives an empty result.
    EXPECT_FALSE(ctxFlat::NormaliseJsonMembers("\"a\":1},{\"b\":2", normalised, error));
    EXPECT_TRUE(ctxFlat::NormaliseJsonMembers("", normalised, error));
    EXPECT_EQ(normalised, "");
}

TEST_F(FlatTest, SettlementsAndStreetsTakeTheirTypeFromThePrefix) {
    choose(52);
    edit();
    const std::string bulgaria = text("SELECT ID FROM nom_countries WHERE Code = 'BG'");
    // An upper-case prefix is accepted just as the lower-case one below it.
    ASSERT_TRUE(addRow({{"NamePrefix", pelta::Variant("ГР.")},
                        {"Name", pelta::Variant("Нов град")},
                        {"Country_ID", pelta::Variant(bulgaria)}}));
    ASSERT_TRUE(addRow({{"NamePrefix", pelta::Variant("с.")},
                        {"Name", pelta::Variant("Ново село")},
                        {"Country_ID", pelta::Variant(bulgaria)}}));
    ASSERT_TRUE(endEdit());
    // The helper reads the single value as a number. The two prefixes leave the settlements with
    // different stored types.
    EXPECT_EQ(count("SELECT SettlementType FROM nom_cities WHERE Name = 'Нов град'"), 2);
    EXPECT_EQ(count("SELECT SettlementType FROM nom_cities WHERE Name = 'Ново село'"), 1);
    // A street turned into a quarter.
    choose(53);
    edit();
    // The prefix of street code 2 changes to a quarter, and its type is derived again when saved.
    // Street code 1 keeps its own type.
    ASSERT_TRUE(change("Name = 'Шипка' AND Code = '2'", "NamePrefix", pelta::Variant("кв.")));
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(count("SELECT StreetType FROM nom_streets WHERE Code = '2'"), 2);
    EXPECT_EQ(count("SELECT StreetType FROM nom_streets WHERE Code = '1'"), 1);
}

TEST_F(FlatTest, ADefaultIsHeldByOneRowOfItsScope) {
    choose(4);
    edit();
    // Marking one measure as default clears the flag on every other measure, so the concatenation
    // holds a single code.
    ASSERT_TRUE(change("Code = 'кг'", "IsDef", pelta::Variant(true)));
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(text("SELECT GROUP_CONCAT(Code) FROM nom_measures WHERE IsDef = 1"), "кг");

    // Grounds for VAT: one default per type and tax group.
    choose(25);
    edit();
    // A new default of type 2 and group 2 replaces only the default of that same type and group,
    // as the comment below traces.
    ASSERT_TRUE(addRow({{"Code", pelta::Variant("6")},
                        {"Name", pelta::Variant("Доставка 20% по договор")},
                        {"Type", pelta::Variant(2)},
                        {"TaxGroup", pelta::Variant(2)},
                        {"IsDef", pelta::Variant(true)}}));
    ASSERT_TRUE(endEdit());
    // "1" (sales, group 2) gave way; "2" (sales, group 3) and "3" (purchases,
    // group 2) kept theirs.
    EXPECT_EQ(text("SELECT GROUP_CONCAT(Code) FROM (SELECT Code FROM nom_vatreasons WHERE IsDef "
                   "= 1 ORDER BY Code)"),
              "2,3,6");
    // A ground for both purchases and sales has no scope: it is the only one.
    edit();
    // Each change commits its row, so the Type is stored before the flag is set. With type 3 the
    // row has no scope, and every other default is cleared.
    ASSERT_TRUE(change("Code = '5'", "Type", pelta::Variant(3)));
    ASSERT_TRUE(change("Code = '5'", "IsDef", pelta::Variant(true)));
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(text("SELECT GROUP_CONCAT(Code) FROM nom_vatreasons WHERE IsDef = 1"), "5");
}

TEST_F(FlatTest, TheSelectorFindsByCodeNameOrPrefixWithinItsScope) {
    // The selector is created for kind 52 without any list form, and it needs the test's client
    // site before it can search.
    pelta::ObjectRef object = CreateFlatSelector(nullptr, 52);
    ASSERT_TRUE(object);
    ASSERT_TRUE(pelta::query<IZonListControl>(object.get())->InitClientSite(site.get()));
    auto* selector = pelta::query<IZonSelector>(object.get());
    ASSERT_NE(selector, nullptr);
    pelta::Variant found, id, name, item;
    // A prefix followed by a name finds the settlement; GetNextItem then reads its ID and its
    // prefixed name.
    ASSERT_TRUE(selector->QuickFind("гр. Пловдив", found));
    ASSERT_TRUE(selector->GetNextItem(id, name, item));
    EXPECT_EQ(name.toString(), "гр. Пловдив");
    EXPECT_EQ(id.toString(), text("SELECT ID FROM nom_cities WHERE Name = 'Пловдив'"));
    // A leading "/" searches by code instead of by name.
    ASSERT_TRUE(selector->QuickFind("/102", found));
    ASSERT_TRUE(selector->GetNextItem(id, name, item));
    EXPECT_EQ(name.toString(), "гр. Плевен");
    EXPECT_FALSE(selector->QuickFind("Несъществуващо", found));

    // Streets: "Шипка" is in every demo town; narrowed to Varna it is one.
    auto* init = pelta::query<IZonSelectorInit>(object.get());
    // "53" switches to streets with no town. The name then matches one street in each town, so the
    // quick find fails.
    ASSERT_TRUE(init->Init(nullptr, "53"));
    EXPECT_FALSE(selector->QuickFind("Шипка", found));
    const std::string varna = text("SELECT ID FROM nom_cities WHERE Name = 'Варна'");
    // "53|" followed by a town ID narrows the streets to that town, where the name is unique.
    ASSERT_TRUE(init->Init(nullptr, "53|" + varna));
    ASSERT_TRUE(selector->QuickFind("ул. Шипка", found));
    ASSERT_TRUE(selector->GetNextItem(id, name, item));
    EXPECT_EQ(id.toString(), text("SELECT ID FROM nom_streets WHERE Name = 'Шипка' AND City_ID "
                                  "= ?1",
                                  pelta::Variant(varna)));

    // Shown for picking under the kind's caption, among Varna's streets,
    // once it was shown with the settlements.
    ASSERT_TRUE(init->Init(nullptr, "52"));
    // The agent answers the next selector shown by making the row that matches this filter
    // current.
    agent->answerSelector("Name = 'Варна'");
    pelta::Variant town;
    ASSERT_TRUE(ShowSelector(object.get(), {}, town));
    EXPECT_EQ(town.toString(), varna);
    // The same object is switched to Varna's streets, and the prompt carries the kind's caption.
    ASSERT_TRUE(init->Init(nullptr, "53|" + varna));
    agent->answerSelector("Name = 'Сливница'");
    pelta::Variant result;
    ASSERT_TRUE(ShowSelector(object.get(), {}, result));
    EXPECT_EQ(agent->prompts().back().text,
              "Изберете стойност от референтна номенклатура 'Улици/Квартали'");
    EXPECT_EQ(result.toString(), text("SELECT ID FROM nom_streets WHERE Name = 'Сливница' AND "
                                      "City_ID = ?1",
                                      pelta::Variant(varna)));
    // Terminate is called only if the object offers the interface.
    if (auto* t = pelta::query<IZonTerminate>(object.get())) t->Terminate();
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

TEST_F(FlatTest, RowsDeletedWhileEditingGoWithTheSaveUnlessOthersReferToThem) {
    choose(57);
    edit();
    // change leaves the grid on the row with code 4, so DeleteRows deletes that changed row. The
    // deletion goes to the table only with the save, leaving 3 rows.
    ASSERT_TRUE(change("Code = '4'", "Name", pelta::Variant("Дистрибутори")));
    ASSERT_TRUE(g()->DeleteRows());
    ASSERT_TRUE(endEdit());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_saleschannels"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_saleschannels WHERE Code = '4'"), 0);

    // An activity code the minimum thresholds refer to stays, and so do the
    // edits: the refusal is told and editing goes on.
    choose(14);
    edit();
    // The row is both changed and deleted. Its save is refused because other rows refer to it.
    ASSERT_TRUE(change("Code = '47.11'", "IsActive", pelta::Variant(false)));
    ASSERT_TRUE(g()->DeleteRows());
    // Clearing the agent lets the count below show that exactly one message was told.
    agent->clear();
    // A refused save keeps editing on, and the grid still holds the pending change and deletion.
    // The row stays in the table.
    EXPECT_FALSE(endEdit());
    EXPECT_TRUE(flat->Editing());
    EXPECT_EQ(agent->prompts().size(), 1u);
    EXPECT_TRUE(g()->EditState());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_nkid WHERE Code = '47.11'"), 1);
    // Another kind waits for them; reading the list again drops them when
    // the person agrees.
    choose(31);
    // Choosing another kind is declined while edits are pending, so the list stays on kind 14.
    EXPECT_EQ(flat->Kind(), 14);
    // Answering No to the unsaved changes question keeps the edits through the refresh.
    agent->answer(vbNo, "Промените не са записани");
    f()->Execute(kCmdRefresh);
    EXPECT_TRUE(g()->EditState());
    // Answering Yes drops them and reloads the rows, and the row is active again as stored.
    agent->answer(vbYes, "Промените не са записани");
    f()->Execute(kCmdRefresh);
    EXPECT_FALSE(g()->EditState());
    ASSERT_TRUE(g()->MoveToRow("Code = '47.11'"));
    EXPECT_TRUE(g()->CurrentValue("IsActive").toBool());
    // Read-only grids delete nothing.
    choose(31);
    // With the edits gone, choosing kind 31 now succeeds.
    ASSERT_EQ(flat->Kind(), 31);
    // DeleteRows is refused on a read-only grid, and the table keeps both rows.
    EXPECT_FALSE(g()->DeleteRows());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_directions"), 2);
}

}  // namespace
}  // namespace screentest
