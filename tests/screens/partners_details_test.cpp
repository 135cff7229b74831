// The partner editor driven as the framework drives it: new partners with
// their defaults and default person, the checks in their order, the
// identification numbers, the duplicate questions, the copy and the delete.
#include "framework/attrib_grid.h"
#include "partners_support.h"

namespace screentest {
namespace {

// Passes calls on, but repeats a save as the first attempt (without
// "CheckBulstat"), as a service would that refuses a duplicate again.
class StubbornConnection final : public IBllConnection {
public:
    // Holds the wrapped connection; every call and query below is passed on to it, and only the
    // save request may be rewritten first.
    explicit StubbornConnection(pelta::Ref<IBllConnection> inner) : inner_(std::move(inner)) {}
    void Call(int32_t CallKind, const std::string& Operation, const pelta::Bytes& Request,
              pelta::Bytes& Response, int32_t Reserved, pelta::ObjectRef& Context,
              const std::string& Options, bool& Success) override {
        // Counts every operation by name, whether or not it is the save. Tests then read how many
        // times the form sent a save.
        ++calls[Operation];
        // Works on a copy, so the caller's Request stays as the form built it, and only the
        // forwarded bytes change.
        pelta::Bytes request = Request;
        // Only the partner save is touched. Other operations go through byte for byte.
        if (Operation == "UpdNomContragentsDetails") {
            auto bag = pelta::PropertyBag::fromContents(Request);
            // A save that already carries CheckBulstat is the form's second attempt, made after
            // the user answered yes. The first attempt is sent without it. So `repeated` counts
            // the repeats the form made.
            if (bag->hasProperty("CheckBulstat")) ++repeated;
            // Every forwarded save carries CheckBulstat set to true, whatever the form sent. The
            // inner service therefore gets the repeat with the same flag as the first attempt.
            bag->writeProperty("CheckBulstat", pelta::Variant(true));
            request = bag->contents();
        }
        // Response and Success come straight from the inner connection, so a refusal reaches the
        // form as the inner service gave it.
        inner_->Call(CallKind, Operation, request, Response, Reserved, Context, Options, Success);
    }
    pelta::Ref<IAppParameters> AppParameters() override { return inner_->AppParameters(); }
    std::string CurrentUserID() override { return inner_->CurrentUserID(); }
    std::string CurrentUserName() override { return inner_->CurrentUserName(); }

