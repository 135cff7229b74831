// One working period: its name, the span of dates (two date-offset editors)
// and its rules per functionality, document type, object and user group.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmLocksDetails final : public cDetailFrame {
public:
    frmLocksDetails();

    // The thirteen operations of the permission masks.
    static constexpr int32_t kFullMask = 8191;

    IGridExtender* RulesGrid() const noexcept { return m_oGridExt.get(); }
    IDateOffsetExtender* FromDate() const noexcept { return m_oFromExt.get(); }
    IDateOffsetExtender* ToDate() const noexcept { return m_oToExt.get(); }
    void Terminate() override;

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsModified() override;
    bool pvIsCorrect() override;
    void pvUpload() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    bool pvExecute(int32_t CommandID) override;

    void m_oGridExt_BeforeUpdate(bool& Cancel);
    void m_oGridExt_BeforeInitComboColumn(const std::string& Column);
    void m_oGridExt_BeforeShowSelector(const std::string& Column, bool& Cancel);
    void m_oGridExt_AddFromSelector(const pelta::Variant& Selection);
    void m_oGridExt_FetchData(const pelta::Variant& Bookmark, const std::string& Column,
                              pelta::Variant& Value);
    void pvObjectList();

    pelta::Ref<IGridExtender> m_oGridExt;
    pelta::Ref<IDateOffsetExtender> m_oFromExt;
    pelta::Ref<IDateOffsetExtender> m_oToExt;
    RecordsetRef m_rsRows;
    // A copy being made (318): the head's fields and the rules' rows.
    struct CopySource {
        std::vector<std::pair<std::string, pelta::Variant>> Head;
        std::vector<std::vector<std::pair<std::string, pelta::Variant>>> Rows;
    };
    std::optional<CopySource> m_oCopy;
};

}  // namespace PeltaNom15
