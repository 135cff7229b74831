// The currency-rate list and its detail form, created through the registry
// and driven as the framework drives them, over the real service.
#include <cmath>

#include "library/contracts/Constants.h"
#include "library/frame/cListFrame.h"
#include "library/rates/frmRatiosDetails.h"
#include "screen_support.h"

namespace screentest {
namespace {

// SetUp opens the list for every test. `details` holds the detail form that the list opened last,
// so TearDown can release it before the list.
class RatiosTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Opening sits in its own method so that subclasses can change the connection after
        // ScreenTest::SetUp and only then open the list.
        openRatios();
    }

    void openRatios() {
        listObject = openList("PeltaNom15.ctxRatios");
        list = pelta::Ref<cListFrame>(pelta::query<cListFrame>(listObject.get()));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->FormExtender()->Refresh());
    }

    void TearDown() override {
        // The screen is closed before any reference is dropped. The references go detail form
        // first, then the list, then the list's object.
        closeScreen(list);
        details.reset();
        list.reset();
        listObject.reset();
        ScreenTest::TearDown();
    }

    // The detail form the list opened.
    frmRatiosDetails* openedDetails() {
        // The detail form is found through the deletion service for this list's form extender.
        // Storing it in `details` keeps it alive after this call returns.
        auto found = pelta::fw::services()->RecordDeletion()->FindDetailForm(list->FormExtender());
        details = pelta::Ref<frmRatiosDetails>(pelta::query<frmRatiosDetails>(found.get()));
        return details.get();
    }

    std::string bankId(const std::string& name) {
        return scalar("SELECT ID FROM nom_banks WHERE Name = ?1", pelta::Variant(name)).toString();
    }
    std::string anyBank(int n = 0) {
        // The offset picks the n-th bank by name, so anyBank(1) is a different bank from anyBank()
        // when at least two exist.
        return scalar("SELECT ID FROM nom_banks ORDER BY Name LIMIT 1 OFFSET " + std::to_string(n))
            .toString();
    }
    std::string currencyId(const std::string& code) {
        return scalar("SELECT ID FROM nom_currencies WHERE Code = ?1", pelta::Variant(code))
            .toString();
    }

    // A new record through command 101, filled as a user fills it.
    frmRatiosDetails* newRate(const std::string& bank, pelta::Date date,
                              const std::string& currency, const char* rate) {
        // kCmdNew opens the list's detail form, or reuses it, on a new record. Bank and date are
        // set through the user path, so the form's own validation runs.
        list->FormExtender()->Execute(kCmdNew);
        auto* d = openedDetails();
        EXPECT_NE(d, nullptr);
        // A null return lets callers fail with ASSERT_NE rather than crash on a missing form.
        if (!d) return nullptr;
        auto* f = form(d->FormExtender());
        f->userSetValue("cboBank", pelta::Variant(bank));
        f->userSetValue("dtpDate", pelta::Variant(date));
        auto* g = grid(d->RowsGrid());
        g->addRow();
        EXPECT_TRUE(g->editCell("Currency_ID", pelta::Variant(currency)));
        EXPECT_TRUE(g->editCell("Units", pelta::Variant(1)));
        // The text passes through Decimal::parse, so the rate is never a binary floating value.
        EXPECT_TRUE(g->editCell("Rate", pelta::Variant(*pelta::Decimal::parse(rate))));
        // commitRow is where row-level validation runs; a false result means the row was refused.
        EXPECT_TRUE(g->commitRow());
        return d;
    }

    int64_t ratesOn(const std::string& bank, pelta::Date date) {
        // The date is compared by its numeric oa value, joined into the SQL, while the bank is
        // bound.
        return count("SELECT COUNT(*) FROM nom_currratios WHERE Pr_ID = ?1 AND Date = " +
                         std::to_string(static_cast<int64_t>(date.oa)),
                     pelta::Variant(bank));
    }

    pelta::ObjectRef listObject;
    pelta::Ref<cListFrame> list;
    pelta::Ref<frmRatiosDetails> details;
    // This day comes back formatted as 04.05.2031 in the duplicate message checked below.
    const pelta::Date day{pelta::makeDate(2031, 5, 4)};
};

