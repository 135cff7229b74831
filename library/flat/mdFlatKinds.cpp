/*
 * Describes the flat reference lists by kind number: a table of kinds giving each one's group,
 * comma-separated field list and numbers, a pipe-separated list of captions, and one field
 * description map shared by every kind. The public functions turn a kind's field list into grid
 * columns, drop-down lists and uniqueness keys, with per-kind overrides from fixedValuesOf.
 * FindFlatKind and FlatKindCaption index straight into the table and the caption list, so both
 * must stay in kind order with no gaps. A field the map lacks falls back to a plain text column
 * captioned by its own name.
 */
#include "library/flat/mdFlatKinds.h"

#include <map>

#include "library/frame/Declarations.h"

namespace PeltaNom15 {

namespace {

// One list indexed by kind number.
constexpr const char* kCaptions =
    "Дневници по ДДС|Колони на дневниците|Валути|Папки|Мерки|Категории на признаци|"
    "Типове контрагенти|Типове продукти|Длъжности|Типове ценови листи|Каси/Работни места|"
    "Основания за плащане|Групи ДА|Методи за амортизация|"
    "Национална класификация на икономическите дейности|"
    "Национална класификация на професиите и длъжностите|Категории труд|"
    "Минимална работна заплата|Процент прослужено време|Минимален осигурителен праг|Данък|"
    "Осигуровки|Удръжки/Надбавки|Типове РПВ|Кодове за вид плащане|Основания за прилагане|"
    "Празници и почивни дни|Вид осигурен|Видове документи за отпуск|"
    "Видове болнични документи|Коефициент на преоценка|Направления|Процент на осигуровки|"
    "Стелажи|Държави|Статуси на документи|"
    "Данъчни облекчения за лица с намалена трудоспособност|Дейности|Видове транспорт|"
    "Видове договори|Комбинирана номенклатура|Условия на доставка|"
    "Региони на потребление/произход|Видове сделки|Типове записи|Категории по чл.55|"
    "Типове търговски обекти|Транспортни средства|Текстови шаблони|Закръглявания на цени|"
    "Типове медия|HTML стилове|Населени места|Улици/Квартали|Марки машини|Модели машини|"
    "Митнически тарифи|Канал за продажби|Търговски обекти";

// The groups come in the same order as the captions FlatGroupCaptions lists.
enum Group { kTrade, kAccounting, kIntrastat, kAssets, kSalaries, kOrganisation };

// Each entry's first number equals its position, 0 to 58, which FindFlatKind relies on because it
// indexes the table by kind. The field list is split on commas and trimmed by FlatFields. Kind 9
// has an empty list, so its columns are the hidden ones alone. FlatChangeScreen treats a zero
// number as absent.
const std::vector<FlatKind> kKinds = {
    {0, kAccounting, "Code, Name, IsActive, DefPurpose", 2018, 2053, 25},
    {1, kAccounting, "Code, Ledger_ID, Name, IsActive", 2015, 2051, 26},
    {2, kTrade, "Code, Name, IsActive, IsDef, FixedRate, Gender, CentCode", 2017, 2052, 0},
    {3, kAccounting, "Code, Name, IsActive", 2022, 2056, 28},
    {4, kTrade, "Code, Name, IsActive, IsDef, EcCode, Code2", 2028, 2060, 1},
    {5, kAccounting, "Name, IsActive", 2013, 2050, 29},
    {6, kTrade, "Code, Name, IsActive, IsDef", 2045, 2072, 2},
    {7, kTrade, "Code, Name, IsActive, IsDef, IsService, Name2, LedgPurpose", 2046, 2073, 3},
    {8, kTrade, "Code, Name, IsActive", 2038, 2068, 4},
    {9, kTrade, "", 0, 0, 5},
    {10, kTrade,
     "Code, Name, IsActive, IsDef, OwnCg_ID, AccPrs_ID, Currency_ID, OwnDep_ID, DeviceSerialNo, "
     "FiscalPmtType, TradeSite_ID, FiscalDepartmentNo, UsnPrefix, IsPrintingAllowed, "
     "CashDeskType, IsAcc",
     2012, 2049, 6},
    {11, kTrade, "Code, Name, IsActive, IsDef", 2036, 2066, 7},
    {12, kAssets, "Code, Name, IsActive", 2023, 2057, 31},
    {13, kAssets, "Code, Name, IsActive, IsDef", 2029, 2061, 32},
    {14, kSalaries, "Code, Name, IsActive, Percentage, FD", 2032, 2064, 35},
    {15, kSalaries, "Name, IsActive, CodePrefix, CodeSuffix, FD", 2033, 2065, 36},
    {16, kSalaries, "Code, Name, IsActive, IsDef", 2027, 2059, 37},
    {17, kSalaries, "NominalSalary, NetSalary, Year, Month", 2031, 2063, 38},
    {18, kSalaries, "Percentage, FromYear, ToYear", 2048, 2075, 39},
    {19, kSalaries, "RowNo, MOP, MaxOP, KID_ID, NKP_ID, FD, IsSystem", 2030, 2062, 40},
    {20, kSalaries, "Percentage, Year, IsMonthly, LowerBound, UpperBound, SumToAdd", 2020, 2054,
     41},
    {21, kSalaries, "Code, Name, IsActive, LabourCategory_ID, After60, PaymentType_ID, DeclColName",
     2044, 2071, 49},
    {22, kSalaries,
     "Code, Name, IsActive, IsTaxable, Type, IsSocialExp, DeclColName, IsDodTaxed, "
     "IsPrcWorkedTime, IsTracked, SkipHolCalc, IsNightWork",
     2021, 2055, 42},
    {23, kSalaries, "Code, Name, IsActive, IsDef, OwnCg_ID", 2042, 2070, 43},
    {24, kSalaries, "Code, Name, IsActive, IsDef", 2037, 2067, 44},
    {25, kAccounting,
     "Code, Name, IsActive, IsDef, Type, PLedgerCol_ID, SLedgerCol_ID, PrintName, VatRate, Name2, "
     "IsIntrastat, SupplType163a, Country_ID, TaxGroup",
     2040, 2069, 27},
    {26, kSalaries, "Name, Type, Date_", 2025, 2058, 45},
    {27, kSalaries, "Code, Name, IsActive, IsDef", 2035, 0, 46},
    {28, kSalaries, "Code, Name, IsActive, IsDef, Type", 2024, 0, 47},
    {29, kSalaries, "Code, Name, IsActive, IsDef", 2026, 0, 48},
    {30, kAssets, "Percentage, Year", 2014, 0, 33},
    {31, kAccounting, "Code, Name, IsActive, IsDef", 2019, 0, 30},
    {32, kSalaries, "Percentage, EmpPrc, OwnerPrc, PaymentType_ID, Tax_ID, FD", 2044, 0, 50},
    {33, kTrade, "Code, Name, IsActive, CgStore_ID", 2039, 0, 8},
    {34, kTrade, "Code, Name, Name2, IsEuMember, IsActive, IsDef", 2016, 0, 9},
    {35, kTrade, "Name, SeqNo, GrpName", 2043, 0, 12},
    {36, kSalaries, "Amount, FD", 0, 0, 51},
    {37, kOrganisation, "Code, Name, GrpName, Price, IsActive, IsDefault", 0, 0, 52},
    {38, kTrade, "Code, Name, Name2, IsActive, IsDef", 0, 0, 13},
    {39, kOrganisation, "Code, Name, IsActive, IsDef", 0, 0, 53},
    {40, kIntrastat, "Code, Name, IsActive, IsDefault", 0, 0, 55},
    {41, kIntrastat, "Code, Name, Note, Term, IsActive, IsDefault", 0, 0, 56},
    {42, kIntrastat, "Code, Name, IsActive, IsDefault", 0, 0, 57},
    {43, kIntrastat, "CodeA, CodeB, Name, IsActive, IsDefault", 0, 0, 58},
    {44, kOrganisation, "Code, Name, IsActive, IsDefault", 0, 0, 54},
    {45, kAssets, "Code, Name, IsActive, IsDefault", 0, 0, 34},
    {46, kTrade, "Code, Name, IsActive, IsDefault", 0, 0, 14},
    {47, kTrade, "Code, Name, Certificate, RegNo, Note, IsActive, IsDefault", 0, 0, 15},
    {48, kTrade, "Code, Name, Template, IsActive, IsDefault", 0, 0, 18},
    {49, kTrade, "Code, Name, Modulo, Reminder, Direction, IsVatIncluded, IsActive, IsDefault", 0,
     0, 19},
    {50, kTrade, "Code, Name, LinkURL, SrcURL, Type, IsActive, IsDefault", 0, 0, 20},
    {51, kTrade, "Name, SeqNo, GrpName, FormatJson, IsActive", 0, 0, 21},
    {52, kTrade,
     "Code, NamePrefix, Name, Municipality, Region, PostalCode, IsActive, Country_ID, Parent_ID", 0,
     0, 10},
    {53, kTrade, "Code, NamePrefix, Name, IsActive, City_ID", 0, 0, 11},
    {54, kTrade, "Code, Name, IsActive, IsDefault", 0, 0, 16},
    {55, kTrade, "Code, Name, IsActive, IsDefault", 0, 0, 17},
    {56, kTrade, "Code, Name, TariffPrc, IsActive", 0, 0, 22},
    {57, kTrade, "Code, Name, IsActive, IsDefault", 0, 0, 23},
    {58, kTrade, "Code, Name, Address, IsActive, IsDefault", 0, 0, 24},
};

// An empty Format, Reference or Fixed means none; FlatColumnLists tests only the first character.
struct FieldInfo {
    const char* Caption;
    EditorKind Editor;
    bool Required = false;
    const char* Format = "";
    const char* Reference = "";  // the reference set of a drop-down
    const char* Fixed = "";      // fixed values of a drop-down
};

// Short names for the editor kinds, used in the table of fieldInfos.
constexpr EditorKind T = EditorKind::Text;
constexpr EditorKind N = EditorKind::Number;
constexpr EditorKind D = EditorKind::Date;
constexpr EditorKind C = EditorKind::CheckBox;
constexpr EditorKind L = EditorKind::Combo;

// Built once on first call and keyed by field name. Because it is shared by every kind, a field
// gets the same caption, editor and format everywhere unless fixedValuesOf overrides it. OwnCg_ID
// uses EditorKind::None, which FlatColumns turns into a column that cannot be edited.
const std::map<std::string, FieldInfo>& fieldInfos() {
    static const std::map<std::string, FieldInfo> m = {
        {"Code", {"Код", T, true}},
        {"Name", {"Име", T, true}},
        {"Name2", {"Име 2", T}},
        {"IsActive", {"Активен", C}},
        {"IsDef", {"По подразбиране", C}},
        {"IsDefault", {"По подразбиране", C}},
        {"DefPurpose", {"Предназначение", L, false, "", "", "1=Покупки|2=Продажби"}},
        {"Ledger_ID", {"Дневник", L, true, "", "Ledgers"}},
        {"FixedRate", {"Фиксиран курс", N, false, "#,##0.000000"}},
        {"Gender", {"Род", L, false, "", "", "M=M – мъжки|F=F – женски|N=N – среден"}},
        {"CentCode", {"Дробна част", T}},
        {"EcCode", {"Код по ЕК", T}},
        {"Code2", {"Код 2", T}},
        {"IsService", {"Услуга", C}},
        {"LedgPurpose", {"Счетоводно предназначение", N}},
        {"AccPrs_ID", {"Отговорно лице", L, false, "", "OwnPersons"}},
        {"Currency_ID", {"Валута", L, false, "", "Currencies"}},
        {"OwnDep_ID", {"Обект", L, false, "", "OwnDep"}},
        {"DeviceSerialNo", {"Сериен номер на ФУ", T}},
        {"FiscalPmtType", {"Вид плащане във ФУ", N}},
        {"TradeSite_ID", {"Търговски обект", L, false, "", "TradeSites"}},
        {"FiscalDepartmentNo", {"Департамент във ФУ", N}},
        {"UsnPrefix", {"Префикс на УНП", T}},
        {"IsPrintingAllowed", {"Печат", C}},
        {"CashDeskType", {"Вид каса", N}},
        {"IsAcc", {"Счетоводна", C}},
        {"Percentage", {"Процент", N, false, "#,##0.00##"}},
        {"FD", {"От дата", D, true, "dd.mm.yyyy"}},
        {"CodePrefix", {"Код", T, true}},
        {"CodeSuffix", {"Допълнителен код", T, true}},
        {"NominalSalary", {"Размер", N, true, "#,##0.00"}},
        {"NetSalary", {"Нетен размер", N, false, "#,##0.00"}},
        {"Year", {"Година", N, true}},
        {"Month", {"Месец", N, true}},
        {"FromYear", {"От година", N}},
        {"ToYear", {"До година", N}},
        {"RowNo", {"№", N}},
        {"MOP", {"Минимален осигурителен доход", N, false, "#,##0.00"}},
        {"MaxOP", {"Максимален осигурителен доход", N, false, "#,##0.00"}},
        {"KID_ID", {"НКИД", L, true, "", "Kid"}},
        {"NKP_ID", {"НКПД", L, true, "", "Nkp"}},
        {"IsSystem", {"Системен", C}},
        {"IsMonthly", {"Месечен", C}},
        {"LowerBound", {"От сума", N, false, "#,##0.00"}},
        {"UpperBound", {"До сума", N, false, "#,##0.00"}},
        {"SumToAdd", {"Сума за добавяне", N, false, "#,##0.00"}},
        {"LabourCategory_ID", {"Категория труд", L, false, "", "LabourCategories"}},
        {"After60", {"Родени след 1959 г.", C}},
        {"PaymentType_ID", {"Код за вид плащане", L, false, "", "PaymentTypes"}},
        {"DeclColName", {"Колона в декларацията", T}},
        {"IsTaxable", {"Облагаема", C}},
        {"Type", {"Вид", N}},
        {"IsSocialExp", {"Социален разход", C}},
        {"IsDodTaxed", {"Облагаема с ДДФЛ", C}},
        {"IsPrcWorkedTime", {"Пропорционално на отработеното време", C}},
        {"IsTracked", {"Проследява се", C}},
        {"SkipHolCalc", {"Без изчисление за празници", C}},
        {"IsNightWork", {"Нощен труд", C}},
        {"PLedgerCol_ID", {"Колона в дневника за покупки", L, false, "", "PLedgerCols"}},
        {"SLedgerCol_ID", {"Колона в дневника за продажби", L, false, "", "SLedgerCols"}},
        {"PrintName", {"Име за печат", T}},
        {"VatRate", {"Ставка на ДДС", N, false, "#,##0.00"}},
        {"IsIntrastat", {"Интрастат", C}},
        {"SupplType163a", {"Вид доставка по чл. 163а", N}},
        {"Country_ID", {"Държава", L, false, "", "Countries"}},
        {"TaxGroup", {"Данъчна група", N}},
        {"Date_", {"Дата", D, true, "dd.mm.yyyy"}},
        {"SeqNo", {"Пореден номер", N}},
        {"GrpName", {"Група", T}},
        {"Amount", {"Сума", N, true, "#,##0.00"}},
        {"Price", {"Цена", N, false, "#,##0.00"}},
        {"Note", {"Забележка", T}},
        {"Term", {"Условие", T}},
        {"CodeA", {"Код A", T, true}},
        {"CodeB", {"Код B", N}},
        {"Certificate", {"Свидетелство", T}},
        {"RegNo", {"Регистрационен номер", T}},
        {"Template", {"Шаблон", T}},
        {"Modulo", {"Стъпка", N}},
        {"Reminder", {"Остатък", N}},
        {"Direction", {"Посока", L, false, "", "", "1=Нагоре|2=Надолу|3=Към най-близкото"}},
        {"IsVatIncluded", {"С ДДС", C}},
        {"LinkURL", {"Връзка", T}},
        {"SrcURL", {"Източник", T}},
        {"FormatJson", {"Формат", T}},
        {"NamePrefix", {"Вид", L}},
        {"Municipality", {"Община", T}},
        {"Region", {"Област", T}},
        {"PostalCode", {"Пощенски код", T}},
        {"Parent_ID", {"Към населено място", L, false, "", "Cities"}},
        {"City_ID", {"Населено място", L, true, "", "Cities"}},
        {"TariffPrc", {"Мито (%)", N, false, "#,##0.00"}},
        {"Address", {"Адрес", T}},
        {"CgStore_ID", {"Склад", L, false, "", "CgStore"}},
        {"IsEuMember", {"Член на ЕС", C}},
        {"EmpPrc", {"За сметка на служителя (%)", N, false, "#,##0.00##"}},
        {"OwnerPrc", {"За сметка на работодателя (%)", N, false, "#,##0.00##"}},
        {"Tax_ID", {"Осигуровка", L, true, "", "Taxes"}},
        {"OwnCg_ID", {"Фирма", EditorKind::None}},
    };
    return m;
}

// What a field of one kind offers beside the shared description.
const char* fixedValuesOf(int32_t kind, const std::string& field) {
    // A non-null result turns the field into a drop-down in FlatColumns and wins over the map in
    // FlatColumnLists. For example, "Type" is a number in the map, but under kind 25 it becomes a
    // combo with three values.
    if (field == "NamePrefix" && kind == 52) return "гр.|с.|в.с.|к.к.|т.ц.|лет.|м.|с.ман.";
    if (field == "NamePrefix" && kind == 53) return "ул.|бул.|жк|кв.|пл.|м.|мах.|в.з.|парк";
    if (field == "Type" && kind == 25) return "1=Покупки|2=Продажби|3=Покупки и продажби";
    if (field == "Type" && kind == 26) return "1=Официален празник|2=Почивен ден|3=Работен ден";
    // Null means the kind has no override for this field.
    return nullptr;
}

// Trims spaces only, keeps empty parts and gives nothing for empty text. For example, split("Code,
// Name", ",") gives {"Code", "Name"}, and "a||b" split on "|" gives {"a", "", "b"}.
std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(by, start);
        std::string part =
            text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        out.push_back(part);
        if (at == std::string::npos) break;
        // Steps past the whole separator, so separators longer than one character work too.
        start = at + by.size();
    }
    return out;
}

}  // namespace

