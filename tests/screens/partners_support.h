// The partners' list opened as a host opens it, and the partner editor it
// opens, over the real service on a demo database with partners.
#pragma once

#include <string>

#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/frame/mdGlobals.h"
#include "library/partners/ctxContragents.h"
#include "library/partners/frmContragentsDetails.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "screen_support.h"

namespace screentest {

// Fixture that opens the partners' list before each test and closes it after, together with any
// editor a test opened through openPartner or newPartner.
class PartnersScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Every test starts with the list already open and refreshed, so its grid can be moved in
        // at once.
        openPartners();
    }

    void openPartners() {
        listObject = openList("PeltaNom15.ctxContragents");
        // When the object has no ctxContragents interface, `list` stays empty, the ASSERT ends
        // SetUp, and TearDown then skips terminating it.
        list = pelta::Ref<ctxContragents>(pelta::query<ctxContragents>(listObject.get()));
        ASSERT_TRUE(list);
        // Refreshed so the grid holds the demo partners before any test moves to one of them.
        list->FormExtender()->Refresh();
    }

    void TearDown() override {
        if (list) {
            bool cancel = true;  // abandon: nothing asked, nothing kept
            list->QueryTerminate(cancel);
            list->Terminate();
        }
        // The refs are dropped editor first, then the list, then the object the list was queried
        // from, all before the base TearDown runs.
        details.reset();
        list.reset();
        listObject.reset();
        ScreenTest::TearDown();
    }

    frmContragentsDetails* openedDetails() {
        // Execute does not hand back the editor. It is looked up afterwards as the detail form of
        // the list's form extender and kept in `details` so that it lives until TearDown. The
        // result is null when none is found.
        auto found = pelta::fw::services()->RecordDeletion()->FindDetailForm(list->FormExtender());
        details =
            pelta::Ref<frmContragentsDetails>(pelta::query<frmContragentsDetails>(found.get()));
        return details.get();
    }

    // The partner of `code` opened with command 102.
    frmContragentsDetails* openPartner(const std::string& code) {
        auto* g = list->GridExtender();
        // Any selection left from an earlier step is cleared before the move.
        g->SetSelectedBookmarks({});
        // EXPECT rather than ASSERT: a code that is not found is reported, but the open command
        // still runs.
        EXPECT_TRUE(g->MoveToRow("Code = '" + code + "'"));
        list->FormExtender()->Execute(kCmdOpen);
        return openedDetails();
    }

    frmContragentsDetails* newPartner() {
        list->FormExtender()->Execute(kCmdNew);
        return openedDetails();
    }

    std::string text(const std::string& sql, const pelta::Variant& p1 = {}) {
        auto v = scalar(sql, p1);
        // A NULL value becomes an empty string, so callers compare with "" instead of checking for
        // NULL.
        return v.isNull() ? std::string() : v.toString();
    }
    std::string typeId(const std::string& code) {
        return text("SELECT ID FROM nom_cgtypes WHERE Code = ?1", pelta::Variant(code));
    }
    std::string partnerId(const std::string& code) {
        return text("SELECT ID FROM nom_contragents WHERE Code = ?1", pelta::Variant(code));
    }
    void exec(const std::string& sql) {
        // Each call opens its own connection to the test database file.
        auto db = pelta::bll::openDatabase(dbFile_);
        db->execute(sql);
    }

    pelta::fw::GridExtender* listGrid() { return grid(list->GridExtender()); }
    pelta::fw::QuickFilterExtender* quickFilter() {
        // Null when the list's quick filter is not a QuickFilterExtender.
        return dynamic_cast<pelta::fw::QuickFilterExtender*>(list->QuickFilter());
    }
    // Rows the grid shows after the quick filter's text.
    int64_t filtered(const std::string& typed) {
        // The count is read only after Apply, from the list's own grid.
        quickFilter()->SetText(ctxContragents::kFilterFind, typed);
        quickFilter()->Apply();
        return listGrid()->rowCount();
    }

    pelta::ObjectRef listObject;
    pelta::Ref<ctxContragents> list;
    pelta::Ref<frmContragentsDetails> details;
};

}  // namespace screentest
