// Several partners at once through bag bytes: the head of what they share
// with its "Specified" flags, and the save that writes only the flagged
// fields to every chosen partner.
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

}  // namespace
}  // namespace bll_test