TEST_F(RatiosTest, TheListShowsEveryRateGroupedByBank) {
    auto* g = grid(list->GridExtender());
    EXPECT_EQ(g->groupColumn(), "PrName");
    // The list opens grouped by bank with the all-banks group selected, so the grid's row count
    // equals the table's.
    EXPECT_EQ(g->groupValue(), pelta::Variant("(Всички)"));
    EXPECT_EQ(g->rowCount(), count("SELECT COUNT(*) FROM nom_currratios"));
    // The group list offers every bank that publishes rates.
    EXPECT_EQ(static_cast<int64_t>(g->groupValues().size()),
              1 + count("SELECT COUNT(DISTINCT Pr_ID) FROM nom_currratios"));
    // The frame's menu texts.
    auto* f = form(list->FormExtender());
    bool seen = false;
    for (const auto& c : f->menu()) {
        if (c.id == kCmdNew) {
            EXPECT_EQ(c.caption, "Нов валутен курс...\tCtrl+N");
            EXPECT_EQ(c.tooltip, "Нов валутен курс (Ctrl+N)");
            seen = true;
        }
        EXPECT_NE(c.id, 201) << "the list removes the save command";
    }
    EXPECT_TRUE(seen);
}

TEST_F(RatiosTest, NewRateIsSavedAndItsListRowRefreshed) {
    const std::string bank = anyBank();
    auto* d = newRate(bank, day, currencyId("USD"), "1.812345");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->FormExtender()->SaveDocument());

    ASSERT_EQ(ratesOn(bank, day), 1);
    const std::string id = d->Key();
    // Rates are kept exactly, as integers of millionths.
    EXPECT_EQ(
        count("SELECT Rate FROM nom_currratiosdetails WHERE CurrRatio_ID = ?1", pelta::Variant(id)),
        1812345);
    EXPECT_EQ(scalar("SELECT CU FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)).toString(),
              connection->CurrentUserID());
    // The list row came back with the answer: no second read of the list.
    EXPECT_EQ(connection->calls["GetNomCurrRatios"], 1);
    // The search runs on a clone, so the list's own cursor stays where the save left it.
    auto rows = list->ListRecordset()->clone();
    ASSERT_TRUE(rows->find("ID='" + id + "'"));
    EXPECT_EQ(rows->value("Pr_ID").toString(), bank);
    // The grid's current row is the new record after the save.
    EXPECT_EQ(list->GridExtender()->CurrentValue("ID").toString(), id);
}

TEST_F(RatiosTest, ReopeningReusesTheDetailFormAndSavesChanges) {
    const std::string bank = anyBank();
    auto* first = newRate(bank, day, currencyId("USD"), "1.80");
    ASSERT_TRUE(first->FormExtender()->SaveDocument());
    const std::string id = first->Key();

    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + id + "'"));
    list->FormExtender()->Execute(kCmdOpen);
    auto* again = openedDetails();
    // The same detail object is returned, and it now holds the saved record's key.
    EXPECT_EQ(again, first) << "one detail form per list";
    EXPECT_EQ(again->Key(), id);

    auto* g = grid(again->RowsGrid());
    ASSERT_TRUE(g->MoveToRow("Currency_ID='" + currencyId("USD") + "'"));
    EXPECT_TRUE(g->editCell("Rate", pelta::Variant(*pelta::Decimal::parse("1.95"))));
    EXPECT_TRUE(g->commitRow());
    ASSERT_TRUE(again->FormExtender()->SaveDocument());
    EXPECT_EQ(
        count("SELECT Rate FROM nom_currratiosdetails WHERE CurrRatio_ID = ?1", pelta::Variant(id)),
        1950000);
}

