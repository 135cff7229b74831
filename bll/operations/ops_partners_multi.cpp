// Several partners edited at once: one head of the fields they share (each
// with its "Specified" flag: 1 when every chosen partner holds the same
// value), and the save that writes to all of them only the fields whose
// flag the editor sent as 1.
#include <optional>

#include "bll/operations/multi_edit.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/reads.h"
#include "bll/store/writes.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

constexpr char kScreen[] = "ctxContragents";

// The fields edited together, as nom_contragents names them.
constexpr const char* kFields[] = {
    "IsActive",
    "CgType_ID",
    "PrsOsp_ID",
    "Note",
    "NoteRtf",
    "PriceList_ID",
    "Disc_ID",
    "Name2",
    "Phone",
    "CreditLimitation",
    "MaxDaysInArrears",
    "GlobalLocationNumber",
    "DvskNo",
    "Country_ID",
    "City_ID",
    "PostalCode",
    "StreetNo",
    "BlockNo",
    "Entrance",
    "FloorNo",
    "Apartment",
    "Place",
    "CorrespAddress",
    "CorrespAddress2",
    "Fax",
    "Email",
    "WebAddress",
    "Address2",
    "InvDaysPostponePmt",
    "SupDaysPostponePmt",
    "CgStoreMode",
    "SellEqualStoreQuantity",
    "MandatoryValidationRSD",
    "OwnPrsMol_ID",
    "WayOfPayment",
    "RequiredInvDoc",
    "IsDepRequired",
    "IsExcisePrintable",
    "License",
    "LicenseMi",
    "CustomPrintSettings",
    "Bonus_ID",
    "Street_ID",
    "InvCgOwn_ID",
    "CgForInvoice_ID",
    "CcStruct_ID",
    "CcProject_ID",
    "CcOther_ID",
};

// The names the fields picked in other lists are shown by, read when the
// chosen partners share the field.
constexpr std::pair<const char*, const char*> kShown[] = {
    {"StreetName",
     "SELECT trim(COALESCE(st.NamePrefix || ' ', '') || st.Name) FROM nom_contragents c JOIN "
     "nom_streets st ON st.ID = c.Street_ID WHERE c.ID = ?1"},
    {"InvCgOwnName",
     "SELECT o.Name FROM nom_contragents c JOIN nom_contragents o ON o.ID = c.InvCgOwn_ID WHERE "
     "c.ID = ?1"},
    {"CgForInvoiceName",
     "SELECT o.Name FROM nom_contragents c JOIN nom_contragents o ON o.ID = c.CgForInvoice_ID "
     "WHERE c.ID = ?1"},
    {"StructureName",
     "SELECT cc.Name FROM nom_contragents c JOIN nom_costcenters cc ON cc.ID = c.CcStruct_ID "
     "WHERE c.ID = ?1"},
    {"ProjectName",
     "SELECT cc.Name FROM nom_contragents c JOIN nom_costcenters cc ON cc.ID = c.CcProject_ID "
     "WHERE c.ID = ?1"},
    {"OtherName",
     "SELECT cc.Name FROM nom_contragents c JOIN nom_costcenters cc ON cc.ID = c.CcOther_ID WHERE "
     "c.ID = ?1"},
};

// The partner editor's lists that the fields edited together choose from.
bool multiReference(const OperationContext&, std::string_view property) {
    for (std::string_view wanted :
         {"ContragentType", "PriceListType", "Osp", "DiscountSchema", "Bonuses", "OwnPersons",
          "Countries", "Cities", "Streets", "CostCenter", "DimValues"})
        if (property == wanted) return true;
    return false;
}

MultiEdit multiEdit() {
    MultiEdit edit{"nom_contragents", {}};
    for (const char* f : kFields)
        edit.fields.emplace_back(f, std::string());
    return edit;
}

// The partners' dimensions: each active one is a field of the head ("CgDim"
// and its number in "Values"), shared when every chosen partner holds the
// same one value of it, or none.
struct SharedDimension {
    std::string id, name, field;
    bool required = false;
    bool same = true;
    Variant value = Variant::null();
};

