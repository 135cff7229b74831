// The partner editor's own lists driven as the framework drives them: the
// side tree, delivery addresses, bank accounts, persons and departments with
// their row checks, the delete refusals of rows a department links to (saved
// or not), the quick finds, the consignee's stores, and one save of them all.
#include "framework/attrib_grid.h"
#include "framework/extenders.h"
#include "framework/siblings.h"
#include "partners_support.h"

namespace screentest {
namespace {

// Drives the partner details form's lists the way the framework does, through fixture helpers. The
// helpers add and leave rows as a person would, read stored values back with text and count, and
// close and reopen the list so rows just written to the database are loaded. Each test edits grid
// cells and checks the refusal prompts recorded by agent, then saves and checks the stored rows.
// Scripted answers must be given to agent before the call that raises the prompt or opens the
// selector. kValidIban is an account number whose rows are accepted without a prompt, and the bank
// account tests share it.
constexpr const char* kValidIban = "BG80BNBG96611020345678";

// Fixture for the partner lists. Each helper works on the details form returned by firstPartner or
// openPartner, and leaves any refusal as agent's last prompt for the assertions.
class PartnerListsTest : public PartnersScreenTest {
protected:
    // Looks up a grid control of the form by name and wraps it in the fixture's grid extender, so
    // cells can be edited and rows committed as the framework does.
    pelta::fw::GridExtender* g(frmContragentsDetails* d, const char* name) {
        return grid(d->Grid(name));
    }
    // A row added and filled as the person fills it, then left.
    bool addRow(frmContragentsDetails* d, const char* gridName,
                std::vector<std::pair<std::string, pelta::Variant>> cells) {
        auto* x = g(d, gridName);
        // The grid's current row is committed first. If that row is refused, for example an
        // earlier row still failing its checks, no row is added and false comes back.
        if (!x->commitRow()) return false;
        x->addRow();
        // Cells are edited in the order listed, so derived cells such as an address or account
        // name are built as a person typing in that order would build them.
        for (auto& [column, value] : cells)
            x->editCell(column, value);
        // The result is the row check's verdict. A refused row stays current and editable, and
        // tests use that to correct a cell and commit the same row again.
        return x->commitRow();
    }
    // The number of another partner's row a test links to; the first
    // partner is a client with a person, an address and an account.
    frmContragentsDetails* firstPartner() { return openPartner("1"); }
    std::string cityId(const std::string& name) {
        return text("SELECT ID FROM nom_cities WHERE Name = ?1 ORDER BY rowid LIMIT 1",
                    pelta::Variant(name));
    }
    // The city is resolved first and bound as the parameter, so a street name shared by several
    // cities resolves to the street in the named city.
    std::string streetId(const std::string& city, const std::string& name) {
        return text("SELECT s.ID FROM nom_streets s WHERE s.Name = '" + name +
                        "' AND s.City_ID = ?1 LIMIT 1",
                    pelta::Variant(cityId(city)));
    }
    // The list closed and opened again, as a user does to see new lists.
    void closeAndReopen() {
        // QueryTerminate is called with a flag that is set to true beforehand. The list is then
        // terminated, and the fixture's details, list and list object are released before
        // openPartners builds them anew.
        bool cancel = true;
        list->QueryTerminate(cancel);
        list->Terminate();
        details.reset();
        list.reset();
        listObject.reset();
        openPartners();
    }
    // Saves through the form's extender, which saves the partner together with its lists. On
    // false, the reason is agent's last prompt.
    bool save(frmContragentsDetails* d) { return d->FormExtender()->SaveDocument(); }
    // Collects only the prompts of the Anchored kind. The delete test uses this to count the
    // refusal raised by the delete command.
    std::vector<std::string> anchored() {
        std::vector<std::string> out;
        for (const auto& p : agent->prompts())
            if (p.kind == pelta::fw::PromptKind::Anchored) out.push_back(p.text);
        return out;
    }
};

TEST_F(PartnerListsTest, TheSideTreeNumbersItsListsAndShowsOneGridPerNode) {
    auto* d = firstPartner();
    ASSERT_NE(d, nullptr);
    auto* tree = dynamic_cast<pelta::fw::TreeExtender*>(d->Tree());
    ASSERT_NE(tree, nullptr);
    // Keyed by node key. The group nodes are keyed by their caption, as Търговска система shows,
    // and have an empty parent.
    std::map<std::string, std::pair<std::string, std::string>> nodes;  // key → parent, text
    for (const auto& n : tree->nodes())
        nodes[n.key] = {n.parentKey, n.text};
    EXPECT_EQ(nodes.size(), 27u) << "24 lists, three groups without a list of their own";
    EXPECT_EQ(nodes["#0"], (std::pair<std::string, std::string>{"", "Списъци"}));
    EXPECT_EQ(nodes["#1"], (std::pair<std::string, std::string>{"#0", "Адреси на доставка"}));
    EXPECT_EQ(nodes["#5"].second, "Кодове на продукти в ИС на контрагенти");
    EXPECT_EQ(nodes["#11"], (std::pair<std::string, std::string>{"#0", "Прикачени файлове"}));
    EXPECT_EQ(nodes["Търговска система"].first, "");
    EXPECT_EQ(nodes["#12"],
              (std::pair<std::string, std::string>{"Търговска система", "Документи за продажба"}));
    EXPECT_EQ(nodes["#20"].second, "Куриерски товарителници");
    EXPECT_EQ(nodes["#21"],
              (std::pair<std::string, std::string>{"Счетоводна система", "Счетоводни документи"}));
    EXPECT_EQ(nodes["#23"], (std::pair<std::string, std::string>{"Организация", "Договори"}));
    // A partner opened for the first time stands on #0.
    EXPECT_EQ(tree->SelectedKey(), "#0") << "the persons first";

    // A grid belongs to its node; a document node shows the partner's
    // documents of the other library.
    std::string bankGroup;
    // The bank account grid's control reports #2 as its group, which is how a grid is tied to a
    // tree node.
    for (const auto& c : form(d->FormExtender())->controls())
        if (c.Name == "geBankAcc") bankGroup = c.Group;
    EXPECT_EQ(bankGroup, "#2");
    // Sibling calls are cleared so that only the calls made by selecting #17 and showing its list
    // are searched.
    pelta::fw::clearSiblingCalls();
    ASSERT_TRUE(tree->SelectNode("#17"));
    ASSERT_TRUE(d->DocumentList("#17"));
    bool filtered = false;
    // Every InitFilter call to the cash documents library overwrites filtered, so the last one
    // decides. Its first argument must filter by this partner's key, in the form Cg_ID='key'.
    for (const auto& call : pelta::fw::siblingCalls())
        if (call.progId == "PeltaTrade15.ctxCasDocuments" && call.member == "InitFilter")
            filtered = call.args.at(0).toString() == "Cg_ID='" + d->Key() + "'";
    EXPECT_TRUE(filtered);
    // The commands 801-899 are the shown document list's; elsewhere they are not.
    auto executed = [] {
        std::vector<std::string> out;
        for (const auto& call : pelta::fw::siblingCalls())
            if (call.member == "Execute")
                out.push_back(call.progId + " " + call.args.at(0).toString());
        return out;
    };
    // Command 805 lies in 801-899. With #17 shown, it reaches the sibling's Execute carrying the
    // same number; after #0 is selected, the same command produces no Execute call.
    pelta::fw::clearSiblingCalls();
    d->FormExtender()->Execute(805);
    EXPECT_EQ(executed(), std::vector<std::string>{"PeltaTrade15.ctxCasDocuments 805"});
    ASSERT_TRUE(tree->SelectNode("#0"));
    pelta::fw::clearSiblingCalls();
    d->FormExtender()->Execute(805);
    EXPECT_TRUE(executed().empty());
    // The chosen node is kept for the next opening.
    ASSERT_TRUE(tree->SelectNode("#2"));
    // The partner is closed and opened again to check that the last selected node, #2, comes back
    // instead of #0.
    d->FormExtender()->CloseDocument();
    auto* again = firstPartner();
    EXPECT_EQ(again->Tree()->SelectedKey(), "#2");
}

TEST_F(PartnerListsTest, TheDocumentNodesShowThePartnersDocumentsPerModule) {
    // The partner's key feeds the insert below, which generates 1238 rows for i = 1..1238. Rows
    // 1-2 take module 2, rows 3 and 4 take modules 9 and 15 (one each), and the remaining 1234
    // take module 8. printf pads i to twelve digits, so every row gets its own ID.
    const std::string id = text("SELECT ID FROM nom_contragents WHERE Code = '1'");
    // Two sales, a bank statement, a contract and 1,234 cash documents.
    execute(
        "INSERT INTO trd_documents (ID, ModuleID, DocDate, Cg_ID) WITH RECURSIVE n(i) AS (SELECT "
        "1 UNION ALL SELECT i + 1 FROM n WHERE i < 1238) SELECT printf('{00000000-0000-4000-A000-"
        "%012d}', i), CASE WHEN i <= 2 THEN 2 WHEN i = 3 THEN 9 WHEN i = 4 THEN 15 ELSE 8 END, "
        "45700, ?1 FROM n",
        pelta::Variant(id));
    // The partner is opened after the insert, so the node captions are built with the new rows
    // counted.
    auto* d = firstPartner();
    ASSERT_NE(d, nullptr);
    auto* tree = dynamic_cast<pelta::fw::TreeExtender*>(d->Tree());
    std::map<std::string, std::string> nodes;
    for (const auto& n : tree->nodes())
        nodes[n.key] = n.text;
    // A node that has documents gets its count in brackets, with thousands grouped by a comma
    // (1,234). A node with none, or a list node such as #4, keeps its bare caption.
    EXPECT_EQ(nodes["#12"], "Документи за продажба (2)");
    EXPECT_EQ(nodes["#13"], "Документи за покупка") << "none: no number";
    EXPECT_EQ(nodes["#17"], "Касови документи (1,234)");
    EXPECT_EQ(nodes["#18"], "Банкови документи (1)");
    EXPECT_EQ(nodes["#23"], "Договори (1)");
    EXPECT_EQ(nodes["#21"], "Счетоводни документи");
    EXPECT_EQ(nodes["#4"], "Доставни цени");
    EXPECT_EQ(tree->SelectedKey(), "#0");
}

TEST_F(PartnerListsTest, AnAddressIsNamedFromItsPartsAndTakesTheSettlementsPostalCode) {
    auto* d = firstPartner();
    ASSERT_NE(d, nullptr);
    const std::string bulgaria = text("SELECT ID FROM nom_countries WHERE Code = 'BG'");
    // The street number is typed as " 12 " with spaces. The expected name shows it trimmed and
    // joined with the block and apartment parts.
    ASSERT_TRUE(addRow(d, "geAddresses",
                       {{"Country_ID", pelta::Variant(bulgaria)},
                        {"City_ID", pelta::Variant(cityId("Варна"))},
                        {"Street_ID", pelta::Variant(streetId("Варна", "Шипка"))},
                        {"StreetNo", pelta::Variant(" 12 ")},
                        {"BlockNo", pelta::Variant("3")},
                        {"Apartment", pelta::Variant("7")}}))
        << agent->last().text;
    auto* a = g(d, "geAddresses");
    // No name was typed, so leaving the row builds one: street prefix and name with the number,
    // then the бл. and ап. parts, comma separated.
    EXPECT_EQ(C2Str(a->CurrentValue("Name")), "ул. Шипка 12, бл. 3, ап. 7");
    // No postal code was typed, so the row takes the one of Варна.
    EXPECT_EQ(C2Str(a->CurrentValue("PostalCode")), "9000");

    // A name typed stays; the postal code typed stays.
    ASSERT_TRUE(addRow(d, "geAddresses",
                       {{"Name", pelta::Variant("Склад О'Нийл")},
                        {"City_ID", pelta::Variant(cityId("Русе"))},
                        {"PostalCode", pelta::Variant("7012")}}));
    // The typed 7012 is kept over Русе's own postal code, and the typed name is kept over any
    // built one.
    EXPECT_EQ(C2Str(a->CurrentValue("PostalCode")), "7012");
    // A name again, whatever its case, and an address of no parts are refused.
    agent->clear();
    // Only a name is given, and it differs from an accepted one only in letter case. The row is
    // refused as a duplicate and stays current for the edits below.
    EXPECT_FALSE(addRow(d, "geAddresses", {{"Name", pelta::Variant("склад о'нийл")}}));
    EXPECT_EQ(agent->last().text, "Дублиране на име");
    // With the name cleared and no parts to build one from, the check asks for a name.
    a->editCell("Name", pelta::Variant::null());
    EXPECT_FALSE(a->commitRow());
    EXPECT_EQ(agent->last().text, "Моля въведете име");
    a->editCell("Name", pelta::Variant("Офис"));
    ASSERT_TRUE(a->commitRow());
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(text("SELECT PostalCode FROM nom_cgaddresses WHERE Name = 'ул. Шипка 12, бл. 3, "
                   "ап. 7'"),
              "9000");
    // 4 = the partner's demo address plus the three accepted here: the Шипка address, Склад О'Нийл
    // and Офис.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgaddresses WHERE Cg_ID = ?1", pelta::Variant(d->Key())),
        4);
}

TEST_F(PartnerListsTest, SettlementsFollowTheCountryAndStreetsTheSettlement) {
    const std::string greece = text("SELECT ID FROM nom_countries WHERE Code = 'GR'");
    // Adds a Greek city that has no municipality or region. closeAndReopen reloads the lists so
    // the City_ID list offers it.
    exec(
        "INSERT INTO nom_cities (ID, Code, NamePrefix, Name, PostalCode, Country_ID) VALUES "
        "('{C1700000-0000-4000-8000-000000000001}', 'TH', 'гр.', 'Солун', '54', '" +
        greece + "')");
    closeAndReopen();
    auto* d = firstPartner();
    auto* a = g(d, "geAddresses");
    // The row is added but not committed, so each cell edit below refilters the dependent lists.
    a->addRow();
    auto offered = [&](const char* column) {
        std::vector<std::string> out;
        // Names are read from a clone of the column's list rows.
        auto rows = a->columnList(column)->rows->clone();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            out.push_back(C2Str(rows->value("Name")));
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    };
    // A settlement is told by its municipality and region beside its name.
    auto detail = [&](const std::string& name) {
        auto rows = a->columnList("City_ID")->rows->clone();
        return rows->find("Name = '" + name + "'") ? C2Str(rows->value("Detail")) : "<none>";
    };
    EXPECT_EQ(detail("гр. Провадия [9200]"), "общ. Провадия, обл. Варна");
    // Changing the country refilters the settlement list to that country's cities.
    a->editCell("Country_ID", pelta::Variant(greece));
    auto cities = offered("City_ID");
    EXPECT_TRUE(has(cities, "гр. Солун [54]"));
    EXPECT_EQ(detail("гр. Солун [54]"), "") << "neither municipality nor region";
    EXPECT_FALSE(has(cities, "гр. Габрово [5300]")) << "a Bulgarian town without any row";
    a->editCell("City_ID", pelta::Variant(cityId("Солун")));
    // Солун has no streets, so its street list is empty.
    EXPECT_TRUE(offered("Street_ID").empty());
    const std::string bulgaria = text("SELECT ID FROM nom_countries WHERE Code = 'BG'");
    // Switching back to Bulgaria clears City_ID, because the chosen city does not belong to that
    // country.
    a->editCell("Country_ID", pelta::Variant(bulgaria));
    EXPECT_TRUE(C2Str(a->CurrentValue("City_ID")).empty()) << "Солун is no Bulgarian town";
    a->editCell("City_ID", pelta::Variant(cityId("Бургас")));
    auto streets = offered("Street_ID");
    // The street list holds exactly Бургас's streets. Its size equals their count and stays below
    // the count of all streets.
    EXPECT_EQ(static_cast<int64_t>(streets.size()),
              count("SELECT COUNT(*) FROM nom_streets WHERE City_ID = ?1",
                    pelta::Variant(cityId("Бургас"))));
    EXPECT_LT(static_cast<int64_t>(streets.size()), count("SELECT COUNT(*) FROM nom_streets"));
    EXPECT_TRUE(has(streets, "ул. Раковски"));
}

TEST_F(PartnerListsTest, BankAccountsAreUniqueByNameAndByIbanWithBic) {
    auto* d = firstPartner();
    // The first account pairs kValidIban with BNBGBGSD. The next one, with the same IBAN at
    // UNCRBGSF, is accepted, so uniqueness is by IBAN and bank code together.
    ASSERT_TRUE(addRow(d, "geBankAcc",
                       {{"Name", pelta::Variant("Основна")},
                        {"AccountCode", pelta::Variant(kValidIban)},
                        {"BankCode", pelta::Variant("BNBGBGSD")}}))
        << agent->last().text;
    // The same IBAN at another bank is another account.
    ASSERT_TRUE(addRow(d, "geBankAcc",
                       {{"Name", pelta::Variant("Втора")},
                        {"AccountCode", pelta::Variant(kValidIban)},
                        {"BankCode", pelta::Variant("UNCRBGSF")}}));
    agent->clear();
    // Repeats the first account's IBAN and bank code under a new name. The row is refused with the
    // title, text and hint checked below.
    EXPECT_FALSE(addRow(d, "geBankAcc",
                        {{"Name", pelta::Variant("Трета")},
                         {"AccountCode", pelta::Variant(kValidIban)},
                         {"BankCode", pelta::Variant("BNBGBGSD")}}));
    EXPECT_EQ(agent->last().title, "Дублиране на запис в банкови сметки");
    EXPECT_EQ(agent->last().text, "Тази сметка и банков код вече са въведени в списъка.");
    EXPECT_EQ(agent->last().hint,
              "Използвайте текстовите полета, за да модифицирате IBAN и/или BIC.");
    // The refused row stays current. Moving it to RZBBBGSF makes the pair new, but the name
    // основна repeats Основна apart from case and is refused.
    auto* b = g(d, "geBankAcc");
    b->editCell("BankCode", pelta::Variant("RZBBBGSF"));
    b->editCell("Name", pelta::Variant("основна"));
    EXPECT_FALSE(b->commitRow());
    EXPECT_EQ(agent->last().text, "Дублиране на име");
    // The row itself is never its duplicate: a row left again is accepted.
    b->editCell("Name", pelta::Variant("Трета"));
    ASSERT_TRUE(b->commitRow());
    // The accepted row is left again with its own name, and the check must not count the row
    // against itself.
    b->editCell("Name", pelta::Variant("Трета"));
    ASSERT_TRUE(b->commitRow());
    ASSERT_TRUE(save(d)) << agent->last().text;
    // 3 = the rows at BNBGBGSD, UNCRBGSF and RZBBBGSF. The refused attempts stored nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgbankaccounts WHERE AccountCode = ?1",
                    pelta::Variant(kValidIban)),
              3);
}

