// Dimensions in the service: lists, their values and the dimensions read and
// saved together; the tree of values settled by the service; values moved
// between lists with the products that carry them; and the refusals of a
// save, after which nothing is written.
#include "bll_support.h"

namespace bll_test {
namespace {

constexpr const char* kWarm = "{D1000000-0000-4000-8000-000000000001}";
constexpr const char* kRed = "{D1000000-0000-4000-8000-000000000002}";
constexpr const char* kBlue = "{D1000000-0000-4000-8000-000000000003}";
constexpr const char* kColours = "{D2000000-0000-4000-8000-000000000001}";
constexpr const char* kSizes = "{D2000000-0000-4000-8000-000000000002}";
constexpr const char* kColourDim = "{D3000000-0000-4000-8000-000000000001}";

class DimensionsTest : public BllTest {
protected:
    struct Sets {
        Ref<pelta::Recordset> lists, values, dims;
    };
    Sets read() {
        Reply r = call(*admin_, "GetNomDimensions");
        EXPECT_TRUE(r.success);
        return {r.rs("DimLists"), r.rs("DimValues"), r.rs("Dimensions")};
    }
    Reply save(const Sets& s) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("DimLists", Variant(pelta::ObjectRef(s.lists)));
        req->writeProperty("DimValues", Variant(pelta::ObjectRef(s.values)));
        req->writeProperty("Dimensions", Variant(pelta::ObjectRef(s.dims)));
        req->writeProperty("NeedFetch", Variant(true));
        return call(*admin_, "UpdNomDimensions", req.get());
    }
    static void addList(pelta::Recordset& rs, const char* id, const char* name) {
        rs.addNew();
        rs.setValue("ID", Variant(id));
        rs.setValue("Name", Variant(name));
        rs.setValue("IsActive", Variant(true));
        rs.update();
    }
    static void addValue(pelta::Recordset& rs, const char* id, const char* list, const char* parent,
                         const char* name, int level, const char* code = nullptr) {
        rs.addNew();
        rs.setValue("ID", Variant(id));
        rs.setValue("DimList_ID", Variant(list));
        if (parent) rs.setValue("P_ID", Variant(parent));
        rs.setValue("Name", Variant(name));
        rs.setValue("Level", Variant(level));
        if (code) rs.setValue("Code", Variant(code));
        rs.update();
    }
    static void addDim(pelta::Recordset& rs, const char* id, int type, const char* name,
                       int valueType, const char* list, const char* def = nullptr) {
        rs.addNew();
        rs.setValue("ID", Variant(id));
        rs.setValue("Type", Variant(type));
        rs.setValue("Name", Variant(name));
        rs.setValue("ValueType", Variant(valueType));
        if (list) rs.setValue("DimList_ID", Variant(list));
        if (def) rs.setValue("DefValue", Variant(def));
        rs.setValue("IsActive", Variant(true));
        rs.update();
    }
    // Two lists: "Цветове" with "Топли" and under it "Червен", and "Синьо"
    // at the top; "Размери" empty.
    void seedColours() {
        Sets s = read();
        addList(*s.lists, kColours, "Цветове");
        addList(*s.lists, kSizes, "Размери");
        addValue(*s.values, kRed, kColours, kWarm, "Червен", 1);
        addValue(*s.values, kWarm, kColours, nullptr, "Топли", 0);
        addValue(*s.values, kBlue, kColours, nullptr, "Синьо", 0, "B1");
        Reply r = save(s);
        ASSERT_TRUE(r.success) << (logger_->lines.empty() ? "" : logger_->lines.back());
        ASSERT_EQ(r.bllError(), 0);
    }
    std::string valueRow(const char* id) {
        auto st = admin_->database().prepare(
            "SELECT l.Name, COALESCE(p.Name, '-'), v.Level, v.FullName FROM nom_dimvalues v "
            "JOIN nom_dimlists l ON l.ID = v.DimList_ID LEFT JOIN nom_dimvalues p ON p.ID = "
            "v.P_ID WHERE v.ID = ?1");
        st->bind(1, Variant(id));
        if (!st->step()) return "<none>";
        return st->value(0).toString() + "|" + st->value(1).toString() + "|" +
               st->value(2).toString() + "|" + st->value(3).toString();
    }
    // Moves the values (by key) into a list, as a drop does: the parent is
    // kept for a value whose parent moves along.
    static void move(pelta::Recordset& values, std::vector<const char*> ids, const char* list) {
        for (const char* id : ids) {
            values.moveFirst();
            ASSERT_TRUE(values.find(std::string("ID = '") + id + "'"));
            values.setValue("DimList_ID", Variant(list));
            values.update();
        }
    }
    std::string demoItemOfGroup(const std::string& group) {
        return scalar(
                   "SELECT i.Name FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
                   "WHERE v.Name = ?1 ORDER BY i.Name LIMIT 1",
                   {Variant(group)})
            .toString();
    }
};

TEST_F(DimensionsTest, TheThreeSetsAreReadAndSavedTogether) {
    Sets s = read();
    ASSERT_TRUE(s.lists && s.values && s.dims);
    // The demo's dimension of items brought its list of five groups.
    EXPECT_EQ(s.lists->recordCount(), 1);
    EXPECT_EQ(s.lists->value("Name").toString(), "Групи продукти");
    EXPECT_EQ(s.values->recordCount(), 5);
    ASSERT_TRUE(s.values->find("Name = 'Напитки'"));
    const int64_t drinks =
        scalar(
            "SELECT COUNT(*) FROM nom_items i JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
            "WHERE v.Name = 'Напитки'")
            .toLong();
    ASSERT_GT(drinks, 0);
    EXPECT_EQ(s.values->value("NumItems").toLong(), drinks);

    seedColours();
    // The service settles the tree: depth and full name by the parents.
    EXPECT_EQ(valueRow(kRed), "Цветове|Топли|1|Цветове\\Топли\\Червен");
    EXPECT_EQ(valueRow(kBlue), "Цветове|-|0|Цветове\\Синьо");
    // A dimension of products over the list makes its values the item
    // screens' values of that dimension.
    s = read();
    addDim(*s.dims, kColourDim, 2, "Цвят", 1, kColours);
    Reply r = save(s);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_dimvalues WHERE Dimension_ID = ?1", {Variant(kColourDim)})
            .toLong(),
        3);
    EXPECT_EQ(r.rs("Dimensions")->recordCount(), 2);
    EXPECT_EQ(r.rs("DimLists")->recordCount(), 3);

