// The group order of a printed price list ("Подредба", "Групи при печат"):
// the product groups of the report's rows with their print order, and the
// order of the rows within a group. OK numbers every row's SeqNo anew. The
// dialog is shown modally from the printed price lists' screen; the order
// chosen is kept there and given to the rows of every later run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    static constexpr const char* kCaption = "Подредба";

    // The report's rows (DimValueName, RowNo, ItemCode, ItmName, SeqNo): their
    // groups in the order the rows print, numbered 1, 2, ...
    void Init(const RecordsetRef& Rows);
    // "Подредба групи": DimValueName and SeqNo ("#,##0"), one row per group.
    RecordsetRef Groups() const { return m_rsGroups; }
    void SetGroupOrder(const std::string& Group, int32_t SeqNo);
    // "Подредба редове", "Колона:".
    void SetRowOrder(int32_t Column) { m_lRowOrder = Column; }
    int32_t RowOrder() const { return m_lRowOrder; }
    // The groups by their order.
    std::vector<std::string> GroupOrder() const;
    // Every row gets its SeqNo: groups in their order, rows within a group
    // by the column chosen.
    bool OK();

    // Shows the dialog modally over `Rows` with the groups titled
    // `GroupTitle`; on OK the rows are numbered and True answered.
    bool Choose(const RecordsetRef& Rows, const std::string& GroupTitle, int32_t RowOrder);

    IFormExtender* FormExtender() const noexcept { return m_oForm.get(); }

    void QueryTerminate(bool& Cancel) override { (void)Cancel; }
    void Terminate() override;

private:
    bool pvInit(const std::string& GroupTitle);
    void m_oFooterExt_Click(int32_t Button);
    void pvPlaceGroup();

    pelta::Ref<IFormExtender> m_oForm;
    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IFooterExtender> m_oFooterExt;
    RecordsetRef m_rsRows;
    RecordsetRef m_rsGroups;
    int32_t m_lRowOrder = kByRowNo;
};

// Numbers the rows' SeqNo: the groups named in `Groups` first, in that order,
// then the others in the order of their first row; within a group the rows
// by `RowOrder` (the constants of frmPrintSortOrder), then by RowNo.
void NumberPrintRows(const RecordsetRef& Rows, const std::vector<std::string>& Groups,
                     int32_t RowOrder);

}  // namespace PeltaNom15