// Built once and indexed by group.
const std::vector<std::string>& FlatGroupCaptions() {
    static const std::vector<std::string> g = {"Търговска система",  "Счетоводство", "Интрастат",
                                               "Дълготрайни активи", "ТРЗ",          "Организация"};
    return g;
}

const std::vector<FlatKind>& FlatKinds() {
    return kKinds;
}

// Null for any number outside the table, negative ones included.
const FlatKind* FindFlatKind(int32_t Kind) {
    if (Kind < 0 || Kind >= static_cast<int32_t>(kKinds.size())) return nullptr;
    return &kKinds[static_cast<size_t>(Kind)];
}

std::string FlatKindCaption(int32_t Kind) {
    // Split once; the caption list must hold one entry per kind, in order, for the index to match.
    static const std::vector<std::string> captions = split(kCaptions, "|");
    // An unknown kind gives an empty caption.
    if (Kind < 0 || Kind >= static_cast<int32_t>(captions.size())) return {};
    return captions[static_cast<size_t>(Kind)];
}

// An unknown kind gives no fields.
std::vector<std::string> FlatFields(int32_t Kind) {
    const FlatKind* k = FindFlatKind(Kind);
    return k ? split(k->Fields, ",") : std::vector<std::string>{};
}

bool FlatReadOnly(int32_t Kind) {
    // A fixed list of kinds, independent of the table.
    for (int32_t k : {0, 5, 13, 21, 28, 29, 35})
        if (k == Kind) return true;
    return false;
}

