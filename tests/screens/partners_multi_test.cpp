// Several partners edited at once, opened by 102 with three rows marked in
// the partners list: what they share is shown, what differs reads
// "(Различни)" in the inactive style, and the save writes to all three only
// what the person changed in this opening.
#include <algorithm>

#include "framework/attrib_grid.h"
#include "library/frame/Forms.h"
#include "library/partners/frmContragentsMultiDetails.h"
#include "tests/screens/partners_support.h"

namespace screentest {
namespace {

class PartnersMultiTest : public PartnersScreenTest {
protected:
    void SetUp() override {
        PartnersScreenTest::SetUp();
        // Two notes alike and one apart; the same phone for all three.
        exec("UPDATE nom_contragents SET Note = 'стар', Phone = '02 123' WHERE Code IN ('2', '3')");
        exec("UPDATE nom_contragents SET Note = 'друг', Phone = '02 123' WHERE Code = '4'");
        exec(
            "UPDATE nom_contragents SET CgType_ID = (SELECT ID FROM nom_cgtypes WHERE Code = "
            "'CL') WHERE Code IN ('2', '3', '4')");
        list->FormExtender()->Execute(kCmdRefresh);
    }
    frmContragentsMultiDetails* openThree() {
        auto* g = list->GridExtender();
        std::vector<pelta::Variant> marks;
        for (const char* code : {"2", "3", "4"}) {
            EXPECT_TRUE(g->MoveToRow("Code = '" + std::string(code) + "'"));
            marks.push_back(g->CurrentBookmark());
        }
        g->SetSelectedBookmarks(marks);
        list->FormExtender()->Execute(kCmdOpen);
        for (const auto& f : Forms().Items())
            if (auto* m = pelta::query<frmContragentsMultiDetails>(f.get()))
                return multi = pelta::Ref<frmContragentsMultiDetails>(m), m;
        return nullptr;
    }
    pelta::fw::AttribGridExtender* attribs(frmContragentsMultiDetails* m) {
        return dynamic_cast<pelta::fw::AttribGridExtender*>(m->Attributes());
    }
    void TearDown() override {
        multi.reset();
        PartnersScreenTest::TearDown();
    }
    std::string said() {
        std::string out;
        for (const auto& t : agent->texts())
            out += t + "\n";
        return out;
    }
    pelta::Ref<frmContragentsMultiDetails> multi;
};

TEST_F(PartnersMultiTest, WhatDiffersReadsDifferentAndOnlyTheChangedFieldIsWritten) {
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FormExtender()->Caption(), "Контрагенти (3)");
    auto* a = attribs(m);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shownRow("Note").text, "(Различни)");
    EXPECT_EQ(a->shownRow("Note").style, "Inactive");
    EXPECT_EQ(a->shownRow("Phone").text, "02 123");
    EXPECT_EQ(a->shownRow("Phone").style, "");
    EXPECT_EQ(a->shownRow("CgType_ID").style, "Required");

    // Meanwhile another user gives all three another phone.
    exec("UPDATE nom_contragents SET Phone = '02 999' WHERE Code IN ('2', '3', '4')");
    const std::string supplier = typeId("SU");
    ASSERT_FALSE(supplier.empty());
    ASSERT_TRUE(a->UserSetValue("CgType_ID", pelta::Variant(supplier)));
    EXPECT_EQ(m->Changed(), std::set<std::string>{"CgType_ID"});
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();

    for (const char* code : {"2", "3", "4"}) {
        EXPECT_EQ(
            text("SELECT CgType_ID FROM nom_contragents WHERE Code = ?1", pelta::Variant(code)),
            supplier)
            << code;
        // The other user's phone stays; the notes as they were.
        EXPECT_EQ(text("SELECT Phone FROM nom_contragents WHERE Code = ?1", pelta::Variant(code)),
                  "02 999");
    }
    EXPECT_EQ(text("SELECT Note FROM nom_contragents WHERE Code = '2'"), "стар");
    EXPECT_EQ(text("SELECT Note FROM nom_contragents WHERE Code = '4'"), "друг");
}

// A note typed for all replaces a rich note one of them kept: the partner's
// own editor shows the new note, not the old formatted one.
TEST_F(PartnersMultiTest, ANoteTypedForAllIsWrittenToAll) {
    exec("UPDATE nom_contragents SET NoteRtf = '{\\rtf1 {\\b стар}}' WHERE Code = '2'");
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    auto* a = attribs(m);
    ASSERT_TRUE(a->UserSetValue("Note", pelta::Variant("общ")));
    EXPECT_EQ(a->shownRow("Note").text, "общ");
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE Note = 'общ'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE Code IN ('2', '3', '4') AND "
                    "NoteRtf IS NULL"),
              3);
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FormExtender()->ControlValue("rchNoteRtf").toString(), "общ");
}