    // Calls per operation name. Reading a name not yet called with operator[] adds it with zero,
    // so a test can expect zero for a save never sent.
    std::map<std::string, int> calls;
    // Saves that arrived with CheckBulstat already present. After one "yes", a single repeat gives
    // 1.
    int repeated = 0;

private:
    // Shared with the fixture's own connection, so both see the same database and user.
    pelta::Ref<IBllConnection> inner_;
};

class PartnerDetailsTest : public PartnersScreenTest {
protected:
    // A new partner filled as a user fills it.
    frmContragentsDetails* typedPartner(const std::string& name, const std::string& type,
                                        const std::string& bulstat = {}) {
        // newPartner can return null. The expectation records the failure, and the early return
        // lets the calling test stop without dereferencing it.
        auto* d = newPartner();
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        auto* f = form(d->FormExtender());
        // Each value goes through userSetValue, so the form's change handling runs as for typing.
        // The address is always filled, so the address check never stops these partners. The
        // identification number defaults to empty.
        f->userSetValue("cboCgType", pelta::Variant(typeId(type)));
        f->userSetValue("txtName", pelta::Variant(name));
        f->userSetValue("txtAddress", pelta::Variant("гр. Ловеч"));
        f->userSetValue("txtBulstat", pelta::Variant(bulstat));
        return d;
    }
    pelta::fw::FormExtender* f(frmContragentsDetails* d) { return form(d->FormExtender()); }
    pelta::fw::AttribGridExtender* attribs(frmContragentsDetails* d) {
        // dynamic_cast gives null if the form's attribute control is not an AttribGridExtender, so
        // callers that use the result assume it is.
        return dynamic_cast<pelta::fw::AttribGridExtender*>(d->Attributes());
    }
    // Anchored messages and message boxes shown, by title or text.
    std::string lastTitle() { return agent->last().title; }
    std::string idOfSchema(const std::string& name) {
        // The name is bound as ?1, not pasted into the SQL. An unknown name comes back as whatever
        // `text` returns for no row.
        return text("SELECT ID FROM nom_discountschemas WHERE Name = ?1", pelta::Variant(name));
    }
    // The list closed and opened again, as a user does to see new lists.
    void closeAndReopen() {
        // cancel starts true and is passed by reference to QueryTerminate, which may change it.
        // The list is then terminated regardless of the answer.
        bool cancel = true;
        list->QueryTerminate(cancel);
        list->Terminate();
        // Released in this order: details, then list, then listObject. The forms that belong to
        // the list go before the list and its object. openPartners then builds a fresh list, whose
        // new forms load their lookup lists again.
        details.reset();
        list.reset();
        listObject.reset();
        openPartners();
    }
};

TEST_F(PartnerDetailsTest, ANewPartnerStartsWithItsDefaultsAndTheListsOfItsTables) {
    // Rows added meanwhile reach the form's lists with the next form.
    exec(
        "INSERT INTO nom_cgtypes (ID, Code, Name, IsDef, IsActive) VALUES "
        "('{D1570000-0000-4000-8000-000000000001}', 'DS', 'Дистрибутори', 0, 1)");
    exec(
        "INSERT INTO nom_discountschemas (ID, Code, Name, IsActive) VALUES "
        "('{D1570000-0000-4000-8000-000000000002}', 'SZ', 'Сезонни', 1)");
    exec(
        "INSERT INTO nom_pricelisttypes (ID, Code, Name, IsPromo, IsActive) VALUES "
        "('{D1570000-0000-4000-8000-000000000003}', 'B', 'Борса', 0, 1)");
    exec(
        "INSERT INTO nom_bonuses (ID, Code, Name, BonusType, IsActive) VALUES "
        "('{D1570000-0000-4000-8000-000000000004}', 'VIP', 'Клуб на постоянните', 1, 1)");
    closeAndReopen();

    auto* d = newPartner();
    ASSERT_NE(d, nullptr);
    // A new partner has an empty Key until it is saved. Yet its head row already carries a
    // generated ID, which child rows can point to.
    EXPECT_TRUE(d->Key().empty());
    auto head = d->Head();
    EXPECT_TRUE(IsGuid(C2Str(head->value("ID")))) << "a key of its own until saved";
    // The tax number field starts with just the "BG" prefix, and the type starts as the one with
    // code CL.
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtTaxNo")), "BG");
    EXPECT_EQ(C2Str(f(d)->ControlValue("cboCgType")), typeId("CL"));
    EXPECT_TRUE(C2Bool(f(d)->ControlValue("chkIsActive")));
    // The head's CU is filled from the connection's current user when the record is created.
    EXPECT_EQ(C2Str(head->value("CU")), connection->CurrentUserID());

    // The types in the type box, by name.
    const auto* types = f(d)->controlList("cboCgType");
    ASSERT_NE(types, nullptr);
    std::vector<std::string> names;
    std::string distributors;
    // Iterates a clone, so moving through the rows does not move the combo's own cursor. The ID of
    // the inserted type is picked up by its name on the way.
    auto rows = types->rows->clone();
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        names.push_back(C2Str(rows->value("Name")));
        if (names.back() == "Дистрибутори") distributors = C2Str(rows->value("ID"));
    }
    // The six names are expected in this exact order, with the inserted type among the demo types.
    EXPECT_EQ(names, (std::vector<std::string>{"Дистрибутори", "Доставчици", "Клиенти", "Обекти",
                                               "Служители", "Физически лица"}));
    EXPECT_EQ(distributors, "{D1570000-0000-4000-8000-000000000001}");
    // The schemas, the price lists and the programmes among the attributes.
    auto offered = [&](const char* field, const std::string& key) {
        for (const auto& c : attribs(d)->choices(field))
            if (c.key == key) return c.text;
        return std::string("<none>");
    };
    EXPECT_EQ(offered("Disc_ID", "{D1570000-0000-4000-8000-000000000002}"), "Сезонни");
    EXPECT_EQ(offered("PriceList_ID", "{D1570000-0000-4000-8000-000000000003}"), "Борса");
    // A schema from the demo data is offered next to the inserted one, found by name through
    // idOfSchema.
    EXPECT_EQ(offered("Disc_ID", idOfSchema("Лоялни клиенти")), "Лоялни клиенти");
    EXPECT_EQ(offered("Country_ID", text("SELECT ID FROM nom_countries WHERE Name = 'Гърция'")),
              "Гърция");
    std::vector<std::string> programmes;
    // Only two programmes are offered: the inserted one with BonusType 1 and one from the demo.
    // The message says only points programmes are offered.
    for (const auto& c : attribs(d)->choices("Bonus_ID"))
        programmes.push_back(c.text);
    EXPECT_EQ(programmes, (std::vector<std::string>{"Клуб на постоянните", "Точки за отстъпка"}))
        << "programmes of points only";
    // The payment-way attribute offers exactly nine choices.
    EXPECT_EQ(attribs(d)->choices("WayOfPayment").size(), 9u);