std::string FlatChangeScreen(int32_t Kind) {
    const FlatKind* k = FindFlatKind(Kind);
    // The second number is preferred when it is nonzero. An unknown kind, or one with both numbers
    // zero, gives "ctxFlat".
    if (k && k->SecondRight) return std::to_string(k->SecondRight);
    if (k && k->FirstRight) return std::to_string(k->FirstRight);
    return "ctxFlat";
}

std::string FlatFieldCaption(int32_t Kind, const std::string& Field) {
    (void)Kind;
    // The caption is the same for every kind; a field the map lacks returns its own name.
    auto it = fieldInfos().find(Field);
    return it == fieldInfos().end() ? Field : it->second.Caption;
}

std::vector<ColumnDecl> FlatColumns(int32_t Kind) {
    std::vector<ColumnDecl> out;
    for (const std::string& f : FlatFields(Kind)) {
        auto it = fieldInfos().find(f);
        // A field the map does not describe becomes an editable text column captioned by its name.
        if (it == fieldInfos().end()) {
            out.push_back(Column(f, f, EditorKind::Text));
            continue;
        }
        const FieldInfo& info = it->second;
        EditorKind editor = info.Editor;
        if (fixedValuesOf(Kind, f)) editor = EditorKind::Combo;
        // A field whose editor is None is shown but cannot be edited.
        ColumnDecl c = Column(f, info.Caption, editor, editor != EditorKind::None, info.Format);
        // Settlements and streets may go without a code.
        c.Required = info.Required && !(f == "Code" && (Kind == 52 || Kind == 53));
        // SingleCheck goes to the default flags alone, IsDef or IsDefault.
        c.SingleCheck = f == "IsDef" || f == "IsDefault";
        out.push_back(std::move(c));
    }
    // These bound columns always follow the visible ones and are added even for a kind with no
    // fields, such as kind 9.
    std::vector<std::string> hidden = {"ID", "CU", "CD", "LU", "LD"};
    if (Kind == 52) hidden.emplace_back("SettlementType");
    if (Kind == 53) hidden.emplace_back("StreetType");
    for (const std::string& h : hidden)
        out.push_back(Bound(h, h, false));
    return out;
}