TEST_F(PartnerListsTest, AWrongIbanIsKeptOnlyWhenThePersonSaysSoAndAskedOnce) {
    auto* d = firstPartner();
    // Spaces and small letters are no fault of the check digits.
    ASSERT_TRUE(addRow(d, "geBankAcc",
                       {{"AccountCode", pelta::Variant("bg80 bnbg 9661 1020 3456 78")},
                        {"BankCode", pelta::Variant("BNBGBGSD")}}))
        << agent->last().text;
    EXPECT_EQ(agent->prompts().size(), 0u);

    // The scripted No is tied to that prompt text. Check digits 81 instead of 80 raise the prompt,
    // and answering No refuses the row.
    agent->answer(vbNo, "Невалидна контролна цифра на IBAN.");
    EXPECT_FALSE(addRow(d, "geBankAcc",
                        {{"Name", pelta::Variant("Резервна")},
                         {"AccountCode", pelta::Variant("BG81BNBG96611020345678")},
                         {"BankCode", pelta::Variant("X1")}}));
    // The question whether to go on is appended to the IBAN message after a blank line.
    EXPECT_EQ(agent->last().text,
              "Невалидна контролна цифра на IBAN.\r\n\r\nЖелаете ли да продължите?");
    agent->answer(vbYes);
    // With Yes scripted, leaving the same row again keeps the IBAN that failed the check.
    ASSERT_TRUE(g(d, "geBankAcc")->commitRow());
    agent->clear();
    // The save asks no more about the IBAN kept.
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(agent->prompts().size(), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgbankaccounts WHERE AccountCode = "
                    "'BG81BNBG96611020345678'"),
              1);
}

