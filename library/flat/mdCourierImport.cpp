/*
 * Places each courier settlement and street on a row key: a key kept from an earlier import's code
 * rows comes first, then a row with the same case-folded names, and only then a new row with a new
 * GUID. The old rows' folded names sit in sets, so a filter on an old recordset runs only when a
 * name could match. AddCity must run for every settlement before LinkParents and AddStreet, since
 * both look up courier city ids in m_oCityOf. AddCodes runs last and records a code for every row
 * met. Every write stays pending in the recordsets passed in.
 */
#include "library/flat/mdCourierImport.h"

#include "library/flat/ctxFlat.h"
#include "library/frame/mdFilter.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/guid.h"
#include "platform/data/collation.h"
#include "platform/data/criteria.h"

namespace PeltaNom15 {

namespace {

// A condition on a text column: the text as one quoted literal, an empty
// text as a blank value.
std::string Equals(std::string_view Field, const std::string& Text) {
    // An empty text matches the null that AddCity and AddStreet store for an empty text, so a
    // lookup also finds rows written this way.
    if (Text.empty()) return std::string(Field) + " = NULL";
    return FilterEquals(Field, Text);
}

// Case-folds each part and ends it with '\x01', so ("ab", "c") and ("a", "bc") give different keys
// and an empty part still keeps its place.
std::string Folded(std::initializer_list<std::string_view> Parts) {
    std::string key;
    for (std::string_view p : Parts) {
        pelta::foldCaseAppend(p, key);
        key += '\x01';
    }
    return key;
}

// A column the recordset lacks reads as empty text, so a courier answer without, say, "Region"
// still folds and compares.
std::string Text(pelta::Recordset& Rs, std::string_view Field) {
    return Rs.fieldIndex(Field) < 0 ? std::string() : C2Str(Rs.value(Field));
}

}  // namespace

CourierMerge::CourierMerge(RecordsetRef Cities, RecordsetRef Streets, RecordsetRef Codes,
                           std::string CourierID, std::string CountryID)
    : m_rsCities(std::move(Cities)),
      m_rsStreets(std::move(Streets)),
      m_rsCodes(std::move(Codes)),
      m_sCourierID(std::move(CourierID)),
      m_sCountryID(std::move(CountryID)) {
    // The old rows are taken before any row is added, so pvFindCity and pvFindStreet search only
    // what existed before this merge.
    m_rsOldCities = RowsWhere(m_rsCities, "");
    m_rsOldStreets = RowsWhere(m_rsStreets, "");
    auto& c = *m_rsOldCities;
    // The count is checked before moveFirst so an empty recordset is never walked.
    if (c.recordCount() > 0)
        for (c.moveFirst(); !c.eof(); c.moveNext())
            m_oOldCityNames.insert(Folded({Text(c, "Name"), Text(c, "NamePrefix"),
                                           Text(c, "Municipality"), Text(c, "Region")}));
    auto& s = *m_rsOldStreets;
    if (s.recordCount() > 0)
        for (s.moveFirst(); !s.eof(); s.moveNext())
            m_oOldStreetNames.insert(
                Folded({Text(s, "City_ID"), Text(s, "Name"), Text(s, "NamePrefix")}));
    // Each (NomType, Code) pair maps to Nom_ID; when two code rows share a pair, the last one read
    // wins.
    if (m_rsCodes->recordCount() > 0)
        for (m_rsCodes->moveFirst(); !m_rsCodes->eof(); m_rsCodes->moveNext())
            m_oKept[{C2Lng(m_rsCodes->value("NomType")), C2Str(m_rsCodes->value("Code"))}] =
                C2Str(m_rsCodes->value("Nom_ID"));
}

// Empty when no earlier import kept this code for this kind.
std::string CourierMerge::pvKept(int32_t NomType, const std::string& Code) const {
    auto it = m_oKept.find({NomType, Code});
    return it == m_oKept.end() ? std::string() : it->second;
}

std::string CourierMerge::CityOf(const std::string& CourierID) const {
    auto it = m_oCityOf.find(CourierID);
    return it == m_oCityOf.end() ? std::string() : it->second;
}

std::string CourierMerge::pvFindCity(pelta::Recordset& Courier) {
    const std::string name = Text(Courier, "Name"), prefix = Text(Courier, "NamePrefix"),
                      municipality = Text(Courier, "Municipality"),
                      region = Text(Courier, "Region");
    // This import's new cities are checked first, then the old names' set; the filter runs only on
    // a hit in that set, so a first import never filters.
    const std::string folded = Folded({name, prefix, municipality, region});
    if (auto it = m_oNewCities.find(folded); it != m_oNewCities.end()) return it->second;
    if (!m_oOldCityNames.count(folded)) return {};
    m_rsOldCities->setFilter(Equals("Name", name) + " AND " + Equals("NamePrefix", prefix) +
                             " AND " + Equals("Municipality", municipality) + " AND " +
                             Equals("Region", region));
    std::string key;
    // When several old rows bear the same names, the first in recordset order is taken.
    if (m_rsOldCities->recordCount() > 0) {
        m_rsOldCities->moveFirst();
        key = C2Str(m_rsOldCities->value("ID"));
    }
    // The filter is cleared so the next lookup starts from every old row.
    m_rsOldCities->clearFilter();
    return key;
}

void CourierMerge::AddCity(pelta::Recordset& Courier) {
    const std::string courierID = Text(Courier, "ID");
    // A courier id already mapped is skipped and not counted again.
    if (courierID.empty() || m_oCityOf.count(courierID)) return;
    std::string key = pvKept(kCourierNomCity, courierID);
    // A kept code overrides any name match, even when the names have changed since.
    if (key.empty()) key = pvFindCity(Courier);
    if (!key.empty()) {
        ++m_tCities.Matched;
        m_oCityOf[courierID] = key;
        return;
    }
    const std::string prefix = Text(Courier, "NamePrefix");
    key = pelta::newGuidString();
    auto& rs = *m_rsCities;
    rs.addNew();
    rs.setValue("ID", pelta::Variant(key));
    // Columns the cities recordset lacks are skipped.
    auto put = [&](const char* Field, const pelta::Variant& Value) {
        if (rs.fieldIndex(Field) >= 0) rs.setValue(Field, Value);
    };
    auto putText = [&](const char* Field, const std::string& Value) {
        put(Field, Value.empty() ? pelta::Variant::null() : pelta::Variant(Value));
    };
    putText("Code", Text(Courier, "Code"));
    putText("EKNM", Text(Courier, "EKNM"));
    putText("Name", Text(Courier, "Name"));
    putText("NamePrefix", prefix);
    // The settlement type is worked out from the prefix by ctxFlat::SettlementType.
    put("Type", pelta::Variant(ctxFlat::SettlementType(prefix)));
    put("IsActive", pelta::Variant(true));
    put("Country_ID", pelta::Variant(m_sCountryID));
    putText("Municipality", Text(Courier, "Municipality"));
    putText("Region", Text(Courier, "Region"));
    putText("PostalCode", Text(Courier, "PostalCode"));
    rs.update();
    ++m_tCities.Added;
    m_oCityOf[courierID] = key;
    // A later courier row with the same names but another id then finds this key in pvFindCity and
    // counts as Matched.
    m_oNewCities[Folded({Text(Courier, "Name"), prefix, Text(Courier, "Municipality"),
                         Text(Courier, "Region")})] = key;
    // Only new cities get a parent; a matched city's Parent_ID is left as it is.
    if (const std::string parent = Text(Courier, "ParentId"); !parent.empty())
        m_oParentOf[key] = parent;
}

void CourierMerge::LinkParents() {
    if (m_oParentOf.empty()) return;
    // Every row, not the pending ones alone: a change under a filter of
    // pending rows would weigh the filter again for each.
    auto& rs = *m_rsCities;
    rs.clearFilter();
    if (rs.recordCount() > 0)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // Rows whose key is not a new city with a courier parent are passed over.
            auto it = m_oParentOf.find(C2Str(rs.value("ID")));
            if (it == m_oParentOf.end()) continue;
            // A parent the courier did not list stays unknown.
            const std::string parent = CityOf(it->second);
            // A parent that is the city itself is skipped as well.
            if (parent.empty() || parent == it->first) continue;
            rs.setValue("Parent_ID", pelta::Variant(parent));
            rs.update();
        }
}