std::vector<FlatColumnList> FlatColumnLists(int32_t Kind) {
    std::vector<FlatColumnList> out;
    for (const std::string& f : FlatFields(Kind)) {
        // A per-kind list comes first. For kind 52, NamePrefix takes its fixed values here, while
        // Country_ID and Parent_ID take the "Countries" and "Cities" reference sets below.
        if (const char* fixed = fixedValuesOf(Kind, f)) {
            out.push_back({f, {}, fixed});
            continue;
        }
        auto it = fieldInfos().find(f);
        // Fields the map lacks, and fields with neither a reference set nor fixed values, get no
        // list.
        if (it == fieldInfos().end()) continue;
        if (*it->second.Reference)
            out.push_back({f, it->second.Reference, {}});
        else if (*it->second.Fixed)
            out.push_back({f, {}, it->second.Fixed});
    }
    return out;
}

std::vector<std::string> FlatUniqueFields(int32_t Kind) {
    // The fields whose values together must identify one row of the kind; most kinds have none.
    switch (Kind) {
        case 14:
            return {"Code", "FD"};
        case 15:
            return {"CodePrefix", "CodeSuffix", "FD"};
        case 17:
            return {"Year", "Month"};
        case 19:
            return {"KID_ID", "NKP_ID", "FD"};
        case 32:
            return {"FD", "Tax_ID"};
        case 43:
            return {"CodeA", "CodeB"};
        case 52:
            // These are the same four names CourierMerge folds to match a courier settlement, plus
            // the country.
            return {"Name", "NamePrefix", "Municipality", "Region", "Country_ID"};
        case 53:
            // These are the same fields CourierMerge folds to match a courier street, with the
            // city given by its key.
            return {"Name", "NamePrefix", "City_ID"};
        default:
            return {};
    }
}

}  // namespace PeltaNom15
