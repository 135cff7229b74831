// Currency rates through bag bytes: list, details, save, delete, and every
// refusal produced by a real violation, leaving the database as it was.
#include "tests/bll/bll_support.h"

#include "platform/automation/guid.h"

namespace bll_test {
namespace {

using pelta::Date;
using pelta::Decimal;
using pelta::FieldType;
using pelta::PropertyBag;
using pelta::Recordset;
using pelta::RowStatus;

// Fixture with helpers for the currency-rate requests; tests fetch a record, change its recordsets
// in place, and send them back through save.
class CurrRatiosTest : public BllTest {
protected:
    // With referentials true the reply also carries the Currencies and Banks lists; an empty ID
    // gives an empty head, which newRecord uses to start a blank record.
    Reply details(PeltaNom15::IBllConnection& conn, const std::string& id, bool referentials) {
        PropertyBag req;
        req.writeProperty("ID", Variant(id));
        req.writeProperty("Referentials", Variant(referentials));
        return call(conn, "GetNomCurrRatiosDetails", &req);
    }
    // The reply to this call is used in two ways: on success its refreshed Head and Rows and its
    // ListResult row are read; on refusal its Bll* properties are.
    Reply save(PeltaNom15::IBllConnection& conn, const Reply& fetched) {
        PropertyBag req;
        req.writeProperty("Head", Variant(fetched.rs("Head")));
        req.writeProperty("Rows", Variant(fetched.rs("Rows")));
        req.writeProperty("Currencies", Variant(fetched.rs("Currencies")));
        req.writeProperty("NeedFetch", Variant(true));
        req.writeProperty("NeedList", Variant("ctxRatios"));
        return call(conn, "UpdNomCurrRatiosDetails", &req);
    }
    // Any rate record of the bank.
    std::string ratioOf(const std::string& bank) {
        // Ordering by Date makes the pick repeatable between calls of the same test.
        return scalar("SELECT ID FROM nom_currratios WHERE Pr_ID = ?1 ORDER BY Date",
                      {Variant(bank)})
            .toString();
    }
    // The rate is parsed from text into a Decimal, so each test controls the exact digits it
    // sends, including ones beyond the six that are stored.
    static void addRow(Recordset& rows, const std::string& currency, int units, const char* rate) {
        rows.addNew();
        rows.setValue("Currency_ID", Variant(currency));
        rows.setValue("Units", Variant(units));
        rows.setValue("Rate", Variant(*Decimal::parse(rate)));
        rows.update();
    }
    // A new record of `bank` on `date` with rows, fetched the way a form
    // starts a new record.
    Reply newRecord(const std::string& bank, Date date) {
        // An empty ID with referentials fetches an empty head together with the reference lists;
        // the head row is added here and the caller adds the rate rows.
        Reply r = details(*admin_, "", true);
        auto head = r.rs("Head");
        head->addNew();
        // The date may carry a time of day; the save test shows only the day is stored.
        head->setValue("Date", Variant(date));
        head->setValue("IsActive", Variant(true));
        head->setValue("Pr_ID", Variant(bank));
        head->update();
        return r;
    }
};

// The seeded data gives six rate records; the columns must come back with their declared types,
// not as plain text.
TEST_F(CurrRatiosTest, ListHasTypedColumnsAndEveryRecord) {
    Reply r = call(*admin_, "GetNomCurrRatios");
    ASSERT_TRUE(r.success);
    auto list = r.rs("List");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->recordCount(), 6);
    EXPECT_EQ(list->fieldDef(list->fieldIndex("ID")).type, FieldType::Guid);
    EXPECT_EQ(list->fieldDef(list->fieldIndex("Date")).type, FieldType::Date);
    EXPECT_EQ(list->fieldDef(list->fieldIndex("IsActive")).type, FieldType::Boolean);
    EXPECT_EQ(list->fieldDef(list->fieldIndex("LD")).type, FieldType::Date);
    for (const char* f : {"Pr_ID", "PrName", "Note", "CU", "CD", "LU"})
        EXPECT_GE(list->fieldIndex(f), 0) << f;
    list->moveFirst();
    EXPECT_EQ(list->status(), RowStatus::Unmodified);
    // Newest first.
    Date first = list->value("Date").toDate();
    list->moveLast();
    EXPECT_GE(first.oa, list->value("Date").toDate().oa);
    // moveFirst comes before each find, so every search starts at the first row.
    list->moveFirst();
    EXPECT_TRUE(list->find("PrName = 'БНБ'"));
}

TEST_F(CurrRatiosTest, DetailsGiveHeadRowsAndReferenceListsOnRequest) {
    std::string id = ratioOf(bankId("БНБ"));
    Reply r = details(*admin_, id, true);
    ASSERT_TRUE(r.success);
    auto head = r.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    EXPECT_EQ(head->value("ID").toString(), id);
    EXPECT_EQ(head->value("PrName").toString(), "БНБ");
    auto rows = r.rs("Rows");
    // The seeded record has three rate rows, each pointing back at the head and typed as Decimal.
    ASSERT_EQ(rows->recordCount(), 3);
    EXPECT_EQ(rows->fieldDef(rows->fieldIndex("Rate")).type, FieldType::Decimal);
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        EXPECT_EQ(rows->value("CurrRatio_ID").toString(), id);
        EXPECT_EQ(rows->value("Rate").type(), pelta::VarType::Decimal);
        EXPECT_FALSE(rows->value("CurrencyCode").toString().empty());
    }
    // Sixteen seeded currencies; the currencies test later adds one and expects 17.
    EXPECT_EQ(r.rs("Currencies")->recordCount(), 16);
    auto banks = r.rs("Banks");
    ASSERT_TRUE(banks);
    for (const char* f : {"Name", "Description", "GroupName"})
        EXPECT_GE(banks->fieldIndex(f), 0);

