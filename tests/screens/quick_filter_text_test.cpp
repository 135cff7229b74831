// What a person types into a list's quick filter is plain text: "*", "%",
// "[" and "'" find rows that hold them and never raise. Each list is opened
// over the real service, its rows written into the temporary database first.
#include <algorithm>

#include "items_support.h"
#include "library/frame/cListFrame.h"
#include "library/frame/mdClassFactory.h"
#include "partners_support.h"

namespace screentest {
namespace {

using Texts = std::vector<std::string>;

// The values of `field` in the rows the grid shows, sorted.
Texts shown(pelta::fw::GridExtender* g, const std::string& field) {
    // The clone gets the view's filter set on it explicitly, so the walk covers only the rows the
    // grid shows. Walking the clone leaves the grid's own view untouched, and sorting makes the
    // result independent of the grid's order.
    Texts out;
    auto rs = g->view()->clone();
    rs->setFilter(g->view()->filter());
    // The count check keeps moveFirst off an empty set, so a filter that matches nothing returns
    // an empty list.
    if (rs->recordCount() > 0)
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            out.push_back(rs->value(field).toString());
    std::sort(out.begin(), out.end());
    return out;
}

// The framework's own clause (a field the screen leaves to it) over the
// currency-rate list: the bank's name or the note holds the text.
class RatesQuickFilterTest : public ScreenTest {
protected:
    // The notes are written straight into the database before the list opens, so the list's first
    // read already holds them.
    void SetUp() override {
        ScreenTest::SetUp();
        // Six rates of the demo (two banks, three days), each with its note.
        const char* notes[] = {"поръчка M8*40", "M8x40 и 500", "50% отстъпка",
                               "[x] отметка",   "O'Neil",      "ONeil x"};
        auto db = pelta::bll::openDatabase(dbFile_);
        auto ids = db->prepare("SELECT ID FROM nom_currratios ORDER BY ID");
        std::vector<std::string> rates;
        while (ids->step())
            rates.push_back(ids->value(0).toString());
        // The assertion stops the test before the loop when the demo does not have exactly six
        // rates, so notes[i] stays within the six notes.
        ASSERT_EQ(rates.size(), 6u);
        for (size_t i = 0; i < rates.size(); ++i) {
            // Rates are read in ID order, so each note lands on a fixed rate. That rate keeps it
            // for every test of this fixture.
            auto st = db->prepare("UPDATE nom_currratios SET Note = ?1 WHERE ID = ?2");
            st->bindText(1, notes[i]);
            st->bindText(2, rates[i]);
            st->step();
        }

        listObject = openList("PeltaNom15.ctxRatios");
        list = pelta::Ref<cListFrame>(pelta::query<cListFrame>(listObject.get()));
        ASSERT_TRUE(list);
        // The list has to load its rows before a quick filter is attached to its grid.
        ASSERT_TRUE(list->FormExtender()->Refresh());
        // The filter is built over the list's own grid extender with no extra options. Applying it
        // narrows that grid's view, which shown() reads.
        quick = CreateQuickFilterExtender(list.get(), list->GridExtender(), {});
        ASSERT_TRUE(quick);
        // Field 1 searches both the bank name and the note, and filtered() always types into this
        // same field 1.
        quick->AddField(1, "Търсене", {"PrName", "Note"});
    }

    void TearDown() override {
        closeScreen(list);
        quick.reset();
        list.reset();
        listObject.reset();
        ScreenTest::TearDown();
    }

    // The text is never cleared, so each call replaces the previous search rather than narrowing
    // it. The grid is read only after Apply has run.
    Texts filtered(const std::string& typed) {
        quick->SetText(1, typed);
        EXPECT_NO_THROW(quick->Apply()) << typed;
        return shown(grid(list->GridExtender()), "Note");
    }

    pelta::ObjectRef listObject;
    pelta::Ref<cListFrame> list;
    pelta::Ref<IQuickFilterExtender> quick;
};

TEST_F(RatesQuickFilterTest, WildcardsBracketsAndQuotesAreTheTextItself) {
    // Read as a wildcard, the star would also find "M8x40 и 500".
    EXPECT_EQ(filtered("M8*40"), Texts({"поръчка M8*40"}));
    EXPECT_EQ(filtered("50%"), Texts({"50% отстъпка"})) << "not \"500\"";
    EXPECT_EQ(filtered("[x]"), Texts({"[x] отметка"})) << "not every \"x\"";
    // Lower-case "o'neil" finds "O'Neil", so matching ignores case. The lone quote finds only that
    // note, not "ONeil x".
    EXPECT_EQ(filtered("o'neil"), Texts({"O'Neil"}));
    EXPECT_EQ(filtered("'"), Texts({"O'Neil"}));
    EXPECT_EQ(filtered("*"), Texts({"поръчка M8*40"}));
    // Upper-case Cyrillic finds the lower-case note, so case is also ignored outside ASCII.
    EXPECT_EQ(filtered("ПОРЪЧКА"), Texts({"поръчка M8*40"}));
    // An empty text removes the filter, and all six rates show again.
    EXPECT_EQ(filtered("").size(), 6u);
}

// Each name is written next to a near twin, so a search that read "*", "%", "[" or "'" as syntax
// would return both codes and fail the equality.
class ItemsQuickFilterTextTest : public ItemsTest {
protected:
    using Variant = pelta::Variant;