TEST_F(PartnerListsTest, AnAccountIsNamedAfterItsBankUntilThePersonNamesIt) {
    // The first bank by rowid gets a new name and the code UNCRBGSF. The list is reopened so the
    // bank code list carries them.
    exec(
        "UPDATE nom_banks SET Name = 'Уникредит Булбанк АД', BankCode = 'UNCRBGSF' "
        "WHERE rowid = (SELECT MIN(rowid) FROM nom_banks)");
    closeAndReopen();
    auto* d = firstPartner();
    auto* b = g(d, "geBankAcc");
    b->addRow();
    b->editCell("BankCode", pelta::Variant("UNCRBGSF"));
    // Choosing the bank code fills the unnamed row's name with Уникредит, not the bank's full
    // name.
    EXPECT_EQ(C2Str(b->CurrentValue("Name")), "Уникредит");
    b->editCell("AccountCode", pelta::Variant("BG80 BNBG 9661 1020 3456 78"));
    // The IBAN's last four digits come next: ...345678 gives 5678. The spaces typed in the IBAN do
    // not enter the name.
    EXPECT_EQ(C2Str(b->CurrentValue("Name")), "Уникредит 5678");
    b->editCell("CurrencyCode", pelta::Variant("EUR"));
    // The currency code goes last.
    EXPECT_EQ(C2Str(b->CurrentValue("Name")), "Уникредит 5678 EUR");
    // A name of the person's own is not replaced.
    b->editCell("Name", pelta::Variant("Заплати"));
    b->editCell("CurrencyCode", pelta::Variant("BGN"));
    EXPECT_EQ(C2Str(b->CurrentValue("Name")), "Заплати");
}

