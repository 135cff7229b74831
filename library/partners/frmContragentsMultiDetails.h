// Several partners edited at once (the partners list's 102 with more than
// one row chosen): one attribute panel of the fields they share, "(Различни)"
// where they differ, and a save that writes to all of them only the fields
// the person changed in this opening.
#pragma once

#include <set>
#include <string>

#include "library/frame/cDetailFrame.h"

namespace PeltaNom15 {

class frmContragentsMultiDetails final : public cDetailFrame {
public:
    frmContragentsMultiDetails();

    // The fields the person changed since the partners were read.
    const std::set<std::string>& Changed() const noexcept { return m_oChanged; }

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    bool pvIsModified() override { return !m_oChanged.empty(); }
    bool pvIsCorrect() override;
    void pvTakeDimensions(pelta::PropertyBag& Response);

    void m_oAttribExt_RowFormat(const std::string& Field, std::string& Text, std::string& Style);
    void m_oAttribExt_AfterUpdate(const std::string& Field);
    // The cities of the chosen country (all of them without one).
    void pvNarrowCities(const std::string& Country);
    void pvNarrowStreets(const std::string& City);
    void m_oAttribExt_ButtonClick(const std::string& Field);
    void Terminate() override;
    bool pvSpecified(const std::string& Field);

    std::set<std::string> m_oChanged;
    pelta::ObjectRef m_oPartnersSelector;
    RecordsetRef m_rsValues;            // the head field of each dimension
    std::set<std::string> m_oRequired;  // fields of the required dimensions
};

}  // namespace PeltaNom15
