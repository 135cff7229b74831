// One value of a dimension's list: its code and names, whether it is active
// and the default of its list, its parent among the list's values, its place
// and note, and how many products and partners carry it; its side tree shows
// those products and those partners. Opened by the dimensions screen and by
// the selector of a dimension's values, which it refreshes after a save.
#pragma once

#include <string>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmDimValuesDetails final : public cDetailFrame {
public:
    frmDimValuesDetails();

    static constexpr const char* kCaption = "Стойност на дименсия";

    // The dimension whose list a new value joins; set before showing.
    void SetDimension(const std::string& DimensionID) { m_sDimID = DimensionID; }
    const std::string& Dimension() const noexcept { return m_sDimID; }
    ITreeExtender* ListsTree() const noexcept { return m_oTreeExt.get(); }

    void Terminate() override;

    static constexpr const char* kItemsNode = "#1";
    static constexpr const char* kPartnersNode = "#2";

private:
    bool pvInitForm() override;
    void pvNodeActivate(const std::string& Key);
    void pvWriteFetchRequest(pelta::PropertyBag& Request) override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvNewRecord() override;
    void pvFillControls() override;
    bool pvIsCorrect() override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    SaveRefusal pvSaveRefused(pelta::PropertyBag& Response, pelta::PropertyBag& Request,
                              int32_t Attempt) override;

    std::string m_sDimID;
    std::string m_sListID;    // the list of the dimension answered
    RecordsetRef m_rsValues;  // the values of the list: the parents offered
    pelta::Ref<ITreeExtender> m_oTreeExt;
    pelta::Ref<ISplitterExtender> m_oSplitterExt;
};

}  // namespace PeltaNom15