TEST_F(RatiosTest, SaveWithoutBankIsRefusedWithoutCallingTheService) {
    auto* d = newRate("", day, currencyId("USD"), "1.80");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    auto shown = agent->last();
    // The message comes with the control to focus. The save stops before the service is called.
    EXPECT_EQ(shown.text, "Моля изберете банка");
    EXPECT_EQ(shown.control, "cboBank");
    EXPECT_EQ(connection->calls["UpdNomCurrRatiosDetails"], 0);
}

TEST_F(RatiosTest, RowsWithoutUnitOrRateAreRefused) {
    list->FormExtender()->Execute(kCmdNew);
    auto* d = openedDetails();
    auto* g = grid(d->RowsGrid());
    g->addRow();
    g->editCell("Currency_ID", pelta::Variant(currencyId("USD")));
    // Row validation checks the unit before the rate. Each refusal names the first field that is
    // missing.
    EXPECT_FALSE(g->commitRow());
    EXPECT_EQ(agent->last().text, "Моля въведете единица валута");
    g->editCell("Units", pelta::Variant(1));
    EXPECT_FALSE(g->commitRow());
    EXPECT_EQ(agent->last().text, "Моля въведете курс");
}

TEST_F(RatiosTest, DuplicateRateIsRefusedOnItsRowAndTheEditsStay) {
    const std::string bank = anyBank();
    auto* first = newRate(bank, day, currencyId("USD"), "1.80");
    ASSERT_TRUE(first->FormExtender()->SaveDocument());

    // A second record of the same bank and day with EUR and USD again.
    list->FormExtender()->Execute(kCmdNew);
    auto* d = openedDetails();
    auto* f = form(d->FormExtender());
    f->userSetValue("cboBank", pelta::Variant(bank));
    f->userSetValue("dtpDate", pelta::Variant(day));
    auto* g = grid(d->RowsGrid());
    // EUR is new for this bank and day, but USD repeats the rate saved above, so only the USD row
    // breaks the save.
    for (auto [code, rate] : {std::pair{"EUR", "1.95583"}, std::pair{"USD", "1.81"}}) {
        g->addRow();
        g->editCell("Currency_ID", pelta::Variant(currencyId(code)));
        g->editCell("Units", pelta::Variant(1));
        g->editCell("Rate", pelta::Variant(*pelta::Decimal::parse(rate)));
        ASSERT_TRUE(g->commitRow());
    }
    // The agent's log is cleared so that last() returns the save's own message.
    agent->clear();
    EXPECT_FALSE(d->FormExtender()->SaveDocument());

    // The count is still one: the first record, with nothing of the second.
    EXPECT_EQ(ratesOn(bank, day), 1) << "nothing written";
    EXPECT_EQ(g->CurrentValue("Currency_ID").toString(), currencyId("USD"))
        << "the grid stands on the offending row";
    auto shown = agent->last();
    EXPECT_EQ(shown.text,
              "Дублиране на валута.\r\n\r\nЗа дата 04.05.2031 вече има дефиниран курс за валута "
              "USD.");
    // The refused save left the user's record as it was: still new, both rows.
    EXPECT_TRUE(d->Key().empty());
    EXPECT_EQ(f->ControlValue("cboBank").toString(), bank);
    EXPECT_EQ(g->rowCount(), 2);
    // Changing the day makes it valid.
    f->userSetValue("dtpDate", pelta::Variant(pelta::Date{day.oa + 1}));
    EXPECT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(ratesOn(bank, pelta::Date{day.oa + 1}), 1);
}

