// A list and its detail form driven through the framework as a host drives
// them: fetch, fill, commands, questions, save, delete.
#include <gtest/gtest.h>

#include "framework/form_extender.h"
#include "framework/grid_extender.h"
#include "framework/record_deletion.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "test_screens.h"

namespace {

using namespace fwtest;
using pelta::fw::FormExtender;
using pelta::fw::GridExtender;
using pelta::fw::ScriptedUserAgent;

// Fixture shared by the list and detail tests. It registers the framework, clears the shared
// services and prepares a connection that answers the rates calls. A scripted user agent serves
// this test's thread, so a question a test has not scripted makes the screen's call throw
// UnscriptedPrompt.
class ScreenCycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The services object is one shared instance per process (services_test checks that two
        // creations return the same object), so it is reset after registration to drop anything an
        // earlier test left in it.
        pelta::fw::registerFramework();
        pelta::fw::services()->reset();
        // Installs the default answers for the rates methods; tests that need another answer
        // replace it with serve or fail after SetUp has run.
        serveRates(*connection);
    }

    // Opens the list the way a host does: attach it to the client site, then refresh, which makes
    // the first fetch. EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    pelta::Ref<RatiosList> openList() {
        auto list = pelta::makeRef<RatiosList>();
        EXPECT_TRUE(list->InitClientSite(site.get()));
        EXPECT_TRUE(list->m_oForm->Refresh());
        return list;
    }

    // Gives the concrete extender behind the interface, so tests can reach commands, shortcuts and
    // simulated user input; the query result is dereferenced, so the reference must hold a
    // FormExtender.
    static FormExtender& form(const pelta::Ref<IFormExtender>& f) {
        return *pelta::query<FormExtender>(f.get());
    }
    static GridExtender& grid(const pelta::Ref<IGridExtender>& g) {
        return *pelta::query<GridExtender>(g.get());
    }

    // Members are initialised in declaration order: the site needs the connection and the scope
    // needs the agent, so these four lines must stay in this order.
    pelta::Ref<PreparedConnection> connection = pelta::makeRef<PreparedConnection>();
    pelta::Ref<pelta::fw::ClientSite> site = pelta::makeRef<pelta::fw::ClientSite>(connection);
    pelta::Ref<ScriptedUserAgent> agent = pelta::makeRef<ScriptedUserAgent>();
    // While this scope lives, prompts raised on the test's thread go to the scripted agent; being
    // declared last, it is destroyed before the agent it holds.
    pelta::fw::UserAgentScope scope{agent};
};

TEST_F(ScreenCycle, ListFetchesFillsAndRefreshesThroughTheFramework) {
    auto list = openList();
    // callsOf returns every recorded call of one method name, so the counts in these tests show
    // how many requests the framework actually sent.
    auto fetches = connection->callsOf("GetNomCurrRatios");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].kind, kBllCallKind);
    EXPECT_EQ(fetches[0].requestSize, 0u);  // no parameters: empty bytes
    // The three rows are the default rates list served in SetUp, and the first of them is current
    // after the fill.
    EXPECT_EQ(grid(list->m_oGridExt).rowCount(), 3);
    EXPECT_EQ(list->m_oGridExt->CurrentValue("ID").toString(), kRateBnb1);

    // The menu as the screen left it.
    auto& f = form(list->m_oForm);
    // Each of these command ids must be absent from the menu once the screen has set it up; a
    // removed command has no entry at all, not a disabled one.
    for (int32_t removed : {502, 202, 204, 304, 506, 103, 201})
        EXPECT_EQ(f.command(removed), nullptr);
    ASSERT_NE(f.command(kCmdOpen), nullptr);
    // The shortcut is the caption's text after the tab, as MenuModel in services_test also shows
    // with Ctrl+L.
    EXPECT_EQ(f.command(kCmdOpen)->caption, "Редакция валутен курс...\tCtrl+O");
    EXPECT_EQ(f.command(kCmdOpen)->tooltip, "Редакция на валутен курс (Ctrl+O)");
    EXPECT_EQ(f.command(kCmdOpen)->shortcut, "Ctrl+O");

    // F5 reaches the screen's own refresh; a failed read keeps the rows shown.
    EXPECT_TRUE(f.executeShortcut("F5"));
    // Two fetches: one from openList and one from the F5 shortcut.
    EXPECT_EQ(connection->callsOf("GetNomCurrRatios").size(), 2u);
    // From here on, every GetNomCurrRatios call fails; Refresh returns false and the grid keeps
    // the three rows of the last good read.
    connection->fail("GetNomCurrRatios");
    EXPECT_FALSE(list->m_oForm->Refresh());
    EXPECT_EQ(grid(list->m_oGridExt).rowCount(), 3);
}