TEST_F(PartnerListsTest, PersonsAndDepartmentsKeepTheirCodesAndNamesUnique) {
    auto* d = firstPartner();
    // Empty codes never repeat one another.
    ASSERT_TRUE(addRow(d, "gePersons", {{"Name", pelta::Variant("Иво О'Конър")}}));
    ASSERT_TRUE(addRow(d, "gePersons", {{"Name", pelta::Variant("Ана Петрова")}}));
    ASSERT_TRUE(
        addRow(d, "gePersons", {{"Code", pelta::Variant("P'1")}, {"Name", pelta::Variant("Ели")}}));
    // p'1 differs from P'1 only in case and is refused as a duplicate code. The hint says an empty
    // code gets the next unique number.
    EXPECT_FALSE(
        addRow(d, "gePersons", {{"Code", pelta::Variant("p'1")}, {"Name", pelta::Variant("Мая")}}));
    EXPECT_EQ(agent->last().text, "Дублиране на код");
    EXPECT_EQ(agent->last().hint,
              "Използвайте текстовото поле, за да модифицирате кода или го оставете празно за "
              "автоматична генерация на пореден уникален номер.");
    auto* p = g(d, "gePersons");
    // Clearing the code removes that clash, but the name now repeats Иво О'Конър, so the row is
    // refused again.
    p->editCell("Code", pelta::Variant::null());
    p->editCell("Name", pelta::Variant("Иво О'Конър"));
    EXPECT_FALSE(p->commitRow());
    EXPECT_EQ(agent->last().text, "Дублиране на име");
    p->editCell("Name", pelta::Variant("Мая"));
    ASSERT_TRUE(p->commitRow());

    // The required department is offered as such once there is a department.
    auto* attribs = dynamic_cast<pelta::fw::AttribGridExtender*>(d->Attributes());
    // IsDepRequired is shown Inactive while the partner has no department, and gets plain style
    // once D1 is accepted.
    EXPECT_EQ(attribs->shownRow("IsDepRequired").style, "Inactive");
    ASSERT_TRUE(addRow(d, "geDepartments",
                       {{"Code", pelta::Variant("D1")}, {"Name", pelta::Variant("Център")}}));
    EXPECT_EQ(attribs->shownRow("IsDepRequired").style, "");
    EXPECT_FALSE(addRow(d, "geDepartments",
                        {{"Code", pelta::Variant("D1")}, {"Name", pelta::Variant("Запад")}}));
    EXPECT_EQ(agent->last().text, "Дублиране на код");
    auto* dep = g(d, "geDepartments");
    // The new code D2 passes, but центр differs from Център only in case and is refused as a
    // duplicate name.
    dep->editCell("Code", pelta::Variant("D2"));
    dep->editCell("Name", pelta::Variant("център"));
    EXPECT_FALSE(dep->commitRow());
    EXPECT_EQ(agent->last().text, "Дублиране на име");
    // The identification number is checked as the partner's is.
    dep->editCell("Name", pelta::Variant("Запад"));
    // A Bulstat whose check digit fails is refused with the same title and message used for the
    // partner's own number.
    dep->editCell("Bulstat", pelta::Variant("123456780"));
    EXPECT_FALSE(dep->commitRow());
    EXPECT_EQ(agent->last().title, "Невалиден Идент. No.");
    EXPECT_EQ(agent->last().text, "Невалидна контролна цифра");
    dep->editCell("Bulstat", pelta::Variant(" 123456780"));
    ASSERT_TRUE(dep->commitRow());

    // The connection's call counter is reset so that only the save's calls are counted.
    connection->calls.clear();
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(connection->calls["UpdNomContragentsDetails"], 1) << "one call saves every list";
    // 5 = the demo person plus Иво, Ана, Ели and Мая. The 2 departments are D1 and D2, since the
    // partner had none before, as the Inactive style showed.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgpersons WHERE Cg_ID = ?1", pelta::Variant(d->Key())), 5);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgdepartments WHERE Cg_ID = ?1", pelta::Variant(d->Key())),
        2);
}

TEST_F(PartnerListsTest, QuickFindLooksInMobilesAndMailsOrAddressesAndGln) {
    auto* d = firstPartner();
    ASSERT_TRUE(addRow(d, "gePersons",
                       {{"Name", pelta::Variant("Стоян")},
                        {"PhoneMobile", pelta::Variant("0888 123 456")},
                        {"Email", pelta::Variant("stoyan@firma.bg")}}));
    // This department carries an address and a GLN to search by. Офис below has neither, so it
    // only matches by name.
    ASSERT_TRUE(addRow(d, "geDepartments",
                       {{"Name", pelta::Variant("Склад 50%")},
                        {"Address", pelta::Variant("Русе, ул. Борисова 5")},
                        {"GlobalLocationNumber", pelta::Variant("3800000000017")}}));
    ASSERT_TRUE(addRow(d, "geDepartments", {{"Name", pelta::Variant("Офис")}}));
    // One quick filter is expected for persons and one for departments, with persons first.
    auto filters = pelta::fw::services()->quickFiltersOfOwner(d);
    ASSERT_EQ(filters.size(), 2u);
    // Types the text into the filter and applies it, then lists the Name of up to the first 100
    // visible rows of the filter's grid.
    auto shown = [&](pelta::fw::QuickFilterExtender* q, const std::string& typed) {
        q->SetText(1, typed);
        q->Apply();
        auto* gx = pelta::query<pelta::fw::GridExtender>(q->grid());
        std::vector<std::string> names;
        for (const auto& bm : gx->visibleBookmarks(0, 100))
            names.push_back(C2Str(gx->cellValue(bm, "Name")));
        return names;
    };
    auto* persons = filters[0];
    auto* deps = filters[1];
    EXPECT_EQ(persons->hint(), "(префикс '/' за мобилен, '//' за ел. пощи)");
    EXPECT_EQ(deps->hint(), "(префикс '/' за адрес, '//' за GLN)");
    // '/123 4' matches the mobile 0888 123 456 by an inner part that includes a space.
    // '//FIRMA.BG' matches the mail regardless of case.
    EXPECT_EQ(shown(persons, "/123 4"), std::vector<std::string>{"Стоян"});
    EXPECT_EQ(shown(persons, "//FIRMA.BG"), std::vector<std::string>{"Стоян"});
    EXPECT_TRUE(shown(persons, "/firma").empty()) << "'/' is the mobile, not the mail";
    // For departments, '/' searches addresses, '//' searches the GLN (380000 is its start), and
    // plain text searches the name.
    EXPECT_EQ(shown(deps, "/Борисова"), std::vector<std::string>{"Склад 50%"});
    EXPECT_EQ(shown(deps, "//380000"), std::vector<std::string>{"Склад 50%"});
    EXPECT_EQ(shown(deps, "50%"), std::vector<std::string>{"Склад 50%"});
    EXPECT_EQ(shown(deps, "Офис"), std::vector<std::string>{"Офис"});
}

