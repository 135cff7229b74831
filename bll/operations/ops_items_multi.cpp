// Several items edited at once: the fields of the item editor's head and
// attributes that are not chosen in another nomenclature's list, each with
// its "Specified" flag, and the save that writes only the fields the editor
// marks as changed.
#include "bll/operations/multi_edit.h"
#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

// Edits many items in one go, through two operations that share one field table over nom_items.
// The read answers the chosen items' shared head fields, the list of required fields and, on
// request, the reference lists. The save writes the head fields of the chosen items and then
// answers the same head and required list, so the editor sees the stored result. Each operation
// checks the caller's rights on the items screen before touching data.
constexpr char kScreen[] = "ctxItems";
constexpr char kTable[] = "nom_items";

// The fields edited together; a field the editor names otherwise than the
// table gives its column.
const MultiEdit& multiEdit() {
    // Built once, on the first call, and shared by the read and the save, so both always cover the
    // same set of fields; an empty second entry means the column keeps the editor's name.
    static const MultiEdit edit{kTable,
                                {{"IsActive", ""},
                                 {"ItmType_ID", ""},
                                 {"CgStore_ID", ""},
                                 {"Measure_ID", ""},
                                 {"IsAccPr", ""},
                                 {"IsAccQuo", ""},
                                 {"Note", ""},
                                 {"NoteRtf", ""},
                                 {"Name2", ""},
                                 {"Currency_ID", "DefCurrency_ID"},
                                 {"SecMeasure_ID", ""},
                                 {"PriceMake", ""},
                                 {"WeightNeto", ""},
                                 {"WeightBruto", ""},
                                 {"VolumeNeto", ""},
                                 {"VolumeBruto", ""},
                                 {"BasicMeasureScale", ""},
                                 {"VatPriceScale", ""},
                                 {"PriceScale", ""},
                                 {"SecMeasure2_ID", ""},
                                 {"IsRatePrice", ""},
                                 {"DefRatePrice", "RatePrice"},
                                 {"WarrantyPeriod", ""},
                                 {"WarrantyMeasure", ""},
                                 {"LifePeriod", ""},
                                 {"LifeMeasure", ""},
                                 {"Vat", ""},
                                 {"Excise", ""},
                                 {"Ecotax", ""},
                                 {"DutyTariff_id", ""},
                                 {"IsVatAllowed", ""},
                                 {"Intrastat_ID", ""},
                                 {"IntrAddMeasure_ID", ""},
                                 {"RowsumPrintOnly", ""},
                                 {"DefaultLot", ""},
                                 {"DefaultClass", ""},
                                 {"TaxGroup", ""},
                                 {"OperatingDetails", ""},
                                 {"LabelText", ""},
                                 {"Description", ""},
                                 {"Kind", ""},
                                 {"Kind2", ""},
                                 {"Caliber", ""},
                                 {"Caliber2", ""},
                                 {"Origin", ""},
                                 {"Origin2", ""},
                                 {"Packing", ""},
                                 {"Packing2", ""},
                                 {"Permit", ""},
                                 {"Concentration", ""},
                                 {"MarginalPriceVat", ""},
                                 {"PriceGroup", ""},
                                 {"FinStruct_ID", ""},
                                 {"MinOrderQuo", ""},
                                 {"Priority", ""},
                                 {"IsLotRequired", ""},
                                 {"IsPacking", ""}}};
    return edit;
}

// Passed to answerItemReferenceLists as a predicate; it yields true only for these seven property
// names, compared exactly and case-sensitively, and false for anything else.
bool multiReference(const OperationContext&, std::string_view property) {
    for (std::string_view wanted :
         {"ItemType", "Measure", "Store", "Currency", "DutyTariffs", "Intrastat", "FinStruct"})
        if (property == wanted) return true;
    return false;
}

// The fields every item must hold.
void answerRequired(OperationContext& ctx) {
    // Sends a one-column in-memory recordset with one text row per required field.
    auto required = makeRef<Recordset>();
    required->appendField(FieldDef{"Field", FieldType::Text, 0});
    required->open();
    // Both names also appear in the field table above, so a required field can always be edited
    // here.
    for (const char* f : {"ItmType_ID", "Measure_ID"}) {
        required->addNew();
        required->setValue("Field", Variant(f));
        // Each row is committed with update before the next addNew; updateBatch then commits the
        // whole set before it is written into the response.
        required->update();
    }
    required->updateBatch();
    ctx.response.writeProperty("Required", Variant(ObjectRef(required)));
}

void getNomItemsMultiDetails(OperationContext& ctx) {
    ctx.require(kScreen, rights::OpenDetails);
    // The same chosen keys feed the head, so the answer reflects only the items the request
    // selected.
    answerMultiHead(ctx, multiEdit(), multiChosen(ctx, kTable));
    answerRequired(ctx);
    // Reference lists are added only when the request sets the Referentials flag.
    if (ctx.flag("Referentials")) answerItemReferenceLists(ctx, &multiReference);
}

void updNomItemsMultiDetails(OperationContext& ctx) {
    // Saving needs the Edit right, while the read needs only OpenDetails.
    ctx.require(kScreen, rights::Edit);
    // The keys are read once and reused, so the write and the following answer act on the same
    // items.
    const std::vector<std::string> keys = multiChosen(ctx, kTable);
    writeMultiHead(ctx, multiEdit(), keys);
    // The answer is built after the write so the editor receives the values as stored rather than
    // as sent; reference lists are not sent again.
    answerMultiHead(ctx, multiEdit(), keys);
    answerRequired(ctx);
}

}  // namespace

void registerItemMultiOperations(OperationRegistry& r) {
    r.add("GetNomItemsMultiDetails", &getNomItemsMultiDetails, false);
    r.add("UpdNomItemsMultiDetails", &updNomItemsMultiDetails, true);
}

}  // namespace pelta::bll
