// The partners' list as a host and a document screen use it: its grid, the
// filter tree, the quick filter with typed text of any kind, the selector
// contract, and the commands that open other editors.
#include "framework/siblings.h"
#include "partners_support.h"

namespace screentest {
namespace {

class PartnersListTest : public PartnersScreenTest {};

// The expected row count is read from the same nom_contragents table rather than fixed, so editing
// the fixture data does not break this check.
TEST_F(PartnersListTest, OpensWithEveryPartnerItsColumnsMenuAndTree) {
    auto* g = listGrid();
    EXPECT_EQ(g->rowCount(), count("SELECT COUNT(*) FROM nom_contragents"));
    auto columns = g->Columns();
    // 51 columns are fixed and one follows per partner dimension. The fixture has two dimensions,
    // groups and region, so 53 in all, with the first dimension column at index 51. A dimension
    // added to the data changes this count and the index checks on the dimension columns.
    ASSERT_EQ(columns.size(), 51u + 2u) << "a column per partner dimension";
    EXPECT_EQ(columns[0].Caption, "Икона");
    EXPECT_EQ(columns[38].Key, "PosCards");
    EXPECT_EQ(columns[14].Format, "#,##0.00######");
    EXPECT_EQ(columns[51].Caption, "Групи");
    // ID is still a column of the grid, since MoveToRow and CurrentValue("ID") use it in other
    // tests; it is only hidden.
    EXPECT_FALSE(g->columnVisible("ID"));

    auto* f = form(list->FormExtender());
    ASSERT_NE(f->command(kCmdNew), nullptr);
    EXPECT_EQ(f->command(kCmdNew)->caption, "Нов контрагент...\tCtrl+N");
    EXPECT_EQ(f->command(kCmdOpen)->tooltip, "Редакция на контрагент (Ctrl+O)");
    EXPECT_EQ(f->command(kCmdDeleteInactive)->tooltip, "Изтриване на неактивен контрагент (Del)");
    // The hint names the prefixes that QuickFilterSearchesNamesCodesAndAddressesAsTyped exercises:
    // '/' for codes and '//' for addresses and numbers.
    EXPECT_EQ(quickFilter()->hint(),
              "(префикс '/' за търсене по код, '//' за търсене по адрес и др.)");

    // FilterTree hands back a base type. The cast checks that it is a TreeExtender, whose nodes()
    // list is needed to pick out the roots.
    auto* tree = dynamic_cast<pelta::fw::TreeExtender*>(list->FilterTree());
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> roots;
    // A root is a node with an empty parentKey. The roots are collected in the order nodes() gives
    // them, which is the order compared below.
    for (const auto& n : tree->nodes())
        if (n.parentKey.empty()) roots.push_back(n.text);
    EXPECT_EQ(roots, (std::vector<std::string>{"(Всички)", "Тип", "Дименсии", "Медия дименсии"}));
    // The "all" node is selected on opening, so the grid starts unfiltered; the filter test
    // returns to it to restore the full count.
    EXPECT_EQ(tree->SelectedKey(), "all");
    // Index 0 names the set of partner dimensions, and 1 and 2 name each dimension in turn. Past
    // the last one, at 3 with two dimensions, the answer is an empty string.
    EXPECT_EQ(list->GetColumnName(0), "Дименсии на контрагенти");
    EXPECT_EQ(list->GetColumnName(1), "Групи");
    EXPECT_EQ(list->GetColumnName(2), "Регион");
    EXPECT_EQ(list->GetColumnName(3), "");
}

// Tree node keys are "type:" plus a type ID, "val:" plus a dimension value ID, or "all";
// SelectNode refilters the grid at once.
TEST_F(PartnersListTest, TheTreeFiltersByTypeAndByDimensionValue) {
    auto* tree = list->FilterTree();
    const auto all = listGrid()->rowCount();
    ASSERT_TRUE(tree->SelectNode("type:" + typeId("EM")));
    EXPECT_EQ(listGrid()->rowCount(),
              count("SELECT COUNT(*) FROM nom_contragents WHERE CgType_ID = ?1",
                    pelta::Variant(typeId("EM"))));

    const std::string plovdiv = text("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Пловдив'");
    ASSERT_TRUE(tree->SelectNode("val:" + plovdiv));
    EXPECT_EQ(listGrid()->rowCount(),
              count("SELECT COUNT(*) FROM nom_cgdimlinks WHERE DimValue_ID = ?1",
                    pelta::Variant(plovdiv)));
    // The caption names the value followed by its dimension's code in parentheses.
    EXPECT_EQ(list->GroupCaption(), "Пловдив (REG)");

    // A value of several: partners holding it among others match too.
    const std::string key = text("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Ключови клиенти'");
    // Groups is a dimension of several values, yet the count of its links still equals the rows
    // shown. A partner holding this value beside others is listed once.
    ASSERT_TRUE(tree->SelectNode("val:" + key));
    EXPECT_EQ(
        listGrid()->rowCount(),
        count("SELECT COUNT(*) FROM nom_cgdimlinks WHERE DimValue_ID = ?1", pelta::Variant(key)));
    // Several values, one given as a path.
    const std::string both = list->GroupClause("Регион\\Пловдив\x01Варна");
    EXPECT_NE(both.find(" OR "), std::string::npos);
    EXPECT_EQ(list->GroupCaption(), "Пловдив (REG), Варна (REG)");

    // Selecting "all" again must give back exactly the count taken before any filter.
    ASSERT_TRUE(tree->SelectNode("all"));
    EXPECT_EQ(listGrid()->rowCount(), all);
}

TEST_F(PartnersListTest, QuickFilterSearchesNamesCodesAndAddressesAsTyped) {
    // The name and address get quotes, %, * and brackets, characters that SQL LIKE patterns or
    // wildcard matching would treat specially.
    exec(
        "UPDATE nom_contragents SET Name = 'Кафе ''Луна'' 50% *отстъпка*', "
        "Address = 'гр. Видин, ул. Дунав [2]' WHERE Code = '2'");
    // The list holds the rows it read before the update, so it is refreshed to see the new name
    // and address.
    list->FormExtender()->Execute(kCmdRefresh);

    // Quotes, wildcards and brackets are the text itself.
    EXPECT_EQ(filtered("'Луна' 50%"), 1);
    EXPECT_EQ(filtered("*отстъпка*"), 1);
    // "50%*" finds nothing because the name has a space between "50%" and "*". The asterisk is
    // matched as itself and not as "any text".
    EXPECT_EQ(filtered("50%*"), 0);
    EXPECT_EQ(filtered("'"), 1);
    EXPECT_EQ(filtered("//Дунав [2]"), 1);
    EXPECT_EQ(filtered("//[2]"), 1);
    // Were brackets a character class, "[*]" would match "[2]"; the zero shows they are taken
    // literally.
    EXPECT_EQ(filtered("//[*]"), 0);
    // "/" searches codes.
    EXPECT_EQ(filtered("/1"), count("SELECT COUNT(*) FROM nom_contragents WHERE Code LIKE '%1%'"));
    // "//" searches addresses and numbers; numbers from their start only.
    EXPECT_EQ(filtered("//Пловдив"),
              count("SELECT COUNT(*) FROM nom_contragents c LEFT JOIN nom_cgaddresses a ON "
                    "a.ID = c.DeliveryAddress_ID WHERE c.Address LIKE '%Пловдив%' OR "
                    "a.Name LIKE '%Пловдив%'"));
    // Bulstat numbers match from their start only. The first six characters find partner 1, while
    // the text from the fourth character on finds no one.
    const std::string bulstat = text("SELECT Bulstat FROM nom_contragents WHERE Code = '1'");
    EXPECT_EQ(filtered("//" + bulstat.substr(0, 6)), 1);
    EXPECT_EQ(filtered("//" + bulstat.substr(3)), 0);
    // "//*number" finds a whole loyalty card, never a part of one.
    const std::string cards = text("SELECT PosCards FROM nom_contragents WHERE Code = '4'");
    ASSERT_GE(cards.size(), 10u);
    const std::string card = cards.substr(1, 8);
    EXPECT_EQ(filtered("//*" + card), 1);
    EXPECT_EQ(filtered("//*" + card.substr(0, 7)), 0);
    EXPECT_EQ(filtered("//" + card.substr(0, 7)), 1);
    // Nothing after the prefix filters nothing.
    EXPECT_EQ(list->FindClause("/"), "");
    EXPECT_EQ(list->FindClause("//"), "");
    EXPECT_EQ(filtered(""), count("SELECT COUNT(*) FROM nom_contragents"));
}

TEST_F(PartnersListTest, LoyaltyCardsAndContactPhonesAreShownAsText) {
    // PosCardsText splits on \x7F, drops empty pieces and joins the rest with "; ". Text with no
    // separator, such as "я" or "x", gives nothing.
    EXPECT_EQ(ctxContragents::PosCardsText("\x7F"
                                           "1234\x7F"
                                           "5678\x7F"),
              "1234; 5678");
    EXPECT_EQ(ctxContragents::PosCardsText("\x7F"
                                           "1234\x7F"),
              "1234");
    EXPECT_EQ(ctxContragents::PosCardsText("\x7F\x7F"), "");
    EXPECT_EQ(ctxContragents::PosCardsText("\x7F"), "");
    EXPECT_EQ(ctxContragents::PosCardsText("я"), "") << "one character, two bytes";
    EXPECT_EQ(ctxContragents::PosCardsText(""), "");
    EXPECT_EQ(ctxContragents::PosCardsText("\x7Fкарта\x7F"), "карта");

    // A stored value without separators shows as empty in the grid too, as the row of code 5
    // checks below.
    exec("UPDATE nom_contragents SET PosCards = 'x' WHERE Code = '5'");
    list->FormExtender()->Execute(kCmdRefresh);
    auto* g = list->GridExtender();
    ASSERT_TRUE(g->MoveToRow("Code = '4'"));
    const std::string cards = text("SELECT PosCards FROM nom_contragents WHERE Code = '4'");
    // Worked example: card one is at bytes 1..8, the separator at 9, card two at 10..17, shown as
    // "card1; card2".
    EXPECT_EQ(C2Str(g->CurrentValue("PosCards")), cards.substr(1, 8) + "; " + cards.substr(10, 8));
    ASSERT_TRUE(g->MoveToRow("Code = '5'"));
    EXPECT_EQ(C2Str(g->CurrentValue("PosCards")), "");

    // The contact phones column puts the work phone before the mobile, joined by "; ".
    exec("UPDATE nom_cgpersons SET PhoneWork = '02 123' WHERE Cg_ID = '" + partnerId("1") + "'");
    list->FormExtender()->Execute(kCmdRefresh);
    ASSERT_TRUE(g->MoveToRow("Code = '1'"));
    const std::string mobile = text("SELECT PhoneMobile FROM nom_cgpersons WHERE Cg_ID = ?1",
                                    pelta::Variant(partnerId("1")));
    EXPECT_EQ(C2Str(g->CurrentValue("ContactPhones")), "02 123; " + mobile);
    // The preview shows the current row.
    EXPECT_NE(C2Str(list->FormExtender()->ControlValue("fraPreview")).find("\r\n"),
              std::string::npos);
}

TEST_F(PartnersListTest, QuickFindResolvesTextToExactlyOnePartner) {
    // An apostrophe in a name, one exact name "Мол" and one longer "Мол Център" are set up for the
    // cases below.
    exec(
        "UPDATE nom_contragents SET Name = 'Д''Артанян' WHERE Code = '3';"
        "UPDATE nom_contragents SET Name = 'Мол' WHERE Code = '5';"
        "UPDATE nom_contragents SET Name = 'Мол Център' WHERE Code = '6';");
    list->FormExtender()->Execute(kCmdRefresh);
    pelta::Variant row, id, name, item;
    // Each lookup starts from Reset. On success exactly one item must come out of GetNextItem, and
    // it must be the row QuickFind reported.
    auto chosenName = [&](const std::string& typed) -> std::string {
        list->Reset();
        if (!list->QuickFind(typed, row)) return "<none>";
        EXPECT_TRUE(list->GetNextItem(id, name, item));
        EXPECT_EQ(item, row);
        EXPECT_FALSE(list->GetNextItem(id, name, item)) << "one row chosen";
        return C2Str(name);
    };
    // A partner's ID typed as text resolves to that partner.
    EXPECT_EQ(chosenName(partnerId("7")), text("SELECT Name FROM nom_contragents WHERE Code='7'"));
    EXPECT_EQ(chosenName("Д'Артанян"), "Д'Артанян");
    EXPECT_EQ(chosenName("д'арт"), "Д'Артанян") << "part of the name, without regard to case";
    // An exact name is chosen even though two names contain the text; without an exact match,
    // several hits give none.
    EXPECT_EQ(chosenName("Мол"), "Мол") << "the exact name wins over two partial ones";
    EXPECT_EQ(chosenName("/6"), "Мол Център");
    EXPECT_EQ(chosenName("/"), "<none>");
    EXPECT_EQ(chosenName("//"), "<none>");
    EXPECT_EQ(chosenName("Трейд"), "<none>") << "several partners";
    EXPECT_EQ(chosenName("*"), "<none>");
    const std::string bulstat = text("SELECT Bulstat FROM nom_contragents WHERE Code = '8'");
    EXPECT_EQ(chosenName("//" + bulstat), text("SELECT Name FROM nom_contragents WHERE Code='8'"));
    // Reset hands the chosen rows out again.
    ASSERT_TRUE(list->QuickFind("/6", row));
    EXPECT_TRUE(list->GetNextItem(id, name, item));
    EXPECT_EQ(id.toString(), partnerId("6"));
    EXPECT_TRUE(list->Reset());
    EXPECT_TRUE(list->GetNextItem(id, name, item));
}

TEST_F(PartnersListTest, RestrictionsRefetchOnlyWhenTheyChange) {
    // connection->calls counts server reads by name; this baseline shows which restrictions cause
    // a new read.
    const int reads = connection->calls["GetNomContragents"];
    pelta::Variant current, search, result;
    const std::string people = typeId("NP") + "\x01" + typeId("EM");

    // An empty type restriction matching the current one needs no refetch, so ShowSelect reads
    // nothing.
    EXPECT_TRUE(list->InitCgType("", ""));
    EXPECT_FALSE(list->NeedsRefetch());
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(connection->calls["GetNomContragents"], reads);

    // Types are joined by \x01. A changed set marks a refetch that costs one read, and setting the
    // same set again marks none.
    EXPECT_TRUE(list->InitCgType(people, ""));
    EXPECT_TRUE(list->NeedsRefetch());
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(connection->calls["GetNomContragents"], reads + 1);
    EXPECT_FALSE(list->NeedsRefetch());
    EXPECT_EQ(listGrid()->rowCount(),
              count("SELECT COUNT(*) FROM nom_contragents c JOIN nom_cgtypes t ON "
                    "t.ID = c.CgType_ID WHERE t.Code IN ('NP', 'EM')"));
    EXPECT_TRUE(list->InitCgType(people, ""));
    EXPECT_FALSE(list->NeedsRefetch());

    const std::string varna = text("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Варна'");
    EXPECT_TRUE(list->InitCgType("", ""));
    // With a region value set, every row's REG column holds that value; the rows are walked on a
    // clone of the recordset.
    EXPECT_TRUE(list->InitDimValue({}, varna));
    EXPECT_TRUE(list->NeedsRefetch());
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    auto rows = list->ListRecordset()->clone();
    ASSERT_GT(rows->recordCount(), 0);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        EXPECT_EQ(rows->value("REG").toString(), "Варна");
    // Setting a media dimension and value also marks a refetch.
    EXPECT_TRUE(list->InitMedia("{00000000-0000-0000-0000-000000000001}", "x"));
    EXPECT_TRUE(list->NeedsRefetch());

    // A media dimension's value restricts the list as well: no partner has
    // that one; partners of Ruse have the region's value.
    EXPECT_TRUE(list->InitDimValue({}, {}));
    // With a restriction no partner meets, ShowSelect returns false and leaves an empty recordset.
    EXPECT_FALSE(list->ShowSelect(current, search, result)) << "nothing to choose";
    EXPECT_EQ(list->ListRecordset()->recordCount(), 0);
    const std::string region = text("SELECT ID FROM nom_cgdimensions WHERE Code = 'REG'");
    const std::string ruse = text("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Русе'");
    // InitMedia takes a dimension ID and a value ID. Here the region and Ruse give the partners
    // linked to Ruse.
    EXPECT_TRUE(list->InitMedia(region, ruse));
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(
        list->ListRecordset()->recordCount(),
        count("SELECT COUNT(*) FROM nom_cgdimlinks WHERE DimValue_ID = ?1", pelta::Variant(ruse)));
}

TEST_F(PartnersListTest, TheThumbnailIsThePictureOfTheDefaultAttachment) {
    auto* g = listGrid();
    ASSERT_TRUE(g->MoveToRow("Code = '2'"));
    // fetchData reads a column by bookmark. Partner 2's default attachment has an 8-byte picture
    // and partner 3 has none, so the value is null.
    EXPECT_EQ(g->fetchData(g->CurrentBookmark(), "MediaThumbPreview").bytes().size(), 8u);
    EXPECT_EQ(g->CurrentValue("NumAttachments").toLong(), 2);
    ASSERT_TRUE(g->MoveToRow("Code = '3'"));
    EXPECT_TRUE(g->fetchData(g->CurrentBookmark(), "MediaThumbPreview").isNull());
}

TEST_F(PartnersListTest, ShowSelectAnswersTheFoundOrTheChosenRows) {
    pelta::Variant current, search("/7"), result;
    // The search "/7" matches code 7, and the result is that partner's ID.
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(result.toString(), partnerId("7"));

    // Not found: the list stands filtered on the current value.
    current = pelta::Variant(partnerId("9"));
    search = pelta::Variant();
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(result.toString(), partnerId("9"));

    // Rows the person marked are chosen, in order.
    auto* g = list->GridExtender();
    std::vector<pelta::Variant> marks;
    for (const char* code : {"2", "3"}) {
        ASSERT_TRUE(g->MoveToRow("Code = '" + std::string(code) + "'"));
        marks.push_back(g->CurrentBookmark());
    }
    // Marked rows win over the current value. Their IDs are joined by \x01 in the order marked,
    // and GetNextItem walks them, then returns false.
    g->SetSelectedBookmarks(marks);
    ASSERT_TRUE(list->ShowSelect(current, search, result));
    EXPECT_EQ(result.toString(), partnerId("2") + "\x01" + partnerId("3"));
    pelta::Variant id, name, item;
    EXPECT_TRUE(list->GetNextItem(id, name, item));
    EXPECT_TRUE(list->GetNextItem(id, name, item));
    EXPECT_EQ(id.toString(), partnerId("3"));
    EXPECT_FALSE(list->GetNextItem(id, name, item));
}

TEST_F(PartnersListTest, EmployeesOpenInTheSalariesEditorAndWhatCannotBeMadeIsNamed) {
    auto* g = list->GridExtender();
    std::vector<pelta::Variant> marks;
    for (const char* code : {"2", "3"}) {
        ASSERT_TRUE(g->MoveToRow("Code = '" + std::string(code) + "'"));
        marks.push_back(g->CurrentBookmark());
    }
    g->SetSelectedBookmarks(marks);
    // Opening two marked rows must raise no "cannot create form" prompt.
    list->FormExtender()->Execute(kCmdOpen);
    // Several rows open the editor of several partners (tried on its own).
    for (const auto& p : agent->prompts())
        EXPECT_EQ(p.text.find("Невъзможно създаване на форма"), std::string::npos) << p.text;

    // An employee's row, command 124 on a partner and 126 open the salaries'
    // editor: on the row's record, on a new one.
    pelta::fw::clearSiblingCalls();
    g->SetSelectedBookmarks({});
    ASSERT_TRUE(g->MoveToRow("CgType_ID = '" + typeId("EM") + "'"));
    const std::string employee = C2Str(g->CurrentValue("ID"));
    list->FormExtender()->Execute(kCmdOpen);
    ASSERT_TRUE(g->MoveToRow("Code = '4'"));
    list->FormExtender()->Execute(ctxContragents::kCmdEditEmployee);
    list->FormExtender()->Execute(ctxContragents::kCmdNewEmployee);
    std::vector<std::string> shown;
    for (const auto& c : pelta::fw::siblingCalls()) {
        EXPECT_EQ(c.progId, "PeltaSalaries15.frmEmployeesDetails");
        // ShowDocument's first argument is an ID filter for an existing employee, or empty for a
        // new one.
        if (c.member == "ShowDocument") shown.push_back(C2Str(c.args.at(0)));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ID='" + employee + "'",
                                               "ID='" + partnerId("4") + "'", ""}));