TEST_F(RatiosTest, CommandDeleteInactiveAsksAndDeletesOnlyInactiveRates) {
    const std::string bank = anyBank();
    auto* d = newRate(bank, day, currencyId("USD"), "1.80");
    // The rate is made inactive before its first save, so kCmdDeleteInactive may remove it.
    form(d->FormExtender())->userSetValue("chkIsActive", pelta::Variant(false));
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string inactive = d->Key();
    const auto before = count("SELECT COUNT(*) FROM nom_currratios");

    // Mark the inactive rate and an active one.
    auto* g = grid(list->GridExtender());
    std::vector<pelta::Variant> marks;
    ASSERT_TRUE(g->MoveToRow("ID='" + inactive + "'"));
    marks.push_back(g->CurrentBookmark());
    // The second mark is any active rate. The command must skip it while deleting the inactive
    // one.
    ASSERT_TRUE(g->MoveToRow("IsActive=True"));
    marks.push_back(g->CurrentBookmark());
    g->SetMultiSelect(true);
    g->SetSelectedBookmarks(marks);

    // Answering No leaves the count unchanged.
    agent->answer(vbNo, "Желаете ли да изтриете избраните неактивни номенклатури?");
    list->FormExtender()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before);

    // The selection is set again before the command runs a second time.
    g->SetSelectedBookmarks(marks);
    agent->answer(vbYes, "Желаете ли да изтриете избраните неактивни номенклатури?");
    list->FormExtender()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before - 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(inactive)),
              0);
    // Zero pending answers means the question was asked both times and each queued answer was
    // used.
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(RatiosTest, TheGridsOwnDeleteIsRefused) {
    const auto before = count("SELECT COUNT(*) FROM nom_currratios");
    // The grid refuses its own delete, and neither the table nor the grid's rows change.
    EXPECT_FALSE(list->GridExtender()->DeleteRows());
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios"), before);
    EXPECT_EQ(list->GridExtender()->Rows()->recordCount(), before);
}

TEST_F(RatiosTest, DeleteFromTheFormAsksRemovesAndRefreshesTheList) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();
    // The read count is taken after the save, so a greater count later proves the delete reread
    // the list.
    const int reads = connection->calls["GetNomCurrRatios"];

    agent->answer(vbNo, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)), 1);

    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)), 0);
    // Deleting from the form rereads the list, drops the row and closes the form.
    EXPECT_GT(connection->calls["GetNomCurrRatios"], reads) << "the list was read again";
    EXPECT_FALSE(list->ListRecordset()->clone()->find("ID='" + id + "'"));
    EXPECT_TRUE(form(d->FormExtender())->closed());
}

TEST_F(RatiosTest, OpeningARateThatWasDeletedMeanwhileSaysSo) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();
    {
        // The record is deleted over a separate connection, behind the service, so the list still
        // shows its row.
        auto db = pelta::bll::openDatabase(dbFile_);
        auto st = db->prepare("DELETE FROM nom_currratios WHERE ID = ?1");
        st->bind(1, pelta::Variant(id));
        st->step();
    }
    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + id + "'"));
    list->FormExtender()->Execute(kCmdOpen);
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
}

TEST_F(RatiosTest, TerminationIsRefusedWhileEditsAreUnsaved) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    form(d->FormExtender())->userSetValue("dtpDate", pelta::Variant(pelta::Date{day.oa + 3}));

    bool cancel = false;
    // An unsaved date change makes QueryTerminate set cancel. Once that edit is saved, termination
    // is allowed.
    list->QueryTerminate(cancel);
    EXPECT_TRUE(cancel);

    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    cancel = false;
    list->QueryTerminate(cancel);
    EXPECT_FALSE(cancel);
    // After Terminate, all three references are dropped here, so the live-object count can reach
    // zero before TearDown.
    list->Terminate();
    details.reset();
    list.reset();
    listObject.reset();
    EXPECT_EQ(LibObject::liveObjects(), 0) << "every screen released";
}