    // Without Referentials the reply carries no reference lists at all, not empty ones.
    Reply plain = details(*admin_, id, false);
    EXPECT_FALSE(plain.has("Currencies"));
    EXPECT_FALSE(plain.has("Banks"));
    // A key that is not there: an empty head, which the form reports.
    Reply missing = details(*admin_, pelta::newGuidString(), false);
    ASSERT_TRUE(missing.success);
    EXPECT_EQ(missing.rs("Head")->recordCount(), 0);
}

TEST_F(CurrRatiosTest, NewRecordIsSavedWithRowsAuditAndListRow) {
    std::string bank = bankId("БНБ");
    Reply r = newRecord(bank, pelta::makeDate(2030, 5, 17, 13, 45));
    addRow(*r.rs("Rows"), currencyId("EUR"), 1, "1.95583");
    addRow(*r.rs("Rows"), currencyId("JPY"), 100, "1.2345678");  // rounds to 6 places

    // The head is sent without an ID, and the service returns a new one.
    Reply saved = save(*admin_, r);
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    std::string id = saved.get("ID").toString();
    ASSERT_TRUE(pelta::Guid::parse(id));
    EXPECT_EQ(pelta::Guid::parse(id)->toString(), id);  // braced upper case

    auto head = saved.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    // The time 13:45 sent above is dropped, leaving midnight of the same day.
    EXPECT_EQ(head->value("Date").toDate().oa, pelta::makeDate(2030, 5, 17).oa);  // a whole day
    // On a new record both the creating and the last user are the connection's user, and the
    // creation date is filled in.
    EXPECT_EQ(head->value("CU").toString(), admin_->CurrentUserID());
    EXPECT_EQ(head->value("LU").toString(), admin_->CurrentUserID());
    EXPECT_FALSE(head->value("CD").isNull());

    auto rows = saved.rs("Rows");
    ASSERT_EQ(rows->recordCount(), 2);
    ASSERT_TRUE(rows->find("CurrencyCode = 'JPY'"));
    EXPECT_EQ(rows->value("Units").toLong(), 100);
    // 1.2345678 has a 7th decimal of 8, so rounding to six places raises the 6th digit: 1.234568.
    EXPECT_EQ(rows->value("Rate").toDecimal(), *Decimal::parse("1.234568"));
    EXPECT_EQ(rows->value("Pr_ID").toString(), bank);
    // Stored exactly, as an integer of millionths.
    EXPECT_EQ(scalar("SELECT CAST(Rate AS TEXT) FROM nom_currratiosdetails "
                     "WHERE CurrRatio_ID = ?1 AND Units = 100",
                     {Variant(id)})
                  .toString(),
              "1234568");

    // ListResult is the saved record's row shaped like the GetNomCurrRatios list, so the two are
    // compared name by name in the same column order.
    auto listRow = saved.rs("ListResult");
    ASSERT_TRUE(listRow);
    ASSERT_EQ(listRow->recordCount(), 1);
    auto list = call(*admin_, "GetNomCurrRatios").rs("List");
    ASSERT_EQ(listRow->fieldCount(), list->fieldCount());
    for (size_t f = 0; f < list->fieldCount(); ++f)
        EXPECT_EQ(listRow->fieldDef(f).name, list->fieldDef(f).name);
    EXPECT_EQ(listRow->value("ID").toString(), id);
    EXPECT_EQ(listRow->value("PrName").toString(), "БНБ");
}