    // Without the salaries library the user is told.
    pelta::fw::services()->refuseObject("PeltaSalaries15.frmEmployeesDetails");
    agent->clear();
    list->FormExtender()->Execute(ctxContragents::kCmdNewEmployee);
    EXPECT_EQ(agent->last().text,
              "Невъзможно създаване на форма PeltaSalaries15.frmEmployeesDetails");

    // One partner opens the partner editor.
    ASSERT_NE(openPartner("1"), nullptr);
    EXPECT_EQ(details->Key(), partnerId("1"));
}

TEST_F(PartnersListTest, PreviewPaneIsToggledAndKeptPerUser) {
    EXPECT_TRUE(list->PreviewPane());
    list->FormExtender()->Execute(ctxContragents::kCmdPreview);
    EXPECT_FALSE(list->PreviewPane());
    // Toggling stores 0 under PreviewPane; the 1 passed is only the default for a missing setting.
    EXPECT_EQ(list->FormExtender()->GetSetting("PreviewPane", pelta::Variant(1)).toLong(), 0);
}

TEST_F(PartnersListTest, DeleteInactiveRemovesOnlyInactivePartners) {
    // The first inactive code is marked together with active partner 1, so the deletion must skip
    // the active one.
    const std::string inactive = text("SELECT Code FROM nom_contragents WHERE IsActive = 0");
    ASSERT_FALSE(inactive.empty());
    auto* g = list->GridExtender();
    std::vector<pelta::Variant> marks;
    ASSERT_TRUE(g->MoveToRow("Code = '" + inactive + "'"));
    marks.push_back(g->CurrentBookmark());
    ASSERT_TRUE(g->MoveToRow("Code = '1'"));
    marks.push_back(g->CurrentBookmark());
    g->SetSelectedBookmarks(marks);
    const auto before = count("SELECT COUNT(*) FROM nom_contragents");
    // The confirmation is answered yes ahead of time; exactly one partner goes, and the grid count
    // shows the list was read again.
    agent->answer(vbYes, "Желаете ли да изтриете избраните неактивни номенклатури?");
    list->FormExtender()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents"), before - 1);
    EXPECT_EQ(listGrid()->rowCount(), before - 1) << "the list was read again";
}

