// The dimensions list control created through the registry and driven as the
// framework drives it, over the real service: new lists and their names, a
// list deleted with its values, the checks of values and dimensions, values
// moved by a drop on a list's node and by the keyboard's command, and the
// refusals of a save shown on the value they name.
#include <regex>

#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/dimensions/ctxDimensions.h"
#include "library/dimensions/frmDimValuesDetails.h"
#include "library/dimensions/frmDimValuesSelector.h"
#include "screen_support.h"

namespace screentest {
namespace {

class DimensionsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        open();
    }
    void TearDown() override {
        close();
        ScreenTest::TearDown();
    }
    void open() {
        listObject = openList("PeltaNom15.ctxDimensions");
        dims = pelta::Ref<ctxDimensions>(pelta::query<ctxDimensions>(listObject.get()));
        ASSERT_TRUE(dims);
        ASSERT_TRUE(dims->FormExtender()->Refresh());
    }
    void close() {
        if (dims) dims->Terminate();
        dims.reset();
        listObject.reset();
    }

    pelta::fw::FormExtender* f() { return form(dims->FormExtender()); }
    pelta::fw::GridExtender* g() { return grid(dims->GridExtender()); }
    pelta::fw::TreeExtender* tree() {
        return dynamic_cast<pelta::fw::TreeExtender*>(dims->ListsTree());
    }
    std::string listKey(const std::string& name) {
        auto lists = dims->DimLists()->clone();
        return lists->find("Name = '" + name + "'") ? lists->value("ID").toString() : "";
    }
    std::string valueKey(const std::string& name) {
        auto values = dims->DimValues()->clone();
        return values->find("Name = '" + name + "'") ? values->value("ID").toString() : "";
    }
    std::vector<std::string> nodesUnder(const std::string& parent) {
        std::vector<std::string> out;
        for (const auto& n : tree()->nodes())
            if (n.parentKey == parent) out.push_back(n.text);
        return out;
    }
    void newList(const std::string& name) {
        agent->answerInput(pelta::Variant(name), "Име на нов списък");
        f()->Execute(kCmdNew);
    }
    bool addRow(std::initializer_list<std::pair<const char*, pelta::Variant>> values) {
        if (!g()->commitRow()) return false;
        g()->addRow();
        for (const auto& [column, value] : values)
            EXPECT_TRUE(g()->editCell(column, value)) << column;
        return g()->commitRow();
    }
    bool standOn(const std::string& name) {
        return g()->commitRow() && g()->MoveToRow("Name = '" + name + "'");
    }
    // The person drags the values named onto the node `key`.
    bool drag(std::vector<std::string> names, const std::string& key) {
        std::vector<pelta::Variant> marks;
        auto rows = g()->view()->clone();
        for (const std::string& n : names) {
            rows->moveFirst();
            EXPECT_TRUE(rows->find("Name = '" + n + "'")) << n;
            marks.push_back(rows->bookmark());
        }
        g()->SetMultiSelect(true);
        g()->SetSelectedBookmarks(marks);
        PeltaNom15::DragData data;
        if (!g()->startDrag(data)) return false;
        EXPECT_EQ(data.Format, "Dimensions Clipboard Format");
        return tree()->drop(key, data);
    }
    bool save() {
        f()->Execute(kCmdSave);
        bool modified = false;
        f()->Events().IsModified(modified);
        return !modified;
    }
    std::string stored(const std::string& name) {
        auto v = scalar(
            "SELECT l.Name || '|' || COALESCE(p.Name, '-') || '|' || v.Level FROM nom_dimvalues v "
            "JOIN nom_dimlists l ON l.ID = v.DimList_ID LEFT JOIN nom_dimvalues p ON p.ID = v.P_ID "
            "WHERE v.Name = ?1",
            pelta::Variant(name));
        return v.isNull() ? "<none>" : v.toString();
    }
    // Two lists of the person's own: "Цветове" with "Топли" > "Червен" and
    // "Синьо", and "Размери" empty; saved.
    void seedColours() {
        newList("Цветове");
        ASSERT_TRUE(addRow({{"Name", pelta::Variant("Топли")}}));
        ASSERT_TRUE(addRow({{"Name", pelta::Variant("Синьо")}, {"Code", pelta::Variant("B1")}}));
        ASSERT_TRUE(addRow(
            {{"Name", pelta::Variant("Червен")}, {"P_ID", pelta::Variant(valueKey("Топли"))}}));
        newList("Размери");
        ASSERT_TRUE(save());
        ASSERT_EQ(stored("Червен"), "Цветове|Топли|1");
    }

    pelta::ObjectRef listObject;
    pelta::Ref<ctxDimensions> dims;
};