    // Deleting a list takes its values with it.
    s = read();
    ASSERT_TRUE(s.lists->find(std::string("ID = '") + kColours + "'"));
    s.lists->deleteRecord();
    r = save(s);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(valueRow(kRed), "<none>");
    EXPECT_EQ(scalar("SELECT DimList_ID FROM nom_dimensions WHERE ID = ?1", {Variant(kColourDim)})
                  .isNull(),
              true);
}

TEST_F(DimensionsTest, MovedValuesKeepTheirTreeOrBecomeTopLevelWithTheirDepth) {
    seedColours();
    // Parent and child together: the child stays under its parent.
    Sets s = read();
    move(*s.values, {kWarm, kRed}, kSizes);
    ASSERT_EQ(save(s).bllError(), 0);
    EXPECT_EQ(valueRow(kWarm), "Размери|-|0|Размери\\Топли");
    EXPECT_EQ(valueRow(kRed), "Размери|Топли|1|Размери\\Топли\\Червен");

    // The child alone becomes a top-level value there, at depth 0 even when
    // the rows sent still say 1.
    s = read();
    ASSERT_TRUE(s.values->find(std::string("ID = '") + kRed + "'"));
    s.values->setValue("DimList_ID", Variant(kColours));
    s.values->setValue("P_ID", Variant::null());
    s.values->update();
    ASSERT_EQ(save(s).bllError(), 0);
    EXPECT_EQ(valueRow(kRed), "Цветове|-|0|Цветове\\Червен");
}