TEST_F(RatiosTest, ANoteAloneIsAChangeAndIsSaved) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();
    const int saves = connection->calls["UpdNomCurrRatiosDetails"];

    // A host without a rich editor types the note as plain text.
    form(d->FormExtender())->userSetValue("rchNoteRtf", pelta::Variant("курс по договор"));
    EXPECT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(connection->calls["UpdNomCurrRatiosDetails"], saves + 1);
    EXPECT_EQ(scalar("SELECT Note FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
              pelta::Variant("курс по договор"));
    EXPECT_TRUE(
        scalar("SELECT NoteRtf FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)).isNull());
    // The form shows that plain note and counts it unchanged.
    EXPECT_EQ(form(d->FormExtender())->ControlValue("rchNoteRtf").toString(), "курс по договор");
    // The form shows the note it saved and counts itself unmodified, so a further save would write
    // nothing new.
    EXPECT_FALSE(form(d->FormExtender())->isModified());
    // The list row shows the note without reading the list again.
    auto rows = list->ListRecordset()->clone();
    ASSERT_TRUE(rows->find("ID='" + id + "'"));
    EXPECT_EQ(rows->value("Note"), pelta::Variant("курс по договор"));

    // Rewritten with formatting, the note keeps the RTF and its plain text.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\i fixed\\i0\\par rate}";
    form(d->FormExtender())->userSetValue("rchNoteRtf", pelta::Variant(rtf));
    EXPECT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(scalar("SELECT Note FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
              pelta::Variant("fixed\r\nrate"));
    EXPECT_EQ(scalar("SELECT NoteRtf FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
              pelta::Variant(rtf));
    // An edit elsewhere leaves both as they are.
    const int before = connection->calls["UpdNomCurrRatiosDetails"];
    // Changing only the active flag still calls the service once, but Note and NoteRtf keep their
    // values.
    form(d->FormExtender())->userSetValue("chkIsActive", pelta::Variant(false));
    EXPECT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(connection->calls["UpdNomCurrRatiosDetails"], before + 1);
    EXPECT_EQ(scalar("SELECT NoteRtf FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
              pelta::Variant(rtf));
    EXPECT_EQ(scalar("SELECT Note FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
              pelta::Variant("fixed\r\nrate"));
}

TEST_F(RatiosTest, ARowRefusedForAnotherReasonIsTheBusinessLogicsMessageOnTheRow) {
    // A currency that is not there (removed by someone meanwhile).
    const std::string gone = "{0BADC0DE-0000-4000-8000-000000000001}";
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    auto* g = grid(d->RowsGrid());
    g->addRow();
    g->editCell("Currency_ID", pelta::Variant(gone));
    g->editCell("Units", pelta::Variant(1));
    g->editCell("Rate", pelta::Variant(*pelta::Decimal::parse("2.5")));
    // The row is accepted because row validation does not look the currency up. The refusal comes
    // from the service at save.
    ASSERT_TRUE(g->commitRow());
    // The cursor is moved to the USD row first, so the check below shows that the refused save
    // moves the grid to the missing currency's row.
    ASSERT_TRUE(g->MoveToRow("Currency_ID='" + currencyId("USD") + "'"));
    agent->clear();
    EXPECT_FALSE(d->FormExtender()->SaveDocument());

    EXPECT_EQ(g->CurrentValue("Currency_ID").toString(), gone) << "the grid stands on the row";
    const auto shown = agent->last();
    EXPECT_EQ(shown.text,
              "Отказана модификация заради некоректна връзка към таблица 'nom_currencies'");
    EXPECT_EQ(shown.style, vbExclamation);
    EXPECT_EQ(agent->texts().size(), 1u) << "one message, not the duplicate's";
}

TEST_F(RatiosTest, ARowChangedMeanwhileIsTheConcurrentAccessMessage) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();
    // The record's detail rows are removed behind the form, so the edited USD row no longer exists
    // in the database.
    execute("DELETE FROM nom_currratiosdetails WHERE CurrRatio_ID = ?1", pelta::Variant(id));

    auto* g = grid(d->RowsGrid());
    ASSERT_TRUE(g->MoveToRow("Currency_ID='" + currencyId("USD") + "'"));
    g->editCell("Rate", pelta::Variant(*pelta::Decimal::parse("1.99")));
    ASSERT_TRUE(g->commitRow());
    agent->clear();
    // The refused save reports concurrent access and leaves the grid on the USD row it edited.
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Конкурентен достъп до таблица 'nom_currratiosdetails'");
    EXPECT_EQ(g->CurrentValue("Currency_ID").toString(), currencyId("USD"));
}

TEST_F(RatiosTest, TheBankIsFoundByNameOrAfterASlashByDescription) {
    list->FormExtender()->Execute(kCmdNew);
    auto* d = openedDetails();
    ASSERT_NE(d, nullptr);
    auto* f = form(d->FormExtender());
    // After a slash the bank is found by its description, ignoring case ("/НАРОДНА" finds БНБ).
    f->userSetValue("cboBank", pelta::Variant("/търговска"));
    EXPECT_EQ(f->ControlValue("cboBank").toString(), bankId("Банка 1"));
    f->userSetValue("cboBank", pelta::Variant("/НАРОДНА"));
    EXPECT_EQ(f->ControlValue("cboBank").toString(), bankId("БНБ"));
    // Without the prefix the name is searched: no bank is named so.
    f->userSetValue("cboBank", pelta::Variant("народна"));
    // A text with no slash is searched by name, so "народна" leaves the control null, while
    // lower-case "бнб" finds БНБ.
    EXPECT_TRUE(f->ControlValue("cboBank").isNull());
    f->userSetValue("cboBank", pelta::Variant("бнб"));
    EXPECT_EQ(f->ControlValue("cboBank").toString(), bankId("БНБ"));
    // A bank chosen from the list stays as chosen.
    f->userSetValue("cboBank", pelta::Variant(bankId("Банка 1")));
    EXPECT_EQ(f->ControlValue("cboBank").toString(), bankId("Банка 1"));
    // None of these lookups showed a message.
    EXPECT_TRUE(agent->texts().empty());
}

TEST_F(RatiosTest, AFormTerminatedElsewhereIsReplacedOnTheNextOpening) {
    auto* first = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(first->FormExtender()->SaveDocument());
    const std::string id = first->Key();
    // The host closes the document window: the form terminates itself.
    ASSERT_TRUE(form(first->FormExtender())->queryStandalone());
    EXPECT_EQ(first->FormExtender(), nullptr);

    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + id + "'"));
    list->FormExtender()->Execute(kCmdOpen);
    auto* second = openedDetails();
    ASSERT_NE(second, nullptr);
    // The terminated form is not reused: opening the row builds a new detail object on the same
    // key.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Key(), id);

    // The entry object terminates every loaded form.
    auto dispatcher =
        pelta::queryRef<IZonTerminate>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    ASSERT_TRUE(dispatcher);
    dispatcher->Terminate();
    EXPECT_EQ(second->FormExtender(), nullptr);
    // After that termination, kCmdNew builds a fresh form on an empty, new record.
    list->FormExtender()->Execute(kCmdNew);
    auto* third = openedDetails();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    EXPECT_TRUE(third->Key().empty());
}

TEST_F(RatiosTest, CancellingTheForcedTerminationKeepsTheFormAndLogsNothing) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    // Cancelling the termination question keeps the form and its edits. OK terminates it. Neither
    // path writes to the log.
    agent->answer(vbCancel, "Обект ще бъде терминиран");
    EXPECT_FALSE(form(d->FormExtender())->queryStandalone());
    EXPECT_NE(d->FormExtender(), nullptr) << "the form lives on with its edits";
    EXPECT_EQ(logText(), "");
    agent->answer(vbOK, "Обект ще бъде терминиран");
    EXPECT_TRUE(form(d->FormExtender())->queryStandalone());
    EXPECT_EQ(logText(), "");
}

TEST_F(RatiosTest, AFormOpenedThroughTheEntryObjectRefreshesTheOpenList) {
    auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();

    auto dispatcher =
        pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    std::string name = "frmRatiosDetails";
    // The dispatcher gives a detail form apart from the list's. It must be Init'ed with the site
    // before ShowDetail loads the record.
    auto other = pelta::queryRef<IZonNomDetailForm>(dispatcher->GetForm(name));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Init(site.get()));
    ASSERT_TRUE(other->ShowDetail(id));
    auto* f = dynamic_cast<pelta::fw::FormExtender*>(other->Form().get());
    f->userSetValue("rchNoteRtf", pelta::Variant("от другаде"));
    // A save on this second form still updates the open list's row.
    ASSERT_TRUE(f->SaveDocument());
    auto rows = list->ListRecordset()->clone();
    ASSERT_TRUE(rows->find("ID='" + id + "'"));
    EXPECT_EQ(rows->value("Note"), pelta::Variant("от другаде"));

    const int reads = connection->calls["GetNomCurrRatios"];
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    f->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)), 0);
    // A delete from this form rereads the list exactly once.
    EXPECT_EQ(connection->calls["GetNomCurrRatios"], reads + 1);
    EXPECT_FALSE(list->ListRecordset()->clone()->find("ID='" + id + "'"));
    // This form is terminated here because TearDown releases only the list's own references.
    pelta::queryRef<IZonTerminate>(pelta::ObjectRef(other))->Terminate();
}