TEST_F(DimensionsTest, ListsAreNamedInTurnAndSurviveAReopen) {
    EXPECT_EQ(nodesUnder(ctxDimensions::kRootLists), std::vector<std::string>{"Групи продукти"});
    EXPECT_EQ(nodesUnder("Dims"), (std::vector<std::string>{"Контрагенти", "Продукти и материали",
                                                            "Договори", "Поделения", "Машини"}));
    // The values of the first list are shown.
    EXPECT_EQ(g()->rowCount(), 5);

    const char* kProposed[] = {"Нов списък", "Нов списък [2]", "Нов списък [3]"};
    for (const char* proposed : kProposed) {
        agent->answerInput(pelta::Variant(proposed));
        f()->Execute(kCmdNew);
        EXPECT_EQ(agent->last().value.toString(), proposed);
        EXPECT_EQ(agent->last().title, "Потребителски дименсии");
        EXPECT_EQ(tree()->SelectedKey(), listKey(proposed));
        EXPECT_EQ(g()->rowCount(), 0);
    }
    // An empty answer adds nothing.
    agent->answerInput(pelta::Variant(""));
    f()->Execute(kCmdNew);
    EXPECT_EQ(dims->DimLists()->recordCount(), 4);
    ASSERT_TRUE(save());
    close();
    open();
    EXPECT_EQ(nodesUnder(ctxDimensions::kRootLists),
              (std::vector<std::string>{"Групи продукти", "Нов списък", "Нов списък [2]",
                                        "Нов списък [3]"}));
    // Who made the list and when, as a person reads them: no key.
    ASSERT_TRUE(tree()->SelectNode(listKey("Нов списък [2]")));
    agent->answer(vbOK);
    f()->Execute(ctxDimensions::kCmdInfo);
    const std::string info = agent->last().text;
    EXPECT_EQ(agent->last().caption, "Нов списък [2]");
    EXPECT_TRUE(std::regex_match(info, std::regex("Създаден на: \\d\\d\\.\\d\\d\\.\\d{4} "
                                                  "\\d\\d:\\d\\d\r\nСъздаден от: Administrator\r\n"
                                                  "Променен на: .*\r\nПроменен от: Administrator")))
        << info;
}

TEST_F(DimensionsTest, ADeletedListTakesItsValuesAndTheNextNodeIsChosen) {
    seedColours();
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    agent->answer(vbYes, "Желаете ли да изтриете списък Цветове?");
    f()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(tree()->SelectedKey(), listKey("Размери"));
    // The last list: the one before it.
    agent->answer(vbYes, "Желаете ли да изтриете списък Размери?");
    f()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(tree()->SelectedKey(), listKey("Групи продукти"));
    ASSERT_TRUE(save());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_dimlists"), 1);
    EXPECT_EQ(stored("Червен"), "<none>");
    EXPECT_EQ(stored("Топли"), "<none>");
}

TEST_F(DimensionsTest, AValueNameIsUniqueUnderItsParentInEveryListButNotAgainstItself) {
    seedColours();
    ASSERT_TRUE(tree()->SelectNode(listKey("Размери")));
    EXPECT_FALSE(addRow({{"Name", pelta::Variant("Напитки")}}));
    EXPECT_EQ(agent->last().text, "Стойност с това име вече е въведена в списък 'Групи продукти'.");
    EXPECT_EQ(agent->last().title, "Дублиране на стойност");
    ASSERT_TRUE(g()->editCell("Name", pelta::Variant("Сокове")));
    ASSERT_TRUE(g()->commitRow());
    // Under a parent the name is free; a row changed keeps its own name.
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    ASSERT_TRUE(
        addRow({{"Name", pelta::Variant("Синьо")}, {"P_ID", pelta::Variant(valueKey("Топли"))}}));
    ASSERT_TRUE(standOn("Топли"));
    EXPECT_TRUE(g()->editCell("Code", pelta::Variant("T1")));
    EXPECT_TRUE(g()->commitRow());
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("Сокове"), "Размери|-|0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_dimvalues WHERE Name = 'Синьо'"), 2);
}

