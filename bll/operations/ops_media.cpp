// The media store's operations: a file the person attaches is kept once and
// answered by its key, which the attachment rows then carry.
#include "bll/operations/operations.h"
#include "bll/store/media.h"
#include "platform/automation/error.h"

namespace pelta::bll {

namespace {

// "Name" (the file's name as the person has it) and "Data" (its bytes) in;
// "ID", "Name", "Size", "ContentType" and "CD" of the kept file out. A file
// the store refuses is answered as refusal kMediaRefused, its text in
// "BllRowText".
void addMediaFile(OperationContext& ctx) {
    const Variant data = ctx.request.readProperty("Data");
    static const Bytes none;
    const Bytes& bytes = data.isBytes() ? data.bytes() : none;
    MediaFile f;
    try {
        f = storeMedia(ctx, ctx.text("Name"), bytes);
    } catch (const Error& e) {
        if (e.number() != kMediaRefused) throw;
        throw Refusal(kMediaRefused).with("BllRowText", Variant(e.description()));
    }
    ctx.response.writeProperty("ID", Variant(f.id));
    ctx.response.writeProperty("Name", Variant(f.name));
    ctx.response.writeProperty("Size", Variant(static_cast<int32_t>(f.size)));
    ctx.response.writeProperty("ContentType", Variant(f.contentType));
    ctx.response.writeProperty("CD", f.created);
}

}  // namespace

void registerMediaOperations(OperationRegistry& r) {
    r.add("AddMediaFile", &addMediaFile, true);
}

}  // namespace pelta::bll
