// Property bags through the form extender's factory.
#include <utility>

#include "library/contracts/Bll.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

// With a form extender the bag comes from it, else a plain bag is made here. Any exception is
// logged under "mdClassFactory" and an empty reference is returned, so callers must check the
// result.
PropertyBagRef CreatePropertyBag(IFormExtender* Form) {
    try {
        if (Form) return Form->CreatePropertyBag();
        return pelta::makeRef<pelta::PropertyBag>();
    } catch (...) {
        mdErrorHandling::PrintError("CreatePropertyBag", "mdClassFactory");
        return {};
    }
}

// The same choice, with the bag filled from Contents. Only the extender path receives kBagConst1,
// kBagConst2 and Context.
PropertyBagRef CreatePropertyBag(IFormExtender* Form, const pelta::Bytes& Contents,
                                 pelta::ObjectRef Context) {
    try {
        if (Form) return Form->CreatePropertyBag(Contents, kBagConst1, kBagConst2, Context);
        return pelta::PropertyBag::fromContents(Contents);
    } catch (...) {
        mdErrorHandling::PrintError("CreatePropertyBag", "mdClassFactory");
        return {};
    }
}

// Contents is moved into whichever path is taken, so the caller must not read it afterwards.
PropertyBagRef CreatePropertyBag(IFormExtender* Form, pelta::Bytes&& Contents,
                                 pelta::ObjectRef Context) {
    try {
        if (Form)
            return Form->CreatePropertyBag(std::move(Contents), kBagConst1, kBagConst2, Context);
        return pelta::PropertyBag::readOnce(std::move(Contents));
    } catch (...) {
        mdErrorHandling::PrintError("CreatePropertyBag", "mdClassFactory");
        return {};
    }
}

}  // namespace PeltaNom15
