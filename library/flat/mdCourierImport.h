// The merge of a courier's settlements and streets into what the database
// holds of a country: each courier row is matched to an existing row (by
// the courier's code kept from an earlier import, else by its names through
// quoted filters) or becomes a new row, and every row gets the courier's
// code. The recordsets are those of "GetNomImportFromCourierService"; the
// merge leaves them with pending rows for "UpdNomImportFromCourierService".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "library/contracts/Extenders.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

// The kinds a courier code belongs to: the flat kinds of settlements and
// of streets and quarters.
inline constexpr int32_t kCourierNomCity = 52;
inline constexpr int32_t kCourierNomStreet = 53;

struct CourierMergeCounts {
    int64_t Matched = 0;
    int64_t Added = 0;
};

class CourierMerge {
public:
    CourierMerge(RecordsetRef Cities, RecordsetRef Streets, RecordsetRef Codes,
                 std::string CourierID, std::string CountryID);

    // One courier settlement (the recordset stands on it).
    void AddCity(pelta::Recordset& Courier);
    // Once every settlement is in: the new cities' parents, the courier's
    // ParentId mapped through its codes to a city's key (never copied raw).
    void LinkParents();
    // One courier street or quarter; one of a settlement the courier did
    // not list is skipped.
    void AddStreet(pelta::Recordset& Courier);
    // The courier's codes of every city and street met, those not kept yet.
    void AddCodes();

    const CourierMergeCounts& Cities() const noexcept { return m_tCities; }
    const CourierMergeCounts& Streets() const noexcept { return m_tStreets; }
    int64_t CodesAdded() const noexcept { return m_lCodesAdded; }
    // The key of the city of a courier identifier; empty when not met.
    std::string CityOf(const std::string& CourierID) const;

private:
    std::string pvKept(int32_t NomType, const std::string& Code) const;
    std::string pvFindCity(pelta::Recordset& Courier);
    std::string pvFindStreet(const std::string& CityKey, const std::string& Name,
                             const std::string& Prefix);

    RecordsetRef m_rsCities, m_rsStreets, m_rsCodes;
    RecordsetRef m_rsOldCities, m_rsOldStreets;  // as the database held them
    // Their folded names: a courier row none of them bears is not looked
    // for by a condition at all (most of a first import).
    std::unordered_set<std::string> m_oOldCityNames, m_oOldStreetNames;
    std::string m_sCourierID, m_sCountryID;
    // Courier codes: kept ones by kind and code, and those met now.
    std::map<std::pair<int32_t, std::string>, std::string> m_oKept;
    std::unordered_map<std::string, std::string> m_oCityOf;    // courier id -> city key
    std::unordered_map<std::string, std::string> m_oStreetOf;  // courier id -> street key
    std::unordered_map<std::string, std::string> m_oParentOf;  // new city key -> courier ParentId
    // New rows of this import by their folded names, so a repeat in the
    // courier's own lists adds nothing twice.
    std::unordered_map<std::string, std::string> m_oNewCities, m_oNewStreets;
    CourierMergeCounts m_tCities, m_tStreets;
    int64_t m_lCodesAdded = 0;
};

}  // namespace PeltaNom15