TEST_F(DimensionsTest, AValueApartFromItsParentIsRefusedNamingItAndNothingIsWritten) {
    seedColours();
    const std::string before = dump(path_);
    Sets s = read();
    move(*s.values, {kWarm}, kSizes);  // the parent without its child
    Reply r = save(s);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 8003);
    EXPECT_EQ(r.get("BllName").toString(), "Червен");
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), kRed);
    EXPECT_EQ(dump(path_), before);

    s = read();
    move(*s.values, {kRed}, kSizes);  // the child without its parent
    r = save(s);
    EXPECT_EQ(r.bllError(), 8003);
    EXPECT_EQ(r.get("BllName").toString(), "Червен");
    EXPECT_EQ(dump(path_), before);
}

TEST_F(DimensionsTest, NamesAreUniqueUnderOneParentInEveryListAndCodesInAList) {
    seedColours();
    const std::string before = dump(path_);
    // Two top-level values of one name in different lists clash.
    Sets s = read();
    addValue(*s.values, "{D1000000-0000-4000-8000-000000000009}", kSizes, nullptr, "Синьо", 0);
    Reply r = save(s);
    EXPECT_EQ(r.bllError(), 11);
    EXPECT_EQ(r.get("BllName").toString(), "Синьо");
    EXPECT_EQ(r.get("BllLockName").toString(), "Цветове");
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), "{D1000000-0000-4000-8000-000000000009}");
    EXPECT_EQ(dump(path_), before);

    // Under another parent the name is free; the row saved never clashes
    // with itself.
    s = read();
    addValue(*s.values, "{D1000000-0000-4000-8000-000000000009}", kColours, kWarm, "Синьо", 1);
    s.values->moveFirst();
    ASSERT_TRUE(s.values->find(std::string("ID = '") + kBlue + "'"));
    s.values->setValue("Code", Variant("B2"));
    s.values->update();
    ASSERT_EQ(save(s).bllError(), 0);

    // A code taken in the same list refuses 10, naming the value that has it.
    s = read();
    ASSERT_TRUE(s.values->find(std::string("ID = '") + kRed + "'"));
    s.values->setValue("Code", Variant("B2"));
    s.values->update();
    r = save(s);
    EXPECT_EQ(r.bllError(), 10);
    EXPECT_EQ(r.get("BllName").toString(), "Синьо");
    EXPECT_EQ(r.get("BllLockName").toString(), "Цветове");
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), kRed);
}

TEST_F(DimensionsTest, AMovedValueTakesItsProductsToAFreeDimensionOrIsRefused) {
    seedColours();
    const std::string product = demoItemOfGroup("Напитки");
    ASSERT_FALSE(product.empty());
    const std::string drinks =
        scalar("SELECT ID FROM nom_dimvalues WHERE Name = 'Напитки'").toString();
    const int64_t carriers =
        scalar("SELECT COUNT(*) FROM nom_items WHERE DimValue_ID = ?1", {Variant(drinks)}).toLong();
    // No dimension of products over "Цветове": the products would lose it.
    const std::string before = dump(path_);
    Sets s = read();
    move(*s.values, {drinks.c_str()}, kColours);
    Reply r = save(s);
    EXPECT_EQ(r.bllError(), 8002);
    EXPECT_EQ(r.get("BllName").toString(), product);
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), drinks);
    EXPECT_EQ(dump(path_), before);

    // With one, the value moves and its products carry it there.
    s = read();
    addDim(*s.dims, kColourDim, 2, "Цвят", 1, kColours);
    move(*s.values, {drinks.c_str()}, kColours);
    r = save(s);
    ASSERT_EQ(r.bllError(), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_items WHERE DimValue_ID = ?1", {Variant(drinks)}).toLong(),
        0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_itemsdimvalues WHERE ListValue_ID = ?1 AND "
                     "Dimension_ID = ?2",
                     {Variant(drinks), Variant(kColourDim)})
                  .toLong(),
              carriers);

    // Another value of "Цвят" (one value) for a product that has one: no room.
    const std::string itemId =
        scalar("SELECT Itm_ID FROM nom_itemsdimvalues WHERE ListValue_ID = ?1 LIMIT 1",
               {Variant(drinks)})
            .toString();
    const std::string food = scalar("SELECT ID FROM nom_dimvalues WHERE Name = 'Храни'").toString();
    admin_->database().execute("UPDATE nom_items SET DimValue_ID = '" + food + "' WHERE ID = '" +
                               itemId + "'");
    s = read();
    move(*s.values, {food.c_str()}, kColours);
    r = save(s);
    EXPECT_EQ(r.bllError(), 8002);
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), food);
}

