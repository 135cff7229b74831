// The trade discount schemas' list and detail form over the real service: a
// schema with discounts per group and per product saved and reopened, an
// empty code numbered, the checks of the head and the rows, the categories
// of the marked schemas, and the delete in the form.
#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/discounts/ctxDiscounts.h"
#include "library/discounts/frmDiscountsDetails.h"
#include "library/frame/cListFrame.h"
#include "screen_support.h"

namespace screentest {
namespace {

using pelta::Variant;

// Discounts are kept to four decimals: printf('%g', Discount / 10000.0)
// reads one as a person would write it.
class DiscountsTest : public ListAndDetailTest<frmDiscountsDetails> {
protected:
    DiscountsTest() : ListAndDetailTest("PeltaNom15.ctxDiscounts") {}
    frmDiscountsDetails* newSchema(const std::string& name) {
        list->FormExtender()->Execute(kCmdNew);
        if (!take()) return nullptr;
        f()->userSetValue("txtName", Variant(name));
        return details.get();
    }
    // Opens the list's row of `name` as a person does (Ctrl+O).
    frmDiscountsDetails* open(const std::string& name) {
        auto* lg = grid(list->GridExtender());
        EXPECT_TRUE(lg->MoveToRow("Name = '" + name + "'"));
        list->FormExtender()->Execute(kCmdOpen);
        return take();
    }
    pelta::fw::FormExtender* f() { return form(details->FormExtender()); }
    pelta::fw::GridExtender* values() { return grid(details->Grid("geDimValues")); }
    pelta::fw::GridExtender* items() { return grid(details->Grid("geItems")); }
    std::string text(const std::string& sql, const Variant& p1 = {}) {
        Variant v = scalar(sql, p1);
        return v.isNull() ? std::string() : v.toString();
    }
    std::string group(const char* name) {
        return text("SELECT ID FROM nom_dimvalues WHERE Name = ?1", Variant(name));
    }
    bool addValue(const std::string& value, const char* discount) {
        if (!values()->commitRow()) return false;
        values()->addRow();
        EXPECT_TRUE(values()->editCell("ListValue_ID", Variant(value)));
        EXPECT_TRUE(values()->editCell("Discount", Variant(discount)));
        return values()->commitRow();
    }
};

TEST_F(DiscountsTest, ASchemaWithGroupAndProductDiscountsIsSavedNumberedAndReopened) {
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 1);  // the demo's "Лоялни клиенти", code 1
    ASSERT_TRUE(newSchema("Сезонни"));
    EXPECT_EQ(f()->Caption(), "Схема търговски отстъпки");
    // The values offered are those of the products' groups.
    const auto* offered = values()->columnList("ListValue_ID");
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->rows->recordCount(),
              count("SELECT COUNT(*) FROM nom_dimvalues v JOIN nom_dimensions d ON d.ID = "
                    "v.Dimension_ID WHERE d.Name = 'Групи продукти'"));
    ASSERT_TRUE(addValue(group("Напитки"), "5"));

