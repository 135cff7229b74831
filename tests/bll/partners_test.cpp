// Business partners through bag bytes: the list with its restrictions, one
// partner with its sub-lists, the save with its generated code and duplicate
// checks, the refusals told by their owner, and the delete.
#include "platform/automation/guid.h"
#include "tests/bll/partners_support.h"

namespace bll_test {
namespace {

using pelta::FieldType;
using pelta::PropertyBag;
using pelta::Recordset;

// Test fixture whose helpers send list, details and save requests, by default as admin_, and read
// single partner or type values by code.
class PartnersTest : public BllTest {
protected:
    Reply list(const std::vector<std::pair<std::string, Variant>>& props = {}) {
        PropertyBag req;
        for (const auto& [name, value] : props)
            req.writeProperty(name, value);
        // With no properties at all the call gets nullptr instead of an empty bag.
        return call(*admin_, "GetNomContragents", props.empty() ? nullptr : &req);
    }
    Reply details(const std::string& id, bool referentials = false,
                  PeltaNom15::IBllConnection* as = nullptr) {
        // A null connection falls back to admin_, so the rights tests can pass the operator's
        // connection while the other tests pass nothing.
        return partnerDetails(as ? *as : *admin_, id, referentials);
    }
    Reply save(const Reply& fetched, std::optional<bool> checkBulstat = std::nullopt,
               PeltaNom15::IBllConnection* as = nullptr) {
        return savePartner(as ? *as : *admin_, fetched, checkBulstat);
    }
    std::string typeId(const std::string& code) {
        return scalar("SELECT ID FROM nom_cgtypes WHERE Code = ?1", {Variant(code)}).toString();
    }
    std::string partnerId(const std::string& code) {
        return scalar("SELECT ID FROM nom_contragents WHERE Code = ?1", {Variant(code)}).toString();
    }
    // The column name is pasted into the SQL text; only the code is bound as a parameter.
    std::string partnerText(const std::string& code, const std::string& column) {
        return scalar("SELECT " + column + " FROM nom_contragents WHERE Code = ?1", {Variant(code)})
            .toString();
    }
    // A new partner fetched the way the form starts one.
    Reply newPartner(const std::string& name, const std::string& bulstat = {},
                     const std::string& taxNo = {}) {
        // Details for an empty key returns a Head with all its columns but no row; addNew then
        // adds the row the form would fill in.
        Reply r = details("", false);
        auto head = r.rs("Head");
        head->addNew();
        // The key is set here on the client side, and the save is expected to keep it.
        head->setValue("ID", Variant(pelta::newGuidString()));
        head->setValue("Name", Variant(name));
        head->setValue("Address", Variant("гр. Враца"));
        head->setValue("IsActive", Variant(true));
        // Every new partner is of type CL; the list row of a saved one therefore shows that type's
        // name, "Клиенти".
        head->setValue("CgType_ID", Variant(typeId("CL")));
        if (!bulstat.empty()) head->setValue("Bulstat", Variant(bulstat));
        if (!taxNo.empty()) head->setValue("TaxNo", Variant(taxNo));
        head->update();
        return r;
    }
    // Without a code the Code field is not set at all, which the save is expected to store as
    // Null.
    static void addPerson(Recordset& rows, const std::string& name, const char* code = nullptr) {
        rows.addNew();
        rows.setValue("ID", Variant(pelta::newGuidString()));
        rows.setValue("Name", Variant(name));
        if (code) rows.setValue("Code", Variant(code));
        rows.update();
    }
};

TEST_F(PartnersTest, ListHasItsColumnsReferenceListsAndADimensionColumnEach) {
    Reply r = list();
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0);
    auto rows = r.rs("List");
    // Without restrictions the list holds one row per partner in the table.
    EXPECT_EQ(rows->recordCount(), scalar("SELECT COUNT(*) FROM nom_contragents").toInt64());
    for (const char* f : {"ID", "Code", "Name", "CgTypeName", "TaxNo", "Bulstat", "DefMolName",
                          "DefMolEgn", "ContactPhoneWork", "ContactPhoneMobile", "PosCards",
                          "DimValueName", "CgType_ID", "NoteRtf", "REG", "GRP"})
        EXPECT_GE(rows->fieldIndex(f), 0) << f;
    EXPECT_EQ(rows->fieldDef(rows->fieldIndex("IsEmployee")).type, FieldType::Boolean);
    EXPECT_EQ(rows->fieldDef(rows->fieldIndex("CreditLimitation")).type, FieldType::Decimal);
    EXPECT_TRUE(r.rs("Type")->recordCount() >= 5);
    // The demo data have two partner dimensions with eight values in all; REG and GRP above are
    // list columns named after dimension codes.
    EXPECT_EQ(r.rs("Dimensions")->recordCount(), 2);
    EXPECT_EQ(r.rs("DimValues")->recordCount(), 8);
    EXPECT_TRUE(r.has("CustomFormats"));