// Partners carry the values of a list through their own dimensions over it:
// a moved value takes them to a free partners' dimension of the new list,
// or is refused 8001 naming the partner, and nothing is written.
TEST_F(DimensionsTest, AMovedValueTakesItsPartnersToAFreeDimensionOrIsRefused) {
    seedColours();
    constexpr const char* kSizeDim = "{D3000000-0000-4000-8000-000000000002}";
    constexpr const char* kPaletteDim = "{D3000000-0000-4000-8000-000000000003}";
    Sets s = read();
    addDim(*s.dims, kColourDim, 1, "Цвят на клиента", 1, kColours);
    addDim(*s.dims, kSizeDim, 1, "Размер на клиента", 1, kSizes);
    ASSERT_EQ(save(s).bllError(), 0);
    const std::string first =
        scalar("SELECT ID FROM nom_contragents ORDER BY Name, ID LIMIT 1").toString();
    const std::string firstName =
        scalar("SELECT Name FROM nom_contragents WHERE ID = ?1", {Variant(first)}).toString();
    auto carry = [&](const char* link, const std::string& partner, const char* dim,
                     const char* value) {
        auto st = admin_->database().prepare(
            "INSERT INTO nom_cgdimlistvalues (ID, Cg_ID, Dimension_ID, ListValue_ID) "
            "VALUES (?1, ?2, ?3, ?4)");
        st->bind(1, Variant(link));
        st->bind(2, Variant(partner));
        st->bind(3, Variant(dim));
        st->bind(4, Variant(value));
        st->step();
    };
    // The partner carries Синьо as its colour, and a size already.
    admin_->database().execute(
        "INSERT INTO nom_dimvalues (ID, DimList_ID, Name, FullName, Level) VALUES "
        "('{D1000000-0000-4000-8000-000000000010}', '" +
        std::string(kSizes) + "', 'Голям', 'Размери\\Голям', 0)");
    carry("{D4000000-0000-4000-8000-000000000001}", first, kColourDim, kBlue);
    carry("{D4000000-0000-4000-8000-000000000002}", first, kSizeDim,
          "{D1000000-0000-4000-8000-000000000010}");
    s = read();
    s.values->moveFirst();
    ASSERT_TRUE(s.values->find(std::string("ID = '") + kBlue + "'"));
    EXPECT_EQ(s.values->value("NumCgs").toLong(), 1);

    // Into "Размери": its one partners' dimension of one value is taken.
    const std::string before = dump(path_);
    move(*s.values, {kBlue}, kSizes);
    Reply r = save(s);
    EXPECT_EQ(r.bllError(), 8001);
    EXPECT_EQ(r.get("BllName").toString(), firstName);
    EXPECT_EQ(r.get("BllDimValue_ID").toString(), kBlue);
    EXPECT_EQ(dump(path_), before);

    // With a dimension of several values over it, the partner keeps Синьо there.
    s = read();
    addDim(*s.dims, kPaletteDim, 1, "Палитра на клиента", 7, kSizes);
    move(*s.values, {kBlue}, kSizes);
    ASSERT_EQ(save(s).bllError(), 0);
    EXPECT_EQ(scalar("SELECT Dimension_ID FROM nom_cgdimlistvalues WHERE ListValue_ID = ?1",
                     {Variant(kBlue)})
                  .toString(),
              kPaletteDim);
}

