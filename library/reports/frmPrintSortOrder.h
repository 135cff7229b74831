// The group order of a printed price list ("Подредба", "Групи при печат"):
// the product groups of the report's rows with their print order, and the
// order of the rows within a group. OK numbers every row's SeqNo anew.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/IZonTerminate.h"
#include "library/frame/Forms.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

class frmPrintSortOrder final : public LibForm, public IZonTerminate {
public:
    static constexpr int32_t kByRowNo = 1;     // "No. по ред"
    static constexpr int32_t kByItemCode = 2;  // "Код на продукт"
    static constexpr int32_t kByItemName = 3;  // "Име на продукт"

    // The report's rows (DimValueName, RowNo, ItemCode, ItmName, SeqNo): their
    // groups in the order the rows print, numbered 1, 2, ...
    void Init(const RecordsetRef& Rows);
    // "Подредба групи": DimValueName and SeqNo ("#,##0"), one row per group.
    RecordsetRef Groups() const { return m_rsGroups; }
    void SetGroupOrder(const std::string& Group, int32_t SeqNo);
    // "Подредба редове", "Колона:".
    void SetRowOrder(int32_t Column) { m_lRowOrder = Column; }
    // Every row gets its SeqNo: groups in their order, rows within a group
    // by the column chosen.
    bool OK();

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    RecordsetRef m_rsRows;
    RecordsetRef m_rsGroups;
    int32_t m_lRowOrder = kByRowNo;
};

}  // namespace PeltaNom15