    // The region column holds the partner's value; the default dimension is
    // the region, so "DimValueName" repeats it.
    ASSERT_TRUE(rows->find("REG = 'Пловдив'"));
    // On the row whose REG is Пловдив, DimValueName holds the same value.
    EXPECT_EQ(rows->value("DimValueName").toString(), "Пловдив");
    // Employees are marked as such.
    rows->moveFirst();
    // find takes a filter text; the type's key is written into it in quotes.
    ASSERT_TRUE(rows->find("CgType_ID = '" + typeId("EM") + "'"));
    EXPECT_TRUE(rows->value("IsEmployee").toBool());
    rows->moveFirst();
    ASSERT_TRUE(rows->find("CgType_ID = '" + typeId("SU") + "'"));
    EXPECT_FALSE(rows->value("IsEmployee").toBool());
}

TEST_F(PartnersTest, TheListIsRestrictedByTypesAndByDimensionValue) {
    const auto all = list().rs("List")->recordCount();
    // Several type keys are sent as one string, joined by "\x01".
    const std::string types = typeId("NP") + "\x01" + typeId("EM");
    auto people = list({{"CgTypes", Variant(types)}}).rs("List");
    EXPECT_EQ(people->recordCount(),
              scalar("SELECT COUNT(*) FROM nom_contragents c JOIN nom_cgtypes t ON "
                     "t.ID = c.CgType_ID WHERE t.Code IN ('NP', 'EM')")
                  .toInt64());
    // The count must also be smaller than the full list, so the restriction has to drop some rows.
    EXPECT_LT(people->recordCount(), all);
    // A second restriction narrows the first.
    auto employees =
        list({{"CgTypes", Variant(types)}, {"CgTypes2", Variant(typeId("EM"))}}).rs("List");
    for (employees->moveFirst(); !employees->eof(); employees->moveNext())
        EXPECT_TRUE(employees->value("IsEmployee").toBool());

    const std::string sofia =
        scalar("SELECT ID FROM nom_cgdimvalues WHERE Name = 'София'").toString();
    // Restricting by one dimension value keeps only partners whose REG column shows that value.
    auto inSofia = list({{"DimValue_ID", Variant(sofia)}}).rs("List");
    ASSERT_GT(inSofia->recordCount(), 0);
    for (inSofia->moveFirst(); !inSofia->eof(); inSofia->moveNext())
        EXPECT_EQ(inSofia->value("REG").toString(), "София");
    // A restriction made of quotes is only a value.
    EXPECT_EQ(list({{"CgTypes", Variant("' OR 1=1 --")}}).rs("List")->recordCount(), 0);
}

// The guest user is inserted with no group and no rights.
TEST_F(PartnersTest, AUserWithoutAnyRightMayNotReadTheList) {
    admin_->database().execute(
        "INSERT INTO sec_users (ID, Name, IsActive) VALUES "
        "('{11111111-2222-3333-4444-555555555555}', 'guest', 1)");
    auto guest = pelta::bll::Connection::open(path_, "guest", logger_);
    Reply r = call(*guest, "GetNomContragents");
    // The call itself succeeds; the refusal comes as bllError 24 in the reply, and no List is
    // returned.
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 24);
    EXPECT_FALSE(r.has("List"));
}

TEST_F(PartnersTest, DetailsCarryTheRecordItsSubListsAndOnlyWhenAskedTheReferenceLists) {
    const std::string id = partnerId("1");
    Reply r = details(id, true);
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.rs("Head")->recordCount(), 1);
    EXPECT_EQ(r.rs("Head")->value("ID").toString(), id);
    for (const char* s : kPartnerSubLists)
        ASSERT_TRUE(r.rs(s)) << s;
    // Demo partner 1 has exactly one person and one address; it must have at least one dimension
    // link.
    EXPECT_EQ(r.rs("Person")->recordCount(), 1);
    EXPECT_EQ(r.rs("CgAddresses")->recordCount(), 1);
    EXPECT_GE(r.rs("CgDimensions")->recordCount(), 1);
    EXPECT_EQ(r.rs("ContragentType")->recordCount(), 5);
    // Without referentials the reference lists such as ContragentType are not in the answer.
    EXPECT_FALSE(details(id, false).has("ContragentType"));
    // An unknown key gives an empty Head, not a failure.
    EXPECT_EQ(details(pelta::newGuidString()).rs("Head")->recordCount(), 0);
}