    void SetUp() override {
        ItemsTest::SetUp();
        // Each text once, next to a row that a wildcard reading would find.
        const std::pair<const char*, const char*> names[] = {
            {"0000003", "Болт M8*40 поцинкован"}, {"0000004", "Болт M8x40"},
            {"0000005", "Сок 100% ябълка"},       {"0000006", "Сок 1000 ябълка"},
            {"0000007", "Кутия [x] голяма"},      {"0000008", "Кутия x голяма"},
            {"0000009", "Кафе O'Neil"},           {"0000010", "Кафе ONeil"},
        };
        for (const auto& [code, name] : names)
            exec("UPDATE nom_items SET Name = ?1 WHERE Code = ?2", Variant(name), Variant(code));
        // The note of 0000011 holds both "M8*40" and "50%". Field 898 is checked against it below.
        exec("UPDATE nom_items SET Note = 'резба M8*40 и 50% мед' WHERE Code = '0000011'");
        // The list is read again so that the grid shows the names just written.
        refresh();
    }

    // The field is cleared after the grid is read, so every call starts from the unfiltered list.
    Texts filtered(int32_t field, const std::string& typed) {
        auto* quick = items->QuickFilter();
        quick->SetText(field, typed);
        EXPECT_NO_THROW(quick->Apply()) << typed;
        Texts codes = shown(g(), "Code");
        quick->SetText(field, "");
        return codes;
    }
};

TEST_F(ItemsQuickFilterTextTest, TheSearchFindsWhatWasTyped) {
    EXPECT_EQ(filtered(802, "M8*40"), Texts({"0000003"}));
    EXPECT_EQ(filtered(802, "100%"), Texts({"0000005"}));
    EXPECT_EQ(filtered(802, "100% ябълка"), Texts({"0000005"}));
    EXPECT_EQ(filtered(802, "[x]"), Texts({"0000007"}));
    EXPECT_EQ(filtered(802, "O'Neil"), Texts({"0000009"}));
    // The code's prefix escapes as well.
    EXPECT_EQ(filtered(802, "/0*"), Texts({}));
    // A field the list leaves to the framework: the note.
    EXPECT_EQ(filtered(898, "M8*40"), Texts({"0000011"}));
    EXPECT_EQ(filtered(898, "50%"), Texts({"0000011"}));
    EXPECT_EQ(filtered(898, "[x]"), Texts({}));
}

TEST_F(ItemsQuickFilterTextTest, TheQuickFindFindsTheItemOfTheText) {
    Variant found;
    // QuickFind reports a hit and moves the grid's current row to it. The test checks that current
    // row, not `found`.
    EXPECT_NO_THROW(EXPECT_TRUE(items->QuickFind("100% ябълка", found)));
    EXPECT_EQ(g()->CurrentValue("Code"), Variant("0000005"));
    EXPECT_TRUE(items->QuickFind("M8*40", found));
    EXPECT_EQ(g()->CurrentValue("Code"), Variant("0000003"));
    EXPECT_TRUE(items->QuickFind("[x]", found));
    EXPECT_EQ(g()->CurrentValue("Code"), Variant("0000007"));
    EXPECT_TRUE(items->QuickFind("o'neil", found));
    EXPECT_EQ(g()->CurrentValue("Code"), Variant("0000009"));
    // A slash-prefixed text is looked up as a code here, as in the search field.
    EXPECT_TRUE(items->QuickFind("/0000011", found));
    EXPECT_FALSE(items->QuickFind("/00*", found)) << "no code holds a star";
}

class PartnersQuickFilterTextTest : public PartnersScreenTest {
protected:
    void SetUp() override {
        PartnersScreenTest::SetUp();
        // The doubled quote in O''Neil is SQL escaping, so code 7 stores O'Neil. The other seven
        // rows pair each text with its twin, as for items.
        exec(
            "UPDATE nom_contragents SET Name = 'Склад M8*40' WHERE Code = '1';"
            "UPDATE nom_contragents SET Name = 'Склад M8x40' WHERE Code = '2';"
            "UPDATE nom_contragents SET Name = 'Отстъпка 50% ООД' WHERE Code = '3';"
            "UPDATE nom_contragents SET Name = 'Отстъпка 500 ООД' WHERE Code = '4';"
            "UPDATE nom_contragents SET Name = 'Фирма [x] ЕООД' WHERE Code = '5';"
            "UPDATE nom_contragents SET Name = 'Фирма x ЕООД' WHERE Code = '6';"
            "UPDATE nom_contragents SET Name = 'Пъб O''Neil' WHERE Code = '7';"
            "UPDATE nom_contragents SET Name = 'Пъб ONeil' WHERE Code = '8';");
        // The refresh command rereads the list, so the grid shows the new names.
        list->FormExtender()->Execute(kCmdRefresh);
    }

    // Each call overwrites the find field instead of clearing it first.
    Texts found(const std::string& typed) {
        quickFilter()->SetText(ctxContragents::kFilterFind, typed);
        EXPECT_NO_THROW(quickFilter()->Apply()) << typed;
        return shown(listGrid(), "Code");
    }
};

TEST_F(PartnersQuickFilterTextTest, TheSearchFindsWhatWasTyped) {
    EXPECT_EQ(found("M8*40"), Texts({"1"}));
    EXPECT_EQ(found("50%"), Texts({"3"}));
    EXPECT_EQ(found("[x]"), Texts({"5"}));
    EXPECT_EQ(found("o'neil"), Texts({"7"}));
}

}  // namespace
}  // namespace screentest