    // Two products chosen through the product cell of a new row: the first
    // fills the row, the second becomes a row of its own.
    items()->addRow();
    agent->answerSelectorRows({"Code = '0000002'", "Code = '0000003'"}, "Продукти");
    items()->showSelector("ItemName");
    EXPECT_EQ(items()->rowCount(), 2);
    EXPECT_EQ(items()->CurrentValue("ItemCode").toString(), "0000002");
    // The same product again in a third row is refused when the row is left.
    ASSERT_TRUE(items()->editCell("Discount", Variant("7.5")));
    ASSERT_TRUE(items()->commitRow());
    items()->addRow();
    agent->answerSelector("Code = '0000003'", "Продукти");
    items()->showSelector("ItemName");
    ASSERT_TRUE(items()->editCell("Discount", Variant("1")));
    EXPECT_FALSE(items()->commitRow());
    EXPECT_EQ(agent->last().text, "Продуктът вече има отстъпка в схемата");
    items()->view()->cancelUpdate();
    items()->Refresh();
    EXPECT_EQ(items()->rowCount(), 2);
    ASSERT_TRUE(items()->MoveToRow("ItemCode = '0000002'"));
    EXPECT_EQ(items()->CurrentValue("ItemName").toString(),
              text("SELECT Name FROM nom_items WHERE Code = '0000002'"));
    EXPECT_FALSE(items()->CurrentValue("ItemBarCode").toString().empty());
    ASSERT_TRUE(items()->MoveToRow("ItemCode = '0000003'"));
    EXPECT_TRUE(items()->editCell("Discount", Variant("10")));
    ASSERT_TRUE(items()->commitRow());
    // The products' rows are searched by code after "/", by barcode after "//".
    auto* search = details->ItemsFilter();
    search->SetText(1, "/0000003");
    search->Apply();
    EXPECT_EQ(items()->rowCount(), 1);
    search->SetText(1, "//" + text("SELECT BarCode FROM nom_itemsbarcodes b JOIN nom_items i ON "
                                   "i.ID = b.Itm_ID WHERE i.Code = '0000002' LIMIT 1"));
    search->Apply();
    ASSERT_EQ(items()->rowCount(), 1);
    EXPECT_EQ(items()->CurrentValue("ItemCode").toString(), "0000002");
    search->SetText(1, "");
    search->Apply();
    EXPECT_EQ(items()->rowCount(), 2);

    ASSERT_TRUE(f()->SaveDocument()) << agent->last().text;
    const std::string id = details->Key();
    EXPECT_EQ(text("SELECT Code || '|' || Name || '|' || IsActive FROM nom_discountschemas "
                   "WHERE ID = ?1",
                   Variant(id)),
              "2|Сезонни|1");
    EXPECT_EQ(text("SELECT v.Name || '|' || printf('%g', d.Discount / 10000.0) FROM "
                   "nom_discountdimvalues d JOIN "
                   "nom_dimvalues v ON v.ID = d.ListValue_ID WHERE d.Disc_ID = ?1",
                   Variant(id)),
              "Напитки|5");
    EXPECT_EQ(text("SELECT group_concat(i.Code || '=' || printf('%g', d.Discount / 10000.0), ',') "
                   "FROM (SELECT * FROM "
                   "nom_discountitems ORDER BY Discount) d JOIN nom_items i ON i.ID = d.Itm_ID "
                   "WHERE d.Schema_ID = ?1",
                   Variant(id)),
              "0000002=7.5,0000003=10");
    EXPECT_EQ(f()->ControlValue("txtCode").toString(), "2");
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 2);

    // Reopened from the list, the lists come back from the database.
    ASSERT_TRUE(open("Сезонни"));
    EXPECT_EQ(details->Key(), id);
    EXPECT_EQ(values()->rowCount(), 1);
    EXPECT_EQ(items()->rowCount(), 2);
    EXPECT_FALSE(f()->isModified());
}

