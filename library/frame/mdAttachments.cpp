/*
 * Helpers for an attachments grid. They declare the note and preview controls, mark a grid to
 * accept files, and turn rows into "media:<id>" picture references. They also fill the preview and
 * default picture, upload files through AddMediaFile into new grid rows, and bind grid events so
 * the preview follows the current row. Rows are scanned through clones, so the grid's own position
 * is not moved. Every function takes the form, grid, connection and control names from an
 * AttachmentsGrid, which the bound handlers keep their own copies of.
 */
#include "library/frame/mdAttachments.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "library/contracts/Controls.h"
#include "library/frame/mdBllCall.h"
#include "library/frame/mdBllErrors.h"
#include "library/frame/mdErrorHandling.h"
#include "library/frame/mdGlobals.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace PeltaNom15 {

namespace {

constexpr const char* kNoFiles = "Липсват избрани файлове";
constexpr const char* kCannotRead = "Невъзможно преглеждане на прикачен файл %1";
constexpr const char* kDropNote =
    "* Използвайте Drag&Drop за да прикачите файлове от File Explorer или други програми";

// For example, "image/png" is a picture, while "application/pdf" and an empty type are not.
bool IsPicture(const pelta::Variant& ContentType) {
    return C2Str(ContentType).starts_with("image/");
}

// Without a preview control nothing is shown. The preview follows the current row, while the
// picture control always shows the default of all rows.
void ShowCurrent(const AttachmentsGrid& A) {
    if (A.Preview.empty()) return;
    std::string picture;
    IGridExtender* grid = A.Grid;
    if (grid->HasCurrentRow()) {
        // With no current row, or an empty file id, the preview is set to an empty string.
        const std::string file = C2Str(grid->CurrentValue("MediaFile_ID"));
        // A file that is no picture is offered for download all the same.
        if (!file.empty()) picture = MediaPicture(file);
    }
    A.Form->SetControlValue(A.Preview, pelta::Variant(picture));
    if (!A.Picture.empty())
        A.Form->SetControlValue(A.Picture, pelta::Variant(DefaultPicture(grid->Rows())));
}

// The last component of a path the host gave, as the person named the file.
std::string FileName(const std::string& Path) {
    // Both separators count: "C:\a\b.pdf" gives "b.pdf", and a path without a separator is
    // returned whole.
    const auto slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

}  // namespace

// Prefix "att" gives "attNote" and "attPreview", both read-only and placed under Node.
std::vector<ControlDecl> AttachmentControls(const std::string& Prefix, const std::string& Node) {
    ControlDecl note, preview;
    note.Name = Prefix + "Note";
    note.Kind = ControlKind::Label;
    note.Group = Node;
    note.ReadOnly = true;
    preview.Name = Prefix + "Preview";
    preview.Kind = ControlKind::Picture;
    preview.Group = Node;
    preview.ReadOnly = true;
    return {note, preview};
}

// Only a control whose name matches exactly is changed; with no match the list stays as it was.
void TakeFiles(std::vector<ControlDecl>& Controls, const std::string& Grid) {
    for (ControlDecl& c : Controls)
        if (c.Name == Grid) c.Format = "files";
}

std::string MediaPicture(const std::string& MediaFileID) {
    // An empty id yields an empty string, never a bare "media:".
    return MediaFileID.empty() ? std::string() : "media:" + MediaFileID;
}

// Missing fields read as empty. A picture file yields its media reference, any other file or a URL
// yields "file", and neither yields empty.
std::string AttachmentThumb(const pelta::Recordset& Row) {
    auto field = [&](const char* Name) {
        return Row.fieldIndex(Name) >= 0 ? Row.value(Name) : pelta::Variant();
    };
    const std::string file = C2Str(field("MediaFile_ID"));
    if (!file.empty() && IsPicture(field("MediaContentType"))) return MediaPicture(file);
    if (!file.empty() || !C2Str(field("MediaFileUrl")).empty()) return "file";
    return {};
}

void FillAttachments(IFormExtender* Form, const RecordsetRef& Rows, const std::string& Preview,
                     const std::string& Picture) {
    // The first row that is not deleted and has a file wins, because MediaPicture of an empty id
    // keeps first empty and the loop going.
    std::string first;
    // Rows without MediaFile_ID clear the preview.
    if (Rows && Rows->fieldIndex("MediaFile_ID") >= 0) {
        auto view = Rows->clone();
        if (view->recordCount() > 0)
            for (view->moveFirst(); !view->eof() && first.empty(); view->moveNext())
                if (view->status() != pelta::RowStatus::Deleted)
                    first = MediaPicture(C2Str(view->value("MediaFile_ID")));
    }
    if (!Preview.empty()) Form->SetControlValue(Preview, pelta::Variant(first));
    if (!Picture.empty()) Form->SetControlValue(Picture, pelta::Variant(DefaultPicture(Rows)));
}

std::string DefaultPicture(const RecordsetRef& Rows) {
    // Both IsDef and MediaFile_ID must exist, or there is no default picture.
    if (!Rows || Rows->fieldIndex("IsDef") < 0 || Rows->fieldIndex("MediaFile_ID") < 0) return {};
    auto view = Rows->clone();
    if (view->recordCount() == 0) return {};
    for (view->moveFirst(); !view->eof(); view->moveNext()) {
        // The first live row with IsDef decides alone: if its known content type is not an image,
        // the result is empty and later rows are not looked at.
        if (view->status() == pelta::RowStatus::Deleted || !C2Bool(view->value("IsDef"))) continue;
        if (view->fieldIndex("MediaContentType") >= 0 &&
            !IsPicture(view->value("MediaContentType")))
            return {};
        return MediaPicture(C2Str(view->value("MediaFile_ID")));
    }
    return {};
}

void AttachFiles(const AttachmentsGrid& A, const std::vector<std::string>& Paths) {
    // An empty list raises an error instead of doing nothing.
    if (Paths.empty())
        pelta::raise(pelta::errc::InvalidProcedureCall, std::string("Pelta: ") + kNoFiles,
                     "AttachFiles");
    RecordsetRef rows = A.Grid->Rows();
    // With no recordset behind the grid, nothing is attached.
    if (!rows) return;
    for (const std::string& path : Paths) {
        const std::string name = FileName(path);
        std::ifstream in(path, std::ios::binary);
        pelta::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves the stream failed without end-of-file, so it is
        // reported and skipped.
        if (!in.good() && !in.eof()) {
            std::string text = kCannotRead;
            // Only the first "%1" is replaced by the file's name.
            text.replace(text.find("%1"), 2, name);
            A.Form->MsgBox(text, 48, A.Caption);
            continue;
        }
        auto request = pelta::makeRef<pelta::PropertyBag>();
        request->writeProperty("Name", pelta::Variant(name));
        request->writeProperty("Data", pelta::Variant(std::move(bytes)));
        PropertyBagRef answer = CallBll(A.Form, A.Connection, "AddMediaFile", request.get());
        // A null answer stops the whole loop, so the remaining paths are not attached and the
        // preview is not refreshed.
        if (!answer) return;
        // A non-zero result from ShowBllError skips this file and goes on with the next.
        if (ShowBllError(A.Form, answer.get()) != 0) continue;
        // The next number after the rows there; the first file is the default.
        int32_t seq = 0;
        bool anyDefault = false;
        {
            // For example, live rows with SeqNo 1 and 3 next to a deleted one with 5 give seq 3,
            // and the new row gets 4. IsDef is set only if no live row is the default.
            auto view = rows->clone();
            if (view->recordCount() > 0)
                for (view->moveFirst(); !view->eof(); view->moveNext()) {
                    if (view->status() == pelta::RowStatus::Deleted) continue;
                    seq = std::max(seq, C2Lng(view->value("SeqNo")));
                    anyDefault = anyDefault || C2Bool(view->value("IsDef"));
                }
        }
        rows->addNew();
        // Fields the recordset does not have are skipped.
        auto set = [&](const char* field, const pelta::Variant& value) {
            if (rows->fieldIndex(field) >= 0) rows->setValue(field, value);
        };
        set("ID", pelta::Variant(pelta::newGuidString()));
        // The owner key is written only when both the field name and the key function are given.
        if (!A.OwnerField.empty() && A.OwnerKey)
            set(A.OwnerField.c_str(), pelta::Variant(A.OwnerKey()));
        set("SeqNo", pelta::Variant(seq + 1));
        set("MediaFile_ID", answer->readProperty("ID"));
        set("MediaFileName", answer->readProperty("Name"));
        set("MediaFileSize", answer->readProperty("Size"));
        set("MediaContentType", answer->readProperty("ContentType"));
        set("IsDef", pelta::Variant(!anyDefault));
        set("CD", answer->readProperty("CD"));
        rows->update();
        // The bookmark is taken after update, so the grid can reselect the new row after Refresh.
        const pelta::Variant added = rows->bookmark();
        A.Grid->Refresh();
        A.Grid->SetCurrentBookmark(added);
    }
    // The preview is refreshed once, after all files are handled.
    ShowCurrent(A);
}

void BindAttachments(const AttachmentsGrid& A) {
    if (!A.Note.empty()) A.Form->SetControlValue(A.Note, pelta::Variant(std::string(kDropNote)));
    GridEvents& events = A.Grid->Events();
    // The host hands the files dropped on the grid over as a list of paths.
    events.AddFromSelector = [A](const pelta::Variant& Selection) {
        try {
            std::vector<std::string> paths;
            if (Selection.isArray())
                for (const pelta::Variant& p : Selection.array())
                    if (p.isString() && !p.toString().empty()) paths.push_back(p.toString());
            AttachFiles(A, paths);
        } catch (...) {
            ShowError("m_oAttachments_AddFromSelector", A.Object, A.Caption);
        }
    };
    // The default may move to another row: told as it is ticked, and once
    // the row is stored and the other rows' ticks cleared.
    auto stored = events.AfterUpdate;
    // Any handler bound before runs first, so earlier bindings keep working.
    events.AfterUpdate = [A, stored] {
        if (stored) stored();
        try {
            ShowCurrent(A);
        } catch (...) {
            ShowError("m_oAttachments_AfterUpdate", A.Object, A.Caption);
        }
    };
    auto updated = events.AfterColUpdate;
    events.AfterColUpdate = [A, updated](const std::string& Column) {
        if (updated) updated(Column);
        try {
            // Only a change to the IsDef column refreshes the pictures.
            if (Column == "IsDef") ShowCurrent(A);
        } catch (...) {
            ShowError("m_oAttachments_AfterColUpdate", A.Object, A.Caption);
        }
    };
    auto moved = events.RowColChange;
    events.RowColChange = [A, moved](const pelta::Variant& Bookmark, const std::string& Column) {
        if (moved) moved(Bookmark, Column);
        try {
            ShowCurrent(A);
        } catch (...) {
            ShowError("m_oAttachments_RowColChange", A.Object, A.Caption);
        }
    };
    auto deleted = events.AfterDelete;
    events.AfterDelete = [A, deleted] {
        if (deleted) deleted();
        try {
            ShowCurrent(A);
        } catch (...) {
            ShowError("m_oAttachments_AfterDelete", A.Object, A.Caption);
        }
    };
}

}  // namespace PeltaNom15