    // The new type is chosen and kept.
    f(d)->userSetValue("cboCgType", pelta::Variant(distributors));
    f(d)->userSetValue("txtName", pelta::Variant("Дистрибутор ООД"));
    f(d)->userSetValue("txtAddress", pelta::Variant("гр. Габрово"));
    // Attributes are set through the grid's UserSetValue, which returns false if the value is not
    // accepted. That is why the call is asserted.
    ASSERT_TRUE(attribs(d)->UserSetValue(
        "Disc_ID", pelta::Variant(std::string("{D1570000-0000-4000-8000-000000000002}"))));
    // A client needs at least one person to pass the checks, so one row is added and committed
    // before saving.
    auto* pg = grid(d->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице"));
    ASSERT_TRUE(pg->commitRow());
    // On failure, the message the form last showed is printed with the assertion.
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // The saved row is read back through joins, so the test checks the chosen type and schema by
    // name and not only by ID.
    EXPECT_EQ(text("SELECT t.Name FROM nom_contragents c JOIN nom_cgtypes t ON t.ID = c.CgType_ID "
                   "WHERE c.ID = ?1",
                   pelta::Variant(d->Key())),
              "Дистрибутори");
    EXPECT_EQ(text("SELECT s.Name FROM nom_contragents c JOIN nom_discountschemas s ON s.ID = "
                   "c.Disc_ID WHERE c.ID = ?1",
                   pelta::Variant(d->Key())),
              "Сезонни");
}

TEST_F(PartnerDetailsTest, ANaturalPersonGetsADefaultPersonThatFollowsTheName) {
    // With type NP, the form creates one person as soon as the name is typed. The person has every
    // flag below set and points at the head's ID.
    auto* d = typedPartner("Петя Колева", "NP", "7503151233");
    auto persons = d->Rows("Person");
    ASSERT_EQ(persons->recordCount(), 1);
    persons->moveFirst();
    EXPECT_EQ(C2Str(persons->value("Name")), "Петя Колева");
    for (const char* flag : {"IsActive", "IsMol", "IsOsp", "IsDefMol", "IsDefOsp", "IsContact"})
        EXPECT_TRUE(C2Bool(persons->value(flag))) << flag;
    EXPECT_EQ(C2Str(persons->value("Cg_ID")), C2Str(d->Head()->value("ID")));

    // Renaming renames that same person in place. recordCount stays 1, so no second person is
    // added.
    f(d)->userSetValue("txtName", pelta::Variant("Петя Колева-Иванова"));
    ASSERT_EQ(persons->recordCount(), 1) << "the same person, renamed";
    persons->moveFirst();
    EXPECT_EQ(C2Str(persons->value("Name")), "Петя Колева-Иванова");

    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    const std::string id = d->Key();
    EXPECT_EQ(text("SELECT Name FROM nom_cgpersons WHERE Cg_ID = ?1 AND IsDefMol = 1",
                   pelta::Variant(id)),
              "Петя Колева-Иванова");
    // The code was empty on screen. After the save, the stored row has one, filled in by the
    // service.
    EXPECT_FALSE(text("SELECT Code FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)).empty())
        << "the service numbered it";
    // After saving, the list's current row is the new partner.
    EXPECT_EQ(list->GridExtender()->CurrentValue("ID").toString(), id) << "the list shows it";

    // A client's name change leaves the persons alone.
    auto* c = typedPartner("Клиент ООД", "CL");
    // A client (CL) gets no default person, even after a name is typed.
    EXPECT_EQ(c->Rows("Person")->recordCount(), 0);
}

TEST_F(PartnerDetailsTest, ChecksComeInTheirOrderAndNothingIsSentUntilAllPass) {
    auto* d = newPartner();
    // Clears the agent so last() is this save's message. Then it expects the save to fail with the
    // message anchored at the given control.
    auto attempt = [&](const char* expectedControl) {
        agent->clear();
        EXPECT_FALSE(d->FormExtender()->SaveDocument());
        auto shown = agent->last();
        EXPECT_EQ(shown.control, expectedControl);
        return shown;
    };
    // Every check fails at once: no name, no address, a wrong number, no
    // type, no value of the required dimension, no person, a department
    // required without departments. Each save tells the first that fails.
    exec("UPDATE nom_cgdimensions SET IsRequired = 1 WHERE Code = 'REG'");
    d->Reference("Dimensions")->moveFirst();
    for (auto dims = d->Reference("Dimensions"); !dims->eof(); dims->moveNext())
        if (dims->value("Code").toString() == "REG") {
            dims->setValue("IsRequired", pelta::Variant(true));
            dims->update();
        }
    // Sets up every failing case at once: a nine-digit number that fails the check, the type
    // cleared, and departments required while the partner has none. The name and address are still
    // empty.
    f(d)->userSetValue("txtCode", pelta::Variant("X-1"));
    f(d)->userSetValue("txtBulstat", pelta::Variant("123456789"));
    f(d)->userSetValue("cboCgType", pelta::Variant());
    ASSERT_TRUE(attribs(d)->UserSetValue("IsDepRequired", pelta::Variant(true)));

    EXPECT_EQ(attempt("txtName").text, "Невалидно име");
    // A name of spaces only is refused like an empty one.
    f(d)->userSetValue("txtName", pelta::Variant("  "));
    EXPECT_EQ(attempt("txtName").text, "Невалидно име");
    f(d)->userSetValue("txtName", pelta::Variant("Проверки ООД"));
    EXPECT_EQ(attempt("txtAddress").text, "Невалиден адрес");
    f(d)->userSetValue("txtAddress", pelta::Variant("гр. Шумен"));
    // For the identification number the agent records a title, a text and a hint. The hint says
    // that a leading space turns the check off.
    auto bulstat = attempt("txtBulstat");
    EXPECT_EQ(bulstat.title, "Невалиден Идент. No.");
    EXPECT_EQ(bulstat.text, "Невалидна контролна цифра");
    EXPECT_EQ(bulstat.hint, "Ако желаете номерът да не се валидира въведете интервал в началото.");
    // A thirteen-digit number that passes the check, so the next check in order is reached.
    f(d)->userSetValue("txtBulstat", pelta::Variant("1234567861237"));
    EXPECT_EQ(attempt("cboCgType").text, "Невалиден тип на контрагент");
    f(d)->userSetValue("cboCgType", pelta::Variant(typeId("CL")));
    // The dimension required above is checked next. A value is picked by name to pass it.
    EXPECT_EQ(attempt("cboCgDimension").text, "Невалидна дименсия");
    f(d)->userSetValue("cboCgDimension",
                       pelta::Variant(text("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Русе'")));

    // Only after the head fields pass is the missing person reported, at the persons grid.
    auto persons = attempt("gePersons");
    EXPECT_EQ(persons.title, "Липсва персона.");
    EXPECT_EQ(persons.text,
              "За потвърждаване на данните на контрагента, задължително трябва да бъде въведена "
              "поне една персона.");
    auto* pg = grid(d->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице"));
    ASSERT_TRUE(pg->commitRow());

    // The department requirement is reported at the attribute grid. The grid also selects the
    // IsDepRequired field, so the user lands on it.
    auto deps = attempt("geAttribs");
    EXPECT_EQ(attribs(d)->SelectedField(), "IsDepRequired");
    EXPECT_EQ(deps.title, "Невалидна стойност");
    EXPECT_EQ(deps.hint,
              "Използвайте списък Поделения за да добавите поне едно поделение на контрагента.");
    // Seven failed saves, and no save operation was counted on the connection: every check runs
    // before anything is sent.
    EXPECT_EQ(connection->calls["UpdNomContragentsDetails"], 0);

    ASSERT_TRUE(attribs(d)->UserSetValue("IsDepRequired", pelta::Variant(false)));
    agent->clear();
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    // The picked dimension value, the person and the thirteen-digit number are all stored with the
    // new partner's key.
    EXPECT_EQ(text("SELECT v.Name FROM nom_cgdimlinks l JOIN nom_cgdimvalues v ON "
                   "v.ID = l.DimValue_ID WHERE l.Cg_ID = ?1",
                   pelta::Variant(d->Key())),
              "Русе");
    EXPECT_EQ(text("SELECT Cg_ID FROM nom_cgpersons WHERE Name = 'Лице'"), d->Key());
    EXPECT_EQ(text("SELECT Bulstat FROM nom_contragents WHERE ID = ?1", pelta::Variant(d->Key())),
              "1234567861237");
}

TEST_F(PartnerDetailsTest, AStoreNeedsNoPersonAndANumberInTheVatFieldMoves) {
    // A store (ST) passes the checks with no person at all.
    auto* d = typedPartner("Обект Център", "ST");
    const std::string number = "204060801";
    // A leading space before a number typed in the tax number field moves the value to Bulstat
    // unchanged, space included, and leaves TaxNo null.
    f(d)->userSetValue("txtTaxNo", pelta::Variant(" " + number));
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(text("SELECT Bulstat FROM nom_contragents WHERE ID = ?1", pelta::Variant(d->Key())),
              " " + number);
    EXPECT_TRUE(scalar("SELECT TaxNo FROM nom_contragents WHERE ID = ?1", pelta::Variant(d->Key()))
                    .isNull());
}

TEST_F(PartnerDetailsTest, TheLeadingSpaceTurnsTheCheckOffButTrailingSpacesAreTrimmed) {
    // Thirteen digits that pass the check. The two trailing spaces added below are trimmed before
    // checking.
    const std::string valid = "1357924672395";  // thirteen digits
    auto* d = typedPartner("Интервали ООД", "SU");
    auto* pg = grid(d->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице"));
    ASSERT_TRUE(pg->commitRow());

    // "12345 " is trimmed to five characters before checking. The failure is about length, not
    // about the check digit.
    f(d)->userSetValue("txtBulstat", pelta::Variant("12345 "));
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Невалидна дължина") << "the trimmed value is checked";
    f(d)->userSetValue("txtBulstat", pelta::Variant(valid + "  "));
    EXPECT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;

    // A leading space turns the check off, so five digits are accepted. The value is stored as
    // typed, with its leading space.
    auto* e = typedPartner("Без проверка ООД", "SU", " 12345");
    pg = grid(e->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице 2"));
    ASSERT_TRUE(pg->commitRow());
    EXPECT_TRUE(e->FormExtender()->SaveDocument()) << agent->last().text;
    EXPECT_EQ(text("SELECT Bulstat FROM nom_contragents WHERE ID = ?1", pelta::Variant(e->Key())),
              " 12345");
}

TEST_F(PartnerDetailsTest, ADuplicateNumberIsAskedAboutAndNoLeavesTheEditsUnsaved) {
    // Partner 1's name and number, read from the data, so the expected question can be built
    // without fixing either.
    const std::string owner = text("SELECT Name FROM nom_contragents WHERE Code = '1'");
    const std::string bulstat = text("SELECT Bulstat FROM nom_contragents WHERE Code = '1'");
    auto* d = typedPartner("Двойник ЕООД", "CL", bulstat);
    // The tax number is left as the bare prefix, so only the identification number can be a
    // duplicate.
    f(d)->userSetValue("txtTaxNo", pelta::Variant("BG"));
    auto* pg = grid(d->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице"));
    ASSERT_TRUE(pg->commitRow());

    // The exact question: the owner's name in quotes, then two CRLF pairs before the question
    // whether to continue.
    const std::string question =
        "Дублиране на Идент. No. с контрагент '" + owner + "'\r\n\r\nЖелаете ли да продължите?";
    // Answering No makes the save fail with nothing stored: the Key stays empty, and the form
    // keeps its edits and its modified state.
    agent->answer(vbNo, question);
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_TRUE(d->Key().empty());
    EXPECT_TRUE(f(d)->isModified());
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtName")), "Двойник ЕООД");

    // With Yes the same save goes through. Two partners now share the number, and pending() of
    // zero shows both scripted answers were used.
    agent->answer(vbYes, question);
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_contragents WHERE Bulstat = ?1", pelta::Variant(bulstat)),
        2);
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(PartnerDetailsTest, TheSameRefusalAfterYesIsShownNotAskedAgain) {
    // A new site over StubbornConnection, and the list is reopened on it. Forms opened from now on
    // send through the wrapper, while `connection` still reaches the database directly.
    auto stubborn = pelta::makeRef<StubbornConnection>(connection);
    site = pelta::makeRef<pelta::fw::ClientSite>(stubborn);
    list->Terminate();
    openPartners();

    const std::string owner = text("SELECT Name FROM nom_contragents WHERE Code = '2'");
    // Partner 2's tax number is typed into the new partner, so the duplicate question is about the
    // VAT number.
    const std::string taxNo = text("SELECT TaxNo FROM nom_contragents WHERE Code = '2'");
    auto* d = typedPartner("Упорит ЕООД", "CL");
    f(d)->userSetValue("txtTaxNo", pelta::Variant(taxNo));
    auto* pg = grid(d->Grid("gePersons"));
    pg->addRow();
    pg->editCell("Name", pelta::Variant("Лице"));
    ASSERT_TRUE(pg->commitRow());

    agent->clear();
    // Only one Yes is scripted. A second question would show up as unscripted.
    agent->answer(vbYes, "Дублиране на ДДС No. с контрагент '" + owner + "'");
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    // The first save plus a single repeat carrying CheckBulstat. The refusal of the repeat ends
    // the save rather than asking again.
    EXPECT_EQ(stubborn->calls["UpdNomContragentsDetails"], 2) << "one repeat, no loop";
    EXPECT_EQ(stubborn->repeated, 1);
    auto shown = agent->last();
    EXPECT_EQ(shown.text, "Дублиране на ДДС No. с контрагент '" + owner + "'");
    // The repeated refusal is shown with a style that has none of the vbYesNo bits, so it is a
    // message, not a question.
    EXPECT_EQ(shown.style & vbYesNo, 0) << "an error, not a question";
    EXPECT_TRUE(agent->unscripted().empty());
    EXPECT_TRUE(d->Key().empty());

    // The next save asks again: agreement lasts one save.
    agent->answer(vbNo, "Дублиране на ДДС No.");
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->pending(), 0u);
}

TEST_F(PartnerDetailsTest, DuplicateCodeAndNameAreShownAtTheirFields) {
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    // Partner 3 given partner 1's code: the refusal is anchored at the code field and names the
    // partner that holds the code.
    f(d)->userSetValue("txtCode", pelta::Variant("1"));
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    auto shown = agent->last();
    EXPECT_EQ(shown.control, "txtCode");
    EXPECT_EQ(shown.title, "Дублиране на код");
    EXPECT_EQ(shown.text, "Вече съществува контрагент '" +
                              text("SELECT Name FROM nom_contragents WHERE Code = '1'") +
                              "' с този код");
    // With its own code back, partner 3 given partner 2's name is refused at the name field, with
    // a message that names no one.
    f(d)->userSetValue("txtCode", pelta::Variant("3"));
    f(d)->userSetValue("txtName",
                       pelta::Variant(text("SELECT Name FROM nom_contragents WHERE Code = '2'")));
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува контрагент с това име.");
    EXPECT_EQ(agent->last().control, "txtName");
}

TEST_F(PartnerDetailsTest, ACopyGetsNewKeysLinkedAsTheSourceAndNoCode) {
    // Partner 1 with a department linked to its address, account and person.
    const std::string source = partnerId("1");
    // Partner 1's address, account and person are read with `text`, which gives one value each.
    // The new department points at exactly these.
    const std::string address =
        text("SELECT ID FROM nom_cgaddresses WHERE Cg_ID = ?1", pelta::Variant(source));
    const std::string account =
        text("SELECT ID FROM nom_cgbankaccounts WHERE Cg_ID = ?1", pelta::Variant(source));
    const std::string person =
        text("SELECT ID FROM nom_cgpersons WHERE Cg_ID = ?1", pelta::Variant(source));
    ASSERT_FALSE(address.empty() || account.empty() || person.empty());
    exec(
        "INSERT INTO nom_cgdepartments (ID, Cg_ID, Code, Name, DeliveryAddress_ID, BankAcc_ID, "
        "PrsMol_ID) VALUES ('{0D0D0D0D-0000-4000-8000-000000000001}', '" +
        source + "', 'D1', 'Склад', '" + address + "', '" + account + "', '" + person + "')");

    auto* d = openPartner("1");
    ASSERT_NE(d, nullptr);
    // Edited on screen and not saved. The copy below takes the screen's value, not the stored
    // name.
    f(d)->userSetValue("txtName", pelta::Variant("Копие ЕООД"));  // on screen, not saved
    // The copy turns the open form into a new record with a fresh head ID and an empty Key and
    // code.
    d->FormExtender()->Execute(kCmdCopy);

    EXPECT_TRUE(d->Key().empty()) << "a new record";
    auto head = d->Head();
    const std::string id = C2Str(head->value("ID"));
    EXPECT_TRUE(IsGuid(id));
    EXPECT_NE(id, source);
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtCode")), "");
    EXPECT_EQ(C2Str(f(d)->ControlValue("txtName")), "Копие ЕООД");

    // Checks that a child list holds exactly one row and that the row now points at the copy's new
    // ID. It returns the list for the checks that follow.
    auto one = [&](const char* list) {
        auto rows = d->Rows(list);
        EXPECT_EQ(rows->recordCount(), 1) << list;
        rows->moveFirst();
        EXPECT_EQ(C2Str(rows->value("Cg_ID")), id) << list;
        return rows;
    };
    auto addresses = one("CgAddresses");
    auto accounts = one("BankAcc");
    auto persons = one("Person");
    auto departments = one("Departments");
    const std::string newAddress = C2Str(addresses->value("ID"));
    const std::string newAccount = C2Str(accounts->value("ID"));
    const std::string newPerson = C2Str(persons->value("ID"));
    // Every child row gets a new key, and the department's links follow them. It points at the
    // copied address, account and person, not at the source's.
    EXPECT_NE(newAddress, address);
    EXPECT_NE(newAccount, account);
    EXPECT_NE(newPerson, person);
    EXPECT_NE(C2Str(departments->value("ID")), "{0D0D0D0D-0000-4000-8000-000000000001}");
    EXPECT_EQ(C2Str(departments->value("DeliveryAddress_ID")), newAddress);
    EXPECT_EQ(C2Str(departments->value("BankAcc_ID")), newAccount);
    EXPECT_EQ(C2Str(departments->value("PrsMol_ID")), newPerson);
    // The department's code is cleared, because department codes may not repeat across partners.
    EXPECT_TRUE(departments->value("Code").isNull()) << "codes are unique across partners";
    // The head's own links to an address and a person are remapped to the copies too.
    EXPECT_EQ(C2Str(head->value("DeliveryAddress_ID")), newAddress);
    EXPECT_EQ(C2Str(head->value("PrsOsp_ID")), newPerson);
    EXPECT_GE(d->Rows("CgDimensions")->recordCount(), 1);

    // The account may not repeat another partner's: with its own IBAN the copy saves.
    accounts->setValue("AccountCode", pelta::Variant("BG18RZBB91550123456789"));
    accounts->update();
    // A single space turns the identification check off, and the tax number is cleared, so neither
    // number can clash with the source's.
    f(d)->userSetValue("txtBulstat", pelta::Variant(" "));
    f(d)->userSetValue("txtTaxNo", pelta::Variant());
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    // The save keeps the ID made at copy time as the record's Key.
    EXPECT_EQ(d->Key(), id);
    EXPECT_EQ(text("SELECT DeliveryAddress_ID FROM nom_cgdepartments WHERE Cg_ID = ?1",
                   pelta::Variant(id)),
              newAddress);
    // The source keeps its one department. The copy's department is a new row, not moved.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM nom_cgdepartments WHERE Cg_ID = ?1", pelta::Variant(source)), 1)
        << "the source keeps its own";
}

// A refused save leaves the edit pending: saving again sends it again
// instead of finding nothing to save, and closing asks about it.
TEST_F(PartnerDetailsTest, ARefusedSaveKeepsTheEditPendingUntilOneGoesThrough) {
    auto* d = openPartner("3");
    ASSERT_NE(d, nullptr);
    // Partner 2's name is refused. The form stays modified, and the edit is not dropped.
    f(d)->userSetValue("txtName",
                       pelta::Variant(text("SELECT Name FROM nom_contragents WHERE Code = '2'")));
    EXPECT_FALSE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(agent->last().text, "Вече съществува контрагент с това име.");
    EXPECT_TRUE(f(d)->isModified());
    // Counted before the second save: one more prompt after it shows the edit was sent and refused
    // again, not skipped as unchanged.
    const size_t shown = agent->prompts().size();
    EXPECT_FALSE(d->FormExtender()->SaveDocument()) << "sent again, refused again";
    EXPECT_EQ(agent->prompts().size(), shown + 1);
    // With an edit pending, QueryTerminate sets cancel to true and the list does not close.
    bool cancel = false;
    list->QueryTerminate(cancel);
    EXPECT_TRUE(cancel);

    f(d)->userSetValue("txtName", pelta::Variant("Нова Марка ЕООД"));
    // Once a save goes through, the form is no longer modified.
    ASSERT_TRUE(d->FormExtender()->SaveDocument());
    EXPECT_EQ(text("SELECT Name FROM nom_contragents WHERE Code = '3'"), "Нова Марка ЕООД");
    EXPECT_FALSE(f(d)->isModified());
}

TEST_F(PartnerDetailsTest, DeleteAsksAndRefreshesTheList) {
    auto* d = openPartner("5");
    ASSERT_NE(d, nullptr);
    const std::string id = d->Key();
    // A No leaves the partner in the database. The same command answered Yes deletes it.
    agent->answer(vbNo, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)), 1);
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)), 0);
    // The list's recordset no longer has the deleted ID, and the form is closed.
    EXPECT_FALSE(list->ListRecordset()->clone()->find("ID = '" + id + "'"));
    EXPECT_TRUE(f(d)->closed());
}

TEST_F(PartnerDetailsTest, AFormOpenedThroughTheEntryObjectRefreshesTheOpenList) {
    const std::string id = partnerId("4");
    // The form is reached through the entry object by its ProgID, apart from the open list. It is
    // then initialised with the same site.
    auto dispatcher =
        pelta::queryRef<IZonFormDispatcher>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    std::string name = "frmContragentsDetails";
    auto other = pelta::queryRef<IZonNomDetailForm>(dispatcher->GetForm(name));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Init(site.get()));
    ASSERT_TRUE(other->ShowDetail(id));
    auto* f = dynamic_cast<pelta::fw::FormExtender*>(other->Form().get());
    f->userSetValue("txtName", pelta::Variant("Преименуван ЕООД"));
    // Saving in that form updates the row for this ID in the already open list, without any
    // refresh from the test.
    ASSERT_TRUE(f->SaveDocument()) << agent->last().text;
    auto rows = list->ListRecordset()->clone();
    ASSERT_TRUE(rows->find("ID = '" + id + "'"));
    EXPECT_EQ(rows->value("Name"), pelta::Variant("Преименуван ЕООД"));

    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    // A delete from that form also drops the row from the open list. The form is terminated
    // explicitly at the end.
    f->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)), 0);
    EXPECT_FALSE(list->ListRecordset()->clone()->find("ID = '" + id + "'"));
    pelta::queryRef<IZonTerminate>(pelta::ObjectRef(other))->Terminate();
}

