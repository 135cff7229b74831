// The flat reference lists in the service: every kind read from its table,
// written as a batch under the kind's rights, with the reference sets of
// its drop-downs.
#include "bll_support.h"

namespace bll_test {
namespace {

class FlatTest : public BllTest {
protected:
    Reply read(int32_t kind, PeltaNom15::IBllConnection* conn = nullptr) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Type", Variant(kind));
        req->writeProperty("Count", Variant(false));
        return call(conn ? *conn : *admin_, "GetNomFlat", req.get());
    }
    Reply write(int32_t kind, const Ref<pelta::Recordset>& list,
                PeltaNom15::IBllConnection* conn = nullptr) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Type", Variant(kind));
        req->writeProperty("List", Variant(pelta::ObjectRef(list)));
        req->writeProperty("NeedFetch", Variant(true));
        return call(conn ? *conn : *admin_, "UpdNomFlat", req.get());
    }
    int64_t rows(const std::string& sql, const std::vector<Variant>& params = {}) {
        return scalar(sql, params).toInt64();
    }
};

TEST_F(FlatTest, EveryKindIsReadFromItsTableWithItsFields) {
    // Each kind's fields as the editor names them, and the table behind it.
    const std::vector<std::tuple<int, const char*, const char*>> kinds = {
        {0, "DefPurpose", "nom_vatledgers"},   {2, "Gender", "nom_currencies"},
        {10, "TradeSite_ID", "nom_cashdesks"}, {19, "NKP_ID", "nom_mininsurance"},
        {25, "TaxGroup", "nom_vatreasons"},    {33, "CgStore_ID", "nom_shelves"},
        {34, "IsEuMember", "nom_countries"},   {49, "Reminder", "nom_roundtypes"},
        {52, "SettlementType", "nom_cities"},  {53, "StreetType", "nom_streets"},
        {56, "TariffPrc", "nom_dutytariffs"},
    };
    for (const auto& [kind, field, table] : kinds) {
        Reply r = read(kind);
        ASSERT_TRUE(r.success) << kind;
        auto list = r.rs("List");
        ASSERT_TRUE(list) << kind;
        EXPECT_GE(list->fieldIndex(field), 0) << kind << " " << field;
        EXPECT_EQ(list->recordCount(), rows(std::string("SELECT COUNT(*) FROM ") + table)) << kind;
    }
    // Every kind answers, the one without rows (price-list types) an empty list.
    for (int kind = 0; kind <= 58; ++kind) {
        Reply r = read(kind);
        ASSERT_TRUE(r.success) << kind;
        EXPECT_EQ(r.bllError(), 0) << kind;
        ASSERT_TRUE(r.rs("List")) << kind;
    }
    EXPECT_EQ(read(9).rs("List")->recordCount(), 0);
    EXPECT_FALSE(read(59).success) << "no such kind";
    // The demo's reference data, worked out from its seed lists.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM nom_countries WHERE IsEuMember = 1"), 27);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM nom_cities WHERE SettlementType = 2"), 5 + 132);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM nom_streets WHERE StreetType = 2"), 85);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM nom_roundtypes"), 5);
}

TEST_F(FlatTest, AKindAnswersTheReferenceSetsOfItsDropDowns) {
    Reply vat = read(25);
    // Columns of the purchases journal and of the sales journal apart.
    EXPECT_EQ(vat.rs("PLedgerCols")->recordCount(), 5);
    EXPECT_EQ(vat.rs("SLedgerCols")->recordCount(), 6);
    EXPECT_EQ(vat.rs("Countries")->recordCount(), 40);
    EXPECT_FALSE(vat.has("Cities")) << "settlements only where a column takes them";
    Reply desks = read(10);
    EXPECT_EQ(desks.rs("TradeSites")->recordCount(), 2);
    EXPECT_EQ(desks.rs("Currencies")->recordCount(), 16);
    EXPECT_EQ(desks.rs("FiscalPrinters")->recordCount(), 0);
    Reply minimum = read(19);
    EXPECT_EQ(minimum.rs("Kid")->recordCount(), 4);
    EXPECT_EQ(minimum.rs("Nkp")->recordCount(), 4);
}

TEST_F(FlatTest, RowsAreWrittenByStatusWithTheirStampsAndMappedColumns) {
    auto list = read(56).rs("List");
    list->addNew();
    list->setValue("Code", Variant("9403"));
    list->setValue("Name", Variant("Мебели"));
    list->setValue("TariffPrc", Variant("2.7"));
    list->update();
    Reply r = write(56, list);
    ASSERT_EQ(r.bllError(), 0);
    // The tariff's percentage lives in its own column (kept in ten-thousandths).
    EXPECT_EQ(scalar("SELECT DutyTariffPrc FROM nom_dutytariffs WHERE Code = '9403'").toInt64(),
              27000);
    EXPECT_EQ(scalar("SELECT CU FROM nom_dutytariffs WHERE Code = '9403'").toString(),
              "{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}");
    auto again = r.rs("List");
    EXPECT_EQ(again->recordCount(), 4);

    // A duplicate code refuses the whole batch, and nothing is written.
    const std::string before = dump(path_);
    again->moveFirst();
    again->setValue("Name", Variant("Променено"));
    again->update();
    again->addNew();
    again->setValue("Code", Variant("9403"));
    again->setValue("Name", Variant("Още мебели"));
    again->update();
    EXPECT_EQ(write(56, again).bllError(), 10);
    EXPECT_EQ(dump(path_), before);
}

TEST_F(FlatTest, AKindIsSeenWithItsFirstRightAndChangedWithItsSecond) {
    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    // The operator may see currencies (2017) but not change them (2052).
    Reply seen = read(2, op.get());
    ASSERT_EQ(seen.bllError(), 0);
    auto list = seen.rs("List");
    list->moveFirst();
    list->setValue("Gender", Variant("F"));
    list->update();
    EXPECT_EQ(write(2, list, op.get()).bllError(), 24);
    // VAT journals (2018) are not his to see; kinds without rights follow
    // the list's own.
    EXPECT_EQ(read(0, op.get()).bllError(), 24);
    EXPECT_EQ(read(57, op.get()).bllError(), 0);
    // Given the second right, he changes them.
    admin_->database().execute(
        "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) SELECT ID, '2052', 16 FROM "
        "sec_groups WHERE Name = 'Operators'");
    list = read(2, op.get()).rs("List");
    list->moveFirst();
    const Variant code = list->value("Code");
    list->setValue("Gender", Variant("F"));
    list->update();
    EXPECT_EQ(write(2, list, op.get()).bllError(), 0);
    EXPECT_EQ(scalar("SELECT Gender FROM nom_currencies WHERE Code = ?1", {code}).toString(), "F");
    // A new currency needs the right to create.
    list->addNew();
    list->setValue("Code", Variant("XAU"));
    list->setValue("Name", Variant("Злато"));
    list->update();
    EXPECT_EQ(write(2, list, op.get()).bllError(), 24);
}

}  // namespace
}  // namespace bll_test