// One save changes the head and updates, deletes and adds rows together.
TEST_F(CurrRatiosTest, EditedRecordUpdatesDeletesAndAddsRows) {
    std::string id = ratioOf(bankId("БНБ"));
    Reply r = details(*admin_, id, true);
    auto head = r.rs("Head");
    head->setValue("Note", Variant("коригиран"));
    head->update();
    auto rows = r.rs("Rows");
    ASSERT_TRUE(rows->find("CurrencyCode = 'EUR'"));
    // 1.955830 differs from the stored 1.95583 only by a trailing zero, and it reads back equal to
    // 1.95583.
    rows->setValue("Rate", Variant(*Decimal::parse("1.955830")));
    rows->update();
    rows->moveFirst();
    ASSERT_TRUE(rows->find("CurrencyCode = 'USD'"));
    rows->deleteRecord();
    // Three seeded rows, minus USD, plus CHF, leaves three.
    addRow(*rows, currencyId("CHF"), 1, "2.1");

    Reply saved = save(*admin_, r);
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    auto out = saved.rs("Rows");
    EXPECT_EQ(out->recordCount(), 3);
    EXPECT_TRUE(out->find("CurrencyCode = 'CHF'"));
    out->moveFirst();
    EXPECT_FALSE(out->find("CurrencyCode = 'USD'"));
    out->moveFirst();
    ASSERT_TRUE(out->find("CurrencyCode = 'EUR'"));
    EXPECT_EQ(out->value("Rate").toDecimal(), *Decimal::parse("1.95583"));
    EXPECT_EQ(saved.rs("Head")->value("Note").toString(), "коригиран");
}