TEST_F(DimensionsTest, ADefaultValueMustBeInTheCanonicalFormOfItsType) {
    seedColours();
    struct Case {
        int valueType;
        const char* value;
        bool accepted;
    } cases[] = {
        {3, "12.5", true},      {3, "12,5", false},
        {3, "-3", true},        {4, "20240229", true},
        {4, "20230229", false}, {4, "29.02.2024", false},
        {5, "23:59:00", true},  {5, "24:00:00", false},
        {6, "1", true},         {6, "Да", false},
        {1, kBlue, true},       {1, "{D9000000-0000-4000-8000-00000000000F}", false},
        {7, "x; y", false},     {2, "всякакъв текст", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " of type " + std::to_string(c.valueType));
        Sets s = read();
        addDim(*s.dims, kColourDim, 2, "Цвят", c.valueType,
               (c.valueType == 1 || c.valueType == 7) ? kColours : nullptr, c.value);
        const std::string before = dump(path_);
        Reply r = save(s);
        if (!c.accepted) {
            EXPECT_EQ(dump(path_), before);
        }
        EXPECT_EQ(r.bllError(), c.accepted ? 0 : 8004);
        if (!c.accepted) {
            EXPECT_EQ(r.get("BllName").toString(), "Цвят");
        }
        admin_->database().execute("DELETE FROM nom_dimensions WHERE ID = '" +
                                   std::string(kColourDim) + "'");
    }
    // A value renamed in the same save as a default not of its type: the
    // save is refused whole.
    Sets s = read();
    ASSERT_TRUE(s.values->find(std::string("ID = '") + kBlue + "'"));
    s.values->setValue("Name", Variant("Тъмносиньо"));
    s.values->update();
    addDim(*s.dims, kColourDim, 2, "Цвят", 4, nullptr, "31.12.2024");
    EXPECT_EQ(save(s).bllError(), 8004);
    EXPECT_EQ(valueRow(kBlue), "Цветове|-|0|Цветове\\Синьо");
    EXPECT_TRUE(
        scalar("SELECT ID FROM nom_dimensions WHERE ID = ?1", {Variant(kColourDim)}).isNull());
    // Several keys of the list joined by "; ".
    s = read();
    addDim(*s.dims, kColourDim, 2, "Цвят", 7, kColours, (std::string(kBlue) + "; " + kRed).c_str());
    EXPECT_EQ(save(s).bllError(), 0);
}

