// The master list of categories opened by name as a host opens it and
// driven as the framework drives it over the real service: hiding and
// deleting, the row checks, a hidden system row brought back by its name,
// and the initial values.
#include "framework/extenders.h"
#include "library/categories/frmCategoriesMasterList.h"
#include "library/contracts/Constants.h"
#include "library/contracts/IZonFormDispatcher.h"
#include "screen_support.h"

namespace screentest {
namespace {

constexpr const char* kServices = "{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E04}";  // "Услуги"

class CategoriesTest : public ScreenTest {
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
        dispatcher = pelta::createObject("PeltaNom15.cFormDispatcher");
        std::string name = "frmCategoriesMasterList";
        formObject = pelta::query<IZonFormDispatcher>(dispatcher.get())->GetForm(name);
        auto modal = pelta::queryRef<IZonModalForm>(formObject);
        ASSERT_TRUE(modal);
        ASSERT_TRUE(modal->Init(site.get(), nullptr, pelta::Variant(1)));
        list = pelta::Ref<frmCategoriesMasterList>(
            pelta::query<frmCategoriesMasterList>(formObject.get()));
    }
    void close() {
        if (list) list->Terminate();
        list.reset();
        formObject.reset();
        dispatcher.reset();
    }
    pelta::fw::FormExtender* f() { return form(list->FormExtender()); }
    pelta::fw::GridExtender* g() { return grid(list->GridExtender()); }

    // The names the grid shows, in its order.
    std::string shown() {
        std::string out;
        for (const pelta::Variant& b : g()->visibleBookmarks(0, 100))
            out += g()->cellValue(b, "Name").toString() + ";";
        return out;
    }
    // The kind's rows in the database: name, "/с" for the system's,
    // "/скрита" for a hidden one.
    std::string stored() {
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(
            "SELECT Name, IsSystem, IsHidden FROM nom_categories WHERE Type = 1 ORDER BY Name");
        std::string out;
        while (st->step())
            out += st->value(0).toString() + (st->value(1).toBool() ? "/с" : "") +
                   (st->value(2).toBool() ? "/скрита" : "") + ";";
        return out;
    }
    bool remove(const std::string& name) {
        if (!g()->MoveToRow("Name = '" + name + "'")) return false;
        f()->Execute(frmCategoriesMasterList::kCmdDeleteRow);
        return true;
    }
    bool add(const std::string& name) {
        if (!g()->commitRow()) return false;
        g()->addRow();
        EXPECT_TRUE(g()->editCell("Name", pelta::Variant(name)));
        return g()->commitRow();
    }

    pelta::ObjectRef dispatcher, formObject;
    pelta::Ref<frmCategoriesMasterList> list;
};

TEST_F(CategoriesTest, ASystemRowIsHiddenAUserRowDeletedAndTheListSaved) {
    EXPECT_EQ(f()->Caption(), "Списък категории");
    EXPECT_EQ(shown(), "Материали;Продукция;Стоки;Услуги;Промоционални;Сезонни;");
    ASSERT_TRUE(g()->MoveToRow("Name = 'Стоки'"));
    EXPECT_EQ(g()->fetchData(g()->CurrentBookmark(), "Icon").toString(), "Системна");

    ASSERT_TRUE(remove("Услуги"));
    ASSERT_TRUE(remove("Сезонни"));
    EXPECT_EQ(shown(), "Материали;Продукция;Стоки;Промоционални;");
    ASSERT_TRUE(add("Летни"));
    EXPECT_TRUE(g()->EditState());
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(stored(), "Летни;Материали/с;Продукция/с;Промоционални;Стоки/с;Услуги/с/скрита;");
    EXPECT_FALSE(g()->EditState());
    EXPECT_EQ(shown(), "Материали;Продукция;Стоки;Летни;Промоционални;");
}

TEST_F(CategoriesTest, ANameIsRequiredAndUniqueButAHiddenSystemNameBringsItsRowBack) {
    ASSERT_FALSE(add("  "));
    EXPECT_EQ(agent->last().text, "Моля въведете име");
    g()->view()->cancelUpdate();
    ASSERT_FALSE(add("Стоки"));
    EXPECT_EQ(agent->last().text, "Дублиране на категория");
    g()->view()->cancelUpdate();

    // Hidden and saved, then the same name entered again: one row, the
    // system's own, with its key.
    ASSERT_TRUE(remove("Услуги"));
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_categories WHERE ID = ?1 AND IsHidden = 1",
                    pelta::Variant(kServices)),
              1);
    ASSERT_TRUE(add("Услуги"));
    EXPECT_EQ(g()->rowCount(), 6);
    EXPECT_EQ(g()->CurrentValue("ID").toString(), kServices);
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(stored(), "Материали/с;Продукция/с;Промоционални;Сезонни;Стоки/с;Услуги/с;");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_categories WHERE ID = ?1 AND IsHidden = 0",
                    pelta::Variant(kServices)),
              1);
    // Hidden again in the same session and entered again before a save.
    ASSERT_TRUE(remove("Услуги"));
    ASSERT_TRUE(add("Услуги"));
    EXPECT_EQ(g()->rowCount(), 6);
    // A renamed system row still counts: its name is taken.
    ASSERT_TRUE(g()->MoveToRow("Name = 'Сезонни'"));
    EXPECT_TRUE(g()->editCell("Name", pelta::Variant("Стоки")));
    EXPECT_FALSE(g()->commitRow());
}

TEST_F(CategoriesTest, InitialValuesLeaveExactlyTheSystemRowsAllVisible) {
    ASSERT_TRUE(add("Зимни"));
    ASSERT_TRUE(add("Летни"));
    ASSERT_TRUE(remove("Материали"));
    agent->answer(vbNo, "Главният списък с категории ще бъде инициализиран");
    f()->Execute(frmCategoriesMasterList::kCmdInitialValues);
    EXPECT_EQ(g()->rowCount(), 7);
    agent->answer(vbYes, "Желаете ли да продължите?");
    f()->Execute(frmCategoriesMasterList::kCmdInitialValues);
    EXPECT_EQ(shown(), "Материали;Продукция;Стоки;Услуги;");
    // Nothing is written until the list is saved.
    EXPECT_EQ(stored(), "Материали/с;Продукция/с;Промоционални;Сезонни;Стоки/с;Услуги/с;");
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(stored(), "Материали/с;Продукция/с;Стоки/с;Услуги/с;");
    EXPECT_EQ(connection->calls["UpdNomCategories"], 1);
}

}  // namespace
}  // namespace screentest