// All three refused attempts are compared with one snapshot taken before any of them; the last
// save, for another bank, comes after those checks.
TEST_F(CurrRatiosTest, DuplicateRateIsRefusedNamingTheCurrencyAndWritesNothing) {
    const std::string bank = bankId("БНБ");
    const std::string before = dump(path_);

    // Twice in the same record.
    {
        Reply r = newRecord(bank, pelta::makeDate(2031, 1, 1));
        addRow(*r.rs("Rows"), currencyId("EUR"), 1, "1.95583");
        // EUR twice in one record: error 20, and BllRowID names the currency's key, not a row's.
        addRow(*r.rs("Rows"), currencyId("EUR"), 1, "1.96");
        Reply refused = save(*admin_, r);
        ASSERT_TRUE(refused.success);
        EXPECT_EQ(refused.bllError(), 20);
        EXPECT_EQ(refused.get("BllRowID").toString(), currencyId("EUR"));
        EXPECT_EQ(refused.get("BllTable").toString(), "nom_currratiosdetails");
        EXPECT_NE(refused.get("BllColumn").toString().find("Currency_ID"), std::string::npos);
        // The engine's message is passed on, and a refused save carries no Head.
        EXPECT_FALSE(refused.get("BllSqlError").toString().empty());
        EXPECT_FALSE(refused.has("Head"));
        EXPECT_EQ(dump(path_), before);
    }
    // Already defined by another record of the bank on that date.
    {
        // The date of an existing record of the same bank, on which that record already has its
        // rates.
        Date taken =
            scalar("SELECT Date FROM nom_currratios WHERE ID = ?1", {Variant(ratioOf(bank))})
                .toDate();
        Reply r = newRecord(bank, taken);
        addRow(*r.rs("Rows"), currencyId("CAD"), 1, "1.3");  // free
        // Only USD clashes, and BllRowID names USD rather than the first row of the record, CAD.
        addRow(*r.rs("Rows"), currencyId("USD"), 1, "1.8");  // taken
        Reply refused = save(*admin_, r);
        EXPECT_EQ(refused.bllError(), 20);
        EXPECT_EQ(refused.get("BllRowID").toString(), currencyId("USD"));
        EXPECT_EQ(dump(path_), before);
    }
    // An existing record moved onto a date where the bank has those rates.
    {
        // The bank's two earliest records are read; at least two are required.
        auto st = admin_->database().prepare(
            "SELECT ID FROM nom_currratios WHERE Pr_ID = ?1 ORDER BY Date");
        st->bind(1, Variant(bank));
        ASSERT_TRUE(st->step());
        std::string first(st->text(0));
        ASSERT_TRUE(st->step());
        std::string second(st->text(0));
        // The statement is released before the next queries use the database.
        st.reset();
        Date firstDate =
            scalar("SELECT Date FROM nom_currratios WHERE ID = ?1", {Variant(first)}).toDate();
        Reply r = details(*admin_, second, false);
        // Only the head's date changes; the clash comes from the rows the record already has.
        r.rs("Head")->setValue("Date", Variant(firstDate));
        r.rs("Head")->update();
        Reply refused = save(*admin_, r);
        EXPECT_EQ(refused.bllError(), 20);
        EXPECT_FALSE(refused.get("BllRowID").toString().empty());
        EXPECT_EQ(dump(path_), before);
    }
    // The same currency on another bank's record of that date is fine.
    Reply r = newRecord(bankId("Банка 1"), pelta::makeDate(2031, 1, 1));
    addRow(*r.rs("Rows"), currencyId("EUR"), 1, "1.95583");
    // The same currency and date on another bank's record is saved, so the clash applies only
    // within one bank.
    EXPECT_EQ(save(*admin_, r).bllError(), 0);
}

TEST_F(CurrRatiosTest, ChangeByAnotherConnectionIsDetected) {
    // A second connection of the same user stands in for another user working at the same time.
    auto other = pelta::bll::Connection::open(path_, "admin", logger_);
    std::string id = ratioOf(bankId("БНБ"));
    Reply mine = details(*admin_, id, false);
    Reply theirs = details(*other, id, false);

    theirs.rs("Head")->setValue("Note", Variant("first"));
    theirs.rs("Head")->update();
    // Their save goes first, so the record mine was read from is no longer the stored one.
    ASSERT_EQ(save(*other, theirs).bllError(), 0);

    const std::string before = dump(path_);
    mine.rs("Head")->setValue("Note", Variant("second"));
    mine.rs("Head")->update();
    Reply refused = save(*admin_, mine);
    ASSERT_TRUE(refused.success);
    // Error 18, with the head's table named, and nothing written.
    EXPECT_EQ(refused.bllError(), 18);
    EXPECT_EQ(refused.get("BllTable").toString(), "nom_currratios");
    EXPECT_EQ(dump(path_), before);

    // A change of the rows alone is checked against the head as well.
    Reply stale = details(*admin_, id, false);
    Reply fresh = details(*other, id, false);
    fresh.rs("Head")->setValue("Note", Variant("third"));
    fresh.rs("Head")->update();
    ASSERT_EQ(save(*other, fresh).bllError(), 0);
    auto rows = stale.rs("Rows");
    rows->moveFirst();
    rows->setValue("Units", Variant(10));
    rows->update();
    // Only a row changed here, yet the stale head still makes the save refused with 18.
    EXPECT_EQ(save(*admin_, stale).bllError(), 18);

    // Read again, the change goes through.
    Reply again = details(*admin_, id, false);
    // A fresh read picks up the current head, and the same change is saved.
    again.rs("Head")->setValue("Note", Variant("second"));
    again.rs("Head")->update();
    EXPECT_EQ(save(*admin_, again).bllError(), 0);
}