TEST_F(DimensionsTest, AValueInUseIsNotDeletedAndTheMessageCountsItsUses) {
    seedColours();
    // "Синьо" carried by one product (a value of a dimension over its list).
    const std::string item = scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
    execute(
        "INSERT INTO nom_dimensions (ID, Name, Type, ValueType, DimList_ID) VALUES "
        "('{D3000000-0000-4000-8000-000000000001}', 'Цвят', 2, 1, (SELECT ID FROM "
        "nom_dimlists WHERE Name = 'Цветове'))");
    execute(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID) VALUES "
        "('{D4000000-0000-4000-8000-000000000001}', ?1, '{D3000000-0000-4000-8000-"
        "000000000001}', (SELECT ID FROM nom_dimvalues WHERE Name = 'Синьо'))",
        pelta::Variant(item));
    f()->Execute(kCmdRefresh);
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    ASSERT_TRUE(standOn("Синьо"));
    agent->answer(vbOK);
    f()->Execute(ctxDimensions::kCmdDeleteValue);
    EXPECT_EQ(agent->last().text,
              "Стойност 'Синьо' се използва в дименсии на поне един продукт.\r\n\r\nМожете да "
              "филтрирате номенклатурите по тази стойност на дименсия и от форма за редакция на "
              "дименсии да премахнете връзките.");
    EXPECT_EQ(agent->last().caption, "Невъзможно изтриване");
    // Three partners besides (as the service would count them): both phrases.
    auto row = dims->DimValues()->clone();
    ASSERT_TRUE(row->find("Name = 'Синьо'"));
    row->setValue("NumCgs", pelta::Variant(3));
    row->update();
    agent->answer(vbOK);
    f()->Execute(ctxDimensions::kCmdDeleteValue);
    EXPECT_NE(agent->last().text.find("на поне един продукт, 3 контрагента."), std::string::npos);
    // A value nobody uses goes.
    ASSERT_TRUE(standOn("Червен"));
    f()->Execute(ctxDimensions::kCmdDeleteValue);
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("Червен"), "<none>");
    EXPECT_EQ(stored("Синьо"), "Цветове|-|0");
}

TEST_F(DimensionsTest, ADimensionCodeIsItsOwnAndTheDefaultValueIsKeptCanonical) {
    ASSERT_TRUE(tree()->SelectNode("Type1"));
    EXPECT_EQ(g()->rowCount(), 0);
    EXPECT_FALSE(addRow({{"Name", pelta::Variant("Регион")},
                         {"Code", pelta::Variant("GRP")},
                         {"ValueType", pelta::Variant(2)}}));
    EXPECT_EQ(agent->last().text,
              "Този код вече е указан на дименсия 'Групи продукти' на продукти и материали.");
    EXPECT_EQ(agent->last().title, "Дублиране на код");
    ASSERT_TRUE(g()->editCell("Code", pelta::Variant("")));
    ASSERT_TRUE(g()->editCell("ValueType", pelta::Variant(3)));
    // The default is typed as a person reads it.
    ASSERT_TRUE(g()->editCell("DefValueText", pelta::Variant("абв")));
    EXPECT_FALSE(g()->commitRow());
    EXPECT_EQ(agent->last().title, "Невалидна стойност по подразбиране");
    ASSERT_TRUE(g()->editCell("DefValueText", pelta::Variant("1 234,5")));
    ASSERT_TRUE(g()->commitRow());

    ASSERT_TRUE(addRow({{"Name", pelta::Variant("Откога")},
                        {"ValueType", pelta::Variant(4)},
                        {"DefValueText", pelta::Variant("29.02.2024")}}));
    ASSERT_TRUE(addRow({{"Name", pelta::Variant("Клиент")},
                        {"ValueType", pelta::Variant(6)},
                        {"DefValueText", pelta::Variant("Да")}}));
    EXPECT_TRUE(addRow({{"Name", pelta::Variant("Група")},
                        {"ValueType", pelta::Variant(7)},
                        {"DimList_ID", pelta::Variant(listKey("Групи продукти"))},
                        {"DefValueText", pelta::Variant("Храни; Напитки")}}))
        << agent->last().text;
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString(), "Храни; Напитки");
    ASSERT_TRUE(save());
    auto def = [&](const char* name) {
        return scalar("SELECT DefValue || '|' || Type FROM nom_dimensions WHERE Name = ?1",
                      pelta::Variant(name))
            .toString();
    };
    EXPECT_EQ(def("Регион"), "1234.5|1");
    EXPECT_EQ(def("Откога"), "20240229|1");
    EXPECT_EQ(def("Клиент"), "1|1");
    EXPECT_EQ(def("Група"), valueKey("Храни") + "; " + valueKey("Напитки") + "|1");
    // Read back, each shows as typed, never as its stored form.
    auto shown = [&](const char* name) {
        EXPECT_TRUE(standOn(name)) << name;
        return g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString();
    };
    EXPECT_EQ(shown("Откога"), "29.02.2024");
    EXPECT_EQ(shown("Клиент"), "Да");
    EXPECT_EQ(shown("Група"), "Храни; Напитки");
    // Cleared, the default goes.
    ASSERT_TRUE(standOn("Регион"));
    ASSERT_TRUE(g()->editCell("DefValueText", pelta::Variant::null()));
    ASSERT_TRUE(save());
    EXPECT_EQ(scalar("SELECT COALESCE(DefValue, '-') FROM nom_dimensions WHERE Name = 'Регион'")
                  .toString(),
              "-");
}

