// The attachments grid of a record (an item's, a partner's): files the
// person drops on it are kept in the suite's media store and become rows of
// the grid; the row the grid stands on is previewed in a picture control;
// the default row's picture is the record's picture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "library/contracts/Bll.h"
#include "library/contracts/Controls.h"
#include "library/contracts/Extenders.h"

namespace PeltaNom15 {

struct AttachmentsGrid {
    IFormExtender* Form = nullptr;
    IBllConnection* Connection = nullptr;
    IGridExtender* Grid = nullptr;
    std::string Preview;                    // the picture control of the current row's file
    std::string Note;                       // the label that tells of dropping files ("" none)
    std::string Picture;                    // the record's picture: the default row's ("" none)
    std::string OwnerField;                 // "Itm_ID", "Cg_ID": set on each row added
    std::function<std::string()> OwnerKey;  // the record's key
    std::string Object;                     // the form's name, for errors
    std::string Caption;                    // the form's caption, for messages
};

// The note and the preview of an attachments node (`Node`, the group its grid
// sits in), named `Prefix` + "Note" and `Prefix` + "Preview".
std::vector<ControlDecl> AttachmentControls(const std::string& Prefix, const std::string& Node);

// Declares the grid control `Grid` one that takes files dropped on it (its
// format "files"); the host hands them to its AddFromSelector as a list of
// paths.
void TakeFiles(std::vector<ControlDecl>& Controls, const std::string& Grid);

// Binds the grid's file drops and its preview; the grid's own handlers of
// moving between rows and ending an edit are kept and run first.
void BindAttachments(const AttachmentsGrid& Attachments);
// Keeps each file (a path the host gave it) in the media store and adds its
// row; raises "Липсват избрани файлове" when there is none. A file the store
// refuses is told and the others still go.
void AttachFiles(const AttachmentsGrid& Attachments, const std::vector<std::string>& Paths);
// A record's attachments as the form is filled: the preview shows the first
// row's file (where the grid stands once shown), the picture the default's.
void FillAttachments(IFormExtender* Form, const RecordsetRef& Rows, const std::string& Preview,
                     const std::string& Picture = {});
// What a picture control shows of the media file `MediaFileID` ("" none).
std::string MediaPicture(const std::string& MediaFileID);
// What the thumbnail column shows of the attachment row `Row` stands on:
// its file for a picture ("media:" and the key), "file" (a plain file's
// icon) for any other file or address, "" for a row without either.
std::string AttachmentThumb(const pelta::Recordset& Row);
// The picture of the default row among `Rows` (IsDef, a picture's kind);
// "" when there is none.
std::string DefaultPicture(const RecordsetRef& Rows);

}  // namespace PeltaNom15
