/*
 * Turns the parameters of the items and partners filter forms into SQL conditions, and answers the
 * choices those forms offer. Each condition builder reads one parameter, skips it when blank and
 * otherwise pushes one condition onto `where`, binding every typed value or key through `next` so
 * only placeholders enter the SQL text. Chosen dimension values are grouped by their dimension
 * first, so values of one dimension are alternatives while each further dimension narrows the list
 * again. The two operations registered at the end check the user's rights on the list's screen
 * before answering the reference lists.
 */
#include "bll/operations/list_filters.h"

#include <map>

#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/reads.h"
#include "bll/store/writes.h"

namespace pelta::bll {

namespace {

// A text parameter as typed (trimmed), empty when blank.
std::string textOf(const PropertyBag& filter, const char* name) {
    return trimmed(filter.readProperty(name));
}

// The keys of a list parameter: one key, or keys joined by U+0001.
std::vector<std::string> keysOf(const PropertyBag& filter, const char* name) {
    return splitKeys(textOf(filter, name));
}

// Typed text matched literally by LIKE ... ESCAPE '\'.
std::string likeLiteral(const std::string& text) {
    // Backslash is escaped too because it is the ESCAPE character, so typed "5%_a" becomes
    // "5\%\_a" and matches those characters literally.
    std::string out;
    for (char ch : text) {
        if (ch == '\\' || ch == '%' || ch == '_') out.push_back('\\');
        out.push_back(ch);
    }
    return out;
}

// "column LIKE ?" matching text anywhere in the column (`prefix`: at its start).
std::string like(const BindNext& next, const char* column, const std::string& text,
                 bool prefix = false) {
    // For text "ab" this gives "i.Name LIKE '%' || ?3 || '%' ESCAPE '\'" (the placeholder being
    // whatever `next` answers); with `prefix` the leading '%' is dropped, so the column must start
    // with the text.
    return std::string(column) + " LIKE " + (prefix ? "" : "'%' || ") +
           next(Variant(likeLiteral(text))) + " || '%' ESCAPE '\\'";
}

// Each key is bound on its own, so keys {a, b} give "(?1, ?2)"; every call binds its keys anew, so
// a fragment built twice from the same keys binds them twice.
std::string inList(const BindNext& next, const std::vector<std::string>& keys) {
    std::string in;
    for (const auto& k : keys)
        in += (in.empty() ? "" : ", ") + next(Variant(k));
    return "(" + in + ")";
}

// The chosen values grouped by their dimension: a record must carry one of
// the values of each dimension chosen. `table` names the values.
std::vector<std::vector<std::string>> byDimension(Database& db, const char* table,
                                                  const std::vector<std::string>& values) {
    // Ordered by dimension key; a value that is no longer found is filed under "?" plus the value,
    // which gives each missing value a group of its own. Values A and B of dimension 5 and C of
    // dimension 7 give {{A, B}, {C}}: one of A or B, and C.
    std::map<std::string, std::vector<std::string>> groups;
    auto st = db.prepare(std::string("SELECT Dimension_ID FROM ") + table + " WHERE ID = ?1");
    for (const auto& v : values) {
        // The one prepared statement is reused for every value, so it is reset before each new
        // bind.
        st->reset();
        st->bindText(1, v);
        // A value that no longer exists still narrows the list (to nothing).
        groups[st->step() ? std::string(st->text(0)) : "?" + v].push_back(v);
    }
    std::vector<std::vector<std::string>> out;
    for (auto& [dimension, list] : groups)
        out.push_back(std::move(list));
    return out;
}

// An item carries a value as its group or among its dimension values.
std::string itemCarries(const BindNext& next, const std::vector<std::string>& values) {
    // An item without a group is not in any (never Null, so NOT holds).
    return "((i.DimValue_ID IS NOT NULL AND i.DimValue_ID IN " + inList(next, values) + ")" +
           " OR EXISTS (SELECT 1 FROM nom_itemsdimvalues d WHERE d.Itm_ID = i.ID AND "
           "d.ListValue_ID IN " +
           inList(next, values) + "))";
}

// A partner carries a value only through its links in nom_cgdimlinks; there is no group column as
// items have.
std::string partnerCarries(const BindNext& next, const std::vector<std::string>& values) {
    return "EXISTS (SELECT 1 FROM nom_cgdimlinks l WHERE l.Cg_ID = c.ID AND l.DimValue_ID IN " +
           inList(next, values) + ")";
}

}  // namespace

// The form may send the bag itself or its bytes; empty bytes and a bag without properties both
// give null, so callers need test only for null.
Ref<PropertyBag> requestFilter(const PropertyBag& request) {
    Variant v = request.readProperty("Filter");
    Ref<PropertyBag> bag;
    if (v.isObject()) {
        bag = Ref<PropertyBag>(query<PropertyBag>(v.object()));
    } else if (v.isBytes()) {
        const Bytes& bytes = v.bytes();
        if (!bytes.empty()) bag = PropertyBag::fromContents(bytes);
    }
    if (bag && bag->count() == 0) bag.reset();
    return bag;
}

// Code is matched at its start, while Name and Note are matched anywhere in the column.
void itemsFilterConditions(Database& db, const PropertyBag& filter, const BindNext& next,
                           std::vector<std::string>& where) {
    if (auto t = textOf(filter, "Code"); !t.empty()) where.push_back(like(next, "i.Code", t, true));
    if (auto t = textOf(filter, "Name"); !t.empty()) where.push_back(like(next, "i.Name", t));
    if (auto t = textOf(filter, "Note"); !t.empty()) where.push_back(like(next, "i.Note", t));
    if (auto k = keysOf(filter, "Type"); !k.empty())
        where.push_back("i.ItmType_ID IN " + inList(next, k));
    // Items the store keeps a balance of.
    if (auto k = keysOf(filter, "Store"); !k.empty())
        where.push_back(
            "EXISTS (SELECT 1 FROM nom_storesaldo s WHERE s.Itm_ID = i.ID AND s.Store_ID IN " +
            inList(next, k) + ")");
    // The main measure or one of the item's further measures.
    if (auto k = keysOf(filter, "Measure"); !k.empty())
        where.push_back("(i.Measure_ID IN " + inList(next, k) +
                        " OR EXISTS (SELECT 1 FROM nom_itemsmeasures m WHERE m.Itm_ID = i.ID AND "
                        "m.Measure_ID IN " +
                        inList(next, k) + "))");
    if (auto k = keysOf(filter, "Currency"); !k.empty())
        where.push_back("i.DefCurrency_ID IN " + inList(next, k));
    // One condition per dimension chosen, each an OR over that dimension's values, so an item must
    // match every dimension.
    for (const auto& group : byDimension(db, "nom_dimvalues", keysOf(filter, "Dimensions")))
        where.push_back(itemCarries(next, group));
    // Not grouped by dimension: an item carrying any one of these values is left out.
    if (auto k = keysOf(filter, "NotDimensions"); !k.empty())
        where.push_back("NOT " + itemCarries(next, k));
    // A supplier: its codes of the item, it is among the item's suppliers,
    // or it gives the item a delivery price.
    if (auto k = keysOf(filter, "SupplCg_ID"); !k.empty()) {
        // The two EXISTS are joined by OR, and the whole is wrapped in parentheses when pushed so
        // these alternatives stay apart from the other conditions.
        std::string supplied =
            "EXISTS (SELECT 1 FROM nom_itemssupplcodes sc WHERE sc.Itm_ID = i.ID AND sc.Cg_ID "
            "IN " +
            inList(next, k) +
            ") OR EXISTS (SELECT 1 FROM nom_itemsprefsuppl ps WHERE ps.Itm_ID = i.ID AND "
            "ps.Cg_ID IN " +
            inList(next, k) + ")";
        // The delivery-price branch is added only when the SupplPriceList_ID setting is set; the
        // price list is bound like any typed value.
        if (const std::string delivery = setting(db, "SupplPriceList_ID"); !delivery.empty())
            supplied +=
                " OR EXISTS (SELECT 1 FROM nom_prices sp WHERE sp.Itm_ID = i.ID AND "
                "sp.PlType_ID = " +
                next(Variant(delivery)) + " AND sp.Cg_ID IN " + inList(next, k) + ")";
        where.push_back("(" + supplied + ")");
    }
    // All DimMedia values form one group regardless of dimension, so carrying any one of them is
    // enough.
    if (auto k = keysOf(filter, "DimMedia"); !k.empty()) where.push_back(itemCarries(next, k));
}

// Built the same way as the items' conditions: each parameter that is given adds one condition
// over `c`.
void partnersFilterConditions(Database& db, const PropertyBag& filter, const BindNext& next,
                              std::vector<std::string>& where) {
    if (auto t = textOf(filter, "Name"); !t.empty()) where.push_back(like(next, "c.Name", t));
    if (auto t = textOf(filter, "Code"); !t.empty()) where.push_back(like(next, "c.Code", t, true));
    if (auto t = textOf(filter, "TaxNo"); !t.empty()) where.push_back(like(next, "c.TaxNo", t));
    if (auto t = textOf(filter, "Bulstat"); !t.empty()) where.push_back(like(next, "c.Bulstat", t));
    if (auto t = textOf(filter, "Note"); !t.empty()) where.push_back(like(next, "c.Note", t));
    if (auto k = keysOf(filter, "Type"); !k.empty())
        where.push_back("c.CgType_ID IN " + inList(next, k));
    if (auto k = keysOf(filter, "PriceList"); !k.empty())
        where.push_back("c.PriceList_ID IN " + inList(next, k));
    // The values come from nom_cgdimvalues, the partners' own dimension values, one condition per
    // dimension as for items.
    for (const auto& group : byDimension(db, "nom_cgdimvalues", keysOf(filter, "Dimensions")))
        where.push_back(partnerCarries(next, group));
    if (auto k = keysOf(filter, "NotDimensions"); !k.empty())
        where.push_back("NOT " + partnerCarries(next, k));
    if (auto k = keysOf(filter, "DimMedia"); !k.empty()) where.push_back(partnerCarries(next, k));

    // A purchase price of the partner with every condition given.
    std::string price;
    // Each given criterion is added as an AND inside one EXISTS, so a single price row must meet
    // all of them; with none given no price condition is added.
    if (auto k = keysOf(filter, "PriceListType"); !k.empty())
        price += " AND p.PlType_ID IN " + inList(next, k);
    if (auto k = keysOf(filter, "PriceListItem"); !k.empty())
        price += " AND p.Itm_ID IN " + inList(next, k);
    if (auto k = keysOf(filter, "PriceListCurrency"); !k.empty())
        price += " AND p.Currency_ID IN " + inList(next, k);
    // `price` is non-empty only when at least one criterion was appended, each starting with " AND
    // ".
    if (!price.empty())
        where.push_back("EXISTS (SELECT 1 FROM nom_prices p WHERE p.Cg_ID = c.ID" + price + ")");

    if (auto k = keysOf(filter, "DiscountSchema"); !k.empty())
        where.push_back("c.Disc_ID IN " + inList(next, k));
    // The partner's dealer, or one of the dealers it is served by.
    if (auto k = keysOf(filter, "Osp"); !k.empty())
        where.push_back("(c.PrsOsp_ID IN " + inList(next, k) +
                        " OR EXISTS (SELECT 1 FROM nom_cgdealers od WHERE od.Cg_ID = c.ID AND "
                        "od.Dealer_ID IN " +
                        inList(next, k) + "))");

    // One person of the partner with every condition given.
    std::string person;
    if (auto t = textOf(filter, "PersonName"); !t.empty())
        person += " AND " + like(next, "pe.Name", t);
    if (auto k = keysOf(filter, "PersonPosition"); !k.empty())
        person += " AND pe.Position_ID IN " + inList(next, k);
    // The Egn number is matched at its start, the other person fields anywhere.
    if (auto t = textOf(filter, "PersonEgn"); !t.empty())
        person += " AND " + like(next, "pe.Egn", t, true);
    if (auto t = textOf(filter, "PersonAddress"); !t.empty())
        person += " AND " + like(next, "pe.Address", t);
    if (!person.empty())
        where.push_back("EXISTS (SELECT 1 FROM nom_cgpersons pe WHERE pe.Cg_ID = c.ID" + person +
                        ")");

    // One bank account of the partner with every condition given.
    std::string account;
    // As with persons, the account criteria are combined in one EXISTS so they must hold for the
    // same account.
    if (auto t = textOf(filter, "BankAccNo"); !t.empty())
        account += " AND " + like(next, "b.AccountCode", t);
    if (auto t = textOf(filter, "BankAccBankNo"); !t.empty())
        account += " AND " + like(next, "b.BankCode", t);
    if (auto t = textOf(filter, "BankAccName"); !t.empty())
        account += " AND " + like(next, "b.Name", t);
    if (!account.empty())
        where.push_back("EXISTS (SELECT 1 FROM nom_cgbankaccounts b WHERE b.Cg_ID = c.ID" +
                        account + ")");
}

}  // namespace pelta::bll

