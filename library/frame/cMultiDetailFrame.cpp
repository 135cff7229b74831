/*
 * Implements the editor of several records at once. pvInitForm strips the record-level commands
 * and hooks the attribute panel: RowFormat greys out fields whose values differ and AfterUpdate
 * records each edited field in m_oChanged. pvSpecified reads the "<field>Specified" flags the read
 * operation answered. m_oChanged is cleared on every response, so it always covers this opening
 * only. pvWriteSaveRequest turns it into the flags the save sends.
 */
#include "library/frame/cMultiDetailFrame.h"

#include "library/contracts/Constants.h"
#include "library/contracts/Framework.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdClassFactory.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

// Without the attribute extender nothing is wired and initialisation fails.
bool cMultiDetailFrame::pvInitForm() {
    if (!m_oAttribExt) return false;
    m_oForm->RemoveCommands({kCmdNew, kCmdCopyRecord, kCmdDelete, kCmdSaveAs, kCmdPrint,
                             kCmdDeleteInactive, kCmdExport, kCmdCopy, kCmdFilter});
    auto& e = m_oAttribExt->Events();
    // A field that differed and is still untouched shows kDiffer; once edited it shows its own
    // text, and only then can the Required style apply.
    e.RowFormat = [this](const std::string& Field, std::string& Text, std::string& Style) {
        if (!pvSpecified(Field) && !m_oChanged.count(Field)) {
            Text = kDiffer;
            Style = "Inactive";
        } else if (pvRequired(Field)) {
            Style = "Required";
        }
    };
    e.AfterUpdate = [this](const std::string& Field) {
        try {
            m_oChanged.insert(Field);
            // A plain text typed over a rich note replaces it: the RTF kept
            // beside it would otherwise be shown again in the record's editor.
            if (const std::string rich = Field + "Rtf";
                m_rsHead && m_rsHead->recordCount() > 0 && m_rsHead->fieldIndex(rich) >= 0) {
                m_rsHead->setValue(rich, pelta::Variant::null());
                // Noting the rich twin makes the save send it as specified too, so typing over
                // "Notes" clears "NotesRtf" in every record.
                m_oChanged.insert(rich);
            }
            // The field is already in m_oChanged here, so Changed() inside the hook includes it.
            pvFieldChanged(Field);
        } catch (...) {
            ShowError("m_oAttribExt_AfterUpdate", m_oDef.ObjectName, m_oDef.Caption);
        }
    };
    return true;
}

// With no head row, or no flag field for this field, it counts as specified, so such a field never
// shows kDiffer.
bool cMultiDetailFrame::pvSpecified(const std::string& Field) {
    if (!m_rsHead || m_rsHead->recordCount() == 0) return true;
    const std::string flag = Field + "Specified";
    if (m_rsHead->fieldIndex(flag) < 0) return true;
    return C2Bool(m_rsHead->value(flag));
}

void cMultiDetailFrame::pvTakeResponse(pelta::PropertyBag& Response, bool Fetched) {
    // Clearing after a save as well leaves pvIsModified false until the next edit.
    m_oChanged.clear();
    auto head = RecordsetProperty(&Response, "Head");
    if (head && head->recordCount() > 0) {
        head->moveFirst();
        // For example, NumRows 3 gives "<caption> (3)".
        m_oForm->SetCaption(m_oDef.Caption + " (" + C2Str(head->value("NumRows")) + ")");
    }
    if (!Fetched && !RecordsetProperty(&Response, "ListResult")) {
        // The saved records are read again by the open lists, unless the
        // save answered their rows ("ListResult"), which the lists merge.
        if (auto services = FrameworkServices())
            if (auto deletion = services->RecordDeletion())
                for (const pelta::ObjectRef& o : deletion->FindLists(m_oDef.ListName))
                    if (auto* list = pelta::query<IDetailList>(o.get())) list->DetailDeleted();
    }
}

void cMultiDetailFrame::pvWriteSaveRequest(pelta::PropertyBag& Request) {
    // The save works on a copy made by save/load, so the flags in m_rsHead keep the values as
    // read.
    auto head = pelta::Recordset::load(m_rsHead->save());
    head->moveFirst();
    const std::string suffix = "Specified";
    for (size_t i = 0; i < head->fieldCount(); ++i) {
        const std::string name = head->fieldDef(i).name;
        // Only names ending in the suffix are handled, and the bare "Specified" is skipped;
        // "NameSpecified" maps to the field "Name".
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string field = name.substr(0, name.size() - suffix.size());
        // The flag is true only for fields edited in this opening, so other fields go unspecified
        // and the stored values stay.
        head->setValue(name, pelta::Variant(m_oChanged.count(field) > 0));
    }
    head->update();
    Request.writeProperty("Head", pelta::Variant(pelta::ObjectRef(head)));
    Request.writeProperty("ID", pelta::Variant(m_sKey));
}

}  // namespace PeltaNom15
