// The check of a partner's VAT number: the editor's tax-number field opens
// the check, which asks a local server standing in for the service, shows
// the answer's rows in its modal form, and on confirming the partner takes
// the number, the registered name and the address; saved and read back.
#include <cstdlib>

#include "../framework/local_http.h"
#include "framework/extenders.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "framework/thread_tasks.h"
#include "partners_support.h"

namespace screentest {
namespace {

using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;

// The service's answer for 123456786, every element with a namespace prefix.
const char* const kValid =
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Header/>"
    "<env:Body><ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:"
    "types\"><ns2:countryCode>BG</ns2:countryCode><ns2:vatNumber>123456786</ns2:vatNumber>"
    "<ns2:requestDate>2026-12-07+01:00</ns2:requestDate><ns2:valid>true</ns2:valid>"
    "<ns2:name>ПРИМЕР ТРЕЙД - ЕООД</ns2:name><ns2:address>гр. Варна, ул. &quot;Морска&quot; 5"
    "</ns2:address></ns2:checkVatResponse></env:Body></env:Envelope>";

// Fixture that points the VAT check at a local HTTP server for each test and withdraws it
// afterwards. The server is a member, so its url exists before SetUp reads it.
class PartnerVatTest : public PartnersScreenTest {
protected:
    void SetUp() override {
        // The variable is set after the list opens. The check reads it whenever it runs, so a test
        // can point it elsewhere before opening a partner, as the last test does.
        PartnersScreenTest::SetUp();
        ::setenv("PELTA_VAT_SERVICE_URL", server.url().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PELTA_VAT_SERVICE_URL");
        // Unset before the base TearDown so the address does not reach later fixtures.
        PartnersScreenTest::TearDown();
    }

    static FooterExtender* footerOf(FormExtender& f) {
        auto footers = pelta::fw::services()->footersOfOwner(f.owner());
        // The first footer of the form's owner, or null when it has none; scriptCheck asserts on
        // the null case.
        return footers.empty() ? nullptr : footers.front();
    }
    static bool confirmEnabled(FooterExtender& footer) {
        // The confirm button's enabled flag. A footer with no such button gives false, so a
        // missing button counts as nothing to confirm.
        for (const auto& b : footer.allButtons())
            if (b.id == kFooterConfirm) return b.enabled;
        return false;
    }
    // The rows the check shows, "tag=value" each.
    static std::vector<std::string> shownRows(FormExtender& f) {
        std::vector<std::string> out;
        auto grids = pelta::fw::services()->gridsOfOwner(f.owner());
        // No grid or no rows gives an empty list, which is how the waiting state reads as zero
        // rows.
        if (grids.empty() || !grids.front()->Rows()) return out;
        // A clone is walked, so the grid's own current row is left where it was.
        auto rows = grids.front()->Rows()->clone();
        // Returns before moveFirst when there are no records.
        if (rows->recordCount() == 0) return out;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            out.push_back(C2Str(rows->value("Name")) + "=" + C2Str(rows->value("Value")));
        return out;
    }
    // What the person sees while the answer is on its way, then once it came.
    struct Seen {
        std::string waitingStatus;
        bool waitingConfirm = true;
        size_t waitingRows = 99;
        std::string status;
        std::vector<std::string> rows;
        bool confirmed = false;
    };
    // The person waits for the answer (the thread keeps running its own
    // work meanwhile) and then presses `button`, or Alt+S.
    void scriptCheck(Seen& seen, int32_t button, bool altS = false) {
        // Registered before the field is clicked. The agent calls the handler when the form titled
        // "Проверка на ДДС номер" opens modally. `seen` is captured by reference, so it has to
        // outlive that click, as each test's local does.
        agent->answerModalForm(
            [&seen, button, altS](FormExtender& f) {
                FooterExtender* footer = footerOf(f);
                ASSERT_NE(footer, nullptr);
                // Read at once, while the request is still on its way.
                seen.waitingStatus = footer->StatusText();
                seen.waitingConfirm = confirmEnabled(*footer);
                seen.waitingRows = shownRows(f).size();
                // Waits at most 400 rounds of 50 ms, 20 s in all, for the status to change from
                // the waiting text. Running thread tasks lets the answer be handled on this
                // thread.
                for (int i = 0; i < 400 && footer->StatusText() == seen.waitingStatus; ++i)
                    pelta::fw::runThreadTasks(std::chrono::milliseconds(50));
                seen.status = footer->StatusText();
                seen.rows = shownRows(f);
                seen.confirmed = confirmEnabled(*footer);
                if (altS) {
                    // Sent with vbAltMask; `button` is ignored on this path.
                    int32_t key = 0x53;
                    f.keyDown(key, vbAltMask);
                } else {
                    footer->click(button);
                }
            },
            "Проверка на ДДС номер");
    }
    // The partner of code 1 with `typed` in its VAT field, checked.
    frmContragentsDetails* checked(const std::string& typed) {
        // Returns null, without clicking, when partner 1 cannot be opened.
        auto* d = openPartner("1");
        if (!d) return nullptr;
        // The value is set as a person would type it; the click on the field then opens the check.
        form(d->FormExtender())->userSetValue("txtTaxNo", pelta::Variant(typed));
        form(d->FormExtender())->userClick("txtTaxNo");
        return d;
    }
    std::string shown(frmContragentsDetails* d, const char* control) {
        return C2Str(d->FormExtender()->ControlValue(control));
    }

    fwtest::LocalHttp server;
};

TEST_F(PartnerVatTest, AConfirmedAnswerFillsThePartnerWhichKeepsItAfterASave) {
    server.answer({200, kValid});
    Seen seen;
    // The script has to be in place before checked() clicks the field.
    scriptCheck(seen, kFooterConfirm);
    // Typed with spaces and no country prefix.
    auto* d = checked("123 456 786");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(seen.waitingStatus, "Получаване на данни...");
    EXPECT_FALSE(seen.waitingConfirm) << "nothing to confirm before the answer";
    EXPECT_EQ(seen.waitingRows, 0u);
    EXPECT_EQ(seen.status, "Номерът е регистриран.");
    EXPECT_TRUE(seen.confirmed);
    // Every datum with its tag as written, in the answer's order.
    EXPECT_EQ(seen.rows, (std::vector<std::string>{"ns2:countryCode=BG", "ns2:vatNumber=123456786",
                                                   "ns2:requestDate=2026-12-07+01:00",
                                                   "ns2:valid=true", "ns2:name=ПРИМЕР ТРЕЙД - ЕООД",
                                                   "ns2:address=гр. Варна, ул. \"Морска\" 5"}));
    // Typed without the country and with spaces: sent as BG and the digits.
    ASSERT_EQ(server.received().size(), 1u);
    // The request carries the country and the number as separate elements, with the spaces
    // removed.
    EXPECT_NE(server.received()[0].body.find("<f:countryCode>BG</f:countryCode>"),
              std::string::npos);
    EXPECT_NE(server.received()[0].body.find("<f:vatNumber>123456786</f:vatNumber>"),
              std::string::npos);

    // Bulstat takes the bare digits, and the tax number gets the country prefix: "123 456 786"
    // becomes "123456786" and "BG123456786".
    EXPECT_EQ(shown(d, "txtBulstat"), "123456786");
    EXPECT_EQ(shown(d, "txtTaxNo"), "BG123456786");
    EXPECT_EQ(shown(d, "txtName"), "ПРИМЕР ТРЕЙД ЕООД") << "the legal form without its dash";
    EXPECT_EQ(shown(d, "txtAddress"), "гр. Варна, ул. \"Морска\" 5");
    // If the save fails, the text of the agent's last message is printed with the failure.
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // Read back by the saved key, so the values come from the database and not from the form.
    const pelta::Variant id(d->Key());
    EXPECT_EQ(text("SELECT Name FROM nom_contragents WHERE ID = ?1", id), "ПРИМЕР ТРЕЙД ЕООД");
    EXPECT_EQ(text("SELECT Address FROM nom_contragents WHERE ID = ?1", id),
              "гр. Варна, ул. \"Морска\" 5");
    EXPECT_EQ(text("SELECT TaxNo FROM nom_contragents WHERE ID = ?1", id), "BG123456786");
    EXPECT_EQ(text("SELECT Bulstat FROM nom_contragents WHERE ID = ?1", id), "123456786");
}

TEST_F(PartnerVatTest, CancelCopiesNothingAndAltSConfirms) {
    server.answer({200, kValid});
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    // Partner 2's own values, kept to prove that cancelling leaves them.
    const std::string name = shown(d, "txtName"), address = shown(d, "txtAddress");
    Seen cancelled;
    // Cancel is pressed after the answer, with its six rows, has arrived.
    scriptCheck(cancelled, kFooterCancel);
    form(d->FormExtender())->userSetValue("txtTaxNo", pelta::Variant("BG123456786"));
    form(d->FormExtender())->userClick("txtTaxNo");
    EXPECT_EQ(cancelled.rows.size(), 6u);
    EXPECT_EQ(shown(d, "txtName"), name);
    EXPECT_EQ(shown(d, "txtAddress"), address);
    EXPECT_EQ(shown(d, "txtTaxNo"), "BG123456786") << "what was typed stays";

    Seen keyed;
    // Button 0 is ignored because altS is true.
    scriptCheck(keyed, 0, true);
    // The tax-number field still holds the typed number from the cancelled check, so this click
    // checks it again.
    form(d->FormExtender())->userClick("txtTaxNo");
    EXPECT_EQ(shown(d, "txtName"), "ПРИМЕР ТРЕЙД ЕООД");
    EXPECT_EQ(shown(d, "txtBulstat"), "123456786");
    // The second opening sent a second request of its own.
    EXPECT_EQ(server.received().size(), 2u) << "each opening asks anew";
}

TEST_F(PartnerVatTest, DataTheServiceLacksRepeatedTagsAndEntitiesAsTheServiceWritesThem) {
    // No namespace prefixes, a name of dashes, two address elements and a doubly escaped entity.
    server.answer({200,
                   "<checkVatResponse><countryCode>DE</countryCode><vatNumber>811569869"
                   "</vatNumber><name>---</name><address>Berliner Str. &amp;lt;3&gt;</address>"
                   "<address>second</address><valid>true</valid></checkVatResponse>"});
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    const std::string name = shown(d, "txtName");
    Seen seen;
    scriptCheck(seen, kFooterConfirm);
    // The country comes from the typed prefix and is sent as DE.
    form(d->FormExtender())->userSetValue("txtTaxNo", pelta::Variant("DE 811 569 869"));
    form(d->FormExtender())->userClick("txtTaxNo");
    // The dash-only name is not listed. Only the first address is kept, decoded once: "&amp;lt;"
    // becomes "&lt;" and "&gt;" becomes ">".
    EXPECT_EQ(seen.rows, (std::vector<std::string>{"countryCode=DE", "vatNumber=811569869",
                                                   "address=Berliner Str. &lt;3>", "valid=true"}));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_NE(server.received()[0].body.find("<f:countryCode>DE</f:countryCode>"),
              std::string::npos);
    EXPECT_EQ(shown(d, "txtName"), name) << "a name of dashes only is no name";
    EXPECT_EQ(shown(d, "txtTaxNo"), "DE811569869");
    // The address keeps that single decoding, so "&lt;" reaches the field as written.
    EXPECT_EQ(shown(d, "txtAddress"), "Berliner Str. &lt;3>");
}

TEST_F(PartnerVatTest, AFaultIsShownAndConfirmingItChangesNothing) {
    // An HTTP 500 carrying a SOAP fault.
    server.answer({500,
                   "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                   "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                   "<faultstring>MS_UNAVAILABLE</faultstring></soap:Fault></soap:Body>"
                   "</soap:Envelope>"});
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    const std::string name = shown(d, "txtName"), bulstat = shown(d, "txtBulstat");
    Seen seen;
    scriptCheck(seen, kFooterConfirm);
    form(d->FormExtender())->userSetValue("txtTaxNo", pelta::Variant("BG123456786"));
    form(d->FormExtender())->userClick("txtTaxNo");
    EXPECT_EQ(seen.status, "Услугата отказа проверката на номера.");
    // The fault's children are shown as rows. Confirming them copies nothing into the partner, as
    // the checks below show.
    EXPECT_EQ(seen.rows,
              (std::vector<std::string>{"faultcode=soap:Server", "faultstring=MS_UNAVAILABLE"}));
    EXPECT_EQ(shown(d, "txtName"), name);
    EXPECT_EQ(shown(d, "txtBulstat"), bulstat);
}

TEST_F(PartnerVatTest, NoServiceOrNoAnswerInTimeIsToldAndNothingCanBeConfirmed) {
    ::setenv("PELTA_VAT_SERVICE_URL", fwtest::LocalHttp::refusingUrl().c_str(), 1);
    auto* d = openPartner("2");
    ASSERT_NE(d, nullptr);
    const std::string name = shown(d, "txtName"), address = shown(d, "txtAddress");
    Seen refused;
    scriptCheck(refused, kFooterConfirm);
    // Nothing is typed, so the check runs on whatever partner 2's field already holds.
    form(d->FormExtender())->userClick("txtTaxNo");
    EXPECT_EQ(refused.status, "Няма връзка с услугата за проверка.");
    EXPECT_FALSE(refused.confirmed);
    // A refused connection leaves no rows and no enabled confirm button.
    EXPECT_TRUE(refused.rows.empty());
    EXPECT_EQ(shown(d, "txtName"), name);
    EXPECT_EQ(shown(d, "txtAddress"), address);

    // A new check takes the time-out the application names.
    ::setenv("PELTA_VAT_SERVICE_URL", server.url().c_str(), 1);
    // The host option VatServiceTimeout is set for the check that follows and cleared at the end.
    pelta::fw::services()->host()->setOption("VatServiceTimeout", pelta::Variant(int32_t(300)));
    // The server keeps this answer back until release() is called after the click. The check's
    // time-out therefore runs out first.
    server.answer({200, kValid, "text/xml; charset=UTF-8", true});
    auto* e = openPartner("3");
    ASSERT_NE(e, nullptr);
    const std::string late = shown(e, "txtName");
    Seen slow;
    scriptCheck(slow, kFooterConfirm);
    form(e->FormExtender())->userClick("txtTaxNo");
    // Released only once the check has given up; the late answer changes nothing.
    server.release();
    EXPECT_EQ(slow.status, "Услугата за проверка не отговори навреме.");
    EXPECT_FALSE(slow.confirmed);
    EXPECT_EQ(shown(e, "txtName"), late);
    // An empty Variant clears the option, so later tests use the default time-out.
    pelta::fw::services()->host()->setOption("VatServiceTimeout", pelta::Variant());
}

}  // namespace
}  // namespace screentest