TEST_F(RatiosTest, AnOpeningWhoseFetchFailsLeavesTheShownRecordTheOneDeleted) {
    auto* a = newRate(anyBank(), day, currencyId("USD"), "1.80");
    ASSERT_TRUE(a->FormExtender()->SaveDocument());
    const std::string shown = a->Key();
    // The second rate goes to a different bank, so its USD row is no duplicate of the first.
    auto* b = newRate(anyBank(1), day, currencyId("USD"), "1.81");
    ASSERT_TRUE(b->FormExtender()->SaveDocument());
    const std::string gone = b->Key();
    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + shown + "'"));
    list->FormExtender()->Execute(kCmdOpen);
    ASSERT_EQ(openedDetails()->Key(), shown);

    // The other rate goes meanwhile; opening it fails and the first stays.
    execute("DELETE FROM nom_currratios WHERE ID = ?1", pelta::Variant(gone));
    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + gone + "'"));
    list->FormExtender()->Execute(kCmdOpen);
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
    // After the failed fetch, the form still holds the first record's key, and the delete below
    // removes that record.
    EXPECT_EQ(details->Key(), shown);

    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    details->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(shown)), 0)
        << "the record on screen is the one deleted";
}

// A service that answers "BllError" 0 or Null with every save and delete.
template <int Zero>
class RatiosSuccessCodeTest : public RatiosTest {
protected:
    // ScreenTest::SetUp is called instead of RatiosTest::SetUp, so the connection is replaced
    // before openRatios. The other way round, the list would open on the previous connection.
    void SetUp() override {
        ScreenTest::SetUp();
        // Only these two service calls answer with the chosen code.
        connectAnsweringCode(Zero ? pelta::Variant(0) : pelta::Variant::null(),
                             {"UpdNomCurrRatiosDetails", "DelNomCurrRatios"});
        openRatios();
    }
    void SaveAndDeleteGoThrough() {
        auto* d = newRate(anyBank(), day, currencyId("USD"), "1.80");
        ASSERT_TRUE(d->FormExtender()->SaveDocument());
        const std::string id = d->Key();
        EXPECT_TRUE(list->ListRecordset()->clone()->find("ID='" + id + "'"));
        agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
        d->FormExtender()->Execute(kCmdDelete);
        EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)),
                  0);
        EXPECT_TRUE(form(d->FormExtender())->closed()) << "a deletion that went through closes";
        EXPECT_FALSE(list->ListRecordset()->clone()->find("ID='" + id + "'"));
    }
};
using RatiosZeroCodeTest = RatiosSuccessCodeTest<1>;
using RatiosNullCodeTest = RatiosSuccessCodeTest<0>;