// One value in its editor: read with the dimension and the values of its
// list, a new one joining the dimension's list under a parent, renamed, and
// the refusals of a code or a name taken; the default value is one per list.
TEST_F(DimensionsTest, OneValueIsReadAndSavedInItsEditor) {
    seedColours();
    Sets s = read();
    addDim(*s.dims, kColourDim, 1, "Цвят", 1, kColours);
    ASSERT_EQ(save(s).bllError(), 0);

    auto ask = [&](const std::string& id) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(id));
        req->writeProperty("Dimensions", Variant(kColourDim));
        return call(*admin_, "GetNomDimValuesDetails", req.get());
    };
    Reply r = ask(kRed);
    ASSERT_TRUE(r.success);
    auto head = r.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    head->moveFirst();
    EXPECT_EQ(head->value("Name").toString(), "Червен");
    EXPECT_EQ(head->value("P_ID").toString(), kWarm);
    EXPECT_EQ(head->value("DimList_ID").toString(), kColours);
    // Синьо, Топли, Топли\Червен: by place, then by full name.
    auto values = r.rs("DimValues");
    std::vector<std::string> names;
    for (values->moveFirst(); !values->eof(); values->moveNext())
        names.push_back(values->value("FullName").toString());
    EXPECT_EQ(names, (std::vector<std::string>{"Цветове\\Синьо", "Цветове\\Топли",
                                               "Цветове\\Топли\\Червен"}));
    EXPECT_EQ(ask("").rs("Head")->recordCount(), 0) << "a new value's head is the editor's";

    // A new value without a list joins the dimension's, under Топли.
    auto saveValue = [&](Ref<pelta::Recordset> h) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(std::string()));
        req->writeProperty("Dimensions", Variant(kColourDim));
        req->writeProperty("Head", Variant(pelta::ObjectRef(h)));
        req->writeProperty("NeedFetch", Variant(true));
        req->writeProperty("NeedList", Variant("frmDimValuesSelector|ctxDimensions"));
        return call(*admin_, "UpdNomDimValuesDetails", req.get());
    };
    auto fresh = ask("").rs("Head");
    fresh->addNew();
    fresh->setValue("Name", Variant("Оранжев"));
    fresh->setValue("Code", Variant("O1"));
    fresh->setValue("P_ID", Variant(kWarm));
    fresh->setValue("IsActive", Variant(true));
    fresh->setValue("IsDefault", Variant(true));
    fresh->update();
    r = saveValue(fresh);
    ASSERT_EQ(r.bllError(), 0);
    const std::string orange = r.get("ID").toString();
    EXPECT_EQ(valueRow(orange.c_str()), "Цветове|Топли|1|Цветове\\Топли\\Оранжев");
    auto listRow = r.rs("ListResult");
    ASSERT_EQ(listRow->recordCount(), 1);
    listRow->moveFirst();
    EXPECT_EQ(listRow->value("FullName").toString(), "Цветове\\Топли\\Оранжев");

    // A code of the list refuses 10 naming the value that has it; a name
    // under the same parent 11; nothing is written.
    const std::string before = dump(path_);
    auto other = ask(kRed).rs("Head");
    other->moveFirst();
    other->setValue("Code", Variant("O1"));
    other->update();
    r = saveValue(other);
    EXPECT_EQ(r.bllError(), 10);
    EXPECT_EQ(r.get("BllName").toString(), "Оранжев");
    other = ask(kRed).rs("Head");
    other->moveFirst();
    other->setValue("Name", Variant("Оранжев"));
    other->update();
    EXPECT_EQ(saveValue(other).bllError(), 11);
    EXPECT_EQ(dump(path_), before);

    // Red renamed and made the default: Orange is no longer the default.
    other = ask(kRed).rs("Head");
    other->moveFirst();
    other->setValue("Name", Variant("Алов"));
    other->setValue("IsDefault", Variant(true));
    other->update();
    ASSERT_EQ(saveValue(other).bllError(), 0);
    EXPECT_EQ(valueRow(kRed), "Цветове|Топли|1|Цветове\\Топли\\Алов");
    EXPECT_EQ(
        scalar("SELECT group_concat(Name) FROM nom_dimvalues WHERE IsDefault <> 0", {}).toString(),
        "Алов");
}

