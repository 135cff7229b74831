// Demo business partners: types, dimensions with values, and partners with
// valid identification numbers, persons, delivery addresses, bank accounts
// and dimension values. Deterministic like the rest of the demo.
#include "bll/demo/demo_partners.h"

#include "bll/demo/demo.h"
#include "bll/demo/demo_sequence.h"
#include "bll/service.h"
#include "bll/store/database.h"

namespace pelta::bll {

namespace {

// A company registry number of nine digits with its check digit.
std::string companyNumber(DemoSequence& seq) {
    // The first sum uses weights 1..8 and the second uses weights 3..10; the second matters only
    // when the first remainder is 10. Example: digits 12345678 give a = 1+4+9+...+64 = 204, and
    // 204 % 11 = 6, so the result is 123456786.
    std::string d = seq.digits(8);
    int a = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        a += (d[i] - '0') * (i + 1);
        b += (d[i] - '0') * (i + 3);
    }
    int check = a % 11;
    if (check == 10) check = (b % 11) % 10;
    return d + static_cast<char>('0' + check);
}

// A personal number: birth date, a serial and the check digit.
std::string personalNumber(DemoSequence& seq) {
    // Formats a value 0..99 as exactly two digits, so 7 becomes "07".
    auto two = [](int v) {
        return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    };
    // Drawn one by one: the order of the draws is part of the demo.
    const int year = 50 + seq.below(50);
    const int month = 1 + seq.below(12);
    const int day = 1 + seq.below(28);
    const int serial = seq.below(1000);
    // Nine digits: two each for year, month and day, then serial 0..999 as three digits (serial
    // 457 gives "45" then "7").
    const std::string head =
        two(year) + two(month) + two(day) + two(serial / 10) + static_cast<char>('0' + serial % 10);
    static const int kWeights[] = {2, 4, 8, 5, 10, 9, 7, 3, 6};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (head[i] - '0') * kWeights[i];
    // A weighted-sum remainder of 10 is written as check digit 0.
    return head + static_cast<char>('0' + (sum % 11) % 10);
}

// A Bulgarian IBAN with valid check digits.
std::string iban(DemoSequence& seq) {
    // The basic account number is a fixed bank and branch prefix followed by ten drawn digits.
    const std::string bban = "UNCR7000" + seq.digits(10);
    // The check runs over the BBAN followed by the country code and placeholder digits 00. Each
    // letter is replaced by its value, from A=10 to Z=35.
    std::string moved = bban + "BG00", numeric;
    for (char c : moved)
        numeric += (c >= 'A' && c <= 'Z') ? std::to_string(c - 'A' + 10) : std::string(1, c);
    int mod = 0;
    // Reduces the long digit string modulo 97 one digit at a time, so no value exceeds a small
    // int. The check digits are 98 minus the remainder, padded to two digits.
    for (char c : numeric)
        mod = (mod * 10 + (c - '0')) % 97;
    const int check = 98 - mod;
    return "BG" + std::string(check < 10 ? "0" : "") + std::to_string(check) + bban;
}

constexpr const char* kFirst[] = {"Алфа", "Бета",  "Гама",  "Делта", "Омега", "Сигма",
                                  "Вега", "Орион", "Север", "Юг",    "Изток", "Запад"};
constexpr const char* kSecond[] = {"Трейд", "Строй", "Логистик", "Фарма",
                                   "Агро",  "Текс",  "Инвест",   "Маркет"};
constexpr const char* kForm[] = {"ЕООД", "ООД", "АД", "ЕТ"};
constexpr const char* kGiven[] = {"Иван",    "Петър",   "Георги", "Мария",  "Елена",
                                  "Димитър", "Николай", "Анна",   "Стефан", "Весела"};
constexpr const char* kFamily[] = {"Петров",  "Иванов",  "Георгиев", "Димитров",
                                   "Николов", "Стоянов", "Тодоров",  "Христов"};
constexpr const char* kCities[] = {"София", "Пловдив", "Варна", "Бургас", "Русе"};
constexpr const char* kStreets[] = {"Витоша", "Шипка", "Раковски", "Левски", "Христо Ботев"};

// Only the four female given names in kGiven add the feminine ending; any other given name leaves
// the family name as listed.
std::string familyFor(const char* family, const char* given) {
    // A woman's family name ends in "а".
    const std::string g = given;
    const bool woman = g == "Мария" || g == "Елена" || g == "Анна" || g == "Весела";
    return std::string(family) + (woman ? "а" : "");
}

// One statement with its parameters bound by position.
void run(Database& db, const std::string& sql, std::initializer_list<Variant> params) {
    auto st = db.prepare(sql);
    int i = 0;
    for (const Variant& p : params)
        st->bind(++i, p);
    st->step();
}

}  // namespace

