/*
 * Stores and checks user passwords with libsodium's crypto_pwhash_str, whose output string carries
 * its own salt and limits. It also adds users to sec_users along with their group memberships in
 * sec_usergroups. Every function that hashes or verifies calls ensureSodium first.
 * checkUserPassword verifies against a random decoy hash whenever no stored hash is found, so an
 * unknown name, or a user without a password, costs one verification like any other.
 */
#include "bll/accounts.h"

#include <sodium.h>

#include <mutex>

#include "bll/store/database.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/variant_bytes.h"

namespace pelta::bll {
namespace {

constexpr const char* kSource = "Accounts";

void ensureSodium() {
    // sodium_init runs only once, but its result is checked on every call, so after a failure each
    // call raises.
    static const int ready = sodium_init();
    if (ready < 0) raise(errc::Fail, "The password library could not start", kSource);
}

std::string hashPassword(std::string_view password) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        raise(errc::Fail, "Not enough memory to hash the password", kSource);
    // out holds the NUL-terminated hash string that crypto_pwhash_str wrote.
    return out;
}

// A hash of no one's password: an unknown user's password is checked
// against it, which takes as long as checking a real one.
const std::string& decoyHash() {
    static std::once_flag once;
    static std::string hash;
    // If hashing raises, call_once is not marked done, and the next call tries again.
    std::call_once(once, [] {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        hash = hashPassword(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    });
    return hash;
}

bool verify(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace

std::string addUser(Database& db, std::string_view user, std::string_view fullName,
                    const std::vector<std::string>& groups) {
    // The length counts UTF-8 characters, not bytes.
    if (user.empty() || utf8Length(user) > 100)
        raise(errc::InvalidProcedureCall, "A user name has 1 to 100 characters", kSource);
    Transaction tx(db, true);
    // NOCASE folds only ASCII letters, so names that differ in the case of other letters count as
    // distinct.
    auto taken = db.prepare("SELECT 1 FROM sec_users WHERE Name = ?1 COLLATE NOCASE");
    taken->bindText(1, user);
    if (taken->step()) raise(errc::Fail, "The user " + std::string(user) + " exists", kSource);
    const std::string id = newGuidString();
    auto add =
        db.prepare("INSERT INTO sec_users (ID, Name, FullName, IsActive) VALUES (?1, ?2, ?3, 1)");
    add->bindText(1, id);
    add->bindText(2, user);
    if (fullName.empty())
        add->bindNull(3);
    else
        add->bindText(3, fullName);
    add->step();
    for (const std::string& group : groups) {
        auto find = db.prepare("SELECT ID FROM sec_groups WHERE Name = ?1 COLLATE NOCASE");
        find->bindText(1, group);
        // Raising here leaves tx uncommitted, together with the user inserted above.
        if (!find->step()) raise(errc::Fail, "There is no group " + group, kSource);
        // OR IGNORE keeps an insert that conflicts with an existing row from raising.
        auto member =
            db.prepare("INSERT OR IGNORE INTO sec_usergroups (User_ID, Group_ID) VALUES (?1, ?2)");
        member->bindText(1, id);
        member->bindText(2, find->text(0));
        member->step();
    }
    tx.commit();
    return id;
}

void setUserPassword(Database& db, std::string_view user, std::string_view password) {
    if (utf8Length(password) < kMinPasswordLength)
        raise(errc::InvalidProcedureCall,
              "A password has at least " + std::to_string(kMinPasswordLength) + " characters",
              kSource);
    // Hashed before the transaction opens, so the slow hash runs outside the transaction.
    const std::string hash = hashPassword(password);
    Transaction tx(db, true);
    // Here the name must match exactly, with no NOCASE.
    auto st = db.prepare("UPDATE sec_users SET PasswordHash = ?2 WHERE Name = ?1");
    st->bindText(1, user);
    st->bindText(2, hash);
    st->step();
    if (db.changes() == 0) raise(errc::Fail, "Unknown user " + std::string(user), kSource);
    tx.commit();
}

bool checkUserPassword(Database& db, std::string_view user, std::string_view password) {
    ensureSodium();
    std::string hash;
    bool active = false;
    // 400 bytes is the longest UTF-8 form of a 100-character name, at four bytes per character.
    if (!user.empty() && user.size() <= 400) {
        auto st = db.prepare("SELECT PasswordHash, IsActive FROM sec_users WHERE Name = ?1");
        st->bindText(1, user);
        if (st->step() && !st->isNull(0)) {
            hash = std::string(st->text(0));
            active = st->int64(1) != 0;
        }
    }
    if (hash.empty()) {
        // The result is ignored; the call only spends the time of a real check.
        verify(decoyHash(), password);
        return false;
    }
    // Verification runs before the active test, so refusing an inactive user takes as long as
    // checking an active one.
    return verify(hash, password) && active;
}

bool anyUserHasPassword(Database& db) {
    auto st = db.prepare(
        "SELECT 1 FROM sec_users WHERE IsActive = 1 AND PasswordHash IS NOT NULL LIMIT 1");
    return st->step();
}

}  // namespace pelta::bll
