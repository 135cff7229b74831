/*
 * Calls a business-logic operation through the connection and opens its answer as a property bag;
 * a second routine reads a recordset that such a bag holds under a property name.
 */
#include "library/frame/mdBllCall.h"

#include <utility>

#include "library/frame/mdClassFactory.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

PropertyBagRef CallBll(IFormExtender* Form, IBllConnection* Connection,
                       const std::string& Operation, pelta::PropertyBag* Request) {
    if (!Connection) return {};
    pelta::Bytes response;
    pelta::ObjectRef context;
    bool success = false;
    // A missing request is sent as empty bytes; a missing connection or a false success both
    // answer an empty bag, so callers test the bag only.
    Connection->Call(kBllCallKind, Operation, Request ? Request->contents() : pelta::Bytes{},
                     response, 0, context, {}, success);
    if (!success) return {};
    // The response is read once: its memory goes back as the bag is read.
    return CreatePropertyBag(Form, std::move(response), context);
}

RecordsetRef RecordsetProperty(pelta::PropertyBag* Bag, const std::string& Name) {
    if (!Bag) return {};
    pelta::Variant v = Bag->readProperty(Name);
    return RecordsetRef(pelta::query<pelta::Recordset>(v.object()));
}

}  // namespace PeltaNom15
