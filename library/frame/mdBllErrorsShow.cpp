// Reading a refusal from a response bag and showing it.
#include "library/contracts/Constants.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

BllErrorInfo ReadBllError(pelta::PropertyBag* Response) {
    BllErrorInfo e;
    if (!Response) return e;
    // Each text is read through C2Str, so an absent property leaves its field empty, as the
    // header's struct promises.
    auto text = [&](const char* name) { return C2Str(Response->readProperty(name)); };
    e.Code = C2Lng(Response->readProperty("BllError"));
    e.RowText = text("BllRowText");
    e.DocText = text("BllDocText");
    e.LockName = text("BllLockName");
    e.CgName = text("BllCgName");
    e.ILN = text("BllILN");
    e.SqlError = text("BllSqlError");
    e.Table = text("BllTable");
    e.Column = text("BllColumn");
    return e;
}

int32_t BllErrorCode(pelta::PropertyBag* Response) {
    return Response ? C2Lng(Response->readProperty("BllError")) : 0;
}

// Follows services, then their record-deletion service, then its last refusal; a missing link at
// any step answers 0 and shows nothing.
int32_t ShowDeletionRefusal(IFormExtender* Form) {
    auto services = FrameworkServices();
    auto deletion = services ? services->RecordDeletion() : nullptr;
    auto refusal = deletion ? deletion->LastRefusal() : nullptr;
    return refusal ? ShowBllError(Form, refusal.get()) : 0;
}

int32_t ShowBllError(IFormExtender* Form, pelta::PropertyBag* Response) {
    const BllErrorInfo error = ReadBllError(Response);
    // Code 0 is success: nothing is shown and 0 is answered, so a caller tells a refusal by
    // vbCancel.
    if (error.Code == 0) return 0;
    const BllMessage m = ComposeBllError(error);
    // The form's message box comes first and the framework services' second; with neither, nothing
    // is shown, yet vbCancel is still answered. A failure while showing is only logged.
    try {
        if (Form) {
            Form->MsgBox(m.Text, m.Style, {}, m.Details);
        } else if (auto services = FrameworkServices()) {
            services->MsgBox(m.Text, m.Style, {}, m.Details);
        }
    } catch (...) {
        mdErrorHandling::PrintError("ShowBllError", "mdBllErrors");
    }
    return vbCancel;
}

}  // namespace PeltaNom15
