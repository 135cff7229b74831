// The date-offset editor of one end of a span of dates, and the text of the
// masks of document operations (PeltaNom15::IDateOffsetExtender,
// IPermissionFormatter).
#pragma once

#include <string>

#include "library/contracts/Extenders.h"

namespace pelta::fw {

class DateOffsetExtender : public PeltaNom15::IDateOffsetExtender {
public:
    void Init(PeltaNom15::IFormExtender* Form, const std::string& ControlName) override;
    pelta::Variant OffsetType() override;
    pelta::Variant OffsetValue() override;
    pelta::Variant OffsetCurrentDate() override;
    void SetOffset(const pelta::Variant& Type, const pelta::Variant& Value,
                   const pelta::Variant& CurrentDate) override;

private:
    pelta::Ref<PeltaNom15::IFormExtender> form_;
    std::string name_;
};

class PermissionFormatter : public PeltaNom15::IPermissionFormatter {
public:
    std::string Format(int32_t AllowPerm, int32_t DenyPerm, int32_t Mask) override;
    // The operations by bit, from bit 0.
    static const char* const* operationNames();
};

}  // namespace pelta::fw