TEST_F(RatiosZeroCodeTest, ACodeOfZeroIsSuccessForSaveAndDelete) {
    SaveAndDeleteGoThrough();
}

TEST_F(RatiosNullCodeTest, ANullCodeIsSuccessForSaveAndDelete) {
    SaveAndDeleteGoThrough();
}

// A save the service could not write — the database locked by another
// process — keeps the edit pending: the form says why, still counts as
// changed, asks before closing, and the next save writes it.
TEST_F(RatiosTest, ASaveTheLockedDatabaseRefusedKeepsTheEditPending) {
    const std::string bank = anyBank();
    auto* d = newRate(bank, day, currencyId("USD"), "1.80");
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    auto* f = form(d->FormExtender());
    f->userSetValue("dtpDate", pelta::Variant(pelta::Date{day.oa + 3}));

    // The second connection opens a transaction through begin(true) and keeps it open, so the
    // service's write is refused until rollback.
    auto other = pelta::bll::openDatabase(dbFile_);
    other->begin(true);
    // The OK answer is queued ahead for the lock message.
    agent->answer(vbOK, "Базата данни е заключена от друг процес");
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().text,
              "Базата данни е заключена от друг процес\r\n\r\nПромените не са записани. "
              "Опитайте отново по-късно.");
    // The refused save leaves the form modified, so closing the list asks first.
    EXPECT_TRUE(f->isModified());
    bool cancel = false;
    list->QueryTerminate(cancel);
    EXPECT_TRUE(cancel) << "closing asks about the unsaved edit";

    // After the rollback the stored rate is still on the old day. The next save moves it: old day
    // 0, new day 1.
    other->rollback();
    EXPECT_EQ(ratesOn(bank, day), 1) << "the stored record is as it was";
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(ratesOn(bank, day), 0);
    EXPECT_EQ(ratesOn(bank, pelta::Date{day.oa + 3}), 1);
    EXPECT_FALSE(f->isModified());
}