TEST_F(PartnerListsTest, WhatADepartmentLinksToIsNotDeletedEvenBeforeTheSave) {
    auto* d = firstPartner();
    // Reads the demo address, person and account of partner 1. Each must exist for the refusals
    // below.
    const std::string address =
        text("SELECT ID FROM nom_cgaddresses WHERE Cg_ID = ?1", pelta::Variant(partnerId("1")));
    const std::string person =
        text("SELECT ID FROM nom_cgpersons WHERE Cg_ID = ?1", pelta::Variant(partnerId("1")));
    const std::string account =
        text("SELECT ID FROM nom_cgbankaccounts WHERE Cg_ID = ?1", pelta::Variant(partnerId("1")));
    ASSERT_FALSE(address.empty() || person.empty() || account.empty());
    // A department added, not saved, links to the address and the person.
    ASSERT_TRUE(addRow(d, "geDepartments",
                       {{"Name", pelta::Variant("Магазин 1")},
                        {"DeliveryAddress_ID", pelta::Variant(address)},
                        {"PrsMol_ID", pelta::Variant(person)}}));
    // The department is accepted but not saved, yet deleting the address it links to is refused,
    // and the message names the department.
    auto* a = g(d, "geAddresses");
    ASSERT_TRUE(a->MoveToRow("ID = '" + address + "'"));
    EXPECT_FALSE(a->DeleteRows());
    EXPECT_EQ(agent->last().text,
              "Невъзможно изтриване на адрес на доставка, защото е свързана с поделение "
              "'Магазин 1'.");
    auto* p = g(d, "gePersons");
    ASSERT_TRUE(p->MoveToRow("ID = '" + person + "'"));
    EXPECT_FALSE(p->DeleteRows());
    EXPECT_EQ(agent->last().text,
              "Невъзможно изтриване на персона, защото е свързана с поделение 'Магазин 1'.");
    // A new address has its key once accepted: a new department links to it.
    ASSERT_TRUE(addRow(d, "geAddresses", {{"Name", pelta::Variant("Нов склад")}}));
    // The new address has a GUID as soon as the row is accepted, before any save, so a department
    // can link to it.
    const std::string added = C2Str(g(d, "geAddresses")->CurrentValue("ID"));
    ASSERT_TRUE(IsGuid(added));
    ASSERT_TRUE(addRow(
        d, "geDepartments",
        {{"Name", pelta::Variant("Магазин 2")}, {"DeliveryAddress_ID", pelta::Variant(added)}}));
    ASSERT_TRUE(a->MoveToRow("ID = '" + added + "'"));
    EXPECT_FALSE(a->DeleteRows());
    EXPECT_EQ(agent->last().text,
              "Невъзможно изтриване на адрес на доставка, защото е свързана с поделение "
              "'Магазин 2'.");
    // Another department stood on: the new one that links, left already, still counts.
    ASSERT_TRUE(addRow(d, "geDepartments", {{"Name", pelta::Variant("Магазин 3")}}));
    ASSERT_TRUE(a->MoveToRow("ID = '" + added + "'"));
    EXPECT_FALSE(a->DeleteRows());
    EXPECT_EQ(agent->last().text,
              "Невъзможно изтриване на адрес на доставка, защото е свързана с поделение "
              "'Магазин 2'.");
    // Магазин 1 becomes the row being edited. Its BankAcc_ID change is still uncommitted when the
    // account delete is tried, and the delete is refused all the same.
    ASSERT_TRUE(g(d, "geDepartments")->MoveToRow("Name = 'Магазин 1'"));
    // A department being edited links to the account before it is left.
    auto* dep = g(d, "geDepartments");
    dep->editCell("BankAcc_ID", pelta::Variant(account));
    auto* b = g(d, "geBankAcc");
    ASSERT_TRUE(b->MoveToRow("ID = '" + account + "'"));
    EXPECT_FALSE(b->DeleteRows());
    EXPECT_EQ(agent->last().text,
              "Невъзможно изтриване на банкова сметка, защото е свързана с поделение "
              "'Магазин 1'.");
    // Once the department lets the address go, the address goes.
    dep->editCell("DeliveryAddress_ID", pelta::Variant::null());
    ASSERT_TRUE(dep->commitRow());
    ASSERT_TRUE(a->MoveToRow("ID = '" + address + "'"));
    EXPECT_TRUE(a->DeleteRows());
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgaddresses WHERE ID = ?1", pelta::Variant(address)),
              0);
    // Магазин 1 is saved with the account set during its edit and with its person still linked.
    EXPECT_EQ(text("SELECT d.Name FROM nom_cgdepartments d WHERE d.BankAcc_ID = ?1 AND "
                   "d.PrsMol_ID IS NOT NULL",
                   pelta::Variant(account)),
              "Магазин 1");
    // The command deletes in the grid of the chosen list, and is refused so too.
    auto* again = firstPartner();
    ASSERT_TRUE(again->Tree()->SelectNode(frmContragentsDetails::kBankAccNode));
    ASSERT_TRUE(g(again, "geBankAcc")->MoveToRow("ID = '" + account + "'"));
    agent->clear();
    again->FormExtender()->Execute(frmContragentsDetails::kCmdDeleteRow);
    EXPECT_EQ(anchored().size(), 1u);
    EXPECT_EQ(g(again, "geBankAcc")->rowCount(), 1);
}