std::string CourierMerge::pvFindStreet(const std::string& CityKey, const std::string& Name,
                                       const std::string& Prefix) {
    // Streets fold on the city key, not its name, so equal street names in two settlements stay
    // apart.
    const std::string folded = Folded({CityKey, Name, Prefix});
    if (auto it = m_oNewStreets.find(folded); it != m_oNewStreets.end()) return it->second;
    if (!m_oOldStreetNames.count(folded)) return {};
    m_rsOldStreets->setFilter("City_ID = " + pelta::criteriaLiteral(CityKey) + " AND " +
                              Equals("Name", Name) + " AND " + Equals("NamePrefix", Prefix));
    std::string key;
    if (m_rsOldStreets->recordCount() > 0) {
        m_rsOldStreets->moveFirst();
        key = C2Str(m_rsOldStreets->value("ID"));
    }
    m_rsOldStreets->clearFilter();
    return key;
}

void CourierMerge::AddStreet(pelta::Recordset& Courier) {
    const std::string courierID = Text(Courier, "ID");
    const std::string city = CityOf(Text(Courier, "CityId"));
    // A street whose CityId AddCity did not map has no city key, so it is skipped without a count.
    if (courierID.empty() || city.empty() || m_oStreetOf.count(courierID)) return;
    const std::string name = Text(Courier, "Name"), prefix = Text(Courier, "NamePrefix");
    std::string key = pvKept(kCourierNomStreet, courierID);
    if (key.empty()) key = pvFindStreet(city, name, prefix);
    if (!key.empty()) {
        ++m_tStreets.Matched;
        m_oStreetOf[courierID] = key;
        return;
    }
    int32_t type = C2Lng(Courier.value("Type"));
    // Any courier type other than 1 or 2 is replaced by the type ctxFlat::StreetType derives from
    // the prefix.
    if (type != 1 && type != 2) type = ctxFlat::StreetType(prefix);
    key = pelta::newGuidString();
    auto& rs = *m_rsStreets;
    rs.addNew();
    rs.setValue("ID", pelta::Variant(key));
    const std::string code = Text(Courier, "Code");
    // The streets recordset is written without column checks, so it must have every one of these
    // columns.
    rs.setValue("Code", code.empty() ? pelta::Variant::null() : pelta::Variant(code));
    rs.setValue("Name", pelta::Variant(name));
    rs.setValue("NamePrefix", prefix.empty() ? pelta::Variant::null() : pelta::Variant(prefix));
    rs.setValue("Type", pelta::Variant(type));
    rs.setValue("IsActive", pelta::Variant(true));
    rs.setValue("City_ID", pelta::Variant(city));
    rs.update();
    ++m_tStreets.Added;
    m_oStreetOf[courierID] = key;
    m_oNewStreets[Folded({city, name, prefix})] = key;
}

void CourierMerge::AddCodes() {
    // Every mapped row gets a code row, matched ones as well as new ones.
    auto add = [this](int32_t NomType, const std::unordered_map<std::string, std::string>& Met) {
        for (const auto& [code, key] : Met) {
            if (!pvKept(NomType, code).empty()) continue;
            auto& rs = *m_rsCodes;
            rs.addNew();
            rs.setValue("ID", pelta::Variant(pelta::newGuidString()));
            rs.setValue("Code", pelta::Variant(code));
            rs.setValue("CourierCg_ID", pelta::Variant(m_sCourierID));
            rs.setValue("NomType", pelta::Variant(NomType));
            rs.setValue("Nom_ID", pelta::Variant(key));
            rs.update();
            // Adding the pair to m_oKept means a second call adds no duplicate code rows.
            m_oKept[{NomType, code}] = key;
            ++m_lCodesAdded;
        }
    };
    add(kCourierNomCity, m_oCityOf);
    add(kCourierNomStreet, m_oStreetOf);
}

}  // namespace PeltaNom15