TEST_F(ScreenCycle, OpenAsksRightsAndReusesTheOpenDetailForm) {
    auto list = openList();
    // MoveToRow takes a filter expression of the form ID = 'key' and makes the matching row
    // current.
    list->m_oGridExt->MoveToRow(std::string("ID = '") + kRateUcb + "'");
    list->m_oForm->Execute(kCmdOpen);
    ASSERT_TRUE(list->m_oDetails);
    auto rights = connection->callsOf("GetUserRights");
    ASSERT_EQ(rights.size(), 1u);
    // The rights are asked for once, on the first open, under the screen name ctxRatios.
    EXPECT_EQ(rights[0].request->readProperty("Screen").toString(), "ctxRatios");

    auto details = connection->callsOf("GetNomCurrRatiosDetails");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].request->readProperty("ID").toString(), kRateUcb);
    // The first detail fetch of a new form also asks for the reference lists; later fetches of the
    // same form do not, as the second open below shows.
    EXPECT_TRUE(details[0].request->readProperty("Referentials").toBool());

    // A second opening finds the same form, and the reference lists are not
    // asked for again; the rights were asked once.
    list->m_oGridExt->MoveToRow(std::string("ID = '") + kRateBnb1 + "'");
    list->m_oForm->Execute(kCmdOpen);
    // detailsCreated staying at 1 shows that the open form was found again and only fetched with
    // the new key.
    EXPECT_EQ(list->detailsCreated, 1);
    details = connection->callsOf("GetNomCurrRatiosDetails");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].request->readProperty("ID").toString(), kRateBnb1);
    EXPECT_FALSE(details[1].request->readProperty("Referentials").toBool());
    EXPECT_EQ(connection->callsOf("GetUserRights").size(), 1u);

    // Once closed it is no longer found; another list's detail form never is.
    ASSERT_TRUE(list->m_oDetails->m_oForm->CloseDocument());
    auto services = pelta::fw::services();
    EXPECT_FALSE(services->RecordDeletion()->FindDetailForm(list->m_oForm.get()));
    // A second list on a site of its own is only initialised. FindDetailForm for it must find
    // nothing even while the first list has an open detail form.
    auto other = pelta::makeRef<RatiosList>();
    auto otherSite = pelta::makeRef<pelta::fw::ClientSite>(connection);
    other->InitClientSite(otherSite.get());
    list->m_oForm->Execute(kCmdOpen);
    EXPECT_EQ(list->detailsCreated, 2);
    EXPECT_FALSE(services->RecordDeletion()->FindDetailForm(other->m_oForm.get()));
}

TEST_F(ScreenCycle, MissingRightOpensNothing) {
    // The rights answer is built from 8 | 16; by the checks below it grants neither opening nor
    // creating, so both commands leave m_oDetails empty and no detail call goes out.
    serveRates(*connection, 8 | 16);
    auto list = openList();
    list->m_oForm->Execute(kCmdOpen);
    list->m_oForm->Execute(kCmdNew);
    EXPECT_FALSE(list->m_oDetails);
    EXPECT_TRUE(connection->callsOf("GetNomCurrRatiosDetails").empty());

    // A failed rights call grants nothing and is asked again.
    connection->fail("GetUserRights");
    // A detail opener made directly from its identifier, to check HasRight without a screen; Init
    // binds it to the site and the screen name.
    auto opener = create<IDetailOpener>(kProgIdDetailOpener);
    opener->Init(site.get(), {}, "ctxRatios");
    EXPECT_FALSE(opener->HasRight(kRightOpenDetails));
    connection->serve("GetUserRights", rightsAnswer(kRightOpenDetails | kRightEdit));
    // The failed call granted nothing, yet the next HasRight sees the new answer, so the failure
    // was not kept as an answer; Create stays false because the answer lacks kRightCreate.
    EXPECT_TRUE(opener->HasRight(kRightOpenDetails));
    EXPECT_TRUE(opener->HasRight(kRightEdit));
    EXPECT_FALSE(opener->HasRight(kRightCreate));
}