TEST_F(PartnersTest, ANewPartnerGetsTheNextCodeAndItsRowsTheirPartner) {
    Reply r = newPartner("Нов Партньор ООД");
    addPerson(*r.rs("Person"), "Мария Иванова");
    const std::string id = r.rs("Head")->value("ID").toString();
    Reply saved = save(r);
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    EXPECT_EQ(saved.get("ID").toString(), id) << "the key the form gave is kept";
    // After the save the row count equals the new code, which holds when the existing codes run
    // from 1 to count − 1 and the save takes the next number.
    const auto codes = scalar("SELECT COUNT(*) FROM nom_contragents").toInt64();
    EXPECT_EQ(saved.rs("Head")->value("Code").toString(), std::to_string(codes));
    // The person added without a Cg_ID is stored with the new partner's key.
    EXPECT_EQ(scalar("SELECT Cg_ID FROM nom_cgpersons WHERE Name = 'Мария Иванова'").toString(),
              id);
    EXPECT_EQ(scalar("SELECT Code FROM nom_cgpersons WHERE Name = 'Мария Иванова'").isNull(), true)
        << "no code is kept as Null";
    // ListResult holds one row, the saved partner, because NeedList includes ctxContragents.
    auto row = saved.rs("ListResult");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->recordCount(), 1);
    EXPECT_EQ(row->value("Name").toString(), "Нов Партньор ООД");
    EXPECT_EQ(row->value("CgTypeName").toString(), "Клиенти");
}

TEST_F(PartnersTest, DuplicateIdentificationAndVatNumbersAskUnlessTheUserAgreed) {
    const std::string bulstat = partnerText("1", "Bulstat");
    const std::string owner = partnerText("1", "Name");
    // A dump of the whole database, so the refused save can be shown to leave every table as it
    // was.
    const std::string before = dump(path_);

    // The Bulstat is padded with spaces and is still refused as partner 1's number.
    Reply r = newPartner("Двойник ЕООД", "  " + bulstat + " ");
    Reply refused = save(r);
    // 8108 comes with BllContragent naming the partner that already has the number.
    EXPECT_EQ(refused.bllError(), 8108);
    EXPECT_EQ(refused.get("BllContragent").toString(), owner);
    EXPECT_EQ(dump(path_), before);

    // The same request with CheckBulstat false is saved.
    Reply agreed = save(r, false);
    EXPECT_EQ(agreed.bllError(), 0);

    // A tax number of "bg" followed by partner 1's Bulstat is refused with 8109, naming partner 1.
    Reply t = newPartner("Двойник 2 ЕООД", {}, "bg" + bulstat);
    Reply vat = save(t);
    EXPECT_EQ(vat.bllError(), 8109);
    EXPECT_EQ(vat.get("BllContragent").toString(), owner);
    EXPECT_EQ(save(t, false).bllError(), 0);

    // Placeholders are no numbers: nines only, or a country prefix alone.
    EXPECT_EQ(save(newPartner("Без номер 1", "999999999", "BG")).bllError(), 0);
    // The same placeholder pair is saved a second time without a refusal, so placeholders are not
    // checked against each other.
    EXPECT_EQ(save(newPartner("Без номер 2", "999999999", "BG")).bllError(), 0);
}