// The fields the partner editor picks in other lists: the streets offered
// are those of the settlement chosen, shown by prefix and name; the cost
// centres those of their type; a partner is picked in the partners' list.
// After the save the list shows the three rows as saved without reading
// itself again.
TEST_F(PartnersMultiTest, PicksFollowTheSettlementAndTheListTakesTheSavedRows) {
    exec(
        "INSERT INTO nom_countries (ID, Code, Name) VALUES "
        "('{F6000000-0000-0000-0000-0000000000C1}', "
        "'ФФ', 'Фстрана')");
    exec(
        "INSERT INTO nom_cities (ID, Name, PostalCode, Country_ID) VALUES "
        "('{F6000000-0000-0000-0000-000000000001}', 'Градф', '9911', "
        "'{F6000000-0000-0000-0000-0000000000C1}'), "
        "('{F6000000-0000-0000-0000-000000000002}', 'Селоф', '9922', "
        "'{F6000000-0000-0000-0000-0000000000C1}')");
    exec(
        "INSERT INTO nom_streets (ID, NamePrefix, Name, City_ID) VALUES "
        "('{F6000000-0000-0000-0000-000000000011}', 'ул.', 'Розова', "
        "'{F6000000-0000-0000-0000-000000000001}'), "
        "('{F6000000-0000-0000-0000-000000000012}', NULL, 'Липите', "
        "'{F6000000-0000-0000-0000-000000000001}'), "
        "('{F6000000-0000-0000-0000-000000000013}', 'ул.', 'Селска', "
        "'{F6000000-0000-0000-0000-000000000002}')");
    exec(
        "INSERT INTO nom_costcenters (ID, Type, Code, Name) VALUES "
        "('{F6000000-0000-0000-0000-000000000021}', 0, 'ЦФ', 'Център Ф'), "
        "('{F6000000-0000-0000-0000-000000000022}', 1, 'ПФ', 'Проект Ф')");
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    auto* a = attribs(m);
    ASSERT_NE(a, nullptr);
    auto texts = [&](const char* field) {
        std::vector<std::string> out;
        for (const auto& c : a->choices(field))
            out.push_back(c.text);
        return out;
    };
    auto has = [&](const char* field, const std::string& text) {
        auto all = texts(field);
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    // Only the cost centres of their own type.
    EXPECT_TRUE(has("CcStruct_ID", "Център Ф"));
    EXPECT_FALSE(has("CcStruct_ID", "Проект Ф"));
    EXPECT_TRUE(has("CcProject_ID", "Проект Ф"));
    EXPECT_FALSE(has("CcProject_ID", "Център Ф"));

    ASSERT_TRUE(
        a->UserSetValue("Country_ID", pelta::Variant("{F6000000-0000-0000-0000-0000000000C1}")));
    EXPECT_EQ(texts("City_ID"), (std::vector<std::string>{"Градф", "Селоф"}));
    ASSERT_TRUE(
        a->UserSetValue("City_ID", pelta::Variant("{F6000000-0000-0000-0000-000000000001}")));
    EXPECT_EQ(a->shownRow("PostalCode").text, "9911");
    EXPECT_EQ(texts("Street_ID"), (std::vector<std::string>{"Липите", "ул. Розова"}));
    ASSERT_TRUE(
        a->UserSetValue("Street_ID", pelta::Variant("{F6000000-0000-0000-0000-000000000011}")));
    EXPECT_EQ(a->shownRow("Street_ID").text, "ул. Розова");
    ASSERT_TRUE(
        a->UserSetValue("CcStruct_ID", pelta::Variant("{F6000000-0000-0000-0000-000000000021}")));
    // Another settlement: its own streets, the street chosen no longer the partners'.
    ASSERT_TRUE(
        a->UserSetValue("City_ID", pelta::Variant("{F6000000-0000-0000-0000-000000000002}")));
    EXPECT_EQ(texts("Street_ID"), std::vector<std::string>{"ул. Селска"});
    EXPECT_EQ(a->shownRow("Street_ID").text, "");
    ASSERT_TRUE(
        a->UserSetValue("Street_ID", pelta::Variant("{F6000000-0000-0000-0000-000000000013}")));

    // The invoicing partner picked in the partners' list.
    const std::string invoiced = text("SELECT ID FROM nom_contragents WHERE Code = '5'");
    agent->answerSelector("Code = '5'");
    a->buttonClick("CgForInvoice_ID");
    EXPECT_EQ(a->Value("CgForInvoice_ID").toString(), invoiced);
    EXPECT_EQ(a->shownRow("CgForInvoice_ID").text,
              text("SELECT Name FROM nom_contragents WHERE Code = '5'"));

    const int reads = connection->calls["GetNomContragents"];
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE Code IN ('2', '3', '4') AND "
                    "City_ID = '{F6000000-0000-0000-0000-000000000002}' AND PostalCode = '9922' "
                    "AND Street_ID = '{F6000000-0000-0000-0000-000000000013}' AND CcStruct_ID = "
                    "'{F6000000-0000-0000-0000-000000000021}' AND CgForInvoice_ID = ?1",
                    pelta::Variant(invoiced)),
              3);
    // The list took the three rows from the answer: no read of its own.
    EXPECT_EQ(connection->calls["GetNomContragents"], reads);
    auto* g = list->GridExtender();
    for (const char* code : {"2", "3", "4"}) {
        ASSERT_TRUE(g->MoveToRow("Code = '" + std::string(code) + "'"));
        EXPECT_EQ(g->CurrentValue("CityName").toString(), "Селоф") << code;
        EXPECT_EQ(g->CurrentValue("PostalCode").toString(), "9922") << code;
    }
    EXPECT_EQ(list->ListRecordset()->recordCount(), count("SELECT COUNT(*) FROM nom_contragents"))
        << "no row twice";

    // Opened again, the three share the street: shown by prefix and name.
    m->FormExtender()->CloseDocument();
    multi.reset();
    auto* again = openThree();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(attribs(again)->shownRow("Street_ID").text, "ул. Селска");
    EXPECT_EQ(attribs(again)->shownRow("CgForInvoice_ID").text,
              text("SELECT Name FROM nom_contragents WHERE Code = '5'"));
}