TEST_F(PartnerDetailsTest, AMoveWhoseFetchFailsLeavesTheShownRecordTheOneDeleted) {
    auto* d = openPartner("5");
    ASSERT_NE(d, nullptr);
    const std::string shown = d->Key();
    const std::string gone = partnerId("6");
    // Partner 6 is deleted behind the form's back, so moving to it cannot fetch a record.
    exec("DELETE FROM nom_contragents WHERE Code = '6'");
    EXPECT_FALSE(
        f(d)->movePosition(pelta::Variant(std::vector<pelta::Variant>{pelta::Variant(gone)})));
    EXPECT_EQ(agent->last().text,
              "Номенклатурата не е намерена или недостатъчни права върху данни");
    EXPECT_EQ(d->Key(), shown);
    // The delete therefore removes partner 5, the record still shown, and not the one that was
    // gone.
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", pelta::Variant(shown)),
              0);
}

TEST_F(PartnerDetailsTest, AFormTerminatedByTheEntryObjectIsReplacedOnTheNextOpening) {
    auto* first = openPartner("5");
    ASSERT_NE(first, nullptr);
    auto dispatcher =
        pelta::queryRef<IZonTerminate>(pelta::createObject("PeltaNom15.cFormDispatcher"));
    // Terminating the entry object terminates the form it gave out. Afterwards the first form has
    // no FormExtender.
    dispatcher->Terminate();
    EXPECT_EQ(first->FormExtender(), nullptr);
    // The next opening makes a new form object rather than reusing the terminated one, and shows
    // partner 7.
    auto* second = openPartner("7");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Key(), partnerId("7"));
}