TEST_F(ScreenCycle, OpenWithoutCurrentRowOpensNothing) {
    // The served list is the usual rates list with every record deleted and the batch applied, so
    // the screen opens with zero rows.
    connection->serve("GetNomCurrRatios", [](const pelta::PropertyBag&) {
        auto empty = ratesList();
        // Deleting the first record until the count is zero empties the list whatever number of
        // rows ratesList holds.
        while (empty->recordCount() > 0) {
            empty->moveFirst();
            empty->deleteRecord();
        }
        empty->updateBatch();
        auto b = bag();
        b->writeProperty("List", pelta::Variant(pelta::ObjectRef(empty)));
        return b;
    });
    auto list = openList();
    // With no current row there is no key to open, so Open creates no detail form.
    EXPECT_FALSE(list->m_oGridExt->HasCurrentRow());
    list->m_oForm->Execute(kCmdOpen);
    EXPECT_FALSE(list->m_oDetails);
}

TEST_F(ScreenCycle, DeleteInactiveFollowsTheAnswer) {
    auto list = openList();
    auto& g = *list->m_oGridExt;
    // Multi-select is turned on before the bookmarks of all three rows are gathered by moving to
    // each row and are then set as the selection.
    g.SetMultiSelect(true);
    std::vector<pelta::Variant> all;
    for (auto* id : {kRateBnb1, kRateBnb2, kRateUcb}) {
        ASSERT_TRUE(g.MoveToRow(std::string("ID = '") + id + "'"));
        all.push_back(g.CurrentBookmark());
    }
    g.SetSelectedBookmarks(all);

    // No: nothing is sent.
    agent->answer(vbNo, "неактивни");
    // The second argument of answer limits the scripted answer to a question whose text contains
    // that fragment; the answer No stops the command before any delete call.
    list->m_oForm->Execute(kCmdDeleteInactive);
    EXPECT_TRUE(connection->callsOf("DelNomCurrRatios").empty());
    auto question = agent->last();
    // The question offers Yes and No with the question icon, under the list's caption.
    EXPECT_EQ(question.style, vbYesNo | vbQuestion);
    EXPECT_EQ(question.caption, "Валутни курсове");

    // Yes: the inactive keys go in one call, joined by U+0001, and the list
    // is fetched again.
    agent->answer(vbYes);
    list->m_oForm->Execute(kCmdDeleteInactive);
    // Of the three selected rows only kRateBnb2 and kRateUcb are sent, so kRateBnb1 counts as
    // active and is left out. The keys go in one ID joined by \x01, and the list is fetched again
    // (second GetNomCurrRatios).
    auto deletes = connection->callsOf("DelNomCurrRatios");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].request->readProperty("ID").toString(),
              std::string(kRateBnb2) + "\x01" + kRateUcb);
    EXPECT_EQ(connection->callsOf("GetNomCurrRatios").size(), 2u);

    // A refusal of the service is a failure and is kept for the host.
    connection->serve("DelNomCurrRatios", refusal(19));
    // The service now answers with refusal code 19. With the selection cleared, DeleteRecords is
    // called directly and works from the row under the cursor, kRateUcb, returning false.
    g.SetSelectedBookmarks({});
    ASSERT_TRUE(g.MoveToRow(std::string("ID = '") + kRateUcb + "'"));
    auto deletion = pelta::fw::services()->recordDeletion();
    EXPECT_FALSE(deletion->DeleteRecords(connection.get(), &g, list->m_oForm.get(), kBllCallKind,
                                         "DelNomCurrRatios", "ID", true));
    // The refusal is kept on the deletion object with its code and table, so the host can read it
    // after the call returns.
    ASSERT_TRUE(deletion->lastRefusal());
    EXPECT_EQ(deletion->lastRefusal()->code, 19);
    EXPECT_EQ(deletion->lastRefusal()->table, "CurrRatios");

    // Only an active row under the cursor: nothing to send.
    ASSERT_TRUE(g.MoveToRow(std::string("ID = '") + kRateBnb1 + "'"));
    // With only the active kRateBnb1 under the cursor there are no inactive keys: DeleteRecords
    // returns false, lastKeys is empty and nothing is left pending on the agent.
    EXPECT_FALSE(deletion->DeleteRecords(connection.get(), &g, list->m_oForm.get(), kBllCallKind,
                                         "DelNomCurrRatios", "ID", true));
    EXPECT_TRUE(deletion->lastKeys().empty());
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(ScreenCycle, AnUnscriptedQuestionFailsLoudly) {
    auto list = openList();
    // No answer is scripted, so the confirmation question throws UnscriptedPrompt out of Execute,
    // and the agent records the prompt with its full text.
    EXPECT_THROW(list->m_oForm->Execute(kCmdDeleteInactive), pelta::fw::UnscriptedPrompt);
    ASSERT_EQ(agent->unscripted().size(), 1u);
    EXPECT_EQ(agent->unscripted()[0].text,
              "Желаете ли да изтриете избраните неактивни номенклатури?");
    // A scripted button the question does not offer fails as loudly.
    agent->answer(vbOK);
    // vbOK is not one of the question's buttons, so it does not count as an answer and the prompt
    // throws again.
    EXPECT_THROW(list->m_oForm->Execute(kCmdDeleteInactive), pelta::fw::UnscriptedPrompt);
    // So does an answer meant for another text.
    agent->clear();
    // clear drops the leftover vbOK; the new Yes is limited to a text fragment this question does
    // not contain, so it is not used either.
    agent->answer(vbYes, "номенклатурата?");
    EXPECT_THROW(list->m_oForm->Execute(kCmdDeleteInactive), pelta::fw::UnscriptedPrompt);
    // None of the three attempts reached the delete service.
    EXPECT_TRUE(connection->callsOf("DelNomCurrRatios").empty());
}

