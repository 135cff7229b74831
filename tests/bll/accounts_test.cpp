// User accounts: passwords kept only as salted slow hashes, checked for
// active users alone, and users added into groups that exist.
#include "bll/accounts.h"
#include "bll/store/database.h"
#include "tests/bll/bll_support.h"

namespace bll_test {
namespace {

class AccountsTest : public BllTest {
protected:
    // The admin connection's database, so account calls and hashOf read the same store.
    pelta::bll::Database& db() { return admin_->database(); }
    std::string hashOf(const std::string& user) {
        Variant v = scalar("SELECT PasswordHash FROM sec_users WHERE Name = ?1", {Variant(user)});
        // A missing user and a user without a password both give the empty string.
        return v.isNull() ? std::string() : v.toString();
    }
};

TEST_F(AccountsTest, APasswordIsKeptAsASaltedHashAndChecked) {
    using pelta::bll::checkUserPassword;
    // The demo database starts with no passwords, so nobody can log in yet.
    EXPECT_FALSE(pelta::bll::anyUserHasPassword(db()));
    EXPECT_FALSE(checkUserPassword(db(), "admin", "")) << "no password: nobody logs in";
    EXPECT_FALSE(checkUserPassword(db(), "admin", "анything"));

    pelta::bll::setUserPassword(db(), "admin", "Пролет-2026");
    const std::string first = hashOf("admin");
    // The stored value is in argon2id's encoded form and does not hold the password's text.
    EXPECT_TRUE(first.starts_with("$argon2id$")) << first;
    EXPECT_EQ(first.find("Пролет"), std::string::npos);
    EXPECT_TRUE(pelta::bll::anyUserHasPassword(db()));
    EXPECT_TRUE(checkUserPassword(db(), "admin", "Пролет-2026"));
    // Exact matches only: a different letter case, a shorter password or a name in another case
    // each fail.
    EXPECT_FALSE(checkUserPassword(db(), "admin", "пролет-2026")) << "case counts";
    EXPECT_FALSE(checkUserPassword(db(), "admin", "Пролет-202"));
    EXPECT_FALSE(checkUserPassword(db(), "Admin", "Пролет-2026")) << "the name as it is kept";
    EXPECT_FALSE(checkUserPassword(db(), "nobody", "Пролет-2026"));

    // The same password again is salted anew; the old one no longer opens.
    pelta::bll::setUserPassword(db(), "admin", "Пролет-2026");
    // The same password gives a different hash, so each set draws a fresh salt.
    EXPECT_NE(hashOf("admin"), first);
    pelta::bll::setUserPassword(db(), "admin", "Лято-2027!");
    EXPECT_FALSE(checkUserPassword(db(), "admin", "Пролет-2026"));
    EXPECT_TRUE(checkUserPassword(db(), "admin", "Лято-2027!"));

    // An inactive user is refused with the right password.
    admin_->database().execute("UPDATE sec_users SET IsActive = 0 WHERE Name = 'admin'");
    EXPECT_FALSE(checkUserPassword(db(), "admin", "Лято-2027!"));
    // Counts active users only: admin was the only user with a password and is now inactive.
    EXPECT_FALSE(pelta::bll::anyUserHasPassword(db()));
}

TEST_F(AccountsTest, ShortPasswordsAndUnknownUsersAreRefusedWithoutAChange) {
    pelta::bll::setUserPassword(db(), "admin", "abcd1234");
    const std::string kept = hashOf("admin");
    // Seven characters, counted as characters: "паролa7" is seven of them in 13 bytes.
    EXPECT_THROW(pelta::bll::setUserPassword(db(), "admin", "парола7"), pelta::Error);
    // The refused call left the stored hash as it was.
    EXPECT_EQ(hashOf("admin"), kept);
    // Eight characters in 14 bytes are accepted, so the minimum is counted in characters, not
    // bytes.
    pelta::bll::setUserPassword(db(), "admin", "парола78");
    EXPECT_TRUE(pelta::bll::checkUserPassword(db(), "admin", "парола78"));
    EXPECT_THROW(pelta::bll::setUserPassword(db(), "nobody", "abcd1234"), pelta::Error);
}

TEST_F(AccountsTest, AUserIsAddedOnceIntoExistingGroupsAndWorksWithTheirRights) {
    const std::string id =
        pelta::bll::addUser(db(), "kasa1", "Каса 1", {"Operators", "Administrators"});
    EXPECT_EQ(scalar("SELECT FullName FROM sec_users WHERE ID = ?1", {Variant(id)}),
              Variant("Каса 1"));
    // Two named groups give two membership rows.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sec_usergroups WHERE User_ID = ?1", {Variant(id)}).toString(),
        "2");
    EXPECT_THROW(pelta::bll::addUser(db(), "KASA1", "", {}), pelta::Error) << "names ignore case";
    // A group that does not exist refuses the whole add; the next check proves no user row
    // remains.
    EXPECT_THROW(pelta::bll::addUser(db(), "kasa2", "", {"Касиери"}), pelta::Error);
    EXPECT_TRUE(scalar("SELECT ID FROM sec_users WHERE Name = 'kasa2'").isNull())
        << "a refused user is not half added";
    EXPECT_THROW(pelta::bll::addUser(db(), "", "", {}), pelta::Error);

    // The new user logs in and works as a member of the administrators.
    pelta::bll::setUserPassword(db(), "kasa1", "каса-едно");
    EXPECT_TRUE(pelta::bll::checkUserPassword(db(), "kasa1", "каса-едно"));
    // A connection opened under the new name gets its rights from the groups it was added to.
    auto kasa = pelta::bll::Connection::open(path_, "kasa1", logger_);
    EXPECT_EQ(kasa->CurrentUserName(), "kasa1");
    EXPECT_NE(kasa->userRights("ctxRatios"), 0);
}

}  // namespace
}  // namespace bll_test
