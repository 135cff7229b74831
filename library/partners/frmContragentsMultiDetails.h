// Several partners edited at once (the partners list's 102 with more than
// one row chosen): one attribute panel of the fields they share, "(Различни)"
// where they differ, the partners' dimensions as rows of their own, and a
// save that writes to all of them only the fields the person changed in
// this opening.
#pragma once

#include <set>
#include <string>

#include "library/frame/cMultiDetailFrame.h"

namespace PeltaNom15 {

class frmContragentsMultiDetails final : public cMultiDetailFrame {
public:
    frmContragentsMultiDetails();

private:
    bool pvInitForm() override;
    void pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) override;
    void pvWriteSaveRequest(pelta::PropertyBag& Request) override;
    bool pvIsCorrect() override;
    void pvFieldChanged(const std::string& Field) override;
    // Every partner has a type, and a value of each required dimension.
    bool pvRequired(const std::string& Field) override {
        return Field == "CgType_ID" || m_oRequired.count(Field) > 0;
    }
    void pvTakeDimensions(pelta::PropertyBag& Response);

    // The cities of the chosen country (all of them without one).
    void pvNarrowCities(const std::string& Country);
    void pvNarrowStreets(const std::string& City);
    void m_oAttribExt_ButtonClick(const std::string& Field);
    void Terminate() override;

    pelta::ObjectRef m_oPartnersSelector;
    RecordsetRef m_rsValues;            // the head field of each dimension
    std::set<std::string> m_oRequired;  // fields of the required dimensions
};

}  // namespace PeltaNom15