TEST_F(PartnerListsTest, AConsigneesDepartmentGetsAStoreOfItsOwnNeverTheMainOne) {
    // Sets up a consignee partner type, names it in CgTypeConsig_ID, gives it to partner 2, and
    // adds a store owned by partner 2. The list is reopened so all of this is loaded.
    const std::string consignee = "{C0550000-0000-4000-8000-000000000001}";
    exec("INSERT INTO nom_cgtypes (ID, Code, Name, IsDef, IsActive) VALUES ('" + consignee +
         "', 'CS', 'Консигнатори', 0, 1)");
    exec("UPDATE sys_settings SET Value = '" + consignee + "' WHERE Name = 'CgTypeConsig_ID'");
    exec("UPDATE nom_contragents SET CgType_ID = '" + consignee + "' WHERE Code = '2'");
    exec(
        "INSERT INTO nom_stores (ID, Code, Name, IsActive, Cg_ID) VALUES "
        "('{C0550000-0000-4000-8000-000000000002}', 'K1', 'Консигнация', 1, '" +
        partnerId("2") + "')");
    closeAndReopen();
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    auto* menu = form(d->FormExtender());
    // The command to generate a store is shown for a consignee.
    ASSERT_TRUE(menu->command(frmContragentsDetails::kCmdGenerateStore)->visible);
    ASSERT_TRUE(addRow(d, "geDepartments", {{"Name", pelta::Variant("Пазар")}}));
    auto* dep = g(d, "geDepartments");
    // Linking the department to the consignee's main store is refused with its own title and
    // message.
    dep->editCell("CgStore_ID", pelta::Variant("{C0550000-0000-4000-8000-000000000002}"));
    EXPECT_FALSE(dep->commitRow());
    EXPECT_EQ(agent->last().title, "Невалиден склад");
    EXPECT_EQ(agent->last().text,
              "Складът не може да бъде свързван с основния склад на консигнатора.");
    dep->editCell("CgStore_ID", pelta::Variant::null());
    ASSERT_TRUE(dep->commitRow());
    // With no store linked, the row is accepted and the command becomes enabled.
    EXPECT_TRUE(menu->command(frmContragentsDetails::kCmdGenerateStore)->enabled);

    // The partner is saved first, then the department gets its store.
    d->FormExtender()->Execute(frmContragentsDetails::kCmdGenerateStore);
    const std::string store = text(
        "SELECT s.Name FROM nom_cgdepartments d JOIN nom_stores s ON s.ID = d.CgStore_ID "
        "WHERE d.Name = 'Пазар' AND s.Dep_ID = d.ID AND s.Cg_ID = d.Cg_ID");
    EXPECT_EQ(store, text("SELECT Name FROM nom_contragents WHERE Code = '2'") + " - Пазар");
    ASSERT_TRUE(g(d, "geDepartments")->MoveToRow("Name = 'Пазар'"));
    // The grid row now holds the new store's ID, and the command is disabled.
    EXPECT_FALSE(C2Str(g(d, "geDepartments")->CurrentValue("CgStore_ID")).empty());
    EXPECT_FALSE(menu->command(frmContragentsDetails::kCmdGenerateStore)->enabled);
    // Another partner type offers no store.
    auto* client = openPartner("1");
    EXPECT_FALSE(
        form(client->FormExtender())->command(frmContragentsDetails::kCmdGenerateStore)->visible);
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

class PartnerTradeListsTest : public PartnerListsTest {
protected:
    // Gives the ID of a table's first row by rowid. The table name is placed into the query text.
    std::string firstOf(const std::string& table) {
        return text("SELECT ID FROM " + table + " ORDER BY rowid LIMIT 1");
    }
};

TEST_F(PartnerTradeListsTest, APriceRepeatsByTypeProductAndMeasureWhateverTheCurrency) {
    auto* d = firstPartner();
    const std::string type = firstOf("nom_pricelisttypes"), item = firstOf("nom_items"),
                      measure = firstOf("nom_measures");
    const std::string bgn = text("SELECT ID FROM nom_currencies WHERE Code = 'BGN'"),
                      eur = text("SELECT ID FROM nom_currencies WHERE Code = 'EUR'");
    agent->clear();
    // The price row checks run in the order type, currency, measure. Each commit below fixes one
    // of them and stops at the next.
    EXPECT_FALSE(addRow(d, "gePriceList", {{"Itm_ID", pelta::Variant(item)}}));
    EXPECT_EQ(agent->last().text, "Моля изберете тип ценова листа");
    auto* p = g(d, "gePriceList");
    p->editCell("PriceList_ID", pelta::Variant(type));
    EXPECT_FALSE(p->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете валута");
    p->editCell("Currency_ID", pelta::Variant(bgn));
    EXPECT_FALSE(p->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете мярка");
    p->editCell("Measure_ID", pelta::Variant(measure));
    p->editCell("BasePrice", pelta::Variant(2.5));
    ASSERT_TRUE(p->commitRow()) << agent->last().text;
    // The same type, product and measure in another currency is refused, so a different currency
    // does not make a new price.
    EXPECT_FALSE(addRow(d, "gePriceList",
                        {{"PriceList_ID", pelta::Variant(type)},
                         {"Itm_ID", pelta::Variant(item)},
                         {"Currency_ID", pelta::Variant(eur)},
                         {"Measure_ID", pelta::Variant(measure)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на запис в ценова листа");
    EXPECT_EQ(agent->last().text,
              "Този продукт, тип ценова листа, мярка и валута вече са въведени в списъка.");
    // The refused row gets the second measure by rowid and is accepted, which gives the partner 2
    // stored prices after the save.
    p->editCell("Measure_ID", pelta::Variant(text("SELECT ID FROM nom_measures ORDER BY rowid "
                                                  "LIMIT 1 OFFSET 1")));
    ASSERT_TRUE(p->commitRow());
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE Cg_ID = ?1", pelta::Variant(d->Key())),
              2);
}

TEST_F(PartnerTradeListsTest, ASuppliersOwnPriceListComesFirstAndTypesItsNewPrices) {
    // The second partner keeps one price list of its own, of the type named
    // last; the types are offered by name otherwise.
    const std::string code = "2";
    // own is the type whose name sorts last, and other is the first by name among the rest.
    // Without the partner's own list, own would be offered last.
    const std::string own = text("SELECT ID FROM nom_pricelisttypes ORDER BY Name DESC LIMIT 1");
    const std::string ownName =
        text("SELECT Name FROM nom_pricelisttypes WHERE ID = ?1", pelta::Variant(own));
    const std::string other =
        text("SELECT ID FROM nom_pricelisttypes WHERE ID <> ?1 ORDER BY Name LIMIT 1",
             pelta::Variant(own));
    ASSERT_FALSE(own.empty() || other.empty());
    // A price list of type own for partner 2 makes that list the partner's own.
    exec(
        "INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, Note) VALUES "
        "('{7A1C0000-0000-4000-8000-000000000001}', '" +
        own + "', '" + partnerId(code) + "', 'Основна')");
    auto* d = openPartner(code);
    auto* p = g(d, "gePriceList");
    const auto* offered = p->columnList("PriceList_ID");
    ASSERT_NE(offered, nullptr);
    auto rows = offered->rows->clone();
    rows->moveFirst();
    // The partner's own type is offered first, followed by the other types by name, beginning with
    // other.
    EXPECT_EQ(C2Str(rows->value("ID")), own);
    EXPECT_EQ(C2Str(rows->value("Name")), ownName);
    rows->moveNext();
    EXPECT_EQ(C2Str(rows->value("ID")), other);
    // Every other type is still offered, once.
    EXPECT_EQ(rows->recordCount(), count("SELECT COUNT(*) FROM nom_pricelisttypes"));

    // A new price left without a type takes the list's.
    const std::string item = text(
        "SELECT ID FROM nom_items WHERE ID NOT IN (SELECT Itm_ID FROM nom_prices WHERE Cg_ID = "
        "?1) ORDER BY rowid LIMIT 1",
        pelta::Variant(d->Key()));
    // No PriceList_ID is given. After the save this price is stored under own.
    ASSERT_TRUE(addRow(
        d, "gePriceList",
        {{"Itm_ID", pelta::Variant(item)},
         {"Currency_ID", pelta::Variant(text("SELECT ID FROM nom_currencies WHERE Code = 'BGN'"))},
         {"Measure_ID", pelta::Variant(firstOf("nom_measures"))},
         {"BasePrice", pelta::Variant(3.4)}}))
        << agent->last().text;
    // One chosen by the person stays.
    ASSERT_TRUE(addRow(
        d, "gePriceList",
        {{"PriceList_ID", pelta::Variant(other)},
         {"Itm_ID", pelta::Variant(item)},
         {"Currency_ID", pelta::Variant(text("SELECT ID FROM nom_currencies WHERE Code = 'BGN'"))},
         {"Measure_ID", pelta::Variant(firstOf("nom_measures"))},
         {"BasePrice", pelta::Variant(3.9)}}))
        << agent->last().text;
    // Both rows share product, currency and measure but differ in type, so both are kept: one
    // under own and one under other.
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID = '" + item +
                        "' AND PlType_ID = '" + own + "' AND Cg_ID = ?1",
                    pelta::Variant(d->Key())),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_prices WHERE Itm_ID = '" + item +
                        "' AND PlType_ID = '" + other + "' AND Cg_ID = ?1",
                    pelta::Variant(d->Key())),
              1);
}

TEST_F(PartnerTradeListsTest, BonusPointsPerProgrammeSaveWithThePartnerAndComeBack) {
    auto* d = firstPartner();
    auto* b = g(d, "geCgBonuses");
    const auto* offered = b->columnList("Bonus_ID");
    ASSERT_NE(offered, nullptr);
    // The bonus programme list offers 3 rows.
    EXPECT_EQ(offered->rows->recordCount(), 3);  // the demo's three programmes
    const std::string catalogue =
        text("SELECT ID FROM nom_bonuses WHERE Name = 'Точки за продукти по каталог'");
    const std::string vouchers =
        text("SELECT ID FROM nom_bonuses WHERE Name = 'Ваучери за отстъпка'");
    // Rows the partner already has are counted first, so the check after the save is relative.
    const int64_t before =
        count("SELECT COUNT(*) FROM nom_cgbonuses WHERE Cg_ID = ?1", pelta::Variant(d->Key()));
    ASSERT_TRUE(addRow(d, "geCgBonuses",
                       {{"Bonus_ID", pelta::Variant(catalogue)},
                        {"Points", pelta::Variant(120)},
                        {"Note", pelta::Variant("Коледна кампания")}}));
    ASSERT_TRUE(addRow(d, "geCgBonuses",
                       {{"Bonus_ID", pelta::Variant(vouchers)}, {"Points", pelta::Variant(7.5)}}));
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgbonuses WHERE Cg_ID = ?1", pelta::Variant(d->Key())),
        before + 2);
    // Points are kept in ten-thousandths.
    EXPECT_EQ(count("SELECT Points FROM nom_cgbonuses WHERE Note = 'Коледна кампания' AND "
                    "Bonus_ID = ?1",
                    pelta::Variant(catalogue)),
              1200000);
    // Points are stored times 10,000: 120 becomes 1,200,000 above, and 7.5 here becomes 75,000 for
    // the voucher row saved without a note.
    EXPECT_EQ(count("SELECT Points FROM nom_cgbonuses WHERE Bonus_ID = ?1 AND Note IS NULL AND "
                    "Cg_ID = (SELECT ID FROM nom_contragents WHERE Code = '1')",
                    pelta::Variant(vouchers)),
              75000);

    // Opened again, the rows are there; one taken away is gone after the save.
    closeAndReopen();
    d = firstPartner();
    b = g(d, "geCgBonuses");
    ASSERT_TRUE(b->MoveToRow("Note = 'Коледна кампания'"));
    EXPECT_EQ(C2Str(b->CurrentValue("Bonus_ID")), catalogue);
    // After reopening, the stored 1,200,000 reads back as 120.
    EXPECT_EQ(C2Dbl(b->CurrentValue("Points")), 120.0);
    ASSERT_TRUE(b->DeleteRows());
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgbonuses WHERE Note = 'Коледна кампания'"), 0);
}

TEST_F(PartnerTradeListsTest, ADealerTwiceWithoutADepartmentIsRefused) {
    // A person of the own company becomes an active dealer. The lists are reloaded so the
    // Dealer_ID list offers that person.
    const std::string own = text("SELECT Value FROM sys_settings WHERE Name = 'OwnCg_ID'");
    const std::string dealer =
        text("SELECT ID FROM nom_cgpersons WHERE Cg_ID = ?1 ORDER BY rowid LIMIT 1",
             pelta::Variant(own));
    exec("UPDATE nom_cgpersons SET IsOsp = 1, IsActive = 1 WHERE ID = '" + dealer + "'");
    closeAndReopen();
    auto* d = firstPartner();
    // An empty row asks for a dealer and stays current. It then gets the dealer and is accepted.
    EXPECT_FALSE(addRow(d, "geDealersDeps", {}));
    EXPECT_EQ(agent->last().text, "Моля изберете дилър");
    g(d, "geDealersDeps")->editCell("Dealer_ID", pelta::Variant(dealer));
    ASSERT_TRUE(g(d, "geDealersDeps")->commitRow());
    // The same dealer again without a department is refused, and the row stays current.
    EXPECT_FALSE(addRow(d, "geDealersDeps", {{"Dealer_ID", pelta::Variant(dealer)}}));
    EXPECT_EQ(agent->last().title, "Дублиране на запис в дилъри и поделения");
    // With a department it is another row.
    ASSERT_TRUE(addRow(d, "geDepartments", {{"Name", pelta::Variant("Клон")}}));
    const std::string dep = C2Str(g(d, "geDepartments")->CurrentValue("ID"));
    g(d, "geDealersDeps")->editCell("Dep_ID", pelta::Variant(dep));
    ASSERT_TRUE(g(d, "geDealersDeps")->commitRow()) << agent->last().text;
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgdealers WHERE Cg_ID = ?1", pelta::Variant(d->Key())), 2);
}

TEST_F(PartnerTradeListsTest, OneChosenVendorCodePerOwnCompany) {
    const std::string own = text("SELECT Value FROM sys_settings WHERE Name = 'OwnCg_ID'");
    // Partner 5 serves as the second company whose codes are kept.
    const std::string other = partnerId("5");
    auto* d = firstPartner();
    auto code = [&](const std::string& company, const char* text, bool chosen) {
        return addRow(d, "geCgCodes",
                      {{"OwnCg_ID", pelta::Variant(company)},
                       {"Code", pelta::Variant(text)},
                       {"IsDef", pelta::Variant(chosen)}});
    };
    // A code without a company asks for one. The refused row then gets the own company and is
    // kept, not chosen.
    EXPECT_FALSE(addRow(d, "geCgCodes", {{"Code", pelta::Variant("X")}}));
    EXPECT_EQ(agent->last().text, "Моля изберете контрагент");
    g(d, "geCgCodes")->editCell("OwnCg_ID", pelta::Variant(own));
    ASSERT_TRUE(g(d, "geCgCodes")->commitRow());
    ASSERT_TRUE(code(own, "A-1", true));
    ASSERT_TRUE(code(other, "B-1", true));
    ASSERT_TRUE(code(own, "A-2", true));
    // The choice flags are read from the form's CgCodes rows before any save. A-2 took the choice
    // from A-1, and B-1, under another company, keeps its own.
    std::map<std::string, bool> chosen;
    auto rows = d->Rows("CgCodes")->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        chosen[C2Str(rows->value("Code"))] = C2Bool(rows->value("IsDef"));
    EXPECT_FALSE(chosen["A-1"]) << "the own company's later choice took it";
    EXPECT_TRUE(chosen["A-2"]);
    EXPECT_TRUE(chosen["B-1"]) << "another company's choice stands";
}

TEST_F(PartnerTradeListsTest, OneChosenVendorCodePerProductWhateverTheOtherProducts) {
    auto* d = firstPartner();
    const std::string a = text("SELECT ID FROM nom_items WHERE Code = '0000003'"),
                      b = text("SELECT ID FROM nom_items WHERE Code = '0000004'");
    auto code = [&](const std::string& item, const char* text, bool chosen) {
        return addRow(d, "geSupplCodes",
                      {{"Itm_ID", pelta::Variant(item)},
                       {"Code", pelta::Variant(text)},
                       {"IsDef", pelta::Variant(chosen)}});
    };
    ASSERT_TRUE(code(a, "A-1", true)) << agent->last().text;
    ASSERT_TRUE(code(b, "B-1", true));
    ASSERT_TRUE(code(a, "A-2", true));
    ASSERT_TRUE(save(d)) << agent->last().text;
    // The chosen codes are joined in code order, giving A-2,B-1 after the save.
    EXPECT_EQ(text("SELECT group_concat(Code, ',') FROM (SELECT Code FROM nom_itemssupplcodes "
                   "WHERE Cg_ID = ?1 AND IsDef = 1 ORDER BY Code)",
                   pelta::Variant(d->Key())),
              "A-2,B-1")
        << "the product's later choice took its own, another product's stands";
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

class PartnerCellSelectorsTest : public PartnerListsTest {};

TEST_F(PartnerCellSelectorsTest, ADepartmentsPersonIsChosenAmongThePersonsHeldSavedOrNot) {
    auto* d = firstPartner();
    // A person typed now, not saved yet, is offered beside the saved ones.
    ASSERT_TRUE(addRow(d, "gePersons", {{"Name", pelta::Variant("Нова Персона")}}));
    auto* deps = g(d, "geDepartments");
    deps->addRow();
    ASSERT_TRUE(deps->editCell("Name", pelta::Variant("Клон с МОЛ")));
    // The scripted answer is set before the selector opens. It picks the row matching the filter
    // in the list captioned Персони, and pending() returning 0 shows it was used.
    agent->answerSelector("Name = 'Нова Персона'", "Персони");
    deps->showSelector("PrsMolName");
    EXPECT_EQ(agent->pending(), 0u);
    // gePersons still stands on the new person, so its ID is the one the department must hold,
    // with the person's name in PrsMolName.
    const std::string person = C2Str(g(d, "gePersons")->CurrentValue("ID"));
    EXPECT_EQ(C2Str(deps->CurrentValue("PrsMol_ID")), person);
    EXPECT_EQ(C2Str(deps->CurrentValue("PrsMolName")), "Нова Персона");
    ASSERT_TRUE(deps->commitRow()) << agent->last().text;
    // The person a department names is not deleted.
    ASSERT_TRUE(g(d, "gePersons")->MoveToRow("Name = 'Нова Персона'"));
    EXPECT_FALSE(g(d, "gePersons")->DeleteRows());
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(text("SELECT p.Name FROM nom_cgdepartments d JOIN nom_cgpersons p ON p.ID = "
                   "d.PrsMol_ID WHERE d.Name = 'Клон с МОЛ'"),
              "Нова Персона");

    // The selector's "Изчистване" leaves the department without a person.
    ASSERT_TRUE(deps->MoveToRow("Name = 'Клон с МОЛ'"));
    std::string offeredClear;
    // The callback records the clear caption offered and calls clear when one is given. That nulls
    // PrsMol_ID and empties PrsMolName.
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            offeredClear = pick.clearCaption;
            if (pick.clear) pick.clear();
        },
        "Персони");
    deps->showSelector("PrsMolName");
    EXPECT_EQ(offeredClear, "Изчистване");
    EXPECT_TRUE(deps->CurrentValue("PrsMol_ID").isNull());
    EXPECT_EQ(C2Str(deps->CurrentValue("PrsMolName")), "");
    ASSERT_TRUE(deps->commitRow()) << agent->last().text;
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgdepartments WHERE Name = 'Клон с МОЛ' AND "
                    "PrsMol_ID IS NULL"),
              1);

    // A dealer's department is chosen among the partner's departments; the
    // choice cleared in the selector empties it.
    const std::string own = text("SELECT Value FROM sys_settings WHERE Name = 'OwnCg_ID'");
    const std::string dealer =
        text("SELECT ID FROM nom_cgpersons WHERE Cg_ID = ?1 ORDER BY rowid LIMIT 1",
             pelta::Variant(own));
    exec("UPDATE nom_cgpersons SET IsOsp = 1, IsActive = 1 WHERE ID = '" + dealer + "'");
    // The department is saved; the dealer set up above and the reload make it offered in the
    // dealer grid.
    closeAndReopen();
    d = firstPartner();
    auto* dealers = g(d, "geDealersDeps");
    dealers->addRow();
    ASSERT_TRUE(dealers->editCell("Dealer_ID", pelta::Variant(dealer)));
    // The department is chosen in the list captioned Поделения, which fills both DepName and
    // Dep_ID.
    agent->answerSelector("Name = 'Клон с МОЛ'", "Поделения");
    dealers->showSelector("DepName");
    EXPECT_EQ(C2Str(dealers->CurrentValue("DepName")), "Клон с МОЛ");
    EXPECT_EQ(C2Str(dealers->CurrentValue("Dep_ID")),
              text("SELECT ID FROM nom_cgdepartments WHERE Name = 'Клон с МОЛ'"));
    ASSERT_TRUE(dealers->commitRow()) << agent->last().text;
    ASSERT_TRUE(save(d)) << agent->last().text;
    EXPECT_EQ(text("SELECT dp.Name FROM nom_cgdealers c JOIN nom_cgdepartments dp ON dp.ID = "
                   "c.Dep_ID WHERE c.Dealer_ID = ?1",
                   pelta::Variant(dealer)),
              "Клон с МОЛ");
}