TEST_F(DimensionsTest, DroppedValuesMoveWithTheirTreeAndTheKeyboardMovesThemToo) {
    seedColours();
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    // Not on the list they are in, nor on a node that is no list.
    EXPECT_FALSE(drag({"Топли"}, listKey("Цветове")));
    EXPECT_FALSE(drag({"Топли"}, "Type2"));
    // A parent with its child: the child stays under it.
    ASSERT_TRUE(drag({"Топли", "Червен"}, listKey("Размери")));
    EXPECT_EQ(tree()->SelectedKey(), listKey("Размери"));
    EXPECT_EQ(g()->rowCount(), 2);
    bool modified = false;
    f()->Events().IsModified(modified);
    EXPECT_TRUE(modified);
    // The child alone, back by the keyboard: a top-level value at depth 0.
    ASSERT_TRUE(standOn("Червен"));
    g()->SetSelectedBookmarks({});
    agent->answerInput(pelta::Variant("Цветове"), "Преместване в списък");
    f()->Execute(ctxDimensions::kCmdMoveValues);
    EXPECT_EQ(tree()->SelectedKey(), listKey("Цветове"));
    auto red = dims->DimValues()->clone();
    ASSERT_TRUE(red->find("Name = 'Червен'"));
    EXPECT_EQ(red->value("Level").toLong(), 0);
    EXPECT_TRUE(red->value("P_ID").isNull());
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("Топли"), "Размери|-|0");
    EXPECT_EQ(stored("Червен"), "Цветове|-|0");
}

// Values moved with their descendants: the one whose parent stays behind is
// a top-level value of the new list, each below it takes its depth under it,
// not its old level.
TEST_F(DimensionsTest, AMovedValueBecomingTopLevelTakesItsMovedDescendantsUpWithIt) {
    seedColours();
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    ASSERT_TRUE(addRow(
        {{"Name", pelta::Variant("Тъмночервен")}, {"P_ID", pelta::Variant(valueKey("Червен"))}}));
    ASSERT_TRUE(addRow(
        {{"Name", pelta::Variant("Бордо")}, {"P_ID", pelta::Variant(valueKey("Тъмночервен"))}}));
    ASSERT_TRUE(standOn("Бордо"));
    EXPECT_EQ(g()->CurrentValue("Level").toLong(), 3);
    ASSERT_TRUE(drag({"Червен", "Тъмночервен", "Бордо"}, listKey("Размери")));
    EXPECT_EQ(tree()->SelectedKey(), listKey("Размери"));
    const std::pair<const char*, int> kShown[] = {{"Червен", 0}, {"Тъмночервен", 1}, {"Бордо", 2}};
    for (const auto& [name, level] : kShown) {
        ASSERT_TRUE(standOn(name)) << name;
        EXPECT_EQ(g()->CurrentValue("Level").toLong(), level) << name;
    }
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("Червен"), "Размери|-|0");
    EXPECT_EQ(stored("Тъмночервен"), "Размери|Червен|1");
    EXPECT_EQ(stored("Бордо"), "Размери|Тъмночервен|2");
    EXPECT_EQ(stored("Топли"), "Цветове|-|0");
}