// The rights of the operators' group on partners: opening a partner is not
// writing one; creating and changing are rights of their own.
TEST_F(PartnersTest, OpeningCreatingChangingAndDeletingAreRightsOfTheirOwn) {
    // Replaces the Operators group's single rights row for ctxContragents with the given flags.
    auto grant = [&](int64_t flags) {
        admin_->database().execute("DELETE FROM sec_grouprights WHERE Screen = 'ctxContragents'");
        admin_->database().execute(
            "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) SELECT ID, 'ctxContragents', " +
            std::to_string(flags) + " FROM sec_groups WHERE Name = 'Operators'");
    };
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    const std::string id = partnerId("3");
    const std::string name = partnerText("3", "Name");
    // Reads the partner again as the operator each time, so every rename starts from the current
    // record.
    auto renamed = [&] {
        Reply r = details(id, false, op.get());
        EXPECT_EQ(r.bllError(), 0);
        r.rs("Head")->setValue("Name", Variant("Преименуван от оператор"));
        r.rs("Head")->update();
        return r;
    };

    // Without any right not even the partner is read.
    grant(0);
    // With rights 0 the details call is refused with 24 and carries no Head.
    EXPECT_EQ(details(id, false, op.get()).bllError(), 24);
    EXPECT_FALSE(details(id, false, op.get()).has("Head"));

    grant(4);  // may open details only
    // A dump taken before the refused calls; it must match afterwards.
    const std::string before = dump(path_);
    PropertyBag del;
    del.writeProperty("ID", Variant(id));
    // Rights 4 do not cover deleting, renaming or creating; each is refused with 24.
    EXPECT_EQ(call(*op, "DelNomContragents", &del).bllError(), 24);
    Reply opened = details(id, false, op.get());
    ASSERT_EQ(opened.bllError(), 0);
    EXPECT_EQ(opened.rs("Head")->value("Name").toString(), name);
    EXPECT_EQ(save(renamed(), std::nullopt, op.get()).bllError(), 24);
    EXPECT_EQ(save(newPartner("Нов от оператор"), std::nullopt, op.get()).bllError(), 24);
    EXPECT_EQ(dump(path_), before);

    grant(4 + 8);  // and create
    // With 4 + 8 a rename is still refused and the name stays, while creating a partner is
    // allowed.
    EXPECT_EQ(save(renamed(), std::nullopt, op.get()).bllError(), 24);
    EXPECT_EQ(partnerText("3", "Name"), name);
    EXPECT_EQ(save(newPartner("Нов от оператор"), std::nullopt, op.get()).bllError(), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_contragents WHERE Name = 'Нов от оператор'").toInt64(), 1);

    grant(4 + 16);  // and change, but not create
    // With 4 + 16 the reverse holds: creating is refused and the rename goes through.
    EXPECT_EQ(save(newPartner("Втори от оператор"), std::nullopt, op.get()).bllError(), 24);
    EXPECT_EQ(save(renamed(), std::nullopt, op.get()).bllError(), 0);
    EXPECT_EQ(partnerText("3", "Name"), "Преименуван от оператор");
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_contragents WHERE Name = 'Втори от оператор'").toInt64(),
        0);
    // Deleting needs 32 of its own; 16 does not include it.
    EXPECT_EQ(call(*op, "DelNomContragents", &del).bllError(), 24);

    grant(4 + 32);  // and delete
    EXPECT_EQ(call(*op, "DelNomContragents", &del).bllError(), 0);
    // With 4 + 32 the delete succeeds and the row is gone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", {Variant(id)}).toInt64(),
              0);
}

// Two users open the same partner; the second to save would overwrite the
// first's change unseen, and is refused instead.
TEST_F(PartnersTest, ASaveOverANewerChangeIsRefusedAndKeepsTheNewerOne) {
    const std::string id = partnerId("4");
    // Both replies are read before either save, so they hold the same state of the partner.
    Reply first = details(id);
    Reply second = details(id);
    first.rs("Head")->setValue("Name", Variant("Първа промяна ЕООД"));
    first.rs("Head")->update();
    ASSERT_EQ(save(first).bllError(), 0);

    second.rs("Head")->setValue("Note", Variant("втора промяна"));
    second.rs("Head")->update();
    const std::string before = dump(path_);
    // The second save, built on the older read, is refused with 18 and leaves the database as the
    // dump shows it.
    EXPECT_EQ(save(second).bllError(), 18);
    EXPECT_EQ(dump(path_), before);
    EXPECT_EQ(partnerText("4", "Name"), "Първа промяна ЕООД");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_contragents WHERE Note = 'втора промяна'").toInt64(),
              0);

    // A change of a sub-list alone stamps the partner, so it is refused too.
    Reply third = details(id);
    // Third and fourth read the partner before either adds a person.
    Reply fourth = details(id);
    addPerson(*third.rs("Person"), "Първо лице");
    ASSERT_EQ(save(third).bllError(), 0);
    addPerson(*fourth.rs("Person"), "Второ лице");
    // Fourth only adds a person, yet after third's save it is refused with 18 and its person is
    // not stored.
    EXPECT_EQ(save(fourth).bllError(), 18);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_cgpersons WHERE Name = 'Второ лице'").toInt64(), 0);

    // Read again, the same change goes through.
    Reply fresh = details(id);
    // Read after the other saves, the note that was refused earlier is accepted.
    fresh.rs("Head")->setValue("Note", Variant("втора промяна"));
    fresh.rs("Head")->update();
    EXPECT_EQ(save(fresh).bllError(), 0);
    EXPECT_EQ(partnerText("4", "Note"), "втора промяна");
}