TEST_F(ScreenCycle, GridDeleteKeyIsRefusedByTheList) {
    auto list = openList();
    // The list refuses the grid's own delete: DeleteRows returns false, all three rows stay and
    // the grid does not enter edit state.
    EXPECT_FALSE(list->m_oGridExt->DeleteRows());
    EXPECT_EQ(grid(list->m_oGridExt).rowCount(), 3);
    EXPECT_FALSE(list->m_oGridExt->EditState());
}

TEST_F(ScreenCycle, DetailSaveRunsTheChecksInOrder) {
    auto list = openList();
    // No row was moved to, so the detail form opens on the first row, kRateBnb1, with its bank in
    // cboBank.
    list->m_oForm->Execute(kCmdOpen);
    auto d = list->m_oDetails;
    ASSERT_TRUE(d);
    auto& f = form(d->m_oForm);
    EXPECT_EQ(f.ControlValue("cboBank").toString(), kBankBnb);
    EXPECT_EQ(f.documentKey(), kRateBnb1);

    // Nothing changed: saving sends nothing.
    EXPECT_TRUE(d->m_oForm->SaveDocument());
    // The document is unmodified, so SaveDocument succeeds without calling the update method.
    EXPECT_TRUE(connection->callsOf("UpdNomCurrRatiosDetails").empty());

    // No bank: the message stands at the bank field and nothing is sent.
    f.userSetValue("cboBank", pelta::Variant(""));
    // userSetValue acts as the person, so the form becomes modified. An empty bank fails the first
    // check: an anchored message is tied to cboBank, focus moves there and nothing is sent.
    EXPECT_FALSE(d->m_oForm->SaveDocument());
    auto message = agent->last();
    EXPECT_EQ(message.kind, pelta::fw::PromptKind::Anchored);
    EXPECT_EQ(message.text, "Моля изберете банка");
    EXPECT_EQ(message.control, "cboBank");
    EXPECT_EQ(f.focus(), "cboBank");
    EXPECT_TRUE(connection->callsOf("UpdNomCurrRatiosDetails").empty());

    // A row without rate is refused and the grid stands on it.
    f.userSetValue("cboBank", pelta::Variant(kBankBnb));
    // The bank check now passes. Clearing the EUR row's Ratio and moving to USD leaves the grid in
    // edit state; the row check refuses the save and moves the grid back to EUR.
    auto& g = grid(d->m_oGridExt);
    ASSERT_TRUE(g.MoveToRow(std::string("Currency_ID = '") + kCurrEur + "'"));
    ASSERT_TRUE(g.editCell("Ratio", pelta::Variant::null()));
    ASSERT_TRUE(g.MoveToRow(std::string("Currency_ID = '") + kCurrUsd + "'"));
    EXPECT_TRUE(g.EditState());
    EXPECT_FALSE(d->m_oForm->SaveDocument());
    EXPECT_EQ(agent->last().text, "Моля въведете курс");
    EXPECT_EQ(g.CurrentValue("Currency_ID").toString(), kCurrEur);
    EXPECT_TRUE(connection->callsOf("UpdNomCurrRatiosDetails").empty());

    // Corrected: uploaded and saved; the request carried the edits as bytes.
    ASSERT_TRUE(g.editCell("Ratio", pelta::Variant(1.96)));
    // With the ratio and a note set, all checks pass and one update goes out. Its Head and Rows
    // are recordsets that recordsetOf recovers from the request.
    f.userSetValue("txtNote", pelta::Variant("поправен"));
    EXPECT_TRUE(d->m_oForm->SaveDocument());
    auto saves = connection->callsOf("UpdNomCurrRatiosDetails");
    ASSERT_EQ(saves.size(), 1u);
    auto sentHead = recordsetOf(saves[0].request->readProperty("Head"));
    ASSERT_TRUE(sentHead);
    sentHead->moveFirst();
    EXPECT_EQ(sentHead->value("Note").toString(), "поправен");
    EXPECT_EQ(sentHead->value("LU").toString(), "Тест");
    auto sentRows = recordsetOf(saves[0].request->readProperty("Rows"));
    ASSERT_TRUE(sentRows->find(std::string("Currency_ID = '") + kCurrEur + "'"));
    EXPECT_DOUBLE_EQ(sentRows->value("Ratio").toDouble(), 1.96);
    // NeedList carries the list screen's name, ctxRatios.
    EXPECT_EQ(saves[0].request->readProperty("NeedList").toString(), "ctxRatios");
    // The answer was filled back: the form is no longer modified.
    EXPECT_FALSE(f.isModified());
}