// The tab strip and the side tree choose the same: a tab shows the
// dimensions of its kind and turns the tree to its node, the tree's node
// turns the tab, and the lists' tab goes back to the list last shown. The
// quick find looks for a name or a code, or a description after a "/".
// Closed on a tab, the screen opens on it again.
TEST_F(DimensionsTest, TheTabsAndTheTreeChooseTheSameAndTheTabIsKept) {
    seedColours();
    auto* tabs = dynamic_cast<pelta::fw::TabExtender*>(dims->TabStrip());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->captions(),
              (std::vector<std::string>{"Списъци", "Контрагенти", "Продукти и материали",
                                        "Договори", "Поделения", "Машини"}));
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    EXPECT_EQ(tabs->CurrentTab(), 0);
    ASSERT_TRUE(tabs->click(2));
    EXPECT_EQ(tree()->SelectedKey(), "Type2");
    EXPECT_EQ(dims->CurrentType(), 2);
    ASSERT_EQ(g()->rowCount(), 1);
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Групи продукти");
    ASSERT_TRUE(tree()->SelectNode("Type4"));
    EXPECT_EQ(tabs->CurrentTab(), 4);
    EXPECT_EQ(g()->rowCount(), 0);
    ASSERT_TRUE(tabs->click(0));
    EXPECT_EQ(tree()->SelectedKey(), listKey("Цветове"));
    EXPECT_EQ(g()->rowCount(), 3);

    ASSERT_TRUE(tabs->click(2));
    ASSERT_TRUE(g()->editCell("Description", pelta::Variant("Основна класификация")));
    ASSERT_TRUE(g()->commitRow());
    auto* find = dims->QuickFilter();
    ASSERT_NE(find, nullptr);
    const std::pair<const char*, int64_t> kFound[] = {
        {"/класиф", 1}, {"класиф", 0}, {"/Групи", 0}, {"Групи", 1}, {"GRP", 1}};
    for (const auto& [text, rows] : kFound) {
        find->SetText(802, text);
        find->Apply();
        EXPECT_EQ(g()->rowCount(), rows) << text;
    }
    // Kept while another node is shown: a description is no value's.
    ASSERT_TRUE(tabs->click(0));
    EXPECT_EQ(g()->rowCount(), 0);
    find->SetText(802, "Топ");
    find->Apply();
    EXPECT_EQ(g()->rowCount(), 1);
    find->SetText(802, "");
    find->Apply();
    // A value's text after a "/".
    ASSERT_TRUE(standOn("Синьо"));
    ASSERT_TRUE(g()->editCell("TextValue", pelta::Variant("морско синьо")));
    ASSERT_TRUE(g()->commitRow());
    find->SetText(802, "/морско");
    find->Apply();
    ASSERT_EQ(g()->rowCount(), 1);
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Синьо");
    find->SetText(802, "");
    find->Apply();
    ASSERT_TRUE(tabs->click(2));
    ASSERT_TRUE(save());
    close();
    open();
    EXPECT_EQ(dims->TabStrip()->CurrentTab(), 2);
    EXPECT_EQ(tree()->SelectedKey(), "Type2");
    EXPECT_EQ(g()->CurrentValue("Description").toString(), "Основна класификация");
}

TEST_F(DimensionsTest, ARefusedSaveStandsOnTheValueItNamesAndKeepsTheEdits) {
    seedColours();
    // A code taken in the list: the service refuses, the new value is shown.
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    ASSERT_TRUE(addRow({{"Name", pelta::Variant("Зелен")}, {"Code", pelta::Variant("B1")}}));
    ASSERT_TRUE(tree()->SelectNode(listKey("Размери")));
    EXPECT_FALSE(save());
    EXPECT_EQ(agent->last().text,
              "Вече съществува стойност 'Синьо' на списък 'Цветове' с този код.");
    EXPECT_EQ(agent->last().title, "Дублиране на код");
    EXPECT_EQ(tree()->SelectedKey(), listKey("Цветове"));
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Зелен");
    ASSERT_TRUE(g()->editCell("Code", pelta::Variant("G1")));
    ASSERT_TRUE(save());

    // A group of products moved where no dimension of products takes it.
    ASSERT_TRUE(tree()->SelectNode(listKey("Групи продукти")));
    ASSERT_TRUE(drag({"Напитки"}, listKey("Размери")));
    ASSERT_TRUE(tree()->SelectNode(listKey("Групи продукти")));
    EXPECT_FALSE(save());
    const std::string product =
        scalar(
            "SELECT i.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
            "WHERE v.Name = 'Напитки' ORDER BY i.Name LIMIT 1")
            .toString();
    EXPECT_EQ(agent->last().text, "При преместване на стойност на списък, за продукт '" + product +
                                      "' липсва свободна дименсии, която да използва стойността.");
    EXPECT_EQ(agent->last().title, "Преместване в невалиден списък");
    EXPECT_EQ(tree()->SelectedKey(), listKey("Размери"));
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Напитки");
    EXPECT_EQ(stored("Напитки"), "Групи продукти|-|0");
    bool modified = false;
    f()->Events().IsModified(modified);
    EXPECT_TRUE(modified);
}