TEST_F(PartnersTest, DuplicateCodeAndNameAreRefusedNamingThePartner) {
    Reply r = newPartner("Съвсем нов ЕООД");
    // Code "1" already belongs to partner 1.
    r.rs("Head")->setValue("Code", Variant("1"));
    r.rs("Head")->update();
    Reply code = save(r);
    // 10 comes with BllContragent naming partner 1 and an empty BllPrs_ID, since the clash is on
    // the partner and not on a person.
    EXPECT_EQ(code.bllError(), 10);
    EXPECT_EQ(code.get("BllContragent").toString(), partnerText("1", "Name"));
    EXPECT_TRUE(code.get("BllPrs_ID").isEmpty());

    Reply n = newPartner(partnerText("2", "Name"));
    // A new partner named like partner 2 is refused with 11.
    EXPECT_EQ(save(n).bllError(), 11);
}

TEST_F(PartnersTest, DuplicatesInSubListsAreToldByTheirOwner) {
    // A person code, a department code and an account of partner 1.
    Reply first = details(partnerId("1"));
    auto persons = first.rs("Person");
    // Partner 1's only person gets the code P-1; the other partners check their rows against it.
    persons->moveFirst();
    persons->setValue("Code", Variant("P-1"));
    persons->update();
    auto deps = first.rs("Departments");
    deps->addNew();
    deps->setValue("ID", Variant(pelta::newGuidString()));
    deps->setValue("Name", Variant("Склад"));
    deps->setValue("Code", Variant("D-1"));
    deps->update();
    auto acc = first.rs("BankAcc");
    acc->addNew();
    acc->setValue("ID", Variant(pelta::newGuidString()));
    acc->setValue("Name", Variant("Основна"));
    acc->setValue("AccountCode", Variant("BG80BNBG96611020345678"));
    acc->setValue("BankCode", Variant("BNBGBGSD"));
    acc->update();
    // This save prepares the existing codes; the dump below is taken only after it.
    ASSERT_EQ(save(first).bllError(), 0);
    const std::string owner = partnerText("1", "Name");
    const std::string before = dump(path_);

    Reply p = newPartner("Персони ЕООД");
    // Another partner's person with code P-1 is refused with 10, naming the person, its owner and
    // the person's key.
    addPerson(*p.rs("Person"), "Друг", "P-1");
    Reply person = save(p);
    EXPECT_EQ(person.bllError(), 10);
    EXPECT_FALSE(person.get("BllPrs_ID").isEmpty());
    // persons still holds the earlier reply's recordset, and its current row is the person coded
    // P-1.
    EXPECT_EQ(person.get("BllPerson").toString(), persons->value("Name").toString());
    EXPECT_EQ(person.get("BllContragent").toString(), owner);

    Reply d = newPartner("Поделения ЕООД");
    auto rows = d.rs("Departments");
    rows->addNew();
    rows->setValue("ID", Variant(pelta::newGuidString()));
    rows->setValue("Name", Variant("Магазин"));
    rows->setValue("Code", Variant("D-1"));
    rows->update();
    Reply dep = save(d);
    EXPECT_EQ(dep.bllError(), 10);
    // A department code clash names the existing department, Склад, and its partner.
    EXPECT_EQ(dep.get("BllDepartment").toString(), "Склад");
    EXPECT_EQ(dep.get("BllContragent").toString(), owner);

    Reply b = newPartner("Сметки ЕООД");
    auto accounts = b.rs("BankAcc");
    accounts->addNew();
    accounts->setValue("ID", Variant(pelta::newGuidString()));
    accounts->setValue("Name", Variant("Копие"));
    accounts->setValue("AccountCode", Variant("BG80BNBG96611020345678"));
    accounts->setValue("BankCode", Variant("BNBGBGSD"));
    accounts->update();
    Reply bank = save(b);
    EXPECT_EQ(bank.bllError(), 10);
    EXPECT_EQ(bank.get("BllBankAccount").toString(), "Основна");
    EXPECT_EQ(bank.get("BllContragent").toString(), owner);
    // The same account and bank code as partner 1's account are refused with 10, naming that
    // account and its key.
    EXPECT_FALSE(bank.get("BllBankAcc_ID").isEmpty());

    EXPECT_EQ(dump(path_), before) << "refused saves leave nothing behind";
}

