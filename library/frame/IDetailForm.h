// What a list control needs of the detail form it opens, and what a detail
// form tells the open lists of its nomenclature.
#pragma once

#include <string>

#include "library/contracts/Extenders.h"
#include "library/contracts/Framework.h"

namespace PeltaNom15 {

class IDetailForm : public virtual pelta::Object {
public:
    // Initialises the form for the client site; False when it cannot work.
    virtual bool frInit(IClientSite* Site) = 0;
    // Shows the record of `Key` (empty: a new record). False when refused.
    virtual bool ShowDetails(const std::string& Key) = 0;
    // Null once the form was terminated.
    virtual IFormExtender* FormExtender() = 0;
};

// A list that shows what its nomenclature's detail forms save: a form finds
// the open lists by name (the framework's FindLists) after a save or a
// delete, whoever opened it — the list, or a host through the entry object.
class IDetailList : public virtual pelta::Object {
public:
    // The refreshed list row of a save (null when the save carried none).
    virtual void DetailSaved(RecordsetRef ListRow) = 0;
    // A record was deleted in a detail form: the list reads itself again.
    virtual void DetailDeleted() = 0;
};

}  // namespace PeltaNom15