void generatePartnersDemo(Database& db, const DemoOptions& o) {
    // The seed is XORed with a constant so this sequence does not start from the same state as one
    // seeded with o.seed itself. Every later key and value depends on the exact order of the seq
    // calls below.
    DemoSequence seq(o.seed ^ 0x9E3779B97F4A7C15ull);
    const ColumnType guid = ColumnType::parse("GUID").value();
    const Date stamp = makeDate(2024, 1, 1, 9, 0, 0);
    const Variant admin(kDemoAdminId);

    auto exec = [&](const std::string& sql, std::initializer_list<Variant> params) {
        run(db, sql, params);
    };

    // Types: the default one first.
    struct Type {
        const char* code;
        const char* name;
        bool isDef;
        std::string id;
    };
    // Type ids are drawn in array order, and the enum below indexes this array, so the two must
    // keep the same order.
    Type types[] = {{"CL", "Клиенти", true, {}},
                    {"SU", "Доставчици", false, {}},
                    {"ST", "Обекти", false, {}},
                    {"NP", "Физически лица", false, {}},
                    {"EM", "Служители", false, {}}};
    for (Type& t : types) {
        t.id = seq.key();
        exec("INSERT INTO nom_cgtypes (ID, Code, Name, IsDef, IsActive) VALUES (?1, ?2, ?3, ?4, 1)",
             {Variant(t.id), Variant(t.code), Variant(t.name), Variant(t.isDef)});
    }
    enum { kClient, kSupplier, kStore, kNatural, kEmployee };

    // Dimensions: a region (one value) and groups (several values).
    const std::string region = seq.key(), groups = seq.key();
    exec(
        "INSERT INTO nom_cgdimensions (ID, Code, Name, ValueType, IsRequired) VALUES "
        "(?1, 'REG', 'Регион', 1, 0)",
        {Variant(region)});
    exec(
        "INSERT INTO nom_cgdimensions (ID, Code, Name, ValueType, IsRequired) VALUES "
        "(?1, 'GRP', 'Групи', 7, 0)",
        {Variant(groups)});
    std::vector<std::string> regionValues, groupValues;
    for (const char* city : kCities) {
        regionValues.push_back(seq.key());
        exec("INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Name) VALUES (?1, ?2, ?3)",
             {Variant(regionValues.back()), Variant(region), Variant(city)});
    }
    for (const char* g : {"Търговци на едро", "Търговци на дребно", "Ключови клиенти"}) {
        groupValues.push_back(seq.key());
        exec("INSERT INTO nom_cgdimvalues (ID, Dimension_ID, Name) VALUES (?1, ?2, ?3)",
             {Variant(groupValues.back()), Variant(groups), Variant(g)});
    }

    auto partner = db.prepare(
        "INSERT INTO nom_contragents (ID, Code, Name, Address, IsActive, TaxNo, Bulstat, "
        "CgType_ID, Phone, Email, PostalCode, PosCards, CreditLimitation, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?14, ?15)");
    auto person = db.prepare(
        "INSERT INTO nom_cgpersons (ID, Cg_ID, Name, Egn, IsActive, IsMol, IsOsp, IsDefMol, "
        "IsDefOsp, IsContact, PhoneMobile, Email, CU, CD, LU, LD) "
        "VALUES (?1, ?2, ?3, ?4, 1, 1, 1, 1, 1, 1, ?5, ?6, ?7, ?8, ?7, ?8)");
    auto address = db.prepare(
        "INSERT INTO nom_cgaddresses (ID, Cg_ID, Name, IsDefault, PostalCode) "
        "VALUES (?1, ?2, ?3, 1, ?4)");
    auto account = db.prepare(
        "INSERT INTO nom_cgbankaccounts (ID, Cg_ID, Name, AccountCode, BankCode, CurrencyCode) "
        "VALUES (?1, ?2, ?3, ?4, 'UNCRBGSF', 'BGN')");
    auto link = db.prepare(
        "INSERT INTO nom_cgdimlinks (ID, Cg_ID, Dimension_ID, DimValue_ID) VALUES (?1, ?2, ?3, "
        "?4)");
    auto links = db.prepare(
        "UPDATE nom_contragents SET PrsOsp_ID = ?2, DeliveryAddress_ID = ?3 WHERE ID = ?1");

    // A negative partner count is treated as zero.
    const int count = std::max(0, o.partners);
    for (int i = 0; i < count; ++i) {
        // Within each block of 20: indexes 0-5 and 10-15 are clients, 6-7 and 16-17 suppliers, 8
        // and 18 natural persons, 9 employees and 19 stores. For example, i = 39 is a store and i
        // = 29 an employee.
        const int kind = i % 20 == 19  ? kStore
                         : i % 10 == 8 ? kNatural
                         : i % 10 == 9 ? kEmployee
                         : i % 10 >= 6 ? kSupplier
                                       : kClient;
        const bool individual = kind == kNatural || kind == kEmployee;
        // Given and family names are drawn for every partner, companies included, so these two
        // draws happen whatever the kind.
        const char* given = kGiven[seq.below(10)];
        const char* family = kFamily[seq.below(8)];
        std::string name;
        if (individual) {
            name = std::string(given) + " " + familyFor(family, given);
        } else {
            // Companies cycle through 12 * 8 * 4 = 384 name combinations. For example, i = 13
            // gives n = 13, which picks kFirst[1], kSecond[1] and kForm[0].
            const int combos = 12 * 8 * 4;
            const int n = i % combos;
            name = std::string(kFirst[n % 12]) + " " + kSecond[(n / 12) % 8] + " " +
                   kForm[(n / 96) % 4];
            // A store's name replaces the company name and carries its index i.
            if (kind == kStore)
                name = "Обект " + std::string(kCities[i % 5]) + " " + std::to_string(i);
        }
        // From index 384 on, company names repeat, so the one-based number is appended.
        // Individuals always get it, since their drawn names can repeat.
        if (i >= 12 * 8 * 4 || individual) name += " " + std::to_string(i + 1);
        const std::string id = seq.key();
        // Individuals get a personal number and companies a company number. The value goes into
        // Bulstat and, for companies only, into TaxNo with a BG prefix.
        const std::string bulstat = individual ? personalNumber(seq) : companyNumber(seq);
        const std::string city = kCities[i % 5];
        const std::string addr = "гр. " + city + ", ул. " + kStreets[seq.below(5)] + " " +
                                 std::to_string(1 + seq.below(120));
        // The postal range follows the city index: i % 5 = 2 gives 3000 to 3899.
        const std::string postal = std::to_string(1000 + 1000 * (i % 5) + seq.below(900));
        std::string cards;
        // Partners with i % 7 == 3 (3, 10, 17, ...) get two eight-digit card numbers, each
        // enclosed by \x7F separators; the rest store NULL.
        if (i % 7 == 3) cards = "\x7F" + seq.digits(8) + "\x7F" + seq.digits(8) + "\x7F";

        partner->reset();
        partner->bind(1, Variant(id), guid);
        partner->bindText(2, std::to_string(i + 1));
        partner->bindText(3, name);
        partner->bindText(4, addr);
        // Partners with i % 23 == 22 (22, 45, ...) are written inactive.
        partner->bindInt64(5, i % 23 == 22 ? 0 : 1);
        if (individual)
            partner->bindNull(6);
        else
            partner->bindText(6, "BG" + bulstat);
        partner->bindText(7, bulstat);
        partner->bind(8, Variant(types[kind].id), guid);
        partner->bindText(9, "+359 2 " + seq.digits(7));
        partner->bindText(10, "office" + std::to_string(i + 1) + "@example.bg");
        partner->bindText(11, postal);
        if (cards.empty())
            partner->bindNull(12);
        else
            partner->bindText(12, cards);
        // Only clients get a credit limit: 100000000 times a draw of 1..50. Other kinds store 0,
        // and non-clients draw nothing here.
        partner->bindInt64(13, kind == kClient ? 100000000ll * (1 + seq.below(50)) : 0);
        partner->bind(14, admin, guid);
        partner->bind(15, Variant(stamp));
        partner->step();

        // The address key is drawn before the person key and the person's name draws. Reordering
        // these shifts every key drawn after them.
        std::string prs, adr = seq.key();
        // Stores get no person, so their PrsOsp_ID is written as NULL below.
        if (kind != kStore) {
            prs = seq.key();
            // Individuals are their own contact person and reuse their personal number. Companies
            // get a separately drawn person with a fresh personal number.
            std::string prsName = name;
            if (!individual) {
                const char* g = kGiven[seq.below(10)];
                const char* f = kFamily[seq.below(8)];
                prsName = std::string(g) + " " + familyFor(f, g);
            }
            person->reset();
            person->bind(1, Variant(prs), guid);
            person->bind(2, Variant(id), guid);
            person->bindText(3, prsName);
            person->bindText(4, individual ? bulstat : personalNumber(seq));
            person->bindText(5, "+359 88 " + seq.digits(7));
            person->bindText(6, "person" + std::to_string(i + 1) + "@example.bg");
            person->bind(7, admin, guid);
            person->bind(8, Variant(stamp));
            person->step();
        }
        address->reset();
        address->bind(1, Variant(adr), guid);
        address->bind(2, Variant(id), guid);
        address->bindText(3, addr);
        address->bindText(4, postal);
        address->step();
        // Every third company (i % 3 == 0) gets one bank account, named after the last four
        // characters of its IBAN. Individuals never get one.
        if (!individual && i % 3 == 0) {
            account->reset();
            account->bind(1, Variant(seq.key()), guid);
            account->bind(2, Variant(id), guid);
            const std::string accountNo = iban(seq);
            account->bindText(3, "УниКредит " + accountNo.substr(accountNo.size() - 4) + " BGN");
            account->bindText(4, accountNo);
            account->step();
        }
        // The person and address rows refer to the partner, so they are written after it, and the
        // partner's links back to them are set by this later update.
        links->reset();
        links->bind(1, Variant(id), guid);
        if (prs.empty())
            links->bindNull(2);
        else
            links->bind(2, Variant(prs), guid);
        links->bind(3, Variant(adr), guid);
        links->step();

        auto addLink = [&](const std::string& dim, const std::string& value) {
            link->reset();
            link->bind(1, Variant(seq.key()), guid);
            link->bind(2, Variant(id), guid);
            link->bind(3, Variant(dim), guid);
            link->bind(4, Variant(value), guid);
            link->step();
        };
        // Every partner gets the region value at its city index.
        addLink(region, regionValues[static_cast<size_t>(i % 5)]);
        // Multiples of 3 get group value i % 2. Multiples of 6 are even, so they always pair value
        // 0 with value 2: i = 6 gets values 0 and 2, i = 3 only value 1.
        if (i % 3 == 0) addLink(groups, groupValues[static_cast<size_t>(i % 2)]);
        if (i % 6 == 0) addLink(groups, groupValues[2]);
    }

    // An UPDATE only changes existing setting rows; a name with no row in sys_settings is left
    // unset.
    auto set = db.prepare("UPDATE sys_settings SET Value = ?2 WHERE Name = ?1");
    auto put = [&](const char* name, const std::string& value) {
        set->reset();
        set->bindText(1, name);
        set->bindText(2, value);
        set->step();
    };
    // Stores the ids of three partner types and of the region dimension, taken from the arrays
    // filled above.
    put("CgTypeNaturalPerson_ID", types[kNatural].id);
    put("CgTypeEmployee_ID", types[kEmployee].id);
    put("CgTypeStore_ID", types[kStore].id);
    put("DefCgDimension_ID", region);

    // Operators may open partners, as they may open currency rates.
    exec(
        "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) "
        "SELECT ID, 'ctxContragents', ?1 FROM sec_groups WHERE Name = 'Operators'",
        {Variant(rights::OpenDetails)});
}