TEST_F(PartnersTest, DeletingAPartnerTakesItsSubListsAlong) {
    const std::string id = partnerId("3");
    // The partner must have persons, so the check below proves they were deleted along with it.
    ASSERT_GT(
        scalar("SELECT COUNT(*) FROM nom_cgpersons WHERE Cg_ID = ?1", {Variant(id)}).toInt64(), 0);
    PropertyBag req;
    req.writeProperty("ID", Variant(id));
    Reply r = call(*admin_, "DelNomContragents", &req);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    // Each entry holds a table and its key column; the count query is built by appending " = ?1".
    for (const char* t : {"nom_contragents WHERE ID", "nom_cgpersons WHERE Cg_ID",
                          "nom_cgaddresses WHERE Cg_ID", "nom_cgdimlinks WHERE Cg_ID"})
        EXPECT_EQ(
            scalar(std::string("SELECT COUNT(*) FROM ") + t + " = ?1", {Variant(id)}).toInt64(), 0)
            << t;
}

TEST_F(PartnersTest, TheReferenceListsOfTheFormAreFilledFromTheirTables) {
    Reply r = details(partnerId("1"), true);
    // The demo's own counts: forty countries, 173 settlements, three
    // programmes, three positions, two stores; the own company (partner 1)
    // has one person, responsible and receiving.
    EXPECT_EQ(r.rs("Countries")->recordCount(), 40);
    EXPECT_EQ(r.rs("Cities")->recordCount(), 173);
    EXPECT_EQ(r.rs("Bonuses")->recordCount(), 3);
    EXPECT_EQ(r.rs("PersonPosition")->recordCount(), 3);
    EXPECT_EQ(r.rs("CgStore")->recordCount(), 2);
    EXPECT_EQ(r.rs("OwnPersons")->recordCount(), 1);
    EXPECT_EQ(r.rs("Osp")->recordCount(), 1);
    EXPECT_EQ(r.rs("Streets")->recordCount(), 230);
    for (const char* ref :
         {"PriceListType", "DiscountSchema", "Measures", "ItmDimensions", "ItmDimValues"})
        EXPECT_GT(r.rs(ref)->recordCount(), 0) << ref;
    // CostCenter only has to be present; its row count is not checked.
    EXPECT_TRUE(r.rs("CostCenter"));
    auto cities = r.rs("Cities");
    ASSERT_TRUE(cities->find("Name = 'Варна'"));
    // NameAndPostalCode is the name followed by the postal code in brackets, for example "Варна
    // [9000]".
    EXPECT_EQ(cities->value("NameAndPostalCode").toString(), "Варна [9000]");
    auto bonuses = r.rs("Bonuses");
    ASSERT_TRUE(bonuses->find("Code = 'CAT'"));
    // The catalogue programme CAT has BonusType 2.
    EXPECT_EQ(bonuses->value("BonusType").toLong(), 2);
}

TEST_F(PartnersTest, TheListNamesWhatEachPartnerRefersTo) {
    auto rows = list().rs("List");
    // Partner 1: a client in Sofia with the default price list, the schema and the
    // points programme; partner 2 has two contracts attached.
    ASSERT_TRUE(rows->find("Code = '1'"));
    EXPECT_EQ(rows->value("CountryName").toString(), "България");
    EXPECT_EQ(rows->value("CityName").toString(), "София");
    // The expected name is the price list type whose key is stored in the DefPriceList_ID setting.
    EXPECT_EQ(rows->value("PriceListName").toString(),
              scalar("SELECT t.Name FROM nom_pricelisttypes t JOIN sys_settings s ON s.Value = "
                     "t.ID WHERE s.Name = 'DefPriceList_ID'")
                  .toString());
    EXPECT_EQ(rows->value("DiscountName").toString(), "Лоялни клиенти");
    EXPECT_EQ(rows->value("BonusName").toString(), "Точки за отстъпка");
    // FltCategories is one text holding the names of the partner's dimension values; each name is
    // looked for as a substring.
    const std::string categories = rows->value("FltCategories").toString();
    for (const char* v : {"София", "Търговци на едро", "Ключови клиенти"})
        EXPECT_NE(categories.find(v), std::string::npos) << categories;
    EXPECT_EQ(rows->value("NumAttachments").toLong(), 0);
    rows->moveFirst();
    ASSERT_TRUE(rows->find("Code = '2'"));
    EXPECT_EQ(rows->value("NumAttachments").toLong(), 2);
    // Partner 2's thumbnail is 8 bytes long.
    EXPECT_EQ(rows->value("MediaThumbData").bytes().size(), 8u);
    EXPECT_TRUE(rows->value("DiscountName").isNull()) << "partner 2 has no schema";

    // The media restriction keeps the partners having the value.
    const std::string region =
        scalar("SELECT ID FROM nom_cgdimensions WHERE Code = 'REG'").toString();
    const std::string varna =
        scalar("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Варна'").toString();
    // Media names the dimension and MediaValue the value within it.
    auto inVarna = list({{"Media", Variant(region)}, {"MediaValue", Variant(varna)}}).rs("List");
    // The row count must equal the number of links to Варна, one row per linked partner.
    EXPECT_EQ(inVarna->recordCount(),
              scalar("SELECT COUNT(*) FROM nom_cgdimlinks WHERE DimValue_ID = ?1", {Variant(varna)})
                  .toInt64());
    for (inVarna->moveFirst(); !inVarna->eof(); inVarna->moveNext())
        EXPECT_EQ(inVarna->value("REG").toString(), "Варна");
}