TEST_F(ScreenCycle, RefusedSaveKeepsTheEdits) {
    auto list = openList();
    list->m_oForm->Execute(kCmdOpen);
    auto d = list->m_oDetails;
    auto& f = form(d->m_oForm);
    // From here the update service refuses with code 18; the refusal is shown to the person and
    // the save returns false.
    connection->serve("UpdNomCurrRatiosDetails", refusal(18));
    f.userSetValue("txtNote", pelta::Variant("друг"));
    EXPECT_FALSE(d->m_oForm->SaveDocument());
    EXPECT_EQ(agent->last().text, "Грешка 18");
    // Nothing was filled back over the edits.
    EXPECT_EQ(f.ControlValue("txtNote").toString(), "друг");
    EXPECT_EQ(connection->callsOf("UpdNomCurrRatiosDetails").size(), 1u);
    // A failed call, unlike a refusal, gets no answer at all; it also returns false and keeps the
    // newer edit.
    connection->fail("UpdNomCurrRatiosDetails");
    f.userSetValue("txtNote", pelta::Variant("трети"));
    EXPECT_FALSE(d->m_oForm->SaveDocument());
    EXPECT_EQ(f.ControlValue("txtNote").toString(), "трети");
}

TEST_F(ScreenCycle, DetailDeleteAsksThenDeletesAndCloses) {
    auto list = openList();
    list->m_oForm->Execute(kCmdOpen);
    auto d = list->m_oDetails;
    agent->answer(vbNo);
    // With No scripted, the delete command sends nothing and the form stays open.
    d->m_oForm->Execute(kCmdDelete);
    EXPECT_TRUE(connection->callsOf("DelNomCurrRatios").empty());
    EXPECT_FALSE(form(d->m_oForm).closed());

    agent->answer(vbYes, "номенклатурата");
    // Yes, limited to the delete question's text, deletes the form's own key, kRateBnb1, and
    // closes the form.
    d->m_oForm->Execute(kCmdDelete);
    auto deletes = connection->callsOf("DelNomCurrRatios");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].request->readProperty("ID").toString(), kRateBnb1);
    EXPECT_TRUE(form(d->m_oForm).closed());
}