TEST_F(PartnerDetailsTest, AttributesOfferTheirListsAndTellWhatTheyAreFor) {
    auto* d = openPartner("1");
    ASSERT_NE(d, nullptr);
    auto* a = attribs(d);
    auto texts = [&](const char* field) {
        std::vector<std::string> out;
        for (const auto& c : a->choices(field))
            out.push_back(c.text);
        return out;
    };
    // The demo's forty countries by name, the partners' four among them.
    const auto countries = texts("Country_ID");
    // Forty countries, with Австрия first, and the four countries the partners use among them.
    EXPECT_EQ(countries.size(), 40u);
    EXPECT_EQ(countries.front(), "Австрия");
    for (const char* c : {"България", "Гърция", "Румъния", "Сърбия"})
        EXPECT_NE(std::find(countries.begin(), countries.end(), c), countries.end()) << c;
    // The cities attribute offers 173 choices.
    EXPECT_EQ(texts("City_ID").size(), 173u);
    // The person responsible comes from the own company's persons who may be.
    EXPECT_EQ(texts("OwnPrsMol_ID"),
              (std::vector<std::string>{
                  text("SELECT Name FROM nom_cgpersons WHERE Cg_ID = ?1 AND IsMol = 1",
                       pelta::Variant(partnerId("1")))}));
    // Programmes of points for a discount, and the partner's own.
    EXPECT_EQ(texts("Bonus_ID"), (std::vector<std::string>{"Точки за отстъпка"}));
    // HelpText follows the field that is selected, so each Select is followed by the text for that
    // field.
    a->Select("Bonus_ID");
    EXPECT_EQ(a->HelpText(),
              "Програма за лоялност с бонус точки, в която участва контрагентът. Използва се от "
              "програмата за търговски обекти.");
    a->Select("Disc_ID");
    EXPECT_EQ(a->HelpText(),
              "Схема търговски отстъпки, която се прилага в документите за продажба на "
              "контрагента.");
    // Every declared attribute has some help text. The message names the field that has none.
    for (const AttribDecl& decl : a->Attributes())
        EXPECT_FALSE(decl.Help.empty()) << decl.Field << " has no help text";

    // Partner 3 gets the CAT programme. On its form, that programme is offered next to the points
    // programme, as the partner's own.
    exec(
        "UPDATE nom_contragents SET Bonus_ID = (SELECT ID FROM nom_bonuses WHERE Code = 'CAT') "
        "WHERE Code = '3'");
    d = openPartner("3");
    EXPECT_EQ(texts("Bonus_ID"),
              (std::vector<std::string>{"Точки за отстъпка", "Точки за продукти по каталог"}));
}