// A value a partner carries through a partners' dimension, moved to a list
// no partners' dimension takes: refused naming the partner, on the value.
TEST_F(DimensionsTest, AMovedValueAPartnerCarriesIsRefusedOnTheValue) {
    seedColours();
    const std::string partner =
        scalar("SELECT ID FROM nom_contragents ORDER BY Name, ID LIMIT 1").toString();
    const std::string name =
        scalar("SELECT Name FROM nom_contragents WHERE ID = ?1", pelta::Variant(partner))
            .toString();
    execute(
        "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, ValueType, DimList_ID) VALUES "
        "('{D3000000-0000-4000-8000-000000000009}', 'Цвят на клиента', 1, 1, 1, ?1)",
        pelta::Variant(listKey("Цветове")));
    execute(
        "INSERT INTO nom_cgdimlistvalues (ID, Cg_ID, Dimension_ID, ListValue_ID) SELECT "
        "'{D4000000-0000-4000-8000-000000000009}', ?1, "
        "'{D3000000-0000-4000-8000-000000000009}', ID FROM nom_dimvalues WHERE Name = 'Синьо'",
        pelta::Variant(partner));
    ASSERT_TRUE(f()->Refresh());
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    EXPECT_EQ(g()->rowCount(), 3);
    ASSERT_TRUE(drag({"Синьо"}, listKey("Размери")));
    ASSERT_TRUE(tree()->SelectNode(listKey("Цветове")));
    EXPECT_FALSE(save());
    EXPECT_EQ(agent->last().text, "При преместване на стойност на списък, за контрагент '" + name +
                                      "' липсва свободна дименсии, която да използва стойността.");
    EXPECT_EQ(agent->last().title, "Преместване в невалиден списък");
    EXPECT_EQ(tree()->SelectedKey(), listKey("Размери"));
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Синьо");
    EXPECT_EQ(stored("Синьо"), "Цветове|-|0");
}

// The current value opened in its own editor: an empty name and a code of
// the list refused at their fields, then saved, and the screen reads the
// dimensions again standing on it.
TEST_F(DimensionsTest, AValueIsEditedInItsOwnEditorAndTheScreenFollows) {
    execute("UPDATE nom_dimvalues SET Code = 'X1' WHERE Name = 'Храни'");
    ASSERT_TRUE(standOn("Напитки"));
    f()->Execute(ctxDimensions::kCmdEditValue);
    ASSERT_NE(dims->ValueEditor(), nullptr);
    auto* editor = form(dims->ValueEditor()->FormExtender());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ControlValue("txtName").toString(), "Напитки");
    EXPECT_EQ(editor->ControlValue("txtNumItems").toInt64(),
              count("SELECT COUNT(*) FROM nom_items i JOIN nom_dimvalues v ON v.ID = "
                    "i.DimValue_ID WHERE v.Name = 'Напитки'"));

    editor->userSetValue("txtName", pelta::Variant(" "));
    EXPECT_FALSE(editor->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидно име");
    editor->userSetValue("txtName", pelta::Variant("Напитки и сокове"));
    editor->userSetValue("txtCode", pelta::Variant("X1"));
    EXPECT_FALSE(editor->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува стойност 'Храни' с този код");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_dimvalues WHERE Name = 'Напитки'"), 1);

    editor->userSetValue("txtCode", pelta::Variant("NAP"));
    ASSERT_TRUE(editor->SaveDocument());
    EXPECT_EQ(scalar("SELECT FullName FROM nom_dimvalues WHERE Code = 'NAP'").toString(),
              "Групи продукти\\Напитки и сокове");
    EXPECT_EQ(g()->CurrentValue("Name").toString(), "Напитки и сокове");
}