TEST_F(ScreenCycle, NewRecordThroughTheFramework) {
    auto list = openList();
    // New from the list opens a detail form with an empty key. It still fetches, with an empty ID,
    // and the active checkbox starts checked.
    list->m_oForm->Execute(kCmdNew);
    auto d = list->m_oDetails;
    ASSERT_TRUE(d);
    auto& f = form(d->m_oForm);
    EXPECT_TRUE(f.documentKey().empty());
    EXPECT_TRUE(f.ControlValue("chkIsActive").toBool());
    EXPECT_EQ(connection->callsOf("GetNomCurrRatiosDetails")
                  .back()
                  .request->readProperty("ID")
                  .toString(),
              "");

    // In a shown document command 101 is the framework's: NewDocument, then
    // fetch and fill.
    d->show(kRateBnb2);
    // fetchCount rising by exactly one shows a single fetch. Both the screen's key and the
    // document key are cleared afterwards.
    int before = f.fetchCount();
    d->m_oForm->Execute(kCmdNew);
    EXPECT_EQ(f.fetchCount(), before + 1);
    EXPECT_TRUE(d->key.empty());
    EXPECT_TRUE(f.documentKey().empty());
}

TEST_F(ScreenCycle, MovePositionFetchesTheKeyOfTheBookmark) {
    auto list = openList();
    list->m_oForm->Execute(kCmdOpen);
    auto d = list->m_oDetails;
    auto& f = form(d->m_oForm);
    // movePosition takes a bookmark as an array of key values; the single value kRateUcb becomes
    // the screen's key and the document key, and it is fetched.
    EXPECT_TRUE(f.movePosition(pelta::Variant(std::vector<pelta::Variant>{kRateUcb})));
    EXPECT_EQ(d->key, kRateUcb);
    EXPECT_EQ(f.documentKey(), kRateUcb);
    auto fetches = connection->callsOf("GetNomCurrRatiosDetails");
    EXPECT_EQ(fetches.back().request->readProperty("ID").toString(), kRateUcb);
    // The form already holds the reference lists from its first fetch, so this fetch does not ask
    // for them.
    EXPECT_FALSE(fetches.back().request->readProperty("Referentials").toBool());
    // After the cache is flushed the reference lists are asked for again.
    f.flushCache();
    // After the flush, the refresh asks for the reference lists again.
    d->m_oForm->Refresh();
    EXPECT_TRUE(connection->callsOf("GetNomCurrRatiosDetails")
                    .back()
                    .request->readProperty("Referentials")
                    .toBool());
}

TEST_F(ScreenCycle, MissingRecordIsReportedAndCancelsTheFetch) {
    // The detail answer's head and rows are built from empty input, so the requested record is not
    // found.
    connection->serve("GetNomCurrRatiosDetails", [](const pelta::PropertyBag&) {
        auto b = bag();
        b->writeProperty("Head", pelta::Variant(pelta::ObjectRef(rateHead({}))));
        b->writeProperty("Rows", pelta::Variant(pelta::ObjectRef(rateRows({}))));
        return b;
    });
    auto list = openList();
    list->m_oForm->Execute(kCmdOpen);
    // The form is still created; the missing record is reported through the agent with the
    // exclamation style.
    ASSERT_TRUE(list->m_oDetails);
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
    EXPECT_EQ(agent->last().style, vbExclamation);
    // The reference lists are asked for again on the next fetch.
    EXPECT_TRUE(list->m_oDetails->m_oForm->Referentials());
}

