// The simple reference lists of the flat editor: one table per kind, read
// whole and written as a batch of pending rows. The kind's rights are two
// numbers kept as screens of the rights table: the first lets a user see
// the kind, the second (else the first) change it by row status.
#include <string>
#include <vector>

#include "bll/operations/operations.h"
#include "bll/service.h"

namespace pelta::bll {

namespace {

// Kinds 36 to 58 name no right, so both reading and writing them are checked against this one
// screen.
constexpr char kFlatScreen[] = "ctxFlat";

// One entry of the kinds table: kindOf matches the request's "Type" against kind, readKind builds
// its SELECT from table, columns and orderBy, and updNomFlat writes into table.
struct FlatKind {
    // The number a request's "Type" names; kindOf searches by this value, not by the entry's
    // position in the vector.
    int32_t kind;
    // Kind 9 is the only such entry: readKind answers it with an empty list, and updNomFlat raises
    // if its List holds pending rows.
    const char* table;    // null: the kind has no rows of its own
    // Spliced verbatim into the SELECT after "ID, ", so an entry may carry an alias such as
    // "Store_ID AS CgStore_ID", which columnOf maps back for writing.
    const char* columns;  // the kind's fields, in the editor's order
    // Spliced verbatim after ORDER BY, so a list such as "FD, RowNo" sorts on several columns.
    const char* orderBy;
    // For kind 0 seeScreen gives "2018"; for kind 40 it gives "ctxFlat".
    const char* seeRight = nullptr;     // null: the screen ctxFlat
    // Kinds 27 to 35 give only a seeRight, so one number both shows and changes them; kind 32's
    // "2044" is also kind 21's seeRight.
    const char* changeRight = nullptr;  // null: the first right
    // The reference sets the kind's drop-down columns take.
    std::vector<const char*> references = {};
    // Fields kept under another column: {field, column}.
    std::vector<std::pair<std::string, std::string>> columnOf = {};
};

// Built once on first call as a function-local static and handed out by reference, so the FlatKind
// references kindOf returns stay valid afterwards.
const std::vector<FlatKind>& kinds() {
    static const std::vector<FlatKind> k = {
        {0, "nom_vatledgers", "Code, Name, IsActive, DefPurpose", "Code", "2018", "2053"},
        {1,
         "nom_vatledgercols",
         "Code, Ledger_ID, Name, IsActive",
         "Ledger_ID, Code",
         "2015",
         "2051",
         {"Ledgers"}},
        {2, "nom_currencies", "Code, Name, IsActive, IsDef, FixedRate, Gender, CentCode", "Code",
         "2017", "2052"},
        {3, "nom_folders", "Code, Name, IsActive", "Code", "2022", "2056"},
        {4, "nom_measures", "Code, Name, IsActive, IsDef, EcCode, Code2", "Code", "2028", "2060"},
        {5, "nom_attribcategories", "Name, IsActive", "Name", "2013", "2050"},
        {6, "nom_cgtypes", "Code, Name, IsActive, IsDef", "Code", "2045", "2072"},
        {7, "nom_itemtypes", "Code, Name, IsActive, IsDef, IsService, Name2, LedgPurpose", "Code",
         "2046", "2073"},
        {8, "nom_positions", "Code, Name, IsActive", "Code", "2038", "2068"},
        {9, nullptr, "", ""},
        {10,
         "nom_cashdesks",
         "Code, Name, IsActive, IsDef, OwnCg_ID, AccPrs_ID, Currency_ID, OwnDep_ID, "
         "DeviceSerialNo, FiscalPmtType, TradeSite_ID, FiscalDepartmentNo, UsnPrefix, "
         "IsPrintingAllowed, CashDeskType, IsAcc",
         "Code",
         "2012",
         "2049",
         {"OwnPersons", "Currencies", "OwnDep", "TradeSites", "FiscalPrinters"}},
        {11, "nom_payreasons", "Code, Name, IsActive, IsDef", "Code", "2036", "2066"},
        {12, "nom_fagroups", "Code, Name, IsActive", "Code", "2023", "2057"},
        {13, "nom_amortmethods", "Code, Name, IsActive, IsDef", "Code", "2029", "2061"},
        {14, "nom_nkid", "Code, Name, IsActive, Percentage, FD", "Code, FD", "2032", "2064"},
        {15, "nom_nkpd", "Name, IsActive, CodePrefix, CodeSuffix, FD", "CodePrefix, CodeSuffix, FD",
         "2033", "2065"},
        {16, "nom_labourcategories", "Code, Name, IsActive, IsDef", "Code", "2027", "2059"},
        {17, "nom_minsalaries", "NominalSalary, NetSalary, Year, Month", "Year, Month", "2031",
         "2063"},
        {18, "nom_seniorityprc", "Percentage, FromYear, ToYear", "FromYear", "2048", "2075"},
        {19,
         "nom_mininsurance",
         "RowNo, MOP, MaxOP, KID_ID, NKP_ID, FD, IsSystem",
         "FD, RowNo",
         "2030",
         "2062",
         {"Kid", "Nkp"}},
        {20, "nom_taxes", "Percentage, Year, IsMonthly, LowerBound, UpperBound, SumToAdd",
         "Year, LowerBound", "2020", "2054"},
        {21,
         "nom_insurances",
         "Code, Name, IsActive, LabourCategory_ID, After60, PaymentType_ID, DeclColName",
         "Code",
         "2044",
         "2071",
         {"LabourCategories", "PaymentTypes"}},
        {22, "nom_deductions",
         "Code, Name, IsActive, IsTaxable, Type, IsSocialExp, DeclColName, IsDodTaxed, "
         "IsPrcWorkedTime, IsTracked, SkipHolCalc, IsNightWork",
         "Code", "2021", "2055"},
        {23, "nom_rpvtypes", "Code, Name, IsActive, IsDef, OwnCg_ID", "Code", "2042", "2070"},
        {24, "nom_paymenttypes", "Code, Name, IsActive, IsDef", "Code", "2037", "2067"},
        {25,
         "nom_vatreasons",
         "Code, Name, IsActive, IsDef, Type, PLedgerCol_ID, SLedgerCol_ID, PrintName, VatRate, "
         "Name2, IsIntrastat, SupplType163a, Country_ID, TaxGroup",
         "Code",
         "2040",
         "2069",
         {"PLedgerCols", "SLedgerCols", "Countries"}},
        {26, "nom_holidays", "Name, Type, Date_", "Date_", "2025", "2058"},
        {27, "nom_insuredtypes", "Code, Name, IsActive, IsDef", "Code", "2035"},
        {28, "nom_leavedoctypes", "Code, Name, IsActive, IsDef, Type", "Code", "2024"},
        {29, "nom_sickdoctypes", "Code, Name, IsActive, IsDef", "Code", "2026"},
        {30, "nom_revalcoefs", "Percentage, Year", "Year", "2014"},
        {31, "nom_directions", "Code, Name, IsActive, IsDef", "Code", "2019"},
        {32,
         "nom_insuranceprc",
         "Percentage, EmpPrc, OwnerPrc, PaymentType_ID, Tax_ID, FD",
         "FD, Tax_ID",
         "2044",
         nullptr,
         {"PaymentTypes", "Taxes"}},
        {33,
         "nom_shelves",
         "Code, Name, IsActive, Store_ID AS CgStore_ID",
         "Code",
         "2039",
         nullptr,
         {"CgStore"},
         {{"CgStore_ID", "Store_ID"}}},
        {34,
         "nom_countries",
         "Code, Name, Name2, IsEuMember, IsActive, IsDef",
         "Name",
         "2016",
         nullptr,
         {"Couriers"}},
        {35, "nom_docstatuses", "Name, SeqNo, GrpName", "GrpName, SeqNo", "2043"},
        {36, "nom_disabilityrelief", "Amount, FD", "FD"},
        {37, "nom_activities", "Code, Name, GrpName, Price, IsActive, IsDefault", "Code"},
        {38, "nom_transporttypes", "Code, Name, Name2, IsActive, IsDef", "Code"},
        {39, "nom_contracttypes", "Code, Name, IsActive, IsDef", "Code"},
        {40, "nom_intrastat", "Code, Name, IsActive, IsDefault", "Code"},
        {41, "nom_deliveryterms", "Code, Name, Note, Term, IsActive, IsDefault", "Code"},
        {42, "nom_intrastatregions", "Code, Name, IsActive, IsDefault", "Code"},
        {43, "nom_transactiontypes", "CodeA, CodeB, Name, IsActive, IsDefault", "CodeA, CodeB"},
        {44, "nom_recordtypes", "Code, Name, IsActive, IsDefault", "Code"},
        {45, "nom_art55categories", "Code, Name, IsActive, IsDefault", "Code"},
        {46, "nom_tradesitetypes", "Code, Name, IsActive, IsDefault", "Code"},
        {47, "nom_vehicles", "Code, Name, Certificate, RegNo, Note, IsActive, IsDefault", "Code"},
        {48, "nom_texttemplates", "Code, Name, Template, IsActive, IsDefault", "Code"},
        {49, "nom_roundtypes",
         "Code, Name, Modulo, Reminder, Direction, IsVatIncluded, IsActive, IsDefault", "Code"},
        {50, "nom_mediatypes", "Code, Name, LinkURL, SrcURL, Type, IsActive, IsDefault", "Code"},
        {51, "nom_htmlstyles", "Name, SeqNo, GrpName, FormatJson, IsActive", "GrpName, SeqNo"},
        {52,
         "nom_cities",
         "Code, NamePrefix, Name, Municipality, Region, PostalCode, IsActive, Country_ID, "
         "Parent_ID, SettlementType",
         "Name, Municipality",
         nullptr,
         nullptr,
         {"Countries", "Cities"}},
        {53,
         "nom_streets",
         "Code, NamePrefix, Name, IsActive, City_ID, StreetType",
         "Name",
         nullptr,
         nullptr,
         {"Cities"}},
        {54, "nom_machinebrands", "Code, Name, IsActive, IsDefault", "Code"},
        {55, "nom_machinemodels", "Code, Name, IsActive, IsDefault", "Code"},
        {56,
         "nom_dutytariffs",
         "Code, Name, DutyTariffPrc AS TariffPrc, IsActive",
         "Code",
         nullptr,
         nullptr,
         {},
         {{"TariffPrc", "DutyTariffPrc"}}},
        {57, "nom_saleschannels", "Code, Name, IsActive, IsDefault", "Code"},
        {58, "nom_tradesites", "Code, Name, Address, IsActive, IsDefault", "Code"},
    };
    return k;
}

// What the drop-down columns choose from. Fiscal printers are kept by
// another part of the system and answered empty. Couriers are the partners
// of the courier type, with their service's configuration (the countries'
// import from a courier's service).
const ReferenceList kReferenceSets[] = {
    {.property = "Ledgers",
     .columns = "ID, Code, Name",
     .from = "nom_vatledgers",
     .orderBy = "Code"},
    {.property = "Kid", .columns = "ID, Code, Name, FD", .from = "nom_nkid", .orderBy = "Code"},
    {.property = "Nkp",
     .columns = "ID, CodePrefix, CodeSuffix, Name, FD",
     .from = "nom_nkpd",
     .orderBy = "CodePrefix, CodeSuffix"},
    {.property = "LabourCategories",
     .columns = "ID, Code, Name",
     .from = "nom_labourcategories",
     .orderBy = "Code"},
    {.property = "PaymentTypes",
     .columns = "ID, Code, Name",
     .from = "nom_paymenttypes",
     .orderBy = "Code"},
    {.property = "PLedgerCols",
     .columns = "c.ID, c.Code, c.Name",
     .from = "nom_vatledgercols c JOIN nom_vatledgers l ON l.ID = c.Ledger_ID",
     .where = "c.IsActive = 1 AND l.DefPurpose = 1",
     .orderBy = "c.Code"},
    {.property = "SLedgerCols",
     .columns = "c.ID, c.Code, c.Name",
     .from = "nom_vatledgercols c JOIN nom_vatledgers l ON l.ID = c.Ledger_ID",
     .where = "c.IsActive = 1 AND l.DefPurpose = 2",
     .orderBy = "c.Code"},
    {.property = "Taxes", .columns = "ID, Code, Name", .from = "nom_insurances", .orderBy = "Code"},
    {.property = "CgStore", .columns = "ID, Code, Name", .from = "nom_stores", .orderBy = "Name"},
    {.property = "ItmDimensions",
     .columns = "ID, Name",
     .from = "nom_dimensions",
     .where = "IsActive = 1 AND Type = 2",
     .orderBy = "Name"},
    {.property = "Countries",
     .columns = "ID, Code, Name",
     .from = "nom_countries",
     .orderBy = "Name"},
    {.property = "Cities",
     .columns = "ID, Code, NamePrefix, Name, Country_ID, Municipality, PostalCode",
     .from = "nom_cities",
     .orderBy = "Name, Municipality"},
    {.property = "OwnPersons",
     .columns = "ID, Code, Name",
     .from = "nom_cgpersons",
     .where = "Cg_ID = ?1 AND IsActive = 1",
     .orderBy = "Name",
     .param = "OwnCg_ID"},
    {.property = "Couriers",
     .columns = "ID, IsActive, Name, ServiceConfig",
     .from = "nom_contragents",
     .where = "CgType_ID = ?1",
     .orderBy = "Name",
     .param = "CgTypeCourier_ID"},
    {.property = "Currencies",
     .columns = "ID, Code, Name",
     .from = "nom_currencies",
     .orderBy = "Code"},
    {.property = "OwnDep",
     .columns = "ID, Code, Name",
     .from = "nom_cgdepartments",
     .where = "Cg_ID = ?1",
     .orderBy = "Name",
     .param = "OwnCg_ID"},
    {.property = "TradeSites",
     .columns = "ID, Code, Name",
     .from = "nom_tradesites",
     .orderBy = "Code"},
    {.property = "FiscalPrinters"},
};

// Resolves the request's "Type" to its entry by a linear search of kinds(); a match returns at
// once, and anything else falls through to raise.
const FlatKind& kindOf(const OperationContext& ctx) {
    Variant v = ctx.request.readProperty("Type");
    if (!v.isEmpty() && !v.isNull()) {
        // The value is read as a 64-bit number and compared with the 32-bit kind, so "Type" 10
        // finds the cash desks entry while 59 matches nothing.
        const int64_t kind = v.toLong();
        for (const FlatKind& k : kinds())
            if (k.kind == kind) return k;
    }
    // Reached for an empty or null type as well as for an unknown number; the message carries the
    // requested value.
    raise(errc::InvalidProcedureCall, "No reference list of kind " + v.toString(), "Bll");
}

std::string seeScreen(const FlatKind& k) {
    return k.seeRight ? k.seeRight : kFlatScreen;
}
// Falls back through seeScreen, so kind 30 is changed under "2014", the same screen that shows it,
// and kind 40 under "ctxFlat".
std::string changeScreen(const FlatKind& k) {
    return k.changeRight ? k.changeRight : seeScreen(k);
}

// Reads every row of the kind's table, with ID first and the columns CU, CD, LU, LD last; kind 3
// gives "SELECT ID, Code, Name, IsActive, CU, CD, LU, LD FROM nom_folders ORDER BY Code".
Ref<Recordset> readKind(OperationContext& ctx, const FlatKind& k) {
    // Kind 9 gets a list with just a Guid ID field and no rows, so the editor still receives a
    // List.
    if (!k.table) return emptyList({field("ID", FieldType::Guid)});
    return readRecordset(ctx.db, std::string("SELECT ID, ") + k.columns + ", CU, CD, LU, LD FROM " +
                                     k.table + " ORDER BY " + k.orderBy);
}

// The rights a batch of pending rows needs: create, edit, delete.
int32_t rightsFor(Recordset& rs) {
    // One bit per status met among the pending rows; one new row and two deleted rows give Create
    // | Delete, and a batch with no pending rows gives 0.
    int32_t need = 0;
    // Only pending rows are walked, so unchanged rows the client sent back add no right.
    rs.setFilter(FilterGroup::Pending);
    // The count guard keeps moveFirst off an empty filtered set.
    if (rs.recordCount() > 0)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (rs.status() == RowStatus::New) need |= rights::Create;
            if (rs.status() == RowStatus::Modified) need |= rights::Edit;
            if (rs.status() == RowStatus::Deleted) need |= rights::Delete;
        }
    // The filter is cleared before returning, so updNomFlat goes on with the recordset unfiltered.
    rs.clearFilter();
    return need;
}

// Compares by string content through string_view, since references holds C strings.
bool wantedBy(const FlatKind& k, std::string_view property) {
    for (const char* r : k.references)
        if (property == r) return true;
    return false;
}

// Request "Type", "Count"; response "List" and the kind's reference sets.
void getNomFlat(OperationContext& ctx) {
    // The kind is resolved before the rights check, so an unknown type raises rather than
    // refusing.
    const FlatKind& k = kindOf(ctx);
    // Any nonzero right on the see screen is enough to read; none at all ends in a Refusal.
    if (ctx.rightsOf(seeScreen(k)) == 0) throw Refusal(bllerr::NoRights);
    ctx.response.writeProperty("List", Variant(readKind(ctx, k)));
    // A set is written only when the kind lists it, in the order of kReferenceSets: kind 10 gets
    // OwnPersons, Currencies, OwnDep, TradeSites and FiscalPrinters; kind 0 gets none.
    for (const ReferenceList& list : kReferenceSets)
        if (wantedBy(k, list.property))
            ctx.response.writeProperty(list.property, Variant(readReferenceList(ctx.db, list)));
}

// Request "Type", "List" with pending rows, "NeedFetch"; response the
// kind's "List" again.
void updNomFlat(OperationContext& ctx) {
    const FlatKind& k = kindOf(ctx);
    // The client's edited rows come back as the "List" recordset; without it the call raises
    // before any rights are computed.
    Ref<Recordset> list = ctx.recordset("List");
    if (!list) raise(errc::InvalidProcedureCall, "A List recordset is expected", "Bll");
    const int32_t need = rightsFor(*list);
    // With nothing pending, no rights are checked and nothing is written; the kind is simply read
    // again.
    if (need == 0) {
        ctx.response.writeProperty("List", Variant(readKind(ctx, k)));
        return;
    }
    // Checked only after pending rows are found, so a bare refresh of kind 9 still succeeds.
    if (!k.table) raise(errc::InvalidProcedureCall, "The kind has no rows to write", "Bll");
    // The change screen must grant every bit in need; edits and deletions in kind 33 are checked
    // against "2039" for Edit | Delete.
    ctx.require(changeScreen(k), need);
    TableWrite spec;
    spec.table = k.table;
    spec.audit = true;
    spec.checkLastChange = true;
    // Lets writeRows put an aliased field back under its table column: CgStore_ID into Store_ID
    // for kind 33, TariffPrc into DutyTariffPrc for kind 56.
    spec.columnOf = k.columnOf;
    writeRows(ctx, *list, spec);
    // The list is read again after the write, so the response carries the stored rows with their
    // audit columns.
    ctx.response.writeProperty("List", Variant(readKind(ctx, k)));
}

}  // namespace

// GetNomFlat is added with false and UpdNomFlat, the one that writes, with true.
void registerFlatOperations(OperationRegistry& r) {
    r.add("GetNomFlat", &getNomFlat, false);
    r.add("UpdNomFlat", &updNomFlat, true);
}

}  // namespace pelta::bll