std::vector<SharedDimension> sharedDimensions(OperationContext& ctx,
                                              const std::vector<std::string>& keys) {
    std::vector<SharedDimension> out;
    auto dims = ctx.db.prepare(
        "SELECT ID, Name, IFNULL(IsRequired, 0) FROM nom_cgdimensions WHERE IsActive = 1 ORDER BY "
        "Code");
    while (dims->step()) {
        SharedDimension d;
        d.id = std::string(dims->text(0));
        d.name = std::string(dims->text(1));
        d.required = dims->int64(2) != 0;
        d.field = "CgDim" + std::to_string(out.size() + 1);
        out.push_back(std::move(d));
    }
    auto held = ctx.db.prepare(
        "SELECT group_concat(DimValue_ID, ',') FROM (SELECT DimValue_ID FROM nom_cgdimlinks WHERE "
        "Cg_ID = ?1 AND Dimension_ID = ?2 ORDER BY DimValue_ID)");
    for (SharedDimension& d : out) {
        std::optional<std::string> first;
        for (const auto& k : keys) {
            held->reset();
            held->bindText(1, k);
            held->bindText(2, d.id);
            const std::string values =
                held->step() && !held->isNull(0) ? std::string(held->text(0)) : std::string();
            if (!first) first = values;
            if (values != *first) d.same = false;
        }
        // One value shared; several are not edited here.
        if (d.same && first && first->find(',') != std::string::npos) d.same = false;
        if (d.same && first && !first->empty()) d.value = Variant(*first);
    }
    return out;
}

void answerHead(OperationContext& ctx, const std::vector<std::string>& keys) {
    const std::vector<SharedDimension> dims = sharedDimensions(ctx, keys);
    // The shared fields, then the names of what the picked ones name and a
    // field of each dimension with its flag.
    MultiHeadExtra extra;
    extra.declare = [&dims](Recordset& head) {
        for (const auto& [name, select] : kShown)
            head.appendField(FieldDef{name, FieldType::Text, 0});
        for (const SharedDimension& d : dims) {
            head.appendField(FieldDef{d.field, FieldType::Text, 0});
            head.appendField(FieldDef{d.field + "Specified", FieldType::Boolean});
        }
    };
    extra.fill = [&ctx, &dims, &keys](Recordset& head) {
        for (const auto& [name, select] : kShown) {
            auto shown = ctx.db.prepare(select);
            shown->bindText(1, keys.front());
            if (shown->step() && !shown->isNull(0))
                head.setValue(name, Variant(std::string(shown->text(0))));
        }
        for (const SharedDimension& d : dims) {
            head.setValue(d.field, d.value);
            head.setValue(d.field + "Specified", Variant(d.same));
        }
    };
    answerMultiHead(ctx, multiEdit(), keys, extra);

    // "Values": which head field holds which dimension; "Required": the
    // dimensions every partner must have a value of.
    auto values = makeRef<Recordset>();
    values->appendField(FieldDef{"Field", FieldType::Text, 0});
    values->appendField(FieldDef{"Dimension_ID", FieldType::Text, 0});
    values->appendField(FieldDef{"Name", FieldType::Text, 0});
    values->appendField(FieldDef{"IsRequired", FieldType::Boolean});
    values->open();
    auto required = makeRef<Recordset>();
    required->appendField(FieldDef{"Field", FieldType::Text, 0});
    required->appendField(FieldDef{"Dimension_ID", FieldType::Text, 0});
    required->open();
    for (const SharedDimension& d : dims) {
        values->addNew();
        values->setValue("Field", Variant(d.field));
        values->setValue("Dimension_ID", Variant(d.id));
        values->setValue("Name", Variant(d.name));
        values->setValue("IsRequired", Variant(d.required));
        values->update();
        if (!d.required) continue;
        required->addNew();
        required->setValue("Field", Variant(d.field));
        required->setValue("Dimension_ID", Variant(d.id));
        required->update();
    }
    values->updateBatch();
    required->updateBatch();
    ctx.response.writeProperty("Values", Variant(ObjectRef(values)));
    ctx.response.writeProperty("Required", Variant(ObjectRef(required)));
}