TEST_F(CurrRatiosTest, UnknownBankIsRefusedAsABrokenLink) {
    const std::string before = dump(path_);
    // A fresh GUID as Pr_ID points at no bank; the refusal names nom_banks and the Pr_ID column.
    Reply r = newRecord(pelta::newGuidString(), pelta::makeDate(2031, 2, 1));
    addRow(*r.rs("Rows"), currencyId("EUR"), 1, "1.95583");
    Reply refused = save(*admin_, r);
    ASSERT_TRUE(refused.success);
    EXPECT_EQ(refused.bllError(), 19);
    EXPECT_EQ(refused.get("BllTable").toString(), "nom_banks");
    EXPECT_EQ(refused.get("BllColumn").toString(), "Pr_ID");
    EXPECT_EQ(dump(path_), before);
}

TEST_F(CurrRatiosTest, DeleteTakesSeveralKeysWithTheirRows) {
    std::string bank = bankId("Банка 1");
    auto st = admin_->database().prepare("SELECT ID FROM nom_currratios WHERE Pr_ID = ?1");
    st->bind(1, Variant(bank));
    std::vector<std::string> ids;
    while (st->step())
        ids.emplace_back(st->text(0));
    st.reset();
    // The seeded data gives this bank three rate records.
    ASSERT_EQ(ids.size(), 3u);
    PropertyBag req;
    // Several keys go as one string joined by the \x01 byte; the first and third go, leaving one
    // record, and their rate rows go with them.
    req.writeProperty("ID", Variant(ids[0] + "\x01" + ids[2]));
    Reply r = call(*admin_, "DelNomCurrRatios", &req);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_currratios WHERE Pr_ID = ?1", {Variant(bank)}).toLong(),
        1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_currratiosdetails WHERE CurrRatio_ID IN (?1, ?2)",
                     {Variant(ids[0]), Variant(ids[2])})
                  .toLong(),
              0);
}

TEST_F(CurrRatiosTest, DeletingWhatRatesReferToIsRefused) {
    const std::string before = dump(path_);
    PropertyBag req;
    // GBP is used by rate rows, so the delete is refused, with the refusal naming the referring
    // table.
    req.writeProperty("ID", Variant(currencyId("GBP")));
    Reply r = call(*admin_, "DelNomCurrencies", &req);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 19);
    EXPECT_EQ(r.get("BllTable").toString(), "nom_currratiosdetails");
    EXPECT_EQ(r.get("BllColumn").toString(), "ID");
    // The engine's own words, which name the broken reference.
    std::string told = r.get("BllSqlError").toString();
    // Upper-cased first, so the match does not depend on how the engine writes the words.
    for (char& c : told)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(told.find("FOREIGN KEY"), std::string::npos) << told;

    PropertyBag banks;
    banks.writeProperty("ID", Variant(bankId("Банка 1")));
    // A bank that has rate records is refused the same way, naming nom_currratios.
    Reply b = call(*admin_, "DelNomBanks", &banks);
    EXPECT_EQ(b.bllError(), 19);
    EXPECT_EQ(b.get("BllTable").toString(), "nom_currratios");
    EXPECT_EQ(dump(path_), before);

    // A currency nothing refers to goes.
    PropertyBag unused;
    unused.writeProperty("ID", Variant(currencyId("AUD")));
    EXPECT_EQ(call(*admin_, "DelNomCurrencies", &unused).bllError(), 0);
    // Once deleted, the lookup finds no key for AUD.
    EXPECT_TRUE(currencyId("AUD").empty());
}

