// The client site a host hands to a list control or a report.
#pragma once

#include <map>
#include <string>

#include "library/contracts/Framework.h"

namespace pelta::fw {

class ClientSite : public PeltaNom15::IClientSite {
public:
    explicit ClientSite(pelta::Ref<PeltaNom15::IBllConnection> connection, bool selector = false);

    pelta::Ref<PeltaNom15::IBllConnection> Connection() override;
    pelta::Variant Parameter(const std::string& Name) override;
    bool IsSelector() override;

    // Names are compared without regard to ASCII case.
    ClientSite& setParameter(const std::string& name, pelta::Variant value);
    void setSelector(bool selector) noexcept { selector_ = selector; }

private:
    pelta::Ref<PeltaNom15::IBllConnection> connection_;
    std::map<std::string, pelta::Variant> parameters_;  // by lower-case name
    bool selector_;
};

}  // namespace pelta::fw