TEST_F(ScreenCycle, ErrorsOfHandlersReachTheCaller) {
    auto list = openList();
    // The screen's FillControls handler raises TypeMismatch; Refresh must pass the error on rather
    // than return false.
    list->m_oForm->Events().FillControls = [] {
        pelta::raise(pelta::errc::TypeMismatch, "from the screen");
    };
    try {
        list->m_oForm->Refresh();
        // Reaching this line means Refresh returned normally and the error was lost.
        FAIL() << "the error was swallowed";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), pelta::errc::TypeMismatch);
    }
}

}  // namespace

// Rows that follow those a screen's grid holds come before anything the
// person changes or runs on that screen, in any of its grids; a refresh
// reads the rows anew instead, and paging within those held waits.
TEST(ScreenRowsThatFollow, ComeBeforeAnyChangeOrCommand) {
    // This test stands outside the fixture, so it registers the framework and builds its own
    // connection, site, agent and scope. The detail screen is initialised and shown for kRateBnb1
    // with no list in front of it.
    pelta::fw::registerFramework();
    auto connection = pelta::makeRef<PreparedConnection>();
    auto site = pelta::makeRef<pelta::fw::ClientSite>(connection);
    auto agent = pelta::makeRef<ScriptedUserAgent>();
    pelta::fw::UserAgentScope scope{agent};
    serveRates(*connection);
    auto d = pelta::makeRef<RatiosDetails>();
    ASSERT_TRUE(d->frInit(site.get()));
    ASSERT_TRUE(d->show(kRateBnb1));
    auto& rows = *pelta::query<GridExtender>(d->m_oGridExt.get());
    // A second grid of the same screen, and one of another.
    auto other = create<IGridExtender>(kProgIdGridExtender);
    // other is initialised with d as owner, so it is a second grid of the same screen; stranger
    // belongs to another RatiosDetails.
    other->Init(d.get(), "geOther", 2125, {});
    other->DeclareColumns({column("PrName", "Банка", "PrName")});
    other->Bind(ratesList());
    auto stranger = create<IGridExtender>(kProgIdGridExtender);
    auto strangerOwner = pelta::makeRef<RatiosDetails>();
    stranger->Init(strangerOwner.get(), "geStranger", 2126, {});
    stranger->Bind(ratesList());
    // These count CompleteRows on the screen's main grid and on the stranger; other has no handler
    // of its own.
    int completed = 0, strangerCompleted = 0;
    rows.Events().CompleteRows = [&] { ++completed; };
    stranger->Events().CompleteRows = [&] { ++strangerCompleted; };
    auto& f = *pelta::query<FormExtender>(d->m_oForm.get());
    auto& g2 = *pelta::query<GridExtender>(other.get());
    auto& g3 = *pelta::query<GridExtender>(stranger.get());
    // Marks both the screen's grid and the stranger as having more rows. It is run again before
    // each step because completing the rows clears the flag.
    auto follow = [&] {
        rows.SetMoreRows(true);
        g3.SetMoreRows(true);
    };

    follow();
    // Asking for no more rows than are held, and moving the second grid's bookmark, stay within
    // the rows held, so nothing completes.
    rows.wantRows(rows.rowCount());
    g2.SetCurrentBookmark(g2.view()->bookmark());
    EXPECT_EQ(completed, 0) << "moving and paging within the rows held";
    f.userSetValue("txtNote", pelta::Variant("друг"));
    EXPECT_EQ(completed, 1) << "a field changed";
    // Completing the rows cleared the screen grid's moreRows.
    EXPECT_FALSE(rows.moreRows());

    follow();
    ASSERT_TRUE(g2.editCell("PrName", pelta::Variant("ДСК")));
    EXPECT_EQ(completed, 2) << "a cell of another grid of the screen edited";
    follow();
    g2.addRow();
    EXPECT_EQ(completed, 3) << "a row added";
    follow();
    // A command completes the rows too; the id 9999 is not declared anywhere in this test.
    f.Execute(9999);
    EXPECT_EQ(completed, 4) << "a command";
    follow();
    f.userClick("chkIsActive");
    EXPECT_EQ(completed, 5) << "a click";
    // After five completions on the screen's grid, the other screen's handler never ran and its
    // grid still has more rows.
    EXPECT_EQ(strangerCompleted, 0) << "another screen's grid waits";
    EXPECT_TRUE(g3.moreRows());
}