// The value's editor shows, on the nodes of its tree, the products and the
// partners that carry it, and opens again on the node last shown.
TEST_F(DimensionsTest, TheValueEditorShowsTheProductsAndPartnersThatCarryIt) {
    const std::string partner =
        scalar("SELECT ID FROM nom_contragents ORDER BY Name, ID LIMIT 1").toString();
    execute(
        "INSERT INTO nom_dimensions (ID, Name, IsActive, Type, ValueType, DimList_ID) SELECT "
        "'{D3000000-0000-4000-8000-000000000009}', 'Група на клиента', 1, 1, 1, ID "
        "FROM nom_dimlists WHERE Name = 'Групи продукти'");
    execute(
        "INSERT INTO nom_cgdimlistvalues (ID, Cg_ID, Dimension_ID, ListValue_ID) SELECT "
        "'{D4000000-0000-4000-8000-000000000009}', ?1, "
        "'{D3000000-0000-4000-8000-000000000009}', ID FROM nom_dimvalues WHERE Name = 'Напитки'",
        pelta::Variant(partner));
    ASSERT_TRUE(f()->Refresh());
    ASSERT_TRUE(standOn("Напитки"));
    f()->Execute(ctxDimensions::kCmdEditValue);
    auto* editor = dynamic_cast<frmDimValuesDetails*>(dims->ValueEditor());
    ASSERT_NE(editor, nullptr);
    auto* ef = form(editor->FormExtender());
    EXPECT_EQ(ef->ControlValue("txtNumCgs").toInt64(), 1);
    auto* links = dynamic_cast<pelta::fw::TreeExtender*>(editor->ListsTree());
    ASSERT_NE(links, nullptr);
    std::vector<std::string> captions;
    for (const auto& n : links->nodes())
        captions.push_back(n.text);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Списъци", "Връзки от продукти", "Връзки от контрагенти"}));
    EXPECT_EQ(links->SelectedKey(), frmDimValuesDetails::kItemsNode);

    // The products of the group, by name.
    auto* items = grid(editor->Grid("geItems"));
    ASSERT_NE(items, nullptr);
    const int64_t drinks = count(
        "SELECT COUNT(*) FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
        "WHERE v.Name = 'Напитки'");
    ASSERT_GT(drinks, 1);
    EXPECT_EQ(items->rowCount(), drinks);
    auto first = items->view()->clone();
    first->moveFirst();
    EXPECT_EQ(first->value("Name").toString(),
              scalar("SELECT i.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                     "WHERE v.Name = 'Напитки' ORDER BY i.Name LIMIT 1")
                  .toString());
    auto* partners = grid(editor->Grid("geContragents"));
    ASSERT_NE(partners, nullptr);
    ASSERT_EQ(partners->rowCount(), 1);
    auto row = partners->view()->clone();
    row->moveFirst();
    EXPECT_EQ(row->value("ID").toString(), partner);

    ASSERT_TRUE(links->SelectNode(frmDimValuesDetails::kPartnersNode));
    ASSERT_TRUE(editor->ShowDetails(valueKey("Храни")));
    EXPECT_EQ(links->SelectedKey(), frmDimValuesDetails::kPartnersNode);
    EXPECT_EQ(partners->rowCount(), 0);
    EXPECT_EQ(ef->ControlValue("txtNumCgs").toInt64(), 0);

    // A new value of the dimension starts active, carried by nobody.
    editor->SetDimension(
        scalar("SELECT ID FROM nom_dimensions WHERE Name = 'Групи продукти'").toString());
    ASSERT_TRUE(editor->ShowDetails({}));
    EXPECT_TRUE(ef->ControlValue("chkIsActive").toBool());
    EXPECT_EQ(items->rowCount(), 0);
    ef->userSetValue("txtName", pelta::Variant("Подаръци"));
    ASSERT_TRUE(ef->SaveDocument()) << agent->last().text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_dimvalues WHERE Name = 'Подаръци' AND IsActive = 1 "
                    "AND DimList_ID = (SELECT ID FROM nom_dimlists WHERE Name = 'Групи продукти')"),
              1);
}

// The default value of a list dimension chosen in the selector of its
// values; of a multiple one, the values ticked, in the order ticked, and
// the selector starts from the values the dimension holds.
TEST_F(DimensionsTest, TheDefaultValueIsChosenInTheSelectorOfTheValues) {
    ASSERT_TRUE(tree()->SelectNode("Type2"));
    ASSERT_TRUE(standOn("Групи продукти"));
    agent->answerSelector("Name = 'Храни'", "Стойност на Групи продукти");
    f()->Execute(ctxDimensions::kCmdPickDefault);
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString(), "Храни");
    ASSERT_TRUE(save());
    EXPECT_EQ(
        scalar("SELECT DefValue FROM nom_dimensions WHERE Name = 'Групи продукти'").toString(),
        valueKey("Храни"));

    ASSERT_TRUE(g()->editCell("ValueType", pelta::Variant(7)));
    ASSERT_TRUE(g()->commitRow());
    agent->answer(vbYes, "запишете");
    // As several values, it opens with the one held ticked.
    agent->answerSelectorBy(
        [](const pelta::fw::ListPick& pick) {
            auto& list = *pick.grid;
            auto tick = [&](const char* name, bool on) {
                ASSERT_TRUE(list.MoveToRow(std::string("Name = '") + name + "'"));
                EXPECT_EQ(list.fetchData(list.CurrentBookmark(), "Checked").toBool(), !on) << name;
                ASSERT_TRUE(list.editCell("Checked", pelta::Variant(on)));
            };
            tick("Храни", false);
            tick("Напитки", true);
            tick("Електроника", true);
        },
        "Стойности на Групи продукти");
    f()->Execute(ctxDimensions::kCmdPickDefault);
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString(),
              "Напитки; Електроника");
    ASSERT_TRUE(save());
    EXPECT_EQ(
        scalar("SELECT DefValue FROM nom_dimensions WHERE Name = 'Групи продукти'").toString(),
        valueKey("Напитки") + "; " + valueKey("Електроника"));

    // Shown again, it starts from those two, ticked in that order.
    auto* selector = dynamic_cast<frmDimValuesSelector*>(dims->ValueSelector());
    ASSERT_NE(selector, nullptr);
    selector->Tick(valueKey("Електроника") + "; " + valueKey("Напитки"));
    EXPECT_EQ(selector->Ticked(),
              (std::vector<std::string>{valueKey("Електроника"), valueKey("Напитки")}));
    // A name found whole, each part in multiple mode; a part of a name not.
    pelta::Variant found, id, name, item;
    EXPECT_TRUE(selector->QuickFind("Храни; Канцелария", found));
    ASSERT_TRUE(selector->GetNextItem(id, name, item));
    EXPECT_EQ(name.toString(), "Храни; Канцелария");
    EXPECT_EQ(id.toString(), valueKey("Храни") + "; " + valueKey("Канцелария"));
    EXPECT_FALSE(selector->GetNextItem(id, name, item));
    EXPECT_FALSE(selector->QuickFind("Хран", found));
}