TEST_F(PartnerDetailsTest, SelectorAttributesArePickedAndSaved) {
    // Two cost centres share the code P-1 but differ in Type. The project attribute below is
    // expected to pick the one with Type 1.
    exec(
        "INSERT INTO nom_costcenters (ID, Type, Code, Name) VALUES "
        "('{C0000000-0000-4000-8000-000000000001}', 1, 'P-1', 'Проект едно'), "
        "('{C0000000-0000-4000-8000-000000000002}', 0, 'P-1', 'Структура едно')");
    auto* d = openPartner("6");
    ASSERT_NE(d, nullptr);
    auto* a = attribs(d);
    // The invoice partner in the partners' list.
    agent->answerSelector("Code = '2'", "Контрагент за фактуриране");
    a->buttonClick("CgForInvoice_ID");
    EXPECT_EQ(C2Str(a->Value("CgForInvoice_ID")), partnerId("2"));
    EXPECT_EQ(a->ShownText("CgForInvoice_ID"),
              text("SELECT Name FROM nom_contragents WHERE Code = '2'"));
    // A street in the list of streets, narrowed to the settlement chosen:
    // Sofia's "ул. Шипка" is not among Varna's streets.
    const std::string varna = text("SELECT ID FROM nom_cities WHERE Name = 'Варна'");
    // The settlement is set first. The street selector is then limited to Varna's streets, so the
    // filter cannot reach a street of the same name elsewhere.
    ASSERT_TRUE(a->UserSetValue("City_ID", pelta::Variant(varna)));
    agent->answerSelector("Name = 'Шипка'",
                          "Изберете стойност от референтна номенклатура 'Улици/Квартали'");
    a->buttonClick("Street_ID");
    EXPECT_EQ(C2Str(a->Value("Street_ID")),
              text("SELECT ID FROM nom_streets WHERE Name = 'Шипка' AND City_ID = ?1",
                   pelta::Variant(varna)));
    agent->answerSelector("Name = 'Цар Освободител'");
    a->buttonClick("Street_ID");
    EXPECT_EQ(C2Str(a->Value("Street_ID")),
              text("SELECT ID FROM nom_streets WHERE Name = 'Цар Освободител' AND City_ID = ?1",
                   pelta::Variant(varna)))
        << "Varna's boulevard, not Sofia's or Ruse's of the same name";
    // A cost centre by its code, of the attribute's kind.
    agent->answerInput(pelta::Variant("P-1"), "Код или име:");
    a->buttonClick("CcProject_ID");
    EXPECT_EQ(a->ShownText("CcProject_ID"), "Проект едно");

    // All picked values are saved together. The street's shown text includes the prefix stored
    // with it.
    ASSERT_TRUE(d->FormExtender()->SaveDocument()) << agent->last().text;
    const std::string id = partnerId("6");
    EXPECT_EQ(text("SELECT CgForInvoice_ID FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)),
              partnerId("2"));
    EXPECT_EQ(text("SELECT CcProject_ID FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)),
              "{C0000000-0000-4000-8000-000000000001}");
    EXPECT_EQ(a->ShownText("Street_ID"), "бул. Цар Освободител")
        << "the saved street, with its prefix";
}

class PartnerDetailsOperatorTest : public PartnerDetailsTest {
protected:
    // Calls ScreenTest::SetUp directly, then connects as "operator" before opening the list.
    // Everything in these tests runs with that user's rights.
    void SetUp() override {
        ScreenTest::SetUp();
        connect("operator");
        openPartners();
    }
};

TEST_F(PartnerDetailsOperatorTest, ARefusedDeleteIsShownFromTheListAndFromTheForm) {
    const std::string id = partnerId("5");
    // Partner 5 is made inactive, and the list is refreshed, so the delete-inactive command has a
    // row to act on.
    exec("UPDATE nom_contragents SET IsActive = 0 WHERE Code = '5'");
    list->FormExtender()->Refresh();
    ASSERT_TRUE(list->GridExtender()->MoveToRow("Code = '5'"));
    agent->answer(vbYes, "Желаете ли да изтриете избраните неактивни номенклатури?");
    // The list asks, then reports the refusal on rights, and the partner stays in the database.
    list->FormExtender()->Execute(kCmdDeleteInactive);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nom_contragents WHERE ID = ?1", pelta::Variant(id)), 1);

    auto* d = openPartner("5");
    ASSERT_NE(d, nullptr);
    agent->clear();
    agent->answer(vbYes, "Желаете ли да изтриете номенклатурата?");
    // The form's delete is refused the same way, and the form stays open.
    d->FormExtender()->Execute(kCmdDelete);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за извършване на операция");
    EXPECT_FALSE(f(d)->closed());
}

TEST_F(PartnerDetailsOperatorTest, AUserWhoMayNotCreateIsToldSo) {
    // Asking the list for a new partner is refused with a message naming the kind of record.
    list->FormExtender()->Execute(kCmdNew);
    EXPECT_EQ(agent->last().text, "Недостатъчни права за създаване на Контрагент");
}

}  // namespace
}  // namespace screentest