// A dimension of the partners is one row of its own: "(Различни)" where the
// partners hold different values; a value chosen replaces theirs of that
// dimension, and a required dimension is not emptied.
TEST_F(PartnersMultiTest, ADimensionValueChosenReplacesTheirsAndARequiredOneStays) {
    exec(
        "INSERT INTO nom_cgdimensions (ID, Code, Name, IsRequired) VALUES "
        "('{F6000000-0000-0000-0000-000000000031}', 'ЯФ', 'Регион Ф', 1)");
    exec(
        "INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Name) VALUES "
        "('{F6000000-0000-0000-0000-000000000032}', '{F6000000-0000-0000-0000-000000000031}', "
        "'Север Ф'), ('{F6000000-0000-0000-0000-000000000033}', "
        "'{F6000000-0000-0000-0000-000000000031}', 'Юг Ф')");
    exec(
        "INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) SELECT "
        "lower(hex(randomblob(16))), ID, '{F6000000-0000-0000-0000-000000000031}', "
        "'{F6000000-0000-0000-0000-000000000032}' FROM nom_contragents WHERE Code IN ('2', '3')");
    auto* m = openThree();
    ASSERT_NE(m, nullptr);
    auto* a = attribs(m);
    std::string field;
    for (const auto& d : a->Attributes())
        if (d.Caption == "Регион Ф") {
            field = d.Field;
            EXPECT_EQ(d.Group, 8);
        }
    ASSERT_FALSE(field.empty());
    EXPECT_EQ(a->shownRow(field).text, "(Различни)");
    std::vector<std::string> offered;
    for (const auto& c : a->choices(field))
        offered.push_back(c.text);
    EXPECT_EQ(offered, (std::vector<std::string>{"Север Ф", "Юг Ф"}));

    ASSERT_TRUE(a->UserSetValue(field, pelta::Variant("{F6000000-0000-0000-0000-000000000033}")));
    EXPECT_EQ(a->shownRow(field).style, "Required");
    ASSERT_TRUE(m->FormExtender()->SaveDocument()) << said();
    const std::string region =
        "SELECT COUNT(*) FROM nom_cgdimlinks l JOIN nom_contragents c ON c.ID = l.Cg_ID WHERE "
        "c.Code IN ('2', '3', '4') AND l.Dimension_ID = '{F6000000-0000-0000-0000-000000000031}'";
    EXPECT_EQ(count(region), 3);
    EXPECT_EQ(count(region + " AND l.DimValue_ID = '{F6000000-0000-0000-0000-000000000033}'"), 3);
    EXPECT_EQ(a->shownRow(field).text, "Юг Ф");

    // Emptied: refused at its row, nothing written.
    ASSERT_TRUE(a->UserSetValue(field, pelta::Variant::null()));
    EXPECT_FALSE(m->FormExtender()->SaveDocument());
    EXPECT_NE(said().find("Невалидна дименсия"), std::string::npos) << said();
    EXPECT_EQ(count(region), 3);
}

}  // namespace
}  // namespace screentest
