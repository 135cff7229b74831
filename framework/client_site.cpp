/*
 * Holds the connection, the selector flag and the named parameters that a host fills in through
 * setParameter before handing the site over; parameters are stored and looked up under lower-case
 * names, and an unknown name answers an empty Variant.
 */
#include "framework/client_site.h"

#include <utility>

#include "platform/automation/ascii.h"

namespace pelta::fw {

using namespace PeltaNom15;

ClientSite::ClientSite(pelta::Ref<IBllConnection> connection, bool selector)
    : connection_(std::move(connection)), selector_(selector) {}

pelta::Ref<IBllConnection> ClientSite::Connection() {
    return connection_;
}

pelta::Variant ClientSite::Parameter(const std::string& Name) {
    auto it = parameters_.find(lowerAscii(Name));
    return it == parameters_.end() ? pelta::Variant() : it->second;
}

bool ClientSite::IsSelector() {
    return selector_;
}

ClientSite& ClientSite::setParameter(const std::string& name, pelta::Variant value) {
    parameters_[lowerAscii(name)] = std::move(value);
    return *this;
}

}  // namespace pelta::fw