// A partners' own dimension (the partner editor's default one) is served by
// the value selector and its editor with the values' own keys, the ones the
// partners' links hold: read by name, a new value kept among them, and a
// name or a code another value of the dimension has refused.
TEST_F(DimensionsTest, APartnersOwnDimensionsValuesKeepTheirKeysInTheSelector) {
    const std::string region =
        scalar("SELECT ID FROM nom_cgdimensions WHERE Code = 'REG'").toString();
    const std::string varna =
        scalar("SELECT ID FROM nom_cgdimvalues WHERE Name = 'Варна' AND Dimension_ID = ?1",
               {Variant(region)})
            .toString();
    auto ask = [&](const std::string& id) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(id));
        req->writeProperty("Dimensions", Variant(region));
        return call(*admin_, "GetNomDimValuesDetails", req.get());
    };
    Reply r = ask("");
    ASSERT_TRUE(r.success);
    auto dim = r.rs("Dimensions");
    ASSERT_EQ(dim->recordCount(), 1);
    dim->moveFirst();
    EXPECT_EQ(dim->value("Name").toString(), "Регион");
    EXPECT_EQ(dim->value("ValueType").toLong(), 1);
    EXPECT_EQ(dim->value("Type").toLong(), 1);
    auto values = r.rs("DimValues");
    std::vector<std::string> names;
    for (values->moveFirst(); !values->eof(); values->moveNext()) {
        names.push_back(values->value("FullName").toString());
        if (names.back() == "Варна") {
            EXPECT_EQ(values->value("ID").toString(), varna);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Бургас", "Варна", "Пловдив", "Русе", "София"}));

    auto saveValue = [&](Ref<pelta::Recordset> h, const std::string& id) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(id));
        req->writeProperty("Dimensions", Variant(region));
        req->writeProperty("Head", Variant(pelta::ObjectRef(h)));
        req->writeProperty("NeedFetch", Variant(true));
        req->writeProperty("NeedList", Variant("frmDimValuesSelector"));
        return call(*admin_, "UpdNomDimValuesDetails", req.get());
    };
    auto fresh = ask("").rs("Head");
    fresh->addNew();
    fresh->setValue("DimList_ID", Variant(region));
    fresh->setValue("Name", Variant("Добрич"));
    fresh->setValue("Code", Variant("DB"));
    fresh->setValue("IsActive", Variant(true));
    fresh->update();
    r = saveValue(fresh, "");
    ASSERT_EQ(r.bllError(), 0);
    const std::string dobrich = r.get("ID").toString();
    EXPECT_EQ(scalar("SELECT Name || '|' || Code FROM nom_cgdimvalues WHERE ID = ?1 AND "
                     "Dimension_ID = ?2",
                     {Variant(dobrich), Variant(region)})
                  .toString(),
              "Добрич|DB");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_dimvalues WHERE Name = 'Добрич'").toLong(), 0);
    auto listRow = r.rs("ListResult");
    ASSERT_EQ(listRow->recordCount(), 1);
    listRow->moveFirst();
    EXPECT_EQ(listRow->value("FullName").toString(), "Добрич");

    // Two partners carry it: the editor counts and names them.
    admin_->database().execute(
        "INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) SELECT "
        "'{D4000000-0000-4000-8000-00000000000' || Code || '}', ID, '" +
        region + "', '" + dobrich + "' FROM nom_contragents WHERE Code IN ('3', '5')");
    r = ask(dobrich);
    auto head = r.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    head->moveFirst();
    EXPECT_EQ(head->value("Name").toString(), "Добрич");
    EXPECT_EQ(head->value("NumCgs").toLong(), 2);
    EXPECT_EQ(r.rs("Contragents")->recordCount(), 2);

    // A name or a code of another value of the dimension, a blank name or a
    // code longer than its column: nothing written.
    const std::string before = dump(path_);
    auto blank = ask("").rs("Head");
    blank->addNew();
    blank->setValue("Name", Variant("   "));
    blank->update();
    EXPECT_FALSE(saveValue(blank, "").success);
    // A head of its own making, its code's size not told.
    auto longCode = pelta::makeRef<pelta::Recordset>();
    longCode->appendField("Name", pelta::FieldType::Text);
    longCode->appendField("Code", pelta::FieldType::Text);
    longCode->open();
    longCode->addNew();
    longCode->setValue("Name", Variant("Шумен"));
    longCode->setValue("Code", Variant("123456789012345678901"));
    longCode->update();
    EXPECT_FALSE(saveValue(longCode, "").success);
    head->setValue("Name", Variant("Варна"));
    head->update();
    r = saveValue(head, dobrich);
    EXPECT_EQ(r.bllError(), 11);
    EXPECT_EQ(r.get("BllName").toString(), "Варна");
    head = ask(varna).rs("Head");
    head->moveFirst();
    head->setValue("Code", Variant("DB"));
    head->update();
    r = saveValue(head, varna);
    EXPECT_EQ(r.bllError(), 10);
    EXPECT_EQ(r.get("BllName").toString(), "Добрич");
    EXPECT_EQ(dump(path_), before);

    // Renamed, it keeps its key and its partners.
    head = ask(dobrich).rs("Head");
    head->moveFirst();
    head->setValue("Name", Variant("Добрич-град"));
    head->update();
    ASSERT_EQ(saveValue(head, dobrich).bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_cgdimlinks l JOIN nom_cgdimvalues v ON "
                     "v.ID = l.DimValue_ID WHERE v.Name = 'Добрич-град'")
                  .toLong(),
              2);
}

}  // namespace
}  // namespace bll_test
