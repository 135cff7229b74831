// The media store: the files records keep (attachments of items and
// partners, imported pictures). Each file lies in the media folder beside
// the database under a name the store makes; the name a person gave it is
// only shown. A row of nom_mediafiles describes it: that name, its size, the
// kind of content its first bytes show and its SHA-256 checksum. The same
// bytes stored again answer the file kept already, so that several records
// may share one file; a file goes when no record refers to it any more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bll/store/writes.h"

namespace pelta::bll {

// What an attachment row (of alias t) shows of its file: its size and kind.
#define PELTA_MEDIA_COLUMNS "m.Size AS MediaFileSize, m.ContentType AS MediaContentType"
#define PELTA_MEDIA_JOIN(t) "LEFT JOIN nom_mediafiles m ON m.ID = " t ".MediaFile_ID"

// The largest file the store keeps.
inline constexpr int64_t kMaxMediaSize = int64_t{20} << 20;
// The number of the error a refused file raises (its description Bulgarian).
inline constexpr int32_t kMediaRefused = 9101;

struct MediaFile {
    std::string id;
    std::string name;         // as the person named it, for showing only
    std::string contentType;  // "image/png", … or "application/octet-stream"
    std::string checksum;     // SHA-256, lower-case hex
    int64_t size = 0;
    Variant created;  // CD
};

// The kind of content the bytes begin with: PNG, JPEG, GIF and WebP images;
// anything else is "application/octet-stream".
std::string sniffContentType(std::span<const uint8_t> bytes);
// The folder of the database's files: "media" beside its file; for a server
// database the folder named by PELTA_MEDIA_FOLDER, shared by its processes.
std::filesystem::path mediaFolder(Database& db);

// Keeps the bytes as the file `displayName` (its last path component, made
// printable). Raises pelta::Error kMediaRefused, described in Bulgarian, for
// an empty or too large file or one that cannot be written.
MediaFile storeMedia(const WriteContext& ctx, std::string_view displayName,
                     std::span<const uint8_t> bytes);
// The file of that key; nullopt when there is none (or the key is no key).
std::optional<MediaFile> findMedia(Database& db, std::string_view id);
// The bytes of a file; nullopt when the file is gone from the folder.
std::optional<std::vector<uint8_t>> readMedia(Database& db, const MediaFile& file);
// The files the attachment rows of `table` whose `keyField` is `key` refer to.
std::vector<std::string> mediaOfRows(Database& db, std::string_view table,
                                     std::string_view keyField, const std::string& key);
// Of `ids`, removes each file no attachment refers to any more (its row and
// its bytes); answers how many went.
int releaseMedia(Database& db, const std::vector<std::string>& ids);

}  // namespace pelta::bll