class PartnersWithoutRightsTest : public PartnersScreenTest {
protected:
    // ScreenTest::SetUp is called directly instead of PartnersScreenTest's. The test then connects
    // as a new user with no group and opens the list itself.
    void SetUp() override {
        ScreenTest::SetUp();
        exec(
            "INSERT INTO sec_users (ID, Name, IsActive) VALUES "
            "('{11111111-2222-3333-4444-555555555555}', 'guest', 1)");
        connect("guest");
        openPartners();
    }
};

TEST_F(PartnersWithoutRightsTest, TheNoteStandsInPlaceOfTheGrid) {
    EXPECT_EQ(C2Str(list->FormExtender()->ControlValue("ctxInfoNote1")),
              "Недостатъчни права за извършване на операция");
    // Without rights no recordset is made, and the note takes the grid's place.
    EXPECT_FALSE(list->ListRecordset());
}

// A user who may see the list but not open its records.
class PartnersListOnlyTest : public PartnersScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Rights = 1 for the Operators group on this screen lets them list partners but not open
        // them.
        exec(
            "UPDATE sec_grouprights SET Rights = 1 WHERE Screen = 'ctxContragents' AND Group_ID = "
            "(SELECT ID FROM sec_groups WHERE Name = 'Operators')");
        connect("operator");
        openPartners();
    }
};

TEST_F(PartnersListOnlyTest, RecordsAreListedButNoneOpens) {
    EXPECT_EQ(listGrid()->rowCount(), count("SELECT COUNT(*) FROM nom_contragents"));
    ASSERT_TRUE(list->GridExtender()->MoveToRow("Code = '3'"));
    agent->clear();
    list->FormExtender()->Execute(kCmdOpen);
    list->FormExtender()->Execute(kCmdNew);
    // Neither Open nor New makes an editor, asks anything or reads partner details from the
    // server.
    EXPECT_EQ(openedDetails(), nullptr) << "no editor is made";
    EXPECT_TRUE(agent->prompts().empty());
    EXPECT_EQ(connection->calls["GetNomContragentsDetails"], 0);
}

}  // namespace
}  // namespace screentest
