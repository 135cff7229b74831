// The default partner dimension of the partner editor picked in the selector
// of the dimension's values, as a person picks it: one region (a list
// dimension) or several groups (a multiple one) in the order ticked, saved
// with the partner and found again when it is opened anew.
#include "library/dimensions/frmDimValuesSelector.h"
#include "partners_support.h"

namespace screentest {
namespace {

class PartnerDimensionTest : public PartnersScreenTest {
protected:
    pelta::fw::FormExtender* f(frmContragentsDetails* d) { return form(d->FormExtender()); }
    std::string valueId(const std::string& name) {
        return text("SELECT ID FROM nom_cgdimvalues WHERE Name = ?1", pelta::Variant(name));
    }
    // The partner's values of the dimension of `code`, in the order linked.
    std::string stored(const std::string& partner, const std::string& code) {
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare(
            "SELECT v.Name FROM nom_cgdimlinks l JOIN nom_cgdimvalues v ON v.ID = l.DimValue_ID "
            "JOIN nom_cgdimensions d ON d.ID = l.Dimension_ID WHERE l.Cg_ID = ?1 AND d.Code = ?2 "
            "ORDER BY l.rowid");
        st->bind(1, pelta::Variant(partner));
        st->bind(2, pelta::Variant(code));
        std::string out;
        while (st->step())
            out += (out.empty() ? "" : "; ") + st->value(0).toString();
        return out;
    }
    // The names ticked in the editor's grid of several values.
    std::string tickedInForm(frmContragentsDetails* d) {
        auto rows = grid(d->Grid("geCgDimension"))->view();
        std::string out;
        if (!rows || rows->recordCount() == 0) return out;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            if (rows->value("Checked").toBool())
                out += (out.empty() ? "" : "; ") + rows->value("Name").toString();
        return out;
    }
    void useGroupsAsDefault() {
        exec(
            "UPDATE sys_settings SET Value = (SELECT ID FROM nom_cgdimensions WHERE Code = "
            "'GRP') WHERE Name = 'DefCgDimension_ID'");
    }
};

// Ctrl+G opens the selector of the regions on the region held; the one
// chosen is the partner's after the save, in the list and when the partner
// is opened anew. The selector serves the partners' own values.
TEST_F(PartnerDimensionTest, TheRegionIsPickedInTheSelectorAndSavedWithThePartner) {
    const std::string id = partnerId("3");
    const std::string held = stored(id, "REG");
    ASSERT_FALSE(held.empty());
    const std::string other = held == "Варна" ? "Бургас" : "Варна";
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(f(d)->controlVisible("cboCgDimension"));
    EXPECT_FALSE(f(d)->controlVisible("geCgDimension"));
    const auto* pick = f(d)->command(frmContragentsDetails::kCmdPickDimension);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->shortcut, "Ctrl+G");
    EXPECT_TRUE(pick->enabled);
    EXPECT_EQ(f(d)->ControlValue("cboCgDimension").toString(), valueId(held));

    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            EXPECT_EQ(pick.grid->CurrentValue("ID").toString(), valueId(held));
            EXPECT_EQ(pick.grid->rowCount(), 5);  // the five cities of the regions
            ASSERT_TRUE(pick.grid->MoveToRow("Name = '" + other + "'"));
        },
        "Стойност на Регион");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(f(d)->ControlValue("cboCgDimension").toString(), valueId(other));
    EXPECT_TRUE(f(d)->isModified());

    // Cancelled, the selector leaves the choice as it was.
    agent->cancelSelector("Стойност на Регион");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_EQ(f(d)->ControlValue("cboCgDimension").toString(), valueId(other));

    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "REG"), other);
    ASSERT_TRUE(listGrid()->MoveToRow("Code = '3'"));
    EXPECT_EQ(listGrid()->CurrentValue("DimValueName").toString(), other);
    EXPECT_FALSE(f(d)->isModified());

    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f(d)->ControlValue("cboCgDimension").toString(), valueId(other));
    EXPECT_FALSE(f(d)->isModified());
}

