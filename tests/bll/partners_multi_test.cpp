// Several partners at once through bag bytes: the head of what they share
// with its "Specified" flags, and the save that writes only the flagged
// fields to every chosen partner.
#include <set>

#include "bll/store/writes.h"
#include "tests/bll/bll_support.h"

namespace bll_test {
namespace {

using pelta::PropertyBag;

class PartnersMultiBllTest : public BllTest {
protected:
    std::string id(const char* code) {
        return scalar("SELECT ID FROM nom_contragents WHERE Code = ?1", {Variant(code)}).toString();
    }
    std::string keys(std::initializer_list<const char*> codes) {
        std::string out;
        for (const char* c : codes)
            out += (out.empty() ? "" : "\x01") + id(c);
        return out;
    }
    Reply get(const std::string& ids) {
        PropertyBag req;
        req.writeProperty("ID", Variant(ids));
        req.writeProperty("Referentials", Variant(true));
        return call(*admin_, "GetNomContragentsMultiDetails", &req);
    }
    Reply save(const std::string& ids, const Ref<pelta::Recordset>& head) {
        PropertyBag req;
        req.writeProperty("ID", Variant(ids));
        req.writeProperty("Head", Variant(pelta::ObjectRef(head)));
        req.writeProperty("NeedFetch", Variant(true));
        return call(*admin_, "UpdNomContragentsMultiDetails", &req);
    }
    // Every column of the partners but the type and the audit of the last change.
    std::string others(const std::string& ids) {
        std::string out;
        for (const std::string& k : pelta::bll::splitKeys(ids)) {
            auto st = admin_->database().prepare("SELECT * FROM nom_contragents WHERE ID = ?1");
            st->bindText(1, k);
            st->step();
            for (int c = 0; c < st->columnCount(); ++c) {
                const std::string name(st->columnName(c));
                if (name == "CgType_ID" || name == "LU" || name == "LD") continue;
                Variant v = st->value(c);
                out += name + "=" + (v.isNull() ? "<null>" : v.toString()) + "|";
            }
        }
        return out;
    }
};

TEST_F(PartnersMultiBllTest, TheHeadShowsWhatEveryChosenPartnerShares) {
    auto& db = admin_->database();
    db.execute("UPDATE nom_contragents SET Note = 'а', Phone = '1' WHERE Code IN ('2', '3')");
    db.execute("UPDATE nom_contragents SET Note = 'б', Phone = '1' WHERE Code = '4'");
    Reply r = get(keys({"2", "3", "4"}));
    ASSERT_TRUE(r.success);
    auto head = r.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    EXPECT_EQ(head->value("NumRows").toLong(), 3);
    EXPECT_FALSE(head->value("NoteSpecified").toBool());
    EXPECT_TRUE(head->value("Note").isNull());
    EXPECT_TRUE(head->value("PhoneSpecified").toBool());
    EXPECT_EQ(head->value("Phone").toString(), "1");
    // One Null among them differs as much as another value.
    db.execute("UPDATE nom_contragents SET Phone = NULL WHERE Code = '4'");
    EXPECT_FALSE(get(keys({"2", "3", "4"})).rs("Head")->value("PhoneSpecified").toBool());
    for (const char* set :
         {"ContragentType", "PriceListType", "Osp", "DiscountSchema", "Bonuses", "OwnPersons"})
        EXPECT_TRUE(r.has(set)) << set;
    // A key that names no partner: no head at all.
    EXPECT_EQ(
        get(keys({"2"}) + "\x01{00000000-0000-0000-0000-00000000DEAD}").rs("Head")->recordCount(),
        0);
}

TEST_F(PartnersMultiBllTest, OnlyTheFlaggedFieldsAreWrittenToEveryChosenPartner) {
    const std::string five = keys({"2", "3", "4", "5", "6"});
    const std::string supplier = scalar("SELECT ID FROM nom_cgtypes WHERE Code = 'SU'").toString();
    const std::string before = others(five);
    auto head = get(five).rs("Head");
    head->moveFirst();
    // The type flagged; a note typed but not flagged is not written.
    for (size_t i = 0; i < head->fieldCount(); ++i) {
        const std::string name = head->fieldDef(i).name;
        if (name.size() > 9 && name.substr(name.size() - 9) == "Specified")
            head->setValue(name, Variant(false));
    }
    head->setValue("CgType_ID", Variant(supplier));
    head->setValue("CgType_IDSpecified", Variant(true));
    head->setValue("Note", Variant("не се пише"));
    head->update();
    Reply r = save(five, head);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    for (const std::string& k : pelta::bll::splitKeys(five))
        EXPECT_EQ(
            scalar("SELECT CgType_ID FROM nom_contragents WHERE ID = ?1", {Variant(k)}).toString(),
            supplier);
    EXPECT_EQ(others(five), before) << "nothing else of the five changed";
    // The answer's head shows the type now shared.
    auto again = r.rs("Head");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->value("CgType_IDSpecified").toBool());
}

// The save answers the partners' list rows of the chosen partners when that
// list is to be refreshed; a dimension value sent for another dimension
// writes nothing.
TEST_F(PartnersMultiBllTest, TheListRowsComeBackAndADimensionTakesOnlyItsOwnValues) {
    auto& db = admin_->database();
    db.execute(
        "INSERT INTO nom_cgdimensions (ID, Code, Name) VALUES ('{F7000000-0000-0000-0000-"
        "000000000001}', 'ЯФ', 'Канал Ф'), ('{F7000000-0000-0000-0000-000000000002}', 'ЯГ', "
        "'Зона Ф')");
    db.execute(
        "INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Name) VALUES ('{F7000000-0000-0000-0000-"
        "000000000011}', '{F7000000-0000-0000-0000-000000000001}', 'Онлайн Ф'), "
        "('{F7000000-0000-0000-0000-000000000012}', '{F7000000-0000-0000-0000-000000000002}', "
        "'Зона 1')");
    const std::string two = keys({"2", "3"});
    Reply r = get(two);
    ASSERT_TRUE(r.success);
    auto values = r.rs("Values");
    std::string channel;
    for (values->moveFirst(); !values->eof(); values->moveNext())
        if (values->value("Name").toString() == "Канал Ф")
            channel = values->value("Field").toString();
    ASSERT_FALSE(channel.empty());
    auto head = r.rs("Head");
    head->moveFirst();
    head->setValue("Phone", Variant("088 1"));
    head->setValue("PhoneSpecified", Variant(true));
    // The other dimension's value in this dimension's field.
    head->setValue(channel, Variant("{F7000000-0000-0000-0000-000000000012}"));
    head->setValue(channel + "Specified", Variant(true));
    head->update();
    PropertyBag req;
    req.writeProperty("ID", Variant(two));
    req.writeProperty("Head", Variant(pelta::ObjectRef(head)));
    req.writeProperty("Values", Variant(pelta::ObjectRef(values)));
    req.writeProperty("NeedList", Variant("ctxPr|ctxContragents"));
    Reply refused = call(*admin_, "UpdNomContragentsMultiDetails", &req);
    EXPECT_EQ(refused.bllError(), 24);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_cgdimlinks WHERE Dimension_ID = "
                     "'{F7000000-0000-0000-0000-000000000001}'")
                  .toInt64(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_contragents WHERE Phone = '088 1'").toInt64(), 0)
        << "nothing of a refused save stays";

    head->setValue(channel, Variant("{F7000000-0000-0000-0000-000000000011}"));
    head->update();
    req.writeProperty("Head", Variant(pelta::ObjectRef(head)));
    Reply saved = call(*admin_, "UpdNomContragentsMultiDetails", &req);
    ASSERT_EQ(saved.bllError(), 0);
    auto rows = saved.rs("ListResult");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->recordCount(), 2);
    std::set<std::string> codes;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        codes.insert(rows->value("Code").toString());
        EXPECT_EQ(rows->value("Phone").toString(), "088 1");
        // The dimension's column of the list, named by its code.
        EXPECT_EQ(rows->value("ЯФ").toString(), "Онлайн Ф");
    }
    EXPECT_EQ(codes, (std::set<std::string>{"2", "3"}));
    // Without the partners' list among those to refresh: no rows.
    req.writeProperty("NeedList", Variant("ctxPr"));
    EXPECT_FALSE(call(*admin_, "UpdNomContragentsMultiDetails", &req).rs("ListResult"));
}

}  // namespace
}  // namespace bll_test
