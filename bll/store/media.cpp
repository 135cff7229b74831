/*
 * Keeps attachment bytes as files in a media folder, each described by a row of nom_mediafiles.
 * storeMedia cleans the given name, refuses empty or oversized input and hashes the bytes with
 * SHA-256. It answers an existing row of the same checksum and size whose file still has that
 * size; otherwise it writes a new randomly named file and inserts its row. findMedia and readMedia
 * look a row up by key and read its bytes back, and mediaOfRows gathers the media keys of
 * attachment rows. releaseMedia deletes the row and file of each key that no column in kReferences
 * still names.
 */
#include "bll/store/media.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace fs = std::filesystem;

namespace {

// The columns that refer to a media file.
constexpr std::pair<const char*, const char*> kReferences[] = {
    {"nom_itemsattachments", "MediaFile_ID"}, {"nom_cgattachments", "MediaFile_ID"},
    {"nom_dimvalues", "MediaFile_ID"},        {"nom_dimvalues", "ImageMediaFile_ID"},
    {"nom_itemsdimmedia", "MediaFile_ID"},
};

[[noreturn]] void refuse(const std::string& text) {
    raise(kMediaRefused, text, "MediaStore");
}

// The last component of a name the person gave, without control characters,
// at most 255 bytes of whole UTF-8 characters.
std::string shownName(std::string_view given) {
    // Drops everything up to the last slash or backslash, so "C:\docs\a.png" becomes "a.png".
    if (auto slash = given.find_last_of("/\\"); slash != std::string_view::npos)
        given.remove_prefix(slash + 1);
    std::string name;
    for (char c : given)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
    if (name.size() > 255) {
        size_t cut = 255;
        // Steps back over continuation bytes (10xxxxxx) so the cut falls on a character's first
        // byte. If a two-byte character fills bytes 254 and 255, name[255] is a continuation byte,
        // cut becomes 254, and resize drops that character entirely.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // Uses a fixed fallback name when nothing printable is left or only a dot entry remains.
    if (name.empty() || name == "." || name == "..") name = "файл";
    return name;
}

std::string sha256Hex(std::span<const uint8_t> bytes) {
    // The static makes sodium_init run once, on the first call; its result is not checked.
    static const int ready = sodium_init();
    (void)ready;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    static const char* const hex = "0123456789abcdef";
    std::string out;
    // Each digest byte becomes two lower-case digits, high nibble first (0xA7 gives "a7"), 64
    // characters in all.
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Reads columns by position in kColumns order; StoredName (index 6) is not copied into the
// MediaFile.
MediaFile fileOf(Statement& st) {
    MediaFile f;
    f.id = std::string(st.text(0));
    f.name = std::string(st.text(1));
    f.size = st.int64(2);
    f.contentType = std::string(st.text(3));
    f.checksum = std::string(st.text(4));
    f.created = st.value(5);
    return f;
}

// This order must agree with the indexes in fileOf and with text(6) in storeMedia.
constexpr const char* kColumns = "ID, Name, Size, ContentType, Checksum, CD, StoredName";

}  // namespace

std::string sniffContentType(std::span<const uint8_t> b) {
    auto starts = [&](std::initializer_list<uint8_t> sig, size_t at = 0) {
        // The whole signature must fit at offset `at`, so input too short for every signature ends
        // as octet-stream.
        if (b.size() < at + sig.size()) return false;
        size_t i = at;
        for (uint8_t c : sig)
            if (b[i++] != c) return false;
        return true;
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
    if (starts({0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return "image/gif";
    // Only RIFF at 0 and WEBP at 8 are compared; bytes 4 to 7 are not checked.
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return "image/webp";
    return "application/octet-stream";
}

fs::path mediaFolder(Database& db) {
    if (db.onServer()) {
        // Every process of the server's database keeps its files in one
        // folder they all reach, named where the processes are started.
        const char* shared = std::getenv("PELTA_MEDIA_FOLDER");
        if (shared && *shared) return fs::path(shared);
        raise(errc::PathNotFound,
              "No folder for the server database's media files (PELTA_MEDIA_FOLDER)", "MediaStore");
    }
    // database_list rows hold seq, name and file; an empty file name makes the loop break and
    // raise. "/data/shop.db" gives "/data/media".
    auto st = db.prepare("PRAGMA database_list");
    while (st->step())
        if (st->text(1) == "main") {
            const std::string file(st->text(2));
            if (file.empty()) break;
            return fs::path(file).parent_path() / "media";
        }
    raise(errc::PathNotFound, "The database has no folder for its media files", "MediaStore");
}

MediaFile storeMedia(const WriteContext& ctx, std::string_view displayName,
                     std::span<const uint8_t> bytes) {
    const std::string name = shownName(displayName);
    if (bytes.empty()) refuse("Файлът \"" + name + "\" е празен и не може да бъде прикачен.");
    // kMaxMediaSize >> 20 shows the limit in MB, 20.
    if (static_cast<int64_t>(bytes.size()) > kMaxMediaSize)
        refuse("Файлът \"" + name + "\" е по-голям от " + std::to_string(kMaxMediaSize >> 20) +
               " MB и не може да бъде прикачен.");
    const std::string checksum = sha256Hex(bytes);
    {
        // The same bytes are kept once; a file whose bytes went missing is
        // not taken for them.
        auto same = ctx.db.prepare(std::string("SELECT ") + kColumns +
                                   " FROM nom_mediafiles WHERE Checksum = ?1 AND Size = ?2");
        same->bindText(1, checksum);
        same->bindInt64(2, static_cast<int64_t>(bytes.size()));
        const fs::path folder = mediaFolder(ctx.db);
        // A row whose file is missing or has another size is passed over: file_size then reports
        // an error and does not match.
        while (same->step()) {
            std::error_code ec;
            if (fs::file_size(folder / std::string(same->text(6)), ec) == bytes.size() && !ec)
                return fileOf(*same);
        }
    }
    const fs::path folder = mediaFolder(ctx.db);
    const std::string cannot = "Файлът \"" + name + "\" не може да бъде записан в медия каталога.";
    std::error_code ec;
    // Errors from creating the folder or narrowing it to the owner are ignored here; a folder that
    // cannot be used fails the write below.
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    MediaFile f;
    f.id = newGuidString();
    f.name = name;
    f.size = static_cast<int64_t>(bytes.size());
    f.contentType = sniffContentType(bytes);
    f.checksum = checksum;
    f.created = Variant(ctx.now);
    // A new random name: the hex digits of a fresh key.
    std::string stored;
    // Keeps only the GUID's hex digits, lower-cased, which is the form readMedia and releaseMedia
    // accept.
    for (char c : Guid::generate().toString())
        if (std::isxdigit(static_cast<unsigned char>(c)))
            stored += static_cast<char>(std::tolower(c));
    // Bytes go to a ".part" file first, so the final name appears only once the contents are
    // complete.
    const fs::path target = folder / stored, partial = folder / (stored + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checking the stream after close catches both write and flush failures.
        if (!out) {
            fs::remove(partial, ec);
            refuse(cannot);
        }
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        refuse(cannot);
    }
    auto ins = ctx.db.prepare(
        "INSERT INTO nom_mediafiles (ID, Name, StoredName, Size, ContentType, Checksum, CU, CD) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ins->bindText(1, f.id);
    ins->bindText(2, f.name);
    ins->bindText(3, stored);
    ins->bindInt64(4, f.size);
    ins->bindText(5, f.contentType);
    ins->bindText(6, f.checksum);
    // With no user in the context, CU is stored as NULL.
    if (ctx.userId.empty())
        ins->bindNull(7);
    else
        ins->bindText(7, ctx.userId);
    ins->bind(8, f.created);
    // The row is inserted only after the file has reached its final name.
    ins->step();
    return f;
}

std::optional<MediaFile> findMedia(Database& db, std::string_view id) {
    // A key that does not parse answers nullopt without a query; binding the parsed key's toString
    // lets differently formatted input match the stored form.
    auto key = Guid::parse(id);
    if (!key) return std::nullopt;
    auto st = db.prepare(std::string("SELECT ") + kColumns + " FROM nom_mediafiles WHERE ID = ?1");
    st->bindText(1, key->toString());
    if (!st->step()) return std::nullopt;
    return fileOf(*st);
}

std::optional<std::vector<uint8_t>> readMedia(Database& db, const MediaFile& file) {
    auto st = db.prepare("SELECT StoredName FROM nom_mediafiles WHERE ID = ?1");
    st->bindText(1, file.id);
    if (!st->step()) return std::nullopt;
    // The stored name is the store's own hex digits; nothing else reaches the path.
    const std::string stored(st->text(0));
    // Only a non-empty run of lower-case hex digits is joined to the folder path.
    if (stored.empty() || stored.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    std::ifstream in(mediaFolder(db) / stored, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // A file whose length differs from the recorded size answers nullopt.
    if (static_cast<int64_t>(bytes.size()) != file.size) return std::nullopt;
    return bytes;
}

std::vector<std::string> mediaOfRows(Database& db, std::string_view table,
                                     std::string_view keyField, const std::string& key) {
    std::vector<std::string> ids;
    // Table and column are quoted as identifiers, and the key is bound as a parameter.
    auto st = db.prepare("SELECT DISTINCT MediaFile_ID FROM " + db.quote(table) + " WHERE " +
                         db.quote(keyField) + " = ?1 AND MediaFile_ID IS NOT NULL");
    st->bindText(1, key);
    while (st->step())
        ids.emplace_back(st->text(0));
    return ids;
}

int releaseMedia(Database& db, const std::vector<std::string>& ids) {
    int released = 0;
    for (const std::string& id : ids) {
        bool used = false;
        // The first reference found ends the search, and the file is kept.
        for (const auto& [table, column] : kReferences) {
            auto st = db.prepare(std::string("SELECT 1 FROM ") + table + " WHERE " + column +
                                 " = ?1 LIMIT 1");
            st->bindText(1, id);
            if (st->step()) {
                used = true;
                break;
            }
        }
        if (used) continue;
        auto st = db.prepare("SELECT StoredName FROM nom_mediafiles WHERE ID = ?1");
        st->bindText(1, id);
        if (!st->step()) continue;
        const std::string stored(st->text(0));
        // The reading statement is released before the same row is deleted.
        st.reset();
        auto del = db.prepare("DELETE FROM nom_mediafiles WHERE ID = ?1");
        del->bindText(1, id);
        del->step();
        // The row is already deleted at this point; the file is removed only under a hex name, and
        // a failed removal is ignored.
        if (!stored.empty() && stored.find_first_not_of("0123456789abcdef") == std::string::npos) {
            std::error_code ec;
            fs::remove(mediaFolder(db) / stored, ec);
        }
        // Counts the key once its row is deleted, whether or not the file removal succeeded.
        ++released;
    }
    return released;
}

}  // namespace pelta::bll