TEST_F(PartnersTest, EverySubListSentIsKeptAndOnlyThePartnersRowsAreReached) {
    const std::string id = partnerId("4");
    Reply r = details(id);
    // The item with the lowest code, with its own measure, is used by every sub-list row below.
    const std::string item = scalar("SELECT ID FROM nom_items ORDER BY Code LIMIT 1").toString();
    const std::string measure =
        scalar("SELECT Measure_ID FROM nom_items WHERE ID = ?1", {Variant(item)}).toString();
    const std::string currency =
        scalar("SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'").toString();
    const std::string type =
        scalar("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'").toString();
    const std::string own = partnerId("1");
    const std::string dealer =
        scalar("SELECT ID FROM nom_cgpersons WHERE Cg_ID = ?1", {Variant(own)}).toString();
    const std::string programme =
        scalar("SELECT ID FROM nom_bonuses WHERE Code = 'CAT'").toString();
    // Adds one row with a new key to the named sub-list of r and fills the given fields.
    auto add = [&](const char* list, std::vector<std::pair<const char*, Variant>> values) {
        auto rows = r.rs(list);
        rows->addNew();
        rows->setValue("ID", Variant(pelta::newGuidString()));
        for (const auto& [field, value] : values)
            rows->setValue(field, value);
        rows->update();
    };
    add("PriceList", {{"PriceList_ID", Variant(type)},
                      {"Itm_ID", Variant(item)},
                      {"Measure_ID", Variant(measure)},
                      {"Currency_ID", Variant(currency)},
                      {"BasePrice", Variant(*pelta::Decimal::parse("2.5"))},
                      {"BasePriceWithVat", Variant(*pelta::Decimal::parse("3"))}});
    add("ItemsCodes",
        {{"Itm_ID", Variant(item)}, {"Measure_ID", Variant(measure)}, {"Code", Variant("K-77")}});
    add("SupplCodes",
        {{"Itm_ID", Variant(item)}, {"Code", Variant("VND-9")}, {"IsDef", Variant(true)}});
    add("CgBonuses", {{"Bonus_ID", Variant(programme)}, {"Points", Variant(15)}});
    add("CgMinQuo",
        {{"Itm_ID", Variant(item)}, {"MinQuantity", Variant(2)}, {"MaxQuantity", Variant(8)}});
    add("DealersDeps", {{"Dealer_ID", Variant(dealer)}});
    add("CgCodes", {{"OwnCg_ID", Variant(own)}, {"Code", Variant("C-4")}});
    add("CgAttachments", {{"MediaFileName", Variant("оферта.pdf")}, {"IsDef", Variant(true)}});
    Reply saved = save(r);
    // When it fails, the message shows the SQL error and the table the save reports.
    ASSERT_EQ(saved.bllError(), 0)
        << saved.get("BllSqlError").toString() << saved.get("BllTable").toString();

    // Runs a scalar query with this partner's key bound to ?1.
    auto one = [&](const std::string& sql) { return scalar(sql, {Variant(id)}); };
    // 2.5 is read back as 250000000; the stored value is the price times 10^8.
    EXPECT_EQ(one("SELECT BasePrice FROM nom_prices WHERE Cg_ID = ?1").toInt64(), 250000000);
    EXPECT_EQ(one("SELECT PlType_ID FROM nom_prices WHERE Cg_ID = ?1").toString(), type);
    EXPECT_EQ(one("SELECT Code FROM nom_cgitemscodes WHERE Cg_ID = ?1").toString(), "K-77");
    EXPECT_EQ(one("SELECT Code FROM nom_itemssupplcodes WHERE Cg_ID = ?1").toString(), "VND-9");
    // 15 points are stored as 150000 (×10^4) and a maximum quantity of 8 as 8000000 (×10^6).
    EXPECT_EQ(one("SELECT Points FROM nom_cgbonuses WHERE Cg_ID = ?1").toInt64(), 150000);
    EXPECT_EQ(one("SELECT MaxQuantity FROM nom_cgminquo WHERE Cg_ID = ?1").toInt64(), 8000000);
    EXPECT_EQ(one("SELECT Dealer_ID FROM nom_cgdealers WHERE Cg_ID = ?1").toString(), dealer);
    EXPECT_EQ(one("SELECT Code FROM nom_cgcodes WHERE Cg_ID = ?1").toString(), "C-4");
    EXPECT_EQ(one("SELECT MediaFileName FROM nom_cgattachments WHERE Cg_ID = ?1").toString(),
              "оферта.pdf");
    // The item's list of supplier codes carries the new code.
    EXPECT_NE(scalar("SELECT SupplCodes FROM nom_items WHERE ID = ?1", {Variant(item)})
                  .toString()
                  .find("\x7FVND-9\x7F"),
              std::string::npos);
    // The answer carries them back, with the names they show.
    EXPECT_EQ(saved.rs("PriceList")->recordCount(), 1);
    // The answer fills BonusName from the programme the row points to.
    EXPECT_EQ(saved.rs("CgBonuses")->value("BonusName").toString(), "Точки за продукти по каталог");

    // A row of another partner sent as this one's changes nothing of it.
    Reply other = details(partnerId("5"));
    // The CgCodes recordset from partner 4's answer has its row deleted and is sent with partner
    // 5's key; the save is refused with 18 and partner 4 keeps its one code.
    auto codes = saved.rs("CgCodes");
    codes->moveFirst();
    codes->deleteRecord();
    PropertyBag req;
    req.writeProperty("ID", Variant(partnerId("5")));
    req.writeProperty("Head", Variant(other.rs("Head")));
    req.writeProperty("CgCodes", Variant(codes));
    req.writeProperty("NeedFetch", Variant(false));
    Reply refused = call(*admin_, "UpdNomContragentsDetails", &req);
    EXPECT_EQ(refused.bllError(), 18);
    EXPECT_EQ(one("SELECT COUNT(*) FROM nom_cgcodes WHERE Cg_ID = ?1").toInt64(), 1);
}

