// The user-defined dimensions: the lists of values, their values (a tree per
// list) and the dimensions of every kind of record, read and saved together.
// A value moved into another list takes the partners and the items that carry
// it along: each must have a dimension of its kind over the new list free to
// hold it.
#include <map>
#include <optional>
#include <set>

#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/media.h"
#include "platform/automation/guid.h"
#include "platform/data/variant_bytes.h"

namespace pelta::bll {

namespace {

constexpr char kDimensionsScreen[] = "ctxDimensions";
// Refusals of this save beside the common ones: a partner or a product without a free
// dimension for a moved value; a value in another list than its parent; a
// default value that is not of its dimension's type.
constexpr int32_t kNoFreePartnerDimension = 8001;
constexpr int32_t kNoFreeItemDimension = 8002;
constexpr int32_t kValueApartFromParent = 8003;
constexpr int32_t kDefaultNotOfType = 8004;

constexpr const char* kListsSql =
    "SELECT ID, Name, IsActive, CU, CD, LU, LD FROM nom_dimlists ORDER BY Name";

// Usage counts: the products that carry the value as their group or as a
// value of another dimension, the partners that carry it through their
// dimensions. Contract documents and machines keep no values of these lists.
constexpr const char* kValuesSql =
    "SELECT v.ID, v.DimList_ID, v.P_ID, v.Level, v.Code, v.Name, v.TextValue, v.RtfValue, "
    "v.HtmlValue, v.MediaFile_ID, '' AS MediaFileName, v.ImageMediaFile_ID, "
    "'' AS ImageMediaFileName, v.LU, v.LD, "
    "(SELECT COUNT(*) FROM (SELECT i.ID FROM nom_items i WHERE i.DimValue_ID = v.ID "
    "UNION SELECT d.Itm_ID FROM nom_itemsdimvalues d WHERE d.ListValue_ID = v.ID)) AS NumItems, "
    "(SELECT COUNT(DISTINCT c.Cg_ID) FROM nom_cgdimlistvalues c WHERE c.ListValue_ID = v.ID) "
    "AS NumCgs, 0 AS NumConDocs, 0 AS NumMachines "
    "FROM nom_dimvalues v WHERE v.DimList_ID IS NOT NULL ORDER BY v.Level, v.Name";

constexpr const char* kDimensionsSql =
    "SELECT ID, Type, Code, Name, Description, AttribGroup, ValueType, DimList_ID, DefValue, "
    "EditMode, IsActive, CU, CD, LU, LD FROM nom_dimensions ORDER BY Type, Name";

void answerAll(OperationContext& ctx) {
    ctx.response.writeProperty("DimLists", Variant(readRecordset(ctx.db, kListsSql)));
    ctx.response.writeProperty("DimValues", Variant(readRecordset(ctx.db, kValuesSql)));
    ctx.response.writeProperty("Dimensions", Variant(readRecordset(ctx.db, kDimensionsSql)));
    ctx.response.writeProperty(
        "Measures",
        Variant(readRecordset(ctx.db, "SELECT ID, Code, Name FROM nom_measures ORDER BY Code")));
    // Who made and last changed a list, by name.
    ctx.response.writeProperty(
        "Users", Variant(readRecordset(
                     ctx.db, "SELECT ID, Name, FullName FROM sec_users ORDER BY Name, ID")));
    ctx.response.writeProperty("CustomFormats",
                               Variant(emptyList({FieldDef{"Name", FieldType::Text, 100},
                                                  FieldDef{"Format", FieldType::Text, 100}})));
}

void getNomDimensions(OperationContext& ctx) {
    if (ctx.rightsOf(kDimensionsScreen) == 0) throw Refusal(bllerr::NoRights);
    answerAll(ctx);
}

int32_t rightsFor(Recordset* rs) {
    int32_t need = 0;
    if (!rs) return 0;
    rs->setFilter(FilterGroup::Pending);
    if (rs->recordCount() > 0)
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            if (rs->status() == RowStatus::New) need |= rights::Create;
            if (rs->status() == RowStatus::Modified) need |= rights::Edit;
            if (rs->status() == RowStatus::Deleted) need |= rights::Delete;
        }
    rs->clearFilter();
    return need;
}

std::string scalar(Database& db, const char* sql, const std::vector<std::string>& params) {
    auto st = db.prepare(sql);
    for (size_t i = 0; i < params.size(); ++i)
        st->bindText(static_cast<int>(i + 1), params[i]);
    if (!st->step() || st->isNull(0)) return {};
    return std::string(st->text(0));
}

// The values the save moves into another list: key -> the list it leaves.
std::map<std::string, std::string> movedValues(Database& db, Recordset& values) {
    std::map<std::string, std::string> out;
    values.setFilter(FilterGroup::Pending);
    if (values.recordCount() > 0)
        for (values.moveFirst(); !values.eof(); values.moveNext()) {
            if (values.status() != RowStatus::Modified) continue;
            const std::string id = values.value("ID").toString();
            const std::string was =
                scalar(db, "SELECT DimList_ID FROM nom_dimvalues WHERE ID = ?1", {id});
            const Variant now = values.value("DimList_ID");
            const std::string to = now.isNull() || now.isEmpty() ? std::string() : now.toString();
            if (!was.empty() && was != to) out[id] = was;
        }
    values.clearFilter();
    return out;
}

// Each value's depth and full name ("List\Parent\Name") follow from its
// parent; a value in another list than its parent (or in a loop of parents)
// is refused, naming it.
void settleTree(OperationContext& ctx) {
    struct Node {
        std::string parent, list, name;
        int64_t level = 0;
        std::string fullName;
    };
    std::map<std::string, Node> nodes;
    std::map<std::string, std::string> listNames;
    {
        auto st = ctx.db.prepare("SELECT ID, Name FROM nom_dimlists");
        while (st->step())
            listNames[std::string(st->text(0))] = std::string(st->text(1));
        auto v = ctx.db.prepare(
            "SELECT ID, P_ID, DimList_ID, Name, Level, FullName FROM nom_dimvalues "
            "WHERE DimList_ID IS NOT NULL");
        while (v->step()) {
            Node n;
            n.parent = v->isNull(1) ? std::string() : std::string(v->text(1));
            n.list = std::string(v->text(2));
            n.name = std::string(v->text(3));
            n.level = v->int64(4);
            n.fullName = std::string(v->text(5));
            nodes[std::string(v->text(0))] = std::move(n);
        }
    }
    auto refuse = [&](const std::string& id) {
        throw Refusal(kValueApartFromParent)
            .with("BllDimValue_ID", Variant(id))
            .with("BllName", Variant(nodes[id].name));
    };
    auto upd = ctx.db.prepare("UPDATE nom_dimvalues SET Level = ?2, FullName = ?3 WHERE ID = ?1");
    for (auto& [id, node] : nodes) {
        int64_t depth = 0;
        std::string path = node.name;
        for (std::string p = node.parent; !p.empty(); p = nodes[p].parent) {
            auto it = nodes.find(p);
            if (it == nodes.end() || it->second.list != node.list || ++depth > 1000) refuse(id);
            path = it->second.name + "\\" + path;
        }
        path = listNames[node.list] + "\\" + path;
        if (depth == node.level && path == node.fullName) continue;
        upd->reset();
        upd->bindText(1, id);
        upd->bindInt64(2, depth);
        upd->bindText(3, path);
        upd->step();
    }
}

// Two values under one parent (or two top-level values, in any lists) of the
// same name refuse 11, and two values of one list with the same code 10,
// naming the value saved, the other one and its list.
void checkValueNames(OperationContext& ctx, const std::vector<std::string>& written) {
    auto byName = ctx.db.prepare(
        "SELECT v.Name, l.Name FROM nom_dimvalues a JOIN nom_dimvalues v ON v.ID <> a.ID "
        "AND v.Name = a.Name AND v.P_ID IS a.P_ID AND v.DimList_ID IS NOT NULL "
        "LEFT JOIN nom_dimlists l ON l.ID = v.DimList_ID WHERE a.ID = ?1");
    auto byCode = ctx.db.prepare(
        "SELECT v.Name, l.Name FROM nom_dimvalues a JOIN nom_dimvalues v ON v.ID <> a.ID "
        "AND v.Code = a.Code AND v.DimList_ID = a.DimList_ID "
        "LEFT JOIN nom_dimlists l ON l.ID = v.DimList_ID WHERE a.ID = ?1 AND a.Code <> ''");
    for (const std::string& id : written) {
        for (auto [st, code] : {std::pair{byName.get(), bllerr::DuplicateName},
                                std::pair{byCode.get(), bllerr::DuplicateCode}}) {
            st->reset();
            st->bindText(1, id);
            if (!st->step()) continue;
            throw Refusal(code)
                .with("BllDimValue_ID", Variant(id))
                .with("BllName", Variant(std::string(st->text(0))))
                .with("BllLockName", Variant(std::string(st->text(1))));
        }
    }
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether a default value is in the canonical form of its value type.
bool canonicalDefault(Database& db, int64_t type, const std::string& listId,
                      const std::string& value) {
    if (value.empty()) return true;
    auto isValueOfList = [&](const std::string& key) {
        return !listId.empty() &&
               !scalar(db, "SELECT 1 FROM nom_dimvalues WHERE ID = ?1 AND DimList_ID = ?2",
                       {key, listId})
                    .empty();
    };
    switch (type) {
        case 1:
            return isValueOfList(value);
        case 3: {
            std::string_view s = value;
            if (s.front() == '-') s.remove_prefix(1);
            const size_t dot = s.find('.');
            if (dot == std::string_view::npos) return allDigits(s);
            return allDigits(s.substr(0, dot)) && allDigits(s.substr(dot + 1));
        }
        case 4: {
            if (value.size() != 8 || !allDigits(value)) return false;
            const int y = std::stoi(value.substr(0, 4)), m = std::stoi(value.substr(4, 2)),
                      d = std::stoi(value.substr(6, 2));
            static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            return !(m == 2 && d == 29 && !leap);
        }
        case 5:
            return value.size() == 8 && value[2] == ':' && value[5] == ':' &&
                   allDigits(value.substr(0, 2)) && allDigits(value.substr(3, 2)) &&
                   allDigits(value.substr(6, 2)) && std::stoi(value.substr(0, 2)) < 24 &&
                   std::stoi(value.substr(3, 2)) < 60 && std::stoi(value.substr(6, 2)) < 60;
        case 6:
            return value == "0" || value == "1";
        case 7: {
            size_t start = 0;
            while (true) {
                const size_t sep = value.find("; ", start);
                if (!isValueOfList(value.substr(start, sep - start))) return false;
                if (sep == std::string::npos) return true;
                start = sep + 2;
            }
        }
        default:
            return true;
    }
}

void checkDefaults(OperationContext& ctx, const std::vector<std::string>& written) {
    auto st = ctx.db.prepare(
        "SELECT Name, ValueType, DimList_ID, DefValue FROM nom_dimensions WHERE ID = ?1");
    for (const std::string& id : written) {
        st->reset();
        st->bindText(1, id);
        if (!st->step() || st->isNull(3)) continue;
        const std::string list = st->isNull(2) ? std::string() : std::string(st->text(2));
        if (!canonicalDefault(ctx.db, st->int64(1), list, std::string(st->text(3))))
            throw Refusal(kDefaultNotOfType)
                .with("BllDimension_ID", Variant(id))
                .with("BllName", Variant(std::string(st->text(0))));
    }
}

// The dimensions of a kind of record (1 partners, 2 items) over a list, in
// the order of their names.
struct DimensionOverList {
    std::string id;
    int64_t valueType;
};
std::vector<DimensionOverList> dimensionsOverList(Database& db, int kind, const std::string& list) {
    std::vector<DimensionOverList> out;
    auto st = db.prepare(
        "SELECT ID, ValueType FROM nom_dimensions WHERE Type = ?2 AND DimList_ID = ?1 "
        "ORDER BY Name, ID");
    st->bindText(1, list);
    st->bindInt64(2, kind);
    while (st->step())
        out.push_back({std::string(st->text(0)), st->int64(1)});
    return out;
}

// The items that carry a moved value through a dimension over another list
// are given a dimension over the value's new list that is free for them: the
// items' group (when no group is set), one of several values, or one of one
// value that the item does not use yet. An item with none refuses 8002.
void rehomeItems(OperationContext& ctx, const std::string& value, const std::string& list) {
    const std::string group = setting(ctx.db, "DefItmDimension_ID");
    const std::vector<DimensionOverList> targets = dimensionsOverList(ctx.db, 2, list);
    auto groupSet = ctx.db.prepare("SELECT DimValue_ID IS NOT NULL FROM nom_items WHERE ID = ?1");
    auto used = ctx.db.prepare(
        "SELECT 1 FROM nom_itemsdimvalues WHERE Itm_ID = ?1 AND Dimension_ID = ?2 AND "
        "ListValue_ID <> ?3");
    auto freeFor = [&](const std::string& item) -> std::optional<std::string> {
        for (const DimensionOverList& t : targets) {
            if (t.id == group) {
                groupSet->reset();
                groupSet->bindText(1, item);
                if (groupSet->step() && groupSet->int64(0) == 0) return t.id;
                continue;
            }
            if (t.valueType == 7) return t.id;
            used->reset();
            used->bindText(1, item);
            used->bindText(2, t.id);
            used->bindText(3, value);
            if (!used->step()) return t.id;
        }
        return std::nullopt;
    };
    auto refuse = [&](const std::string& itemName) {
        throw Refusal(kNoFreeItemDimension)
            .with("BllDimValue_ID", Variant(value))
            .with("BllName", Variant(itemName));
    };
    auto setGroup = ctx.db.prepare("UPDATE nom_items SET DimValue_ID = ?2 WHERE ID = ?1");
    auto dropLink = ctx.db.prepare("DELETE FROM nom_itemsdimvalues WHERE ID = ?1");
    auto moveLink =
        ctx.db.prepare("UPDATE nom_itemsdimvalues SET Dimension_ID = ?2, LU = ?3 WHERE ID = ?1");
    auto addLink = ctx.db.prepare(
        "INSERT INTO nom_itemsdimvalues (ID, Itm_ID, Dimension_ID, ListValue_ID, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5, ?6)");

    // The items whose group the value is, when the group's dimension is not
    // over the new list.
    const std::string groupList =
        scalar(ctx.db, "SELECT DimList_ID FROM nom_dimensions WHERE ID = ?1", {group});
    if (groupList != list) {
        auto st = ctx.db.prepare(
            "SELECT ID, Name FROM nom_items WHERE DimValue_ID = ?1 ORDER BY Name, ID");
        st->bindText(1, value);
        std::vector<std::pair<std::string, std::string>> items;
        while (st->step())
            items.emplace_back(std::string(st->text(0)), std::string(st->text(1)));
        for (const auto& [item, name] : items) {
            setGroup->reset();
            setGroup->bindText(1, item);
            setGroup->bindNull(2);
            setGroup->step();
            const auto target = freeFor(item);
            if (!target) refuse(name);
            addLink->reset();
            addLink->bindText(1, newGuidString());
            addLink->bindText(2, item);
            addLink->bindText(3, *target);
            addLink->bindText(4, value);
            addLink->bind(5, Variant(ctx.userId));
            addLink->bind(6, Variant(ctx.now));
            addLink->step();
        }
    }
    // The items that carry it as a value of another dimension.
    auto st = ctx.db.prepare(
        "SELECT l.ID, l.Itm_ID, i.Name FROM nom_itemsdimvalues l "
        "JOIN nom_items i ON i.ID = l.Itm_ID JOIN nom_dimensions d ON d.ID = l.Dimension_ID "
        "WHERE l.ListValue_ID = ?1 AND d.DimList_ID IS NOT ?2 ORDER BY i.Name, i.ID");
    st->bindText(1, value);
    st->bindText(2, list);
    struct Link {
        std::string id, item, name;
    };
    std::vector<Link> links;
    while (st->step())
        links.push_back(
            {std::string(st->text(0)), std::string(st->text(1)), std::string(st->text(2))});
    for (const Link& l : links) {
        const auto target = freeFor(l.item);
        if (!target) refuse(l.name);
        if (*target == group) {
            setGroup->reset();
            setGroup->bindText(1, l.item);
            setGroup->bindText(2, value);
            setGroup->step();
            dropLink->reset();
            dropLink->bindText(1, l.id);
            dropLink->step();
        } else {
            moveLink->reset();
            moveLink->bindText(1, l.id);
            moveLink->bindText(2, *target);
            moveLink->bind(3, Variant(ctx.userId));
            moveLink->step();
        }
    }
}

// The partners that carry a moved value through a dimension over another
// list are given a partners' dimension over the value's new list that is
// free for them: one of several values, or one of one value the partner does
// not hold yet. A partner with none refuses 8001, naming it.
void rehomePartners(OperationContext& ctx, const std::string& value, const std::string& list) {
    const std::vector<DimensionOverList> targets = dimensionsOverList(ctx.db, 1, list);
    auto used = ctx.db.prepare(
        "SELECT 1 FROM nom_cgdimlistvalues WHERE Cg_ID = ?1 AND Dimension_ID = ?2 AND "
        "ListValue_ID <> ?3");
    auto st = ctx.db.prepare(
        "SELECT l.ID, l.Cg_ID, c.Name FROM nom_cgdimlistvalues l "
        "JOIN nom_contragents c ON c.ID = l.Cg_ID JOIN nom_dimensions d ON d.ID = l.Dimension_ID "
        "WHERE l.ListValue_ID = ?1 AND d.DimList_ID IS NOT ?2 ORDER BY c.Name, c.ID");
    st->bindText(1, value);
    st->bindText(2, list);
    struct Link {
        std::string id, partner, name;
    };
    std::vector<Link> links;
    while (st->step())
        links.push_back(
            {std::string(st->text(0)), std::string(st->text(1)), std::string(st->text(2))});
    auto moveLink =
        ctx.db.prepare("UPDATE nom_cgdimlistvalues SET Dimension_ID = ?2, LU = ?3 WHERE ID = ?1");
    for (const Link& l : links) {
        std::optional<std::string> target;
        for (const DimensionOverList& t : targets) {
            if (t.valueType != 7) {
                used->reset();
                used->bindText(1, l.partner);
                used->bindText(2, t.id);
                used->bindText(3, value);
                if (used->step()) continue;
            }
            target = t.id;
            break;
        }
        if (!target)
            throw Refusal(kNoFreePartnerDimension)
                .with("BllDimValue_ID", Variant(value))
                .with("BllName", Variant(l.name));
        moveLink->reset();
        moveLink->bindText(1, l.id);
        moveLink->bindText(2, *target);
        moveLink->bind(3, Variant(ctx.userId));
        moveLink->step();
    }
}

// Request "DimLists", "DimValues", "Dimensions" (any of them, with pending
// rows), "NeedFetch"; response the three, read again. Nothing is written when
// any rule refuses.
// The item screens find a list's values through the dimension of items over
// it: each value keeps the one it has while that still fits, else the first.
void linkItemDimensions(OperationContext& ctx) {
    ctx.db.execute(
        "UPDATE nom_dimvalues SET Dimension_ID = COALESCE((SELECT d.ID FROM nom_dimensions d "
        "WHERE d.ID = nom_dimvalues.Dimension_ID AND d.Type = 2 "
        "AND d.DimList_ID = nom_dimvalues.DimList_ID), (SELECT d.ID FROM nom_dimensions d "
        "WHERE d.Type = 2 AND d.DimList_ID = nom_dimvalues.DimList_ID ORDER BY d.Name, d.ID "
        "LIMIT 1)) WHERE DimList_ID IS NOT NULL");
}

void updNomDimensions(OperationContext& ctx) {
    Ref<Recordset> lists = ctx.recordset("DimLists");
    Ref<Recordset> values = ctx.recordset("DimValues");
    Ref<Recordset> dims = ctx.recordset("Dimensions");
    int32_t need = rightsFor(lists.get()) | rightsFor(values.get()) | rightsFor(dims.get());
    if (need) ctx.require(kDimensionsScreen, need);
    // A value may come before its parent, a list after its values.
    ctx.db.deferForeignKeys();

    std::map<std::string, std::string> moved;
    std::vector<std::string> writtenValues, writtenDims;
    // Lists are deleted last, values children first: a deleted list or
    // parent takes its values with it.
    TableWrite listSpec;
    listSpec.table = "nom_dimlists";
    listSpec.audit = true;
    listSpec.checkLastChange = true;
    if (lists) {
        listSpec.deletes = false;
        writeRows(ctx, *lists, listSpec);
    }
    if (values) {
        moved = movedValues(ctx.db, *values);
        TableWrite spec;
        spec.table = "nom_dimvalues";
        spec.audit = true;
        spec.checkLastChange = true;
        spec.readOnly = {"Dimension_ID", "Level"};
        spec.derived = {"FullName"};
        spec.derive = [](Recordset& row) { return std::vector<Variant>{row.value("Name")}; };
        spec.updates = spec.inserts = false;
        values->setSort("Level DESC");
        writeRows(ctx, *values, spec);
        spec.updates = spec.inserts = true;
        spec.deletes = false;
        values->setSort("Level");
        writtenValues = writeRows(ctx, *values, spec).keys;
    }
    if (lists) {
        listSpec.deletes = true;
        listSpec.updates = listSpec.inserts = false;
        writeRows(ctx, *lists, listSpec);
    }
    // The files of the items' media content of a deleted dimension go with
    // it, unless another record refers to them.
    std::vector<std::string> media;
    if (dims) {
        auto rs = dims->clone();
        rs->setFilter(FilterGroup::Pending);
        if (rs->recordCount() > 0)
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                if (rs->status() == RowStatus::Deleted)
                    for (std::string& file : mediaOfRows(ctx.db, "nom_itemsdimmedia",
                                                         "Dimension_ID", trimmed(rs->value("ID"))))
                        media.push_back(std::move(file));
        TableWrite spec;
        spec.table = "nom_dimensions";
        spec.audit = true;
        spec.checkLastChange = true;
        writtenDims = writeRows(ctx, *dims, spec).keys;
    }
    settleTree(ctx);
    releaseMedia(ctx.db, media);
    checkValueNames(ctx, writtenValues);
    checkDefaults(ctx, writtenDims);
    // The item screens find a list's values through the dimension of items
    // over it.
    linkItemDimensions(ctx);
    for (const auto& [value, from] : moved) {
        (void)from;  // the list it leaves: its dimensions are the ones to leave
        const std::string list =
            scalar(ctx.db, "SELECT DimList_ID FROM nom_dimvalues WHERE ID = ?1", {value});
        rehomePartners(ctx, value, list);
        rehomeItems(ctx, value, list);
    }
    if (auto broken = ctx.db.foreignKeyViolation())
        throw Refusal(bllerr::ExistingLinks)
            .with("BllTable", Variant(broken->table))
            .with("BllColumn", Variant(broken->refTable));
    answerAll(ctx);
}

// ---- one value: its editor and the selector of a dimension's values ----------

// The products and the partners that carry the value, as the lists above
// count them.
#define PELTA_VALUE_USES                                                                \
    "(SELECT COUNT(*) FROM (SELECT i.ID FROM nom_items i WHERE i.DimValue_ID = v.ID "   \
    "UNION SELECT d.Itm_ID FROM nom_itemsdimvalues d WHERE d.ListValue_ID = v.ID)) AS " \
    "NumItems, (SELECT COUNT(DISTINCT c.Cg_ID) FROM nom_cgdimlistvalues c WHERE "       \
    "c.ListValue_ID = v.ID) AS NumCgs"

constexpr const char* kValueHeadSql =
    "SELECT v.ID, v.DimList_ID, v.Code, v.Name, v.Name2, v.IsActive, v.IsDefault, v.P_ID, "
    "v.SeqNo, v.MediaFile_ID, '' AS MediaFileName, v.Note, v.CU, v.CD, v.LU, "
    "v.LD, " PELTA_VALUE_USES " FROM nom_dimvalues v WHERE v.ID = ?1";

// The values a dimension takes (those of its list), in the order of the list.
constexpr const char* kDimValuesSql =
    "SELECT v.ID, v.DimList_ID, v.P_ID, v.Level, v.Code, v.Name, v.FullName, v.Note, "
    "v.IsActive, v.IsDefault, v.SeqNo FROM nom_dimvalues v "
    "WHERE v.DimList_ID IS NOT NULL AND v.DimList_ID = ?1 ORDER BY v.SeqNo, v.FullName";

const ListDef kDimValuesList{
    "SELECT v.ID, v.DimList_ID, v.P_ID, v.Level, v.Code, v.Name, v.FullName, v.Note, "
    "v.IsActive, v.IsDefault, v.SeqNo FROM nom_dimvalues v",
    "v.ID", "v.SeqNo, v.FullName"};

constexpr char kDimValuesSelector[] = "frmDimValuesSelector";

// The dimension of the request ("Dimensions"): its row, and its list. The
// partners' own dimensions (`nom_cgdimensions`: the partner editor's
// default dimension among them) keep their values apart, in
// `nom_cgdimvalues`, which the partners' links refer to; such a dimension
// is answered as a partners' dimension (Type 1) that is its own list, so
// the selector shows, and the value editor keeps, the very values the
// partners hold.
struct RequestDimension {
    std::string list;
    bool partnersOwn = false;
};

RequestDimension answerDimension(OperationContext& ctx) {
    const std::string dimension = ctx.text("Dimensions");
    const Variant params[] = {Variant(dimension)};
    Ref<Recordset> dim =
        readRecordset(ctx.db,
                      "SELECT ID, Type, Code, Name, ValueType, DimList_ID FROM nom_dimensions "
                      "WHERE ID = ?1",
                      params);
    RequestDimension out;
    if (dim->recordCount() == 0) {
        static const FieldDef kShape[] = {field("Type", FieldType::Long),
                                          field("DimList_ID", FieldType::Guid)};
        Ref<Recordset> own = readRecordset(ctx.db,
                                           "SELECT ID, 1 AS Type, Code, Name, ValueType, "
                                           "ID AS DimList_ID FROM nom_cgdimensions WHERE ID = ?1",
                                           params, kShape);
        if (own->recordCount() > 0) {
            dim = own;
            out.partnersOwn = true;
        }
    }
    if (dim->recordCount() > 0) {
        dim->moveFirst();
        if (!isBlank(dim->value("DimList_ID"))) out.list = dim->value("DimList_ID").toString();
    }
    ctx.response.writeProperty("Dimensions", Variant(dim));
    return out;
}

// The products and the partners that carry the value, by name: the pages of
// its links in the editor.
constexpr const char* kValueItemsSql =
    "SELECT i.ID, i.Code, i.Name FROM nom_items i WHERE i.DimValue_ID = ?1 OR i.ID IN "
    "(SELECT d.Itm_ID FROM nom_itemsdimvalues d WHERE d.ListValue_ID = ?1) ORDER BY i.Name, i.ID";
constexpr const char* kValuePartnersSql =
    "SELECT c.ID, c.Code, c.Name FROM nom_contragents c WHERE c.ID IN "
    "(SELECT l.Cg_ID FROM nom_cgdimlistvalues l WHERE l.ListValue_ID = ?1) ORDER BY c.Name, c.ID";

// The values of a partners' own dimension, shaped as those of a list: each
// a top-level value of its dimension, by name.
#define PELTA_CG_VALUES                                                                     \
    "SELECT v.ID, v.Dimension_ID AS DimList_ID, NULL AS P_ID, 0 AS Level, v.Code, v.Name, " \
    "v.Name AS FullName, NULL AS Note, v.IsActive, 0 AS IsDefault, 0 AS SeqNo "             \
    "FROM nom_cgdimvalues v "
constexpr const char* kCgDimValuesSql =
    PELTA_CG_VALUES "WHERE v.Dimension_ID = ?1 ORDER BY v.Name, v.ID";
constexpr const char* kCgDimValueRowSql = PELTA_CG_VALUES "WHERE v.ID = ?1";
constexpr const char* kCgValueHeadSql =
    "SELECT v.ID, v.Dimension_ID AS DimList_ID, v.Code, v.Name, NULL AS Name2, v.IsActive, "
    "0 AS IsDefault, NULL AS P_ID, 0 AS SeqNo, NULL AS MediaFile_ID, '' AS MediaFileName, "
    "NULL AS Note, NULL AS CU, NULL AS CD, NULL AS LU, NULL AS LD, 0 AS NumItems, "
    "(SELECT COUNT(DISTINCT l.Cg_ID) FROM nom_cgdimlinks l WHERE l.DimValue_ID = v.ID) AS NumCgs "
    "FROM nom_cgdimvalues v WHERE v.ID = ?1";
constexpr const char* kCgValuePartnersSql =
    "SELECT c.ID, c.Code, c.Name FROM nom_contragents c WHERE c.ID IN "
    "(SELECT l.Cg_ID FROM nom_cgdimlinks l WHERE l.DimValue_ID = ?1) ORDER BY c.Name, c.ID";
const FieldDef kCgValueShape[] = {
    field("DimList_ID", FieldType::Guid),   field("P_ID", FieldType::Guid),
    field("Level", FieldType::Long),        field("FullName", FieldType::Text),
    field("Note", FieldType::Text),         field("IsDefault", FieldType::Boolean),
    field("SeqNo", FieldType::Long),        field("Name2", FieldType::Text),
    field("MediaFile_ID", FieldType::Guid), field("MediaFileName", FieldType::Text),
    field("CU", FieldType::Guid),           field("CD", FieldType::Date),
    field("LU", FieldType::Guid),           field("LD", FieldType::Date),
    field("NumItems", FieldType::Long),     field("NumCgs", FieldType::Long)};

void answerPartnersOwnValue(OperationContext& ctx, const std::string& id,
                            const std::string& dimension) {
    const Variant key[] = {Variant(id)};
    const Variant of[] = {Variant(dimension)};
    ctx.response.writeProperty("Items", Variant(readRecordset(ctx.db, kValueItemsSql, key)));
    ctx.response.writeProperty("Contragents",
                               Variant(readRecordset(ctx.db, kCgValuePartnersSql, key)));
    Ref<Recordset> head = readRecordset(ctx.db, kValueHeadSql, key);
    if (!id.empty()) {
        Ref<Recordset> own = readRecordset(ctx.db, kCgValueHeadSql, key, kCgValueShape);
        if (own->recordCount() > 0) head = own;
    }
    ctx.response.writeProperty("Head", Variant(head));
    ctx.response.writeProperty("DimValues",
                               Variant(readRecordset(ctx.db, kCgDimValuesSql, of, kCgValueShape)));
}

// A value of a partners' own dimension, written where the partners' links
// find it: a name or a code another value of the dimension has refuses 11
// or 10 naming that value; a value of another dimension is not changed.
std::string savePartnersOwnValue(OperationContext& ctx, Recordset& head, bool isNew,
                                 const std::string& dimension) {
    std::string id = isBlank(head.value("ID")) ? std::string() : head.value("ID").toString();
    if (id.empty()) id = newGuidString();
    const Variant name = head.value("Name");
    const Variant code = isBlank(head.value("Code")) ? Variant::null() : head.value("Code");
    const Variant active = isBlank(head.value("IsActive")) ? Variant(true) : head.value("IsActive");
    // The columns' sizes: a name of 200 characters, a code of 20.
    auto chars = [](const Variant& v) { return isBlank(v) ? 0 : utf8Length(v.toString()); };
    if (isBlank(name) || name.toString().find_first_not_of(' ') == std::string::npos ||
        chars(name) > 200 || chars(code) > 20)
        raise(errc::InvalidProcedureCall,
              "The value needs a name of at most 200 characters "
              "and a code of at most 20",
              "UpdNomDimValuesDetails");
    for (auto [column, refusal] :
         {std::pair{"Name", bllerr::DuplicateName}, std::pair{"Code", bllerr::DuplicateCode}}) {
        const Variant& mine = refusal == bllerr::DuplicateName ? name : code;
        if (isBlank(mine)) continue;
        auto st = ctx.db.prepare(std::string("SELECT Name FROM nom_cgdimvalues WHERE "
                                             "Dimension_ID = ?1 AND ID <> ?2 AND ") +
                                 column + " = ?3");
        st->bindText(1, dimension);
        st->bindText(2, id);
        st->bind(3, mine);
        if (st->step())
            throw Refusal(refusal)
                .with("BllDimValue_ID", Variant(id))
                .with("BllName", Variant(std::string(st->text(0))));
    }
    auto st = ctx.db.prepare(
        isNew ? "INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Code, Name, IsActive) "
                "VALUES (?1, ?2, ?3, ?4, ?5)"
              : "UPDATE nom_cgdimvalues SET Code = ?3, Name = ?4, IsActive = ?5 "
                "WHERE ID = ?1 AND Dimension_ID = ?2");
    st->bindText(1, id);
    st->bindText(2, dimension);
    st->bind(3, code);
    st->bind(4, name);
    st->bind(5, Variant(active.toBool()));
    st->step();
    if (ctx.db.changes() == 0) throw Refusal(bllerr::ConcurrentChange);
    return id;
}

void answerValue(OperationContext& ctx, const std::string& id, std::string list) {
    const Variant key[] = {Variant(id)};
    ctx.response.writeProperty("Items", Variant(readRecordset(ctx.db, kValueItemsSql, key)));
    ctx.response.writeProperty("Contragents",
                               Variant(readRecordset(ctx.db, kValuePartnersSql, key)));
    Ref<Recordset> head = readRecordset(ctx.db, kValueHeadSql, key);
    if (head->recordCount() > 0) {
        head->moveFirst();
        list = head->value("DimList_ID").toString();
    }
    ctx.response.writeProperty("Head", Variant(head));
    const Variant of[] = {Variant(list)};
    ctx.response.writeProperty("DimValues", Variant(readRecordset(ctx.db, kDimValuesSql, of)));
}

// Request "ID" (empty for a new value) and "Dimensions" (the dimension's
// key); answers the value, the dimension, the values of its list and the
// products ("Items") and partners ("Contragents") that carry it. A new
// value's head is answered empty: the editor fills it.
void getNomDimValuesDetails(OperationContext& ctx) {
    if (ctx.rightsOf(kDimensionsScreen) == 0) throw Refusal(bllerr::NoRights);
    const RequestDimension dim = answerDimension(ctx);
    if (dim.partnersOwn)
        answerPartnersOwnValue(ctx, ctx.text("ID"), dim.list);
    else
        answerValue(ctx, ctx.text("ID"), dim.list);
}

// Request "ID", "Dimensions", "Head", "NeedFetch", "NeedList". A value
// without a list takes its dimension's; a duplicate code in the list
// refuses 10, a duplicate name under the same parent 11, both naming the
// value that holds it ("BllName"); a parent of another list 8003. The
// default value of a list is one: marking this one clears the others.
void updNomDimValuesDetails(OperationContext& ctx) {
    auto [head, isNew] = saveHead(ctx, "UpdNomDimValuesDetails", kDimensionsScreen);
    const RequestDimension dim = answerDimension(ctx);
    if (dim.partnersOwn) {
        const std::string id = savePartnersOwnValue(ctx, *head, isNew, dim.list);
        ctx.response.writeProperty("ID", Variant(id));
        answerPartnersOwnValue(ctx, id, dim.list);
        if (needsList(ctx, kDimValuesSelector)) {
            const Variant key[] = {Variant(id)};
            ctx.response.writeProperty(
                "ListResult",
                Variant(readRecordset(ctx.db, kCgDimValueRowSql, key, kCgValueShape)));
        }
        return;
    }
    const std::string dimensionList = dim.list;
    std::string id = isBlank(head->value("ID")) ? std::string() : head->value("ID").toString();
    if (id.empty()) {
        id = newGuidString();
        head->setValue("ID", Variant(id));
    }
    if (isBlank(head->value("DimList_ID"))) {
        if (dimensionList.empty())
            raise(errc::InvalidProcedureCall, "The value has no list to belong to",
                  "UpdNomDimValuesDetails");
        head->setValue("DimList_ID", Variant(dimensionList));
    }
    head->update();
    TableWrite spec;
    spec.table = "nom_dimvalues";
    spec.audit = true;
    spec.checkLastChange = true;
    spec.readOnly = {"Dimension_ID", "Level"};
    spec.derived = {"FullName"};
    spec.derive = [](Recordset& row) { return std::vector<Variant>{row.value("Name")}; };
    spec.deletes = false;
    const std::vector<std::string> written = writeRows(ctx, *head, spec).keys;
    settleTree(ctx);
    checkValueNames(ctx, written);
    if (scalar(ctx.db, "SELECT IsDefault FROM nom_dimvalues WHERE ID = ?1", {id}) == "1") {
        auto others = ctx.db.prepare(
            "UPDATE nom_dimvalues SET IsDefault = 0 WHERE IsDefault <> 0 AND ID <> ?1 AND "
            "DimList_ID = (SELECT DimList_ID FROM nom_dimvalues WHERE ID = ?1)");
        others->bindText(1, id);
        others->step();
    }
    linkItemDimensions(ctx);
    ctx.response.writeProperty("ID", Variant(id));
    answerValue(ctx, id, dimensionList);
    answerListResult(ctx, id);
}

}  // namespace

void registerDimensionOperations(OperationRegistry& r) {
    r.add("GetNomDimensions", &getNomDimensions, false);
    r.add("UpdNomDimensions", &updNomDimensions, true);
    r.add("GetNomDimValuesDetails", &getNomDimValuesDetails, false);
    r.add("UpdNomDimValuesDetails", &updNomDimValuesDetails, true);
    registerList(kDimValuesSelector, kDimValuesList);
}

}  // namespace pelta::bll