TEST_F(PartnerCellSelectorsTest, AProductCellOfTheTradeListsFillsTheRowFromTheItemsList) {
    auto* d = firstPartner();
    auto* codes = g(d, "geItemsCodes");
    codes->addRow();
    // Choosing product 0000003 in the ItemName selector fills the product's code, ID and base
    // measure into the row.
    agent->answerSelector("Code = '0000003'", "Продукти");
    codes->showSelector("ItemName");
    EXPECT_EQ(C2Str(codes->CurrentValue("ItemCode")), "0000003");
    EXPECT_EQ(C2Str(codes->CurrentValue("Itm_ID")),
              text("SELECT ID FROM nom_items WHERE Code = '0000003'"));
    // The product's base measure comes with it.
    EXPECT_EQ(C2Str(codes->CurrentValue("Measure_ID")),
              text("SELECT Measure_ID FROM nom_items WHERE Code = '0000003'"));
    ASSERT_TRUE(codes->editCell("Code", pelta::Variant("К-3")));
    ASSERT_TRUE(codes->commitRow()) << agent->last().text;
    // A price's product brings its first barcode and its group as well.
    auto* prices = g(d, "gePriceList");
    prices->addRow();
    agent->answerSelector("Code = '0000003'", "Продукти");
    prices->showSelector("ItemName");
    // In a price row the same choice also brings the product's first barcode by rowid and the name
    // of its group value.
    EXPECT_EQ(C2Str(prices->CurrentValue("Code")), "0000003");
    EXPECT_EQ(C2Str(prices->CurrentValue("BarCode1")),
              text("SELECT b.BarCode FROM nom_itemsbarcodes b JOIN nom_items i ON i.ID = b.Itm_ID "
                   "WHERE i.Code = '0000003' ORDER BY b.rowid LIMIT 1"));
    // The barcode must not be empty, so the equality above is not met by two empty strings.
    EXPECT_FALSE(C2Str(prices->CurrentValue("BarCode1")).empty());
    EXPECT_EQ(C2Str(prices->CurrentValue("DimValueName")),
              text("SELECT v.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                   "WHERE i.Code = '0000003'"));
    prices->editCell("PriceList_ID", pelta::Variant(text("SELECT ID FROM nom_pricelisttypes "
                                                         "ORDER BY rowid LIMIT 1")));
    prices->editCell("Currency_ID",
                     pelta::Variant(text("SELECT ID FROM nom_currencies WHERE Code = 'BGN'")));
    ASSERT_TRUE(prices->commitRow()) << agent->last().text;
    // Typed into the cell, a code finds its product at once.
    auto* quantities = g(d, "geCgMinQuo");
    quantities->addRow();
    agent->clear();
    // The text /0000004 is passed to the selector and finds the product without raising a prompt.
    quantities->showSelector("ItemName", "/0000004");
    EXPECT_TRUE(agent->prompts().empty()) << agent->last().text;
    EXPECT_EQ(C2Str(quantities->CurrentValue("ItemCode")), "0000004");
    ASSERT_TRUE(quantities->editCell("MinQuantity", pelta::Variant(2)));
    ASSERT_TRUE(quantities->editCell("MaxQuantity", pelta::Variant(5)));
    ASSERT_TRUE(quantities->commitRow()) << agent->last().text;
    ASSERT_TRUE(save(d)) << agent->last().text;
    // The saved code row pairs product 0000003 with the code К-3 typed for it.
    EXPECT_EQ(text("SELECT i.Code || '|' || c.Code FROM nom_cgitemscodes c JOIN nom_items i ON "
                   "i.ID = c.Itm_ID WHERE c.Cg_ID = ?1",
                   pelta::Variant(d->Key())),
              "0000003|К-3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_cgminquo q JOIN nom_items i ON i.ID = q.Itm_ID "
                    "WHERE q.Cg_ID = ?1 AND i.Code = '0000004'",
                    pelta::Variant(d->Key())),
              1);
}

}  // namespace
}  // namespace screentest