// A dimension's values come back in the order they were linked, not by
// name: the order the person chose them in.
TEST_F(PartnersTest, ADimensionsValuesComeBackInTheOrderLinked) {
    const std::string id = partnerId("4");
    const std::string groups =
        scalar("SELECT ID FROM nom_cgdimensions WHERE Code = 'GRP'").toString();
    // Partner 4's links are cleared first, so only the three added below remain.
    admin_->database().execute("DELETE FROM nom_cgdimlinks WHERE Cg_ID = '" + id + "'");
    Reply r = details(id);
    auto links = r.rs("CgDimensions");
    // The names are not in alphabetical order, so a list sorted by name would differ from the
    // expected order.
    for (const char* name : {"Търговци на едро", "Ключови клиенти", "Търговци на дребно"}) {
        links->addNew();
        links->setValue("ID", Variant(pelta::newGuidString()));
        links->setValue("Cg_ID", Variant(id));
        links->setValue("Dimension_ID", Variant(groups));
        links->setValue("DimValue_ID",
                        scalar("SELECT ID FROM nom_cgdimvalues WHERE Name = ?1", {Variant(name)}));
        links->update();
    }
    Reply saved = save(r);
    ASSERT_EQ(saved.bllError(), 0) << saved.get("BllSqlError").toString();
    // Joins the DimValueName column with "; " in row order.
    auto names = [](Ref<pelta::Recordset> rows) {
        std::string out;
        for (rows->moveFirst(); !rows->eof(); rows->moveNext())
            out += (out.empty() ? "" : "; ") + rows->value("DimValueName").toString();
        return out;
    };
    EXPECT_EQ(names(saved.rs("CgDimensions")),
              "Търговци на едро; Ключови клиенти; Търговци на дребно");
    // Read again from the database, the order is the same, so it is stored and not only echoed
    // back by the save.
    EXPECT_EQ(names(details(id).rs("CgDimensions")),
              "Търговци на едро; Ключови клиенти; Търговци на дребно");
}

}  // namespace
}  // namespace bll_test