// Several values are ticked in the selector: Space (not with Shift) and
// Insert tick the row stood on or untick it, a click in the tick column
// ticks the row clicked; the value is the ticked ones in the order ticked,
// and the selector opens again with them ticked.
TEST_F(DimensionsTest, SeveralValuesAreTickedInTheOrderTicked) {
    ASSERT_TRUE(tree()->SelectNode("Type2"));
    ASSERT_TRUE(standOn("Групи продукти"));
    ASSERT_TRUE(g()->editCell("ValueType", pelta::Variant(7)));
    ASSERT_TRUE(g()->commitRow());
    agent->answer(vbYes, "запишете");
    auto ticked = [](pelta::fw::GridExtender& list, const std::string& name) {
        EXPECT_TRUE(list.MoveToRow("Name = '" + name + "'")) << name;
        return list.fetchData(list.CurrentBookmark(), "Checked").toBool();
    };
    auto press = [](const pelta::fw::ListPick& pick, const std::string& name, int32_t key,
                    int32_t shift = 0) {
        EXPECT_TRUE(pick.grid->MoveToRow("Name = '" + name + "'")) << name;
        pick.form->keyDown(key, shift);
        return key;
    };
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            auto& list = *pick.grid;
            ASSERT_EQ(list.Columns().front().Key, "Checked");
            EXPECT_EQ(press(pick, "Храни", 32), 0);                     // Space: taken
            EXPECT_EQ(press(pick, "Напитки", 45), 0);                   // Insert
            EXPECT_EQ(press(pick, "Канцелария", 32, vbShiftMask), 32);  // Shift+Space: not
            ASSERT_TRUE(list.MoveToRow("Name = 'Електроника'"));
            ASSERT_TRUE(list.editCell("Checked", pelta::Variant(true)));  // a click
            EXPECT_EQ(press(pick, "Храни", 45), 0);                       // ticked: now unticked
            EXPECT_FALSE(ticked(list, "Храни"));
            EXPECT_FALSE(ticked(list, "Канцелария"));
            EXPECT_TRUE(ticked(list, "Напитки"));
            auto format = list.formatRow(list.CurrentBookmark());
            ASSERT_EQ(format.CellStyles.size(), 1u);
            EXPECT_EQ(format.CellStyles.front().second, "Checked");
            // The person stands elsewhere and chooses: the ticks count.
            ASSERT_TRUE(list.MoveToRow("Name = 'Битова химия'"));
        },
        "Стойности на Групи продукти");
    f()->Execute(ctxDimensions::kCmdPickDefault);
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString(),
              "Напитки; Електроника");
    ASSERT_TRUE(save());
    EXPECT_EQ(
        scalar("SELECT DefValue FROM nom_dimensions WHERE Name = 'Групи продукти'").toString(),
        valueKey("Напитки") + "; " + valueKey("Електроника"));

    // Opened again, the two are ticked; a click unticks one, the other stays.
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            auto& list = *pick.grid;
            EXPECT_TRUE(ticked(list, "Електроника"));
            EXPECT_TRUE(ticked(list, "Напитки"));
            EXPECT_FALSE(ticked(list, "Храни"));
            ASSERT_TRUE(list.MoveToRow("Name = 'Напитки'"));
            ASSERT_TRUE(list.editCell("Checked", pelta::Variant(false)));
            auto format = list.formatRow(list.CurrentBookmark());
            ASSERT_EQ(format.CellStyles.size(), 1u);
            EXPECT_EQ(format.CellStyles.front().second, "Unchecked");
        },
        "Стойности на Групи продукти");
    f()->Execute(ctxDimensions::kCmdPickDefault);
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "DefValueText").toString(), "Електроника");
    EXPECT_EQ(agent->pending(), 0u);
}

}  // namespace
}  // namespace screentest