// Several groups: ticked with Space and a click, they are the partner's in
// the order ticked, not in the order of their names; opened anew, the
// selector starts from them in that order, and a changed choice keeps its
// own order. A required dimension without a value refuses the save.
TEST_F(PartnerDimensionTest, SeveralGroupsAreSavedInTheOrderTickedAndRequiredOnesChecked) {
    useGroupsAsDefault();
    exec("UPDATE nom_cgdimensions SET IsRequired = 1 WHERE Code = 'GRP'");
    exec(
        "DELETE FROM nom_cgdimlinks WHERE Dimension_ID = (SELECT ID FROM nom_cgdimensions "
        "WHERE Code = 'GRP') AND Cg_ID = '" +
        partnerId("3") + "'");
    const std::string id = partnerId("3");
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(f(d)->controlVisible("cboCgDimension"));
    EXPECT_TRUE(f(d)->controlVisible("geCgDimension"));
    EXPECT_EQ(tickedInForm(d), "");

    // Nothing ticked: the dimension is required.
    f(d)->userSetValue("txtAddress", pelta::Variant("гр. Габрово"));
    agent->clear();
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().control, "geCgDimension");
    EXPECT_EQ(agent->last().text, "Невалидна дименсия");

    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            auto& list = *pick.grid;
            ASSERT_EQ(list.Columns().front().Key, "Checked");
            ASSERT_TRUE(list.MoveToRow("Name = 'Търговци на едро'"));
            int32_t space = 32;
            pick.form->keyDown(space, 0);
            ASSERT_TRUE(list.MoveToRow("Name = 'Ключови клиенти'"));
            ASSERT_TRUE(list.editCell("Checked", pelta::Variant(true)));  // a click
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(tickedInForm(d), "Ключови клиенти; Търговци на едро");  // the grid's, by name
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Търговци на едро; Ключови клиенти");
    EXPECT_EQ(text("SELECT Address FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)),
              "гр. Габрово");

    // Opened anew: the two ticked in the order chosen; the wholesale one
    // unticked and the retail one ticked.
    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(f(d)->isModified());
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            auto* selector = dynamic_cast<frmDimValuesSelector*>(pick.selector);
            ASSERT_NE(selector, nullptr);
            EXPECT_EQ(selector->Ticked(), (std::vector<std::string>{valueId("Търговци на едро"),
                                                                    valueId("Ключови клиенти")}));
            auto& list = *pick.grid;
            ASSERT_TRUE(list.MoveToRow("Name = 'Търговци на едро'"));
            int32_t insert = 45;
            pick.form->keyDown(insert, 0);
            ASSERT_TRUE(list.MoveToRow("Name = 'Търговци на дребно'"));
            int32_t space = 32;
            pick.form->keyDown(space, 0);
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_TRUE(f(d)->isModified());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Ключови клиенти; Търговци на дребно");

    // Unticked and ticked again, the key customers come after the retail.
    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            ASSERT_TRUE(pick.grid->MoveToRow("Name = 'Ключови клиенти'"));
            for (int i = 0; i < 2; ++i) {
                int32_t insert = 45;
                pick.form->keyDown(insert, 0);
            }
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_TRUE(f(d)->isModified()) << "the same values in another order";
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Търговци на дребно; Ключови клиенти");

    // A tick in the editor's own grid comes after them.
    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    auto* g = grid(d->Grid("geCgDimension"));
    ASSERT_TRUE(g->MoveToRow("Name = 'Търговци на едро'"));
    ASSERT_TRUE(g->editCell("Checked", pelta::Variant(true)));
    ASSERT_TRUE(g->commitRow());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Търговци на дребно; Ключови клиенти; Търговци на едро");
}

// Every group unticked in the selector and confirmed: the partner is left
// with none. A selector confirmed without a tick ever made gives the row the
// person stood on, as a choice by double click.
TEST_F(PartnerDimensionTest, EveryValueUntickedInTheSelectorLeavesNone) {
    useGroupsAsDefault();
    const std::string id = partnerId("3");
    exec(
        "DELETE FROM nom_cgdimlinks WHERE Dimension_ID = (SELECT ID FROM nom_cgdimensions "
        "WHERE Code = 'GRP') AND Cg_ID = '" +
        id + "'");
    auto tick = [](const pelta::fw::ListPick& pick, const char* name) {
        ASSERT_TRUE(pick.grid->MoveToRow(std::string("Name = '") + name + "'"));
        int32_t insert = 45;
        pick.form->keyDown(insert, 0);
    };
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            tick(pick, "Търговци на едро");
            tick(pick, "Ключови клиенти");
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Търговци на едро; Ключови клиенти");

    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            tick(pick, "Ключови клиенти");
            tick(pick, "Търговци на едро");
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_EQ(agent->pending(), 0u);
    EXPECT_EQ(tickedInForm(d), "");
    EXPECT_TRUE(f(d)->isModified());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "");

    d = openPartner("3");
    ASSERT_NE(d, nullptr);
    agent->answerSelectorBy(
        [&](const pelta::fw::ListPick& pick) {
            ASSERT_TRUE(pick.grid->MoveToRow("Name = 'Търговци на дребно'"));
        },
        "Стойности на Групи");
    d->FormExtender()->Execute(frmContragentsDetails::kCmdPickDimension);
    EXPECT_EQ(tickedInForm(d), "Търговци на дребно");
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(stored(id, "GRP"), "Търговци на дребно");
}

// Without a default partner dimension there is nothing to pick: the command
// is off and neither control shows.
TEST_F(PartnerDimensionTest, WithoutADefaultDimensionThereIsNothingToPick) {
    exec("UPDATE sys_settings SET Value = NULL WHERE Name = 'DefCgDimension_ID'");
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(f(d)->command(frmContragentsDetails::kCmdPickDimension)->enabled);
    EXPECT_FALSE(f(d)->controlVisible("cboCgDimension"));
    EXPECT_FALSE(f(d)->controlVisible("geCgDimension"));
}

}  // namespace
}  // namespace screentest