// The dimensions the head marks as specified: each chosen partner holds the
// value given of that dimension alone (none when it is empty). A value of
// another dimension, and a required dimension left empty, are refused.
void writeDimensions(OperationContext& ctx, Recordset& head, const std::vector<std::string>& keys) {
    auto values = ctx.recordset("Values");
    if (!values || values->recordCount() == 0) return;
    values->clearFilter();
    auto belongs =
        ctx.db.prepare("SELECT 1 FROM nom_cgdimvalues WHERE ID = ?1 AND Dimension_ID = ?2");
    auto required = ctx.db.prepare(
        "SELECT IFNULL(IsRequired, 0) FROM nom_cgdimensions WHERE ID = ?1 AND IsActive = 1");
    auto drop = ctx.db.prepare("DELETE FROM nom_cgdimlinks WHERE Cg_ID = ?1 AND Dimension_ID = ?2");
    auto add = ctx.db.prepare(
        "INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) VALUES (?1, ?2, ?3, "
        "?4)");
    for (values->moveFirst(); !values->eof(); values->moveNext()) {
        const std::string field = trimmed(values->value("Field"));
        const std::string dimension = trimmed(values->value("Dimension_ID"));
        if (field.empty() || head.fieldIndex(field) < 0 || head.fieldIndex(field + "Specified") < 0)
            continue;
        const Variant specified = head.value(field + "Specified");
        const bool changed = !specified.isNull() && !specified.isEmpty() && specified.toBool();
        if (!changed) continue;
        const std::string value = trimmed(head.value(field));
        required->reset();
        required->bindText(1, dimension);
        if (!required->step()) throw Refusal(bllerr::NoRights);
        if (value.empty() && required->int64(0) != 0) throw Refusal(bllerr::NoRights);
        if (!value.empty()) {
            belongs->reset();
            belongs->bindText(1, value);
            belongs->bindText(2, dimension);
            if (!belongs->step()) throw Refusal(bllerr::NoRights);
        }
        for (const auto& k : keys) {
            drop->reset();
            drop->bindText(1, k);
            drop->bindText(2, dimension);
            drop->step();
            if (value.empty()) continue;
            add->reset();
            add->bindText(1, newGuidString());
            add->bindText(2, k);
            add->bindText(3, dimension);
            add->bindText(4, value);
            add->step();
        }
    }
}

void getNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    answerHead(ctx, multiChosen(ctx, "nom_contragents"));
    if (ctx.flag("Referentials")) answerPartnerReferenceLists(ctx, &multiReference);
}

// Writes the fields the head marks as specified to every chosen partner.
void updNomContragentsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::Edit);
    const std::vector<std::string> keys = multiChosen(ctx, "nom_contragents");
    writeMultiHead(ctx, multiEdit(), keys);
    auto head = ctx.recordset("Head");
    head->clearFilter();
    head->moveFirst();
    writeDimensions(ctx, *head, keys);
    // The editor shows the partners as they are now, and the partners'
    // list their rows (when it is among the lists to refresh).
    answerHead(ctx, keys);
    const std::string need = "|" + ctx.text("NeedList") + "|";
    if (need.find(std::string("|") + kScreen + "|") == std::string::npos) return;
    Ref<Recordset> rows;
    for (const auto& k : keys) {
        auto row = readPartnerListRow(ctx.db, k);
        if (!rows) {
            rows = row;
            continue;
        }
        if (row->recordCount() == 0) continue;
        row->moveFirst();
        rows->addNew();
        for (size_t i = 0; i < row->fieldCount(); ++i)
            rows->setValue(i, row->value(i));
        rows->update();
    }
    if (rows) {
        rows->updateBatch();
        ctx.response.writeProperty("ListResult", Variant(ObjectRef(rows)));
    }
}

}  // namespace

void registerPartnerMultiOperations(OperationRegistry& r) {
    r.add("GetNomContragentsMultiDetails", &getNomContragentsMultiDetails, false);
    r.add("UpdNomContragentsMultiDetails", &updNomContragentsMultiDetails, true);
}

}  // namespace pelta::bll