void generatePartnerReferencesDemo(Database& db, const DemoOptions& o) {
    // Uses a seed of its own, so these reference rows do not shift the draws of
    // generatePartnersDemo. Partners are found here by Code, not by key.
    DemoSequence seq(o.seed ^ 0x5EEDull);
    const ColumnType guid = ColumnType::parse("GUID").value();
    const Variant admin(kDemoAdminId);
    const Date stamp = makeDate(2024, 1, 1, 9, 0, 0);
    auto exec = [&](const std::string& sql, std::initializer_list<Variant> params) {
        run(db, sql, params);
    };

    struct Country {
        const char* code;
        const char* name;
        bool eu;
    };
    std::string bulgaria;
    // The first country's key becomes `bulgaria`. Only that country is marked default, and it is
    // used as the country of every city and partner below.
    for (const Country& c : {Country{"BG", "България", true}, Country{"GR", "Гърция", true},
                             Country{"RO", "Румъния", true}, Country{"RS", "Сърбия", false}}) {
        const std::string id = seq.key();
        if (bulgaria.empty()) bulgaria = id;
        exec(
            "INSERT INTO nom_countries (ID, Code, Name, IsEuMember, IsDef, CU, CD) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {Variant(id), Variant(c.code), Variant(c.name), Variant(c.eu), Variant(id == bulgaria),
             admin, Variant(stamp)});
    }
    static const char* const kPostal[] = {"1000", "4000", "9000", "8000", "7000"};
    std::vector<std::string> cities;
    // Cities are coded 1..5 in kCities order. Streets of city c are coded c * 10 + s + 1, so the
    // third street of the second city is 13, distinct while a city has fewer than ten streets.
    for (size_t c = 0; c < std::size(kCities); ++c) {
        cities.push_back(seq.key());
        exec(
            "INSERT INTO nom_cities (ID, Code, NamePrefix, Name, Municipality, Region, PostalCode, "
            "SettlementType, Country_ID) VALUES (?1, ?2, 'гр.', ?3, ?3, ?3, ?4, 2, ?5)",
            {Variant(cities.back()), Variant(std::to_string(c + 1)), Variant(kCities[c]),
             Variant(kPostal[c]), Variant(bulgaria)});
        for (size_t s = 0; s < std::size(kStreets); ++s)
            exec(
                "INSERT INTO nom_streets (ID, Code, NamePrefix, Name, City_ID) "
                "VALUES (?1, ?2, 'ул.', ?3, ?4)",
                {Variant(seq.key()), Variant(std::to_string(c * 10 + s + 1)), Variant(kStreets[s]),
                 Variant(cities.back())});
    }
    int n = 0;
    for (const char* position : {"Управител", "Счетоводител", "Търговски представител"})
        exec("INSERT INTO nom_positions (ID, Code, Name) VALUES (?1, ?2, ?3)",
             {Variant(seq.key()), Variant(std::to_string(++n)), Variant(position)});

    struct Programme {
        const char* code;
        const char* name;
        int type;
        std::string id;
    };
    Programme programmes[] = {{"LOY", "Точки за отстъпка", 1, {}},
                              {"CAT", "Точки за продукти по каталог", 2, {}},
                              {"VOU", "Ваучери за отстъпка", 3, {}}};
    for (Programme& p : programmes) {
        p.id = seq.key();
        exec(
            "INSERT INTO nom_bonuses (ID, Code, Name, BonusType, CU, CD) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {Variant(p.id), Variant(p.code), Variant(p.name), Variant(p.type), admin,
             Variant(stamp)});
    }
    // Discount schemas already present without a code get their rowid as text.
    exec("UPDATE nom_discountschemas SET Code = CAST(rowid AS TEXT) WHERE Code IS NULL", {});

    // The first partner is the own company; its persons are the own persons.
    exec(
        "UPDATE sys_settings SET Value = (SELECT ID FROM nom_contragents WHERE Code = '1') "
        "WHERE Name = 'OwnCg_ID'",
        {});
    // Country and settlement of the address; clients buy by the default
    // price list, every fourth with the discount schema, every fifth in the
    // first programme with points.
    auto partner = db.prepare(
        "UPDATE nom_contragents SET Country_ID = ?2, City_ID = ?3, PriceList_ID = ?4, "
        "Disc_ID = ?5, Bonus_ID = ?6 WHERE Code = ?1");
    // The default price list is read from DefPriceList_ID. If the setting is missing or NULL,
    // clients get a NULL price list.
    const Variant priceList = [&] {
        auto st = db.prepare("SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'");
        return st->step() && !st->isNull(0) ? Variant(std::string(st->text(0))) : Variant::null();
    }();
    // The first discount schema by rowid, or NULL when there is none.
    const Variant schema = [&] {
        auto st = db.prepare("SELECT ID FROM nom_discountschemas ORDER BY rowid LIMIT 1");
        return st->step() ? Variant(std::string(st->text(0))) : Variant::null();
    }();
    // Inserting through a SELECT takes the partner id from its Code, so no row is written when no
    // partner has that code.
    auto points = db.prepare(
        "INSERT INTO nom_cgbonuses (ID, Cg_ID, Bonus_ID, Points, CU, CD) "
        "SELECT ?1, ID, ?2, ?3, ?4, ?5 FROM nom_contragents WHERE Code = ?6");
    auto attachment = db.prepare(
        "INSERT INTO nom_cgattachments (ID, Cg_ID, SeqNo, MediaFileUrl, MediaFileName, FolderName, "
        "MediaThumbData, IsDef, CU, CD) SELECT ?1, ID, ?2, ?3, ?4, 'Договори', ?5, ?6, ?7, ?8 "
        "FROM nom_contragents WHERE Code = ?9");
    // Runs over the same count and one-based codes as generatePartnersDemo, so each update finds
    // the partner written there; a code with no partner updates nothing.
    const int count = std::max(0, o.partners);
    for (int i = 0; i < count; ++i) {
        const std::string code = std::to_string(i + 1);
        // Matches the kClient choice in generatePartnersDemo: indexes with i % 10 below 6.
        const bool client = i % 10 < 6 && i % 20 != 19;
        partner->reset();
        partner->bindText(1, code);
        partner->bind(2, Variant(bulgaria), guid);
        partner->bind(3, Variant(cities[static_cast<size_t>(i % 5)]), guid);
        partner->bind(4, client ? priceList : Variant::null(), guid);
        // Clients at multiples of 4 get the schema, and those at multiples of 5 get the first
        // programme. So i = 20 gets both and i = 4 only the schema.
        partner->bind(5, client && i % 4 == 0 ? schema : Variant::null(), guid);
        partner->bind(6, client && i % 5 == 0 ? Variant(programmes[0].id) : Variant::null(), guid);
        partner->step();
        if (client && i % 5 == 0) {
            points->reset();
            points->bind(1, Variant(seq.key()), guid);
            points->bind(2, Variant(programmes[0].id), guid);
            // Points grow with the index: i = 10 gets 110.
            points->bind(3, Variant(Decimal(10 * (i + 1))),
                         ColumnType::parse("DECIMAL(18,4)").value());
            points->bind(4, admin, guid);
            points->bind(5, Variant(stamp));
            points->bindText(6, code);
            points->step();
        }
        // Contracts of every sixth partner: the default one carries a
        // thumbnail.
        for (int a = 0; i % 6 == 1 && a < 2; ++a) {
            // The loop runs only when i % 6 == 1 (i = 1, 7, 13, ...), writing sequence numbers 1
            // and 2 with the first marked default.
            attachment->reset();
            attachment->bind(1, Variant(seq.key()), guid);
            attachment->bindInt64(2, a + 1);
            const std::string file = "dogovor-" + code + "-" + std::to_string(a + 1) + ".pdf";
            attachment->bindText(3, "https://files.example.bg/" + file);
            attachment->bindText(4, file);
            // Only the default attachment carries an eight-byte thumbnail blob; the other stores
            // NULL.
            if (a == 0)
                attachment->bind(5, Variant(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
            else
                attachment->bindNull(5);
            attachment->bindInt64(6, a == 0 ? 1 : 0);
            attachment->bind(7, admin, guid);
            attachment->bind(8, Variant(stamp));
            attachment->bindText(9, code);
            attachment->step();
        }
    }
}

}  // namespace pelta::bll