// ---- the choices of the filter forms ------------------------------------------------

namespace pelta::bll {

namespace {

// The choices of the items' filter form, each answered under its property name; Dimensions and
// DimValues keep to active dimensions of Type 2, with values ordered by their full name.
const ReferenceList kItemsFilterLists[] = {
    {.property = "Type", .columns = "ID, Name", .from = "nom_itemtypes", .orderBy = "Name"},
    {.property = "Store", .columns = "ID, Code, Name", .from = "nom_stores", .orderBy = "Name"},
    {.property = "Measure", .columns = "ID, Code, Name", .from = "nom_measures", .orderBy = "Code"},
    {.property = "Currency",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .orderBy = "Code"},
    {.property = "Dimensions",
     .columns = "ID, Name",
     .from = "nom_dimensions",
     .where = "IsActive = 1 AND Type = 2",
     .orderBy = "Name, ID"},
    {.property = "DimValues",
     .columns = "v.ID, v.Dimension_ID, v.Name, v.FullName",
     .from = "nom_dimvalues v JOIN nom_dimensions d ON d.ID = v.Dimension_ID",
     .where = "v.IsActive = 1 AND d.Type = 2",
     .orderBy = "v.FullName"},
    // The partners the items are bought from: by their codes, as preferred
    // suppliers, or by their delivery prices.
    {.property = "Suppliers",
     .columns = "ID, Code, Name",
     .from = "nom_contragents",
     .where = "IsActive = 1 AND (ID IN (SELECT Cg_ID FROM nom_itemssupplcodes) OR ID IN "
              "(SELECT Cg_ID FROM nom_itemsprefsuppl) OR ID IN (SELECT Cg_ID FROM nom_prices "
              "WHERE PlType_ID = ?1 AND Cg_ID IS NOT NULL))",
     .orderBy = "Name",
     .param = "SupplPriceList_ID"},
};

// The choices of the partners' filter form; the partners' dimension values carry a FullName
// composed as "dimension: value", ordered by dimension code then value name.
const ReferenceList kPartnersFilterLists[] = {
    {.property = "Type", .columns = "ID, Code, Name", .from = "nom_cgtypes", .orderBy = "Name"},
    {.property = "PriceListType",
     .columns = "ID, Code, Name",
     .from = "nom_pricelisttypes",
     .orderBy = "Name"},
    // The products some partner has a purchase price of.
    {.property = "PriceListItem",
     .columns = "ID, Code, Name",
     .from = "nom_items",
     .where = "IsActive = 1 AND ID IN (SELECT Itm_ID FROM nom_prices WHERE Cg_ID IS NOT NULL)",
     .orderBy = "Name, Code"},
    {.property = "PersonPosition",
     .columns = "ID, Code, Name",
     .from = "nom_positions",
     .orderBy = "Name"},
    {.property = "Currency",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .orderBy = "Code"},
    {.property = "DiscountSchema",
     .columns = "ID, Name",
     .from = "nom_discountschemas",
     .orderBy = "Name"},
    // The dealers: persons marked as such.
    {.property = "Osp",
     .columns = "ID, Name",
     .from = "nom_cgpersons",
     .where = "IsOsp = 1 AND IsActive = 1",
     .orderBy = "Name"},
    {.property = "CgDimensions",
     .columns = "ID, Code, Name",
     .from = "nom_cgdimensions",
     .orderBy = "Code"},
    {.property = "CgDimValues",
     .columns = "v.ID, v.Dimension_ID, v.Code, v.Name, d.Name || ': ' || v.Name AS FullName",
     .from = "nom_cgdimvalues v JOIN nom_cgdimensions d ON d.ID = v.Dimension_ID",
     .where = "v.IsActive = 1",
     .orderBy = "d.Code, v.Name"},
};

// A user with no rights flags at all on the items screen is refused before any list is read.
void getNomItemsFilter(OperationContext& ctx) {
    if (ctx.rightsOf("ctxItems") == 0) throw Refusal(bllerr::NoRights);
    answerReferenceLists(ctx, kItemsFilterLists);
}

// A user with no rights flags at all on the partners screen is refused before any list is read.
void getNomContragentsFilter(OperationContext& ctx) {
    if (ctx.rightsOf("ctxContragents") == 0) throw Refusal(bllerr::NoRights);
    answerReferenceLists(ctx, kPartnersFilterLists);
}

}  // namespace

// Both are registered as not writing, so they run outside a writing transaction.
void registerListFilterOperations(OperationRegistry& r) {
    r.add("GetNomItemsFilter", &getNomItemsFilter, false);
    r.add("GetNomContragentsFilter", &getNomContragentsFilter, false);
}

}  // namespace pelta::bll