class RatiosOperatorTest : public RatiosTest {
protected:
    void SetUp() override {
        // The operator connection is set before the list opens; it lacks the delete and create
        // rights these tests need.
        ScreenTest::SetUp();
        connect("operator");
        openRatios();
    }
};

TEST_F(RatiosOperatorTest, ARefusedDeleteIsShownFromTheListAndFromTheForm) {
    // The earliest-dated rate is made inactive so kCmdDeleteInactive picks it. Refresh lets the
    // grid see that change.
    const std::string id = scalar("SELECT ID FROM nom_currratios ORDER BY Date LIMIT 1").toString();
    execute("UPDATE nom_currratios SET IsActive = 0 WHERE ID = ?1", pelta::Variant(id));
    list->FormExtender()->Refresh();
    ASSERT_TRUE(list->GridExtender()->MoveToRow("ID='" + id + "'"));
    agent->answer(vbYes, "Желаете ли да изтриете избраните неактивни номенклатури?");
    list->FormExtender()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    EXPECT_EQ(agent->last().style, vbExclamation);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)), 1);

    // The grid still stands on the refused row, so kCmdOpen opens that same record.
    list->FormExtender()->Execute(kCmdOpen);
    auto* d = openedDetails();
    ASSERT_NE(d, nullptr);
    agent->clear();
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_currratios WHERE ID = ?1", pelta::Variant(id)), 1);
    // The refused delete keeps the form open on the same key.
    EXPECT_FALSE(form(d->FormExtender())->closed()) << "the refused record stays shown";
    EXPECT_EQ(d->Key(), id);
}

TEST_F(RatiosOperatorTest, AUserWhoMayNotCreateIsToldSo) {
    list->FormExtender()->Execute(kCmdNew);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за създаване на Валутни курсове");
    // The creation is refused before the form reaches the service.
    EXPECT_EQ(connection->calls["UpdNomCurrRatiosDetails"], 0);
}

}  // namespace
}  // namespace screentest