TEST_F(CurrRatiosTest, DuplicateCodeNameAndValuesOfCurrencies) {
    const std::string before = dump(path_);
    // Each attempt fetches the whole list, adds one new row and sends the whole list back.
    auto attempt = [&](const char* code, const char* name) {
        auto list = call(*admin_, "GetNomCurrencies").rs("List");
        list->addNew();
        list->setValue("Code", Variant(code));
        list->setValue("Name", Variant(name));
        list->setValue("IsActive", Variant(true));
        list->update();
        PropertyBag req;
        req.writeProperty("List", Variant(list));
        return call(*admin_, "UpdNomCurrencies", &req);
    };
    // A repeated Code is answered with 10 and a repeated Name with 11; neither is written.
    EXPECT_EQ(attempt("EUR", "Нова валута").bllError(), 10);
    EXPECT_EQ(attempt("XXX", "Евро").bllError(), 11);
    EXPECT_EQ(dump(path_), before);
    Reply ok = attempt("XAU", "Злато");
    ASSERT_EQ(ok.bllError(), 0);
    // 16 seeded plus XAU: the reply carries the refreshed list.
    EXPECT_EQ(ok.rs("List")->recordCount(), 17);

    // A key sent twice meets the primary key: duplicate values.
    auto list = call(*admin_, "GetNomCurrencies").rs("List");
    std::string eur = currencyId("EUR");
    list->addNew();
    // The new row reuses EUR's key with a new code and name, so only the primary key clashes,
    // giving 20 with the table, column and key named.
    list->setValue("ID", Variant(eur));
    list->setValue("Code", Variant("XAG"));
    list->setValue("Name", Variant("Сребро"));
    list->setValue("IsActive", Variant(true));
    list->update();
    PropertyBag req;
    req.writeProperty("List", Variant(list));
    Reply dup = call(*admin_, "UpdNomCurrencies", &req);
    ASSERT_TRUE(dup.success);
    EXPECT_EQ(dup.bllError(), 20);
    EXPECT_EQ(dup.get("BllTable").toString(), "nom_currencies");
    EXPECT_EQ(dup.get("BllColumn").toString(), "ID");
    EXPECT_EQ(dup.get("BllRowID").toString(), eur);
}

TEST_F(CurrRatiosTest, RestrictedUserMayReadButNotChange) {
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    std::string id = ratioOf(bankId("БНБ"));
    const std::string before = dump(path_);

    // The operator may read, reference lists included.
    Reply r = details(*op, id, true);
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    r.rs("Head")->setValue("Note", Variant("x"));
    r.rs("Head")->update();
    Reply refused = save(*op, r);
    ASSERT_TRUE(refused.success);
    EXPECT_EQ(refused.bllError(), 24);

    // The blank record is fetched through admin_; only the save goes through the operator and is
    // refused with 24.
    Reply fresh = newRecord(bankId("БНБ"), pelta::makeDate(2032, 1, 1));
    EXPECT_EQ(save(*op, fresh).bllError(), 24);

    PropertyBag del;
    del.writeProperty("ID", Variant(id));
    EXPECT_EQ(call(*op, "DelNomCurrRatios", &del).bllError(), 24);
    // None of the three refused changes reached the database.
    EXPECT_EQ(dump(path_), before);
}

}  // namespace
}  // namespace bll_test