TEST_F(DiscountsTest, TheHeadAndTheRowsAreCheckedBeforeTheService) {
    ASSERT_TRUE(newSchema(" "));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидно име за търговска отстъпка");
    EXPECT_EQ(connection->calls["UpdNomDiscountsDetails"], 0);

    f()->userSetValue("txtName", Variant("Проверки"));
    values()->addRow();
    EXPECT_TRUE(values()->editCell("Discount", Variant("3")));
    EXPECT_FALSE(values()->commitRow());
    EXPECT_EQ(agent->last().text, "Моля изберете стойност от дименсия");
    EXPECT_TRUE(values()->editCell("ListValue_ID", Variant(group("Напитки"))));
    EXPECT_TRUE(values()->editCell("Discount", Variant::null()));
    EXPECT_FALSE(values()->commitRow());
    EXPECT_EQ(agent->last().text, "Моля въведете отстъпка");
    values()->view()->cancelUpdate();
    ASSERT_TRUE(addValue(group("Напитки"), "3"));
    // The same value twice; the row itself is no repeat of itself.
    EXPECT_FALSE(addValue(group("Напитки"), "4"));
    EXPECT_EQ(agent->last().title, "Дублиране на стойност");
    values()->view()->cancelUpdate();
    ASSERT_TRUE(values()->MoveToRow("Discount = 3"));
    EXPECT_TRUE(values()->editCell("Discount", Variant("3.5")));
    EXPECT_TRUE(values()->commitRow());

    // A code typed into a product cell finds the product without the list;
    // a text that names no single product shows the list, and a cancel
    // leaves the row as it was.
    items()->addRow();
    agent->clear();
    items()->showSelector("ItemName", "/0000004");
    EXPECT_TRUE(agent->prompts().empty());
    EXPECT_EQ(items()->CurrentValue("ItemName").toString(),
              text("SELECT Name FROM nom_items WHERE Code = '0000004'"));
    EXPECT_EQ(items()->CurrentValue("Itm_ID").toString(),
              text("SELECT ID FROM nom_items WHERE Code = '0000004'"));
    agent->cancelSelector("Продукти");
    items()->showSelector("ItemName", "няма такъв продукт");
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(items()->CurrentValue("ItemCode").toString(), "0000004");
    EXPECT_TRUE(items()->editCell("Discount", Variant("2")));
    ASSERT_TRUE(items()->commitRow());

    // A code that another schema holds is the service's refusal, told at the code.
    f()->userSetValue("txtCode", Variant("1"));
    EXPECT_FALSE(f()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува търговска отстъпка 'Лоялни клиенти' с този код");
    EXPECT_EQ(agent->last().control, "txtCode");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_discountschemas"), 1);
    // Emptied, the code is numbered and the edits were kept.
    f()->userSetValue("txtCode", Variant(""));
    ASSERT_TRUE(f()->SaveDocument());
    EXPECT_EQ(text("SELECT s.Code || '|' || printf('%g', d.Discount / 10000.0) FROM "
                   "nom_discountschemas s JOIN "
                   "nom_discountdimvalues d ON d.Disc_ID = s.ID WHERE s.Name = 'Проверки'"),
              "2|3.5");
    EXPECT_EQ(text("SELECT i.Code || '|' || printf('%g', d.Discount / 10000.0) FROM "
                   "nom_discountitems d JOIN nom_items i ON i.ID = d.Itm_ID JOIN "
                   "nom_discountschemas s ON s.ID = d.Schema_ID WHERE s.Name = 'Проверки'"),
              "0000004|2");
}

TEST_F(DiscountsTest, TheCategoriesOfTheMarkedSchemasAreSetAtOnce) {
    // The demo's "Търговци" and "Ключови", and one more.
    execute(
        "INSERT INTO nom_categories (ID, Type, Name, IsSystem, IsHidden) VALUES "
        "('{A1000000-0000-4000-8000-000000000003}', 3, 'Сезонни', 0, 0)");
    list->FormExtender()->Execute(kCmdRefresh);
    ASSERT_TRUE(newSchema("Втора"));
    ASSERT_TRUE(f()->SaveDocument());
    auto* lg = grid(list->GridExtender());
    ASSERT_EQ(lg->rowCount(), 2);
    auto rows = list->ListRecordset()->clone();
    std::vector<Variant> marks;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        marks.push_back(rows->bookmark());
    lg->SetMultiSelect(true);
    lg->SetSelectedBookmarks(marks);
    // The dialog offers the categories of the discounts in their order, the
    // first marked schema's own checked; the person ticks two and confirms.
    std::vector<std::string> offered;
    agent->answerModalForm(
        [&](pelta::fw::FormExtender& dialog) {
            auto* checks = pelta::fw::services()->gridsOfOwner(dialog.owner()).front();
            for (int64_t i = 0; i < checks->rowCount(); ++i) {
                checks->SetCurrentBookmark(checks->visibleBookmarks(i, 1).front());
                offered.push_back(checks->CurrentValue("Name").toString());
                if (offered.back() != "Сезонни") {
                    EXPECT_TRUE(checks->editCell("Checked", Variant(true)));
                }
            }
            auto footers = pelta::fw::services()->footersOfOwner(dialog.owner());
            footers.front()->click(PeltaNom15::kFooterConfirm);
        },
        "Категории");
    list->FormExtender()->Execute(ctxDiscounts::kCmdCategories);
    EXPECT_EQ(offered, (std::vector<std::string>{"Ключови", "Сезонни", "Търговци"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_discountschemas WHERE Categories = 'Ключови, "
                    "Търговци'"),
              2);
    // The list shows them without a refresh of the person's.
    ASSERT_TRUE(lg->MoveToRow("Name = 'Втора'"));
    EXPECT_EQ(lg->CurrentValue("Categories").toString(), "Ключови, Търговци");

    // Opened again, they are checked; a name no longer offered stays
    // listed and checked. One unticked and the dialog cancelled, nothing is
    // sent; confirmed, the rest is.
    execute("UPDATE nom_discountschemas SET Categories = 'Ключови, Стара' WHERE Name = 'Втора'");
    list->FormExtender()->Execute(kCmdRefresh);
    ASSERT_TRUE(lg->MoveToRow("Name = 'Втора'"));
    lg->SetSelectedBookmarks({});
    std::vector<std::string> ticked;
    auto untickKeyAnd = [&](int32_t button) {
        return [&, button](pelta::fw::FormExtender& dialog) {
            auto* checks = pelta::fw::services()->gridsOfOwner(dialog.owner()).front();
            ticked.clear();
            for (int64_t i = 0; i < checks->rowCount(); ++i) {
                checks->SetCurrentBookmark(checks->visibleBookmarks(i, 1).front());
                if (checks->CurrentValue("Checked").toBool())
                    ticked.push_back(checks->CurrentValue("Name").toString());
            }
            ASSERT_TRUE(checks->MoveToRow("Name = 'Ключови'"));
            EXPECT_TRUE(checks->editCell("Checked", Variant(false)));
            pelta::fw::services()->footersOfOwner(dialog.owner()).front()->click(button);
        };
    };
    const int sent = connection->calls["UpdNomDiscountCategories"];
    agent->answerModalForm(untickKeyAnd(PeltaNom15::kFooterCancel), "Категории");
    list->FormExtender()->Execute(ctxDiscounts::kCmdCategories);
    EXPECT_EQ(ticked, (std::vector<std::string>{"Ключови", "Стара"}));
    EXPECT_EQ(connection->calls["UpdNomDiscountCategories"], sent);
    agent->answerModalForm(untickKeyAnd(PeltaNom15::kFooterConfirm), "Категории");
    list->FormExtender()->Execute(ctxDiscounts::kCmdCategories);
    EXPECT_EQ(text("SELECT Categories FROM nom_discountschemas WHERE Name = 'Втора'"), "Стара");
    EXPECT_EQ(text("SELECT Categories FROM nom_discountschemas WHERE Name = 'Лоялни клиенти'"),
              "Ключови, Търговци");

    // With no row shown there is nothing to ask about.
    auto* quick = dynamic_cast<ctxDiscounts*>(list.get())->QuickFilter();
    quick->SetText(1, "няма такава");
    quick->Apply();
    lg->SetSelectedBookmarks({});
    agent->clear();
    list->FormExtender()->Execute(ctxDiscounts::kCmdCategories);
    EXPECT_TRUE(agent->prompts().empty());
}

TEST_F(DiscountsTest, DeletingInTheFormAsksAndTheListDropsTheRow) {
    ASSERT_TRUE(newSchema("За изтриване"));
    ASSERT_TRUE(addValue(group("Напитки"), "2"));
    ASSERT_TRUE(f()->SaveDocument());
    const std::string id = details->Key();
    agent->answer(vbNo, "Желаете ли да изтриете номенклатурата?");
    f()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_discountschemas WHERE ID = ?1", Variant(id)), 1);
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    f()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_discountschemas WHERE ID = ?1", Variant(id)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_discountdimvalues WHERE Disc_ID = ?1", Variant(id)),
              0);
    EXPECT_EQ(grid(list->GridExtender())->rowCount(), 1);
}

}  // namespace
}  // namespace screentest
