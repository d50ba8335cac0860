// The registry behaviours that the library relies on, as one table of cases run on every store of
// the build: each row an operation with the status it must return and the effect it must have.
// The real registry under Wine is the reference, and the in-memory store must answer every row as
// it does. Where Wine is known to answer otherwise than Windows, the row says which it follows.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "key_store/KeyStore.h"
#include "support/RegistryFixture.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

// The values that RegCreateKeyEx reports as its disposition. Scene::CreateAt sets 0 before its
// call, so neither can be left over from an earlier create.
constexpr std::uint32_t kCreatedNewKey = 1;
constexpr std::uint32_t kOpenedExistingKey = 2;

// One row's keys, below a key of its own, and the handles it opens, closed when the row ends.
class Scene {
 public:
  // The base key is made at once, so a row can open "" without any set-up. The registry and its
  // store are held by reference and must outlive the scene, whose handles are closed through that
  // store.
  Scene(TestRegistry& registry, std::string base)
      : registry_(registry), store_(registry.Store()), base_(std::move(base)) {
    registry_.AddKey(base_);
  }

  // base\relative; the base alone for an empty relative.
  std::string Path(const std::string& relative) const {
    return relative.empty() ? base_ : base_ + "\\" + relative;
  }
  TestRegistry& Registry() { return registry_; }
  bool Exists(const std::string& relative) { return registry_.KeyExists(Path(relative)); }
  std::set<std::string> SubKeys(const std::string& relative) {
    return registry_.SubKeyNames(Path(relative));
  }

  // Set-up through the toolkit, not the calls under test.
  void Add(const std::string& relative) { registry_.AddKey(Path(relative)); }
  // Rows call this without an Add before it, so they count on it to make the key as well as the
  // value.
  void AddString(const std::string& relative, const std::string& name, const std::string& text) {
    registry_.AddString(Path(relative), name, text);
  }
  void Deny(const std::string& relative, AccessMask rights) {
    registry_.DenyRights(Path(relative), rights);
  }
  // Both ends are relative to the base, so a link never points out of the row's own keys.
  void Link(const std::string& relative, const std::string& target) {
    registry_.AddLink(Path(relative), Path(target));
  }
  // The link value is never written: the key is a link that names no target.
  void HalfMadeLink(const std::string& relative) {
    registry_.AddBrokenLink(Path(relative), std::nullopt);
  }

  // The key at base\relative, opened from HKEY_CURRENT_USER; a refusal ends the row.
  KeyHandle Open(const std::string& relative, AccessMask access, std::uint32_t options = 0) {
    // Throws instead of returning a status, because the rows use the handle directly as an
    // argument. The test catches it and reports the row as failed.
    if (const Status status = OpenAt(kHkeyCurrentUser, Path(relative), access, options);
        status != 0) {
      throw std::runtime_error("cannot open " + Path(relative) + ": " + std::to_string(status));
    }
    return last;
  }
  // A handle of the key, opened with access, after the key was deleted through its parent.
  KeyHandle Deleted(const std::string& relative, AccessMask access = kKeyAllAccess) {
    // The open must come before the removal, as the name finds nothing afterwards. The handle is
    // kept in a local because Remove opens the base and so overwrites last.
    const KeyHandle key = Open(relative, access);
    Remove(relative);
    return key;
  }
  // The key deleted through its parent; a refusal ends the row.
  void Remove(const std::string& relative) {
    // Read access to the base is enough, since a deletion by name takes no right of the parent's
    // handle; a row below checks just that.
    if (const Status status = Delete(Open("", kKeyRead), relative); status != 0) {
      throw std::runtime_error("cannot delete " + Path(relative) + ": " + std::to_string(status));
    }
  }

  // The calls under test. Each returns the call's status and keeps what it gave.
  Status OpenAt(KeyHandle root, const std::string& path, AccessMask access,
                std::uint32_t options = 0) {
    KeyHandle key = 0;
    const Status status = store_.OpenKeyEx(root, path, options, access, key);
    // After a refusal key is still 0 unless the store set it; Hold then keeps nothing and last is
    // 0, so no earlier handle passes for this call's result.
    last = Hold(key);
    return status;
  }
  Status CreateAt(KeyHandle root, const std::string& path, std::uint32_t options = 0,
                  AccessMask access = 0) {
    KeyHandle key = 0;
    disposition = 0;
    // The class is "0", as the library gives its keys. With the default access of 0 the new handle
    // carries no rights, so a row that goes on to query through last has to pass kKeyRead.
    const Status status = store_.CreateKeyEx(root, path, "0", options, access, key, disposition);
    last = Hold(key);
    return status;
  }
  Status Create(const std::string& relative, std::uint32_t options = 0) {
    return CreateAt(kHkeyCurrentUser, Path(relative), options);
  }
  Status Delete(KeyHandle parent, const std::string& name) {
    return store_.DeleteKey(parent, name);
  }
  // The handle stays held after the deletion and is closed with the others when the scene ends.
  Status DeleteOpen(KeyHandle key) { return store_.DeleteOpenKey(key); }
  Status Info(KeyHandle key) {
    // Cleared first, so that a failed query leaves no counts from an earlier one for an effect to
    // read.
    info = {};
    return store_.QueryInfoKey(key, info);
  }
  Status Enum(KeyHandle key, std::uint32_t index, std::uint32_t bufferSize = 256) {
    std::vector<char> buffer(bufferSize, ' ');
    // In, the size of the buffer with room for the terminator; out, the length of the name without
    // it. A name of 255 bytes thus needs the default of 256, and with 255 the call answers
    // kErrorMoreData.
    std::uint32_t length = bufferSize;
    const Status status = store_.EnumKeyEx(key, index, buffer.data(), length);
    // Only length bytes are taken, so the spaces that fill the buffer never show up in the name. A
    // failed call leaves listed empty.
    listed = status == 0 ? std::string(buffer.data(), length) : std::string();
    return status;
  }
  // A size query: no buffer, a count of 0.
  Status Query(KeyHandle key, const std::string& name) {
    // Both are in and out: the call replaces the type asked for with the stored one, as the row
    // that reads a link's value shows, and count with the size in bytes. A stored "x" gives 2, its
    // terminator included.
    type = kRegSz;
    count = 0;
    return store_.QueryValueEx(key, name, type, nullptr, count);
  }
  Status Set(KeyHandle key, const std::string& name, const std::string& text) {
    // The terminator is made part of the data so that data.size() counts it: "1" is stored as 2
    // bytes.
    const std::string data = text + std::string(1, '\0');
    return store_.SetValueEx(key, name, kRegSz, reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<std::uint32_t>(data.size()));
  }
  Status Close(KeyHandle key) {
    for (UniqueKey& held : held_) {
      if (held.get() == key) {
        // The owner gives the handle up before the close, or the scene's end would close it a
        // second time. The emptied owner stays in the list.
        return store_.CloseKey(held.release());
      }
    }
    // Closing a handle that the scene does not hold is a mistake in the row, not an answer of the
    // store, so it is thrown and not returned as a status.
    throw std::logic_error("the row closes a key it does not hold");
  }

  // What the last calls gave.
  KeyHandle last = 0;
  std::uint32_t disposition = 0;
  KeyInfo info;
  std::string listed;
  std::uint32_t type = 0;
  std::uint32_t count = 0;

 private:
  KeyHandle Hold(KeyHandle key) {
    // A handle of 0 means that the call gave none, so there is nothing to close later.
    if (key != 0) {
      // The owner carries a pointer to the store, since a handle can only be closed by the store
      // that gave it.
      held_.emplace_back(key, StoreKeyTraits<KeyStore>{&store_});
    }
    return key;
  }

  TestRegistry& registry_;
  KeyStore& store_;
  std::string base_;
  // Handles pile up here until the scene ends, even those whose value a row discards. Being the
  // last member, the list is destroyed first.
  std::vector<UniqueKey> held_;
};

// The functions are plain pointers, so a row's lambdas can capture nothing: whatever passes from
// arrange to act to effect goes through the Scene. Arrange and act are called unchecked and must
// be set; only effect may be null.
struct Row {
  const char* name = "";
  void (*arrange)(Scene&) = nullptr;
  Status (*act)(Scene&) = nullptr;
  Status status = 0;
  void (*effect)(Scene&) = nullptr;  // checks after the act, beyond its status
  // Where Wine answers otherwise than the Win32 documentation says: Wine's status, which the real
  // registry's run expects (without the effect), and what Windows documents. Such a row holds
  // Windows' answer, the stricter one, so that a library call Windows would refuse fails here.
  std::optional<Status> wine = std::nullopt;
  // Printed with a failed status check, so that the reader sees which documented rule the row
  // rests on.
  const char* documented = "";
};

// Names just below, at and above the limit of 255 bytes for one part of a path. The rows append to
// them to reach 257 bytes or to put the long part above the last one.
const std::string k255(255, 'n');
const std::string k256(256, 'n');
const std::string k254(254, 'n');

// For rows that need no set-up; a null arrange would be called and crash.
void Nothing(Scene& /*s*/) {}

// clang-format off
const Row kRows[] = {
    // Names are compared without case, and a key keeps the case it was made with.
    {"an open finds a key by its name in another case",
     [](Scene& s) { s.Add("Software\\Tandrel"); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("SOFTWARE\\tandrel"), kKeyRead); },
     0,
     [](Scene& s) { EXPECT_EQ(s.SubKeys("Software"), std::set<std::string>{"Tandrel"}); }},
    {"an accented name of the code page matches its other case",
     [](Scene& s) { s.Add("caf\xE9"); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("CAF\xC9"), kKeyRead); },
     0},
    {"a create in another case opens the key there and leaves its name",
     [](Scene& s) { s.Add("Software\\Tandrel"); },
     [](Scene& s) { return s.Create("SOFTWARE\\TANDREL"); },
     0,
     [](Scene& s) {
       // The act and its effect share one scene, so this is the disposition of the create just
       // made. The set of names then shows that the key kept its case and that no second key was
       // made beside it.
       EXPECT_EQ(s.disposition, kOpenedExistingKey);
       EXPECT_EQ(s.SubKeys("Software"), std::set<std::string>{"Tandrel"});
     }},
    {"a deletion names its key in another case",
     [](Scene& s) { s.Add("Tandrel"); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyRead), "TANDREL"); },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("Tandrel")); }},
    {"a value is found by its name in another case",
     [](Scene& s) { s.AddString("K", "Last File", "x"); },
     [](Scene& s) { return s.Query(s.Open("K", kKeyRead), "LAST FILE"); },
     0,
     [](Scene& s) { EXPECT_EQ(s.count, 2U); }},
    // Windows documents no order ("subkeys are not ordered"); the row holds Wine's.
    {"subkeys are listed by their lower-case names",
     [](Scene& s) { s.Add("K\\_x"); s.Add("K\\b"); s.Add("K\\A"); },
     [](Scene& s) {
       // One handle serves the whole listing, and the keys are added in an order that is not the
       // expected one, so a store that lists them as made fails.
       const KeyHandle k = s.Open("K", kKeyRead);
       std::string order;
       for (std::uint32_t i = 0; i < 3; ++i) {
         // An early failure is returned as the row's status, which then does not match the
         // kErrorNoMoreItems expected of the last call.
         if (const Status status = s.Enum(k, i); status != 0) {
           return status;
         }
         order += s.listed + " ";
       }
       // The underscore (0x5F) lies between the upper-case and lower-case letters, so it tells the
       // two foldings apart: by lower-case names the order is _x, A, b; by upper-case names it
       // would be A, b, _x.
       EXPECT_EQ(order, "_x A b ");
       // Three subkeys have the indexes 0 to 2, so index 3 is the first past the end.
       return s.Enum(k, 3);
     },
     kErrorNoMoreItems},

    // Rights are checked when a handle is used, against what it was opened with.
    {"an enumeration through a handle without KEY_ENUMERATE_SUB_KEYS",
     [](Scene& s) { s.Add("K\\Sub"); },
     [](Scene& s) { return s.Enum(s.Open("K", kKeyQueryValue), 0); },
     kErrorAccessDenied},
    {"an enumeration needs KEY_ENUMERATE_SUB_KEYS alone",
     [](Scene& s) { s.Add("K\\Sub"); },
     [](Scene& s) { return s.Enum(s.Open("K", kKeyEnumerateSubKeys), 0); },
     0,
     [](Scene& s) { EXPECT_EQ(s.listed, "Sub"); }},
    {"a key's query through a handle without KEY_QUERY_VALUE",
     [](Scene& s) { s.Add("K\\Sub"); },
     [](Scene& s) { return s.Info(s.Open("K", kKeyEnumerateSubKeys | kKeySetValue)); },
     kErrorAccessDenied, nullptr, 0,
     "RegQueryInfoKey: the key must have been opened with the KEY_QUERY_VALUE access right"},
    {"a key's query needs KEY_QUERY_VALUE alone",
     [](Scene& s) { s.Add("K\\Sub"); s.AddString("K", "V", "1"); },
     [](Scene& s) { return s.Info(s.Open("K", kKeyQueryValue)); },
     0,
     [](Scene& s) {
       // The lengths are counted without a terminator: the only value is named "V", which gives 1.
       EXPECT_EQ(s.info.subKeys, 1U);
       EXPECT_EQ(s.info.values, 1U);
       EXPECT_EQ(s.info.longestValueName, 1U);
     }},
    {"a value's query through a handle without KEY_QUERY_VALUE",
     [](Scene& s) { s.AddString("K", "V", "1"); },
     [](Scene& s) { return s.Query(s.Open("K", kKeySetValue | kKeyEnumerateSubKeys), "V"); },
     kErrorAccessDenied},
    {"a value's store through a handle without KEY_SET_VALUE",
     Nothing,
     [](Scene& s) { return s.Set(s.Open("", kKeyQueryValue), "V", "1"); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_EQ(s.Query(s.Open("", kKeyRead), "V"), kErrorFileNotFound); }},
    {"a value's store needs KEY_SET_VALUE alone",
     Nothing,
     [](Scene& s) { return s.Set(s.Open("", kKeySetValue), "V", "1"); },
     0,
     [](Scene& s) { EXPECT_EQ(s.Query(s.Open("", kKeyRead), "V"), 0); }},
    {"a deletion through the key's own handle without DELETE",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.DeleteOpen(s.Open("K", kKeyRead)); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K")); }},
    {"a deletion through the key's own handle needs DELETE alone",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.DeleteOpen(s.Open("K", kDelete)); },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},
    {"a deletion by name takes no right of the parent's handle",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyQueryValue), "K"); },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},
    {"an open by name takes no right of the parent's handle",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.OpenAt(s.Open("", 0), "K", kKeyRead); },
     0},
    {"an open asking for a right that the key denies",
     [](Scene& s) { s.Add("K"); s.Deny("K", kKeySetValue); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("K"), kKeyWrite); },
     kErrorAccessDenied},
    {"an open asking only for rights that the key allows",
     [](Scene& s) { s.Add("K"); s.Deny("K", kKeySetValue); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("K"), kKeyRead); },
     0},
    {"a deletion by name of a key that denies DELETE",
     [](Scene& s) { s.Add("K"); s.Deny("K", kDelete); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyRead), "K"); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K")); },
     0, "DELETE: the right to delete the object (Wine grants an open for DELETE alone, "
     "as RegDeleteKeyA makes, against a DACL that denies it)"},

    // Name parts of at most 255 bytes. Wine takes 256 and refuses 257 with 87.
    {"a name part of 255 bytes is made, opened and listed",
     Nothing,
     [](Scene& s) { return s.CreateAt(s.Open("", kKeyAllAccess), k255 + "\\x"); },
     0,
     [](Scene& s) {
       // The create was given "\x" below the long name, so this checks that the upper part was
       // made too and can be opened on its own.
       EXPECT_EQ(s.OpenAt(s.Open("", kKeyRead), k255, kKeyRead), 0);
       // The base has this one subkey, at index 0, and a buffer of 256 is the smallest that takes
       // its 255 bytes and the terminator.
       EXPECT_EQ(s.Enum(s.Open("", kKeyRead), 0, 256), 0);
       EXPECT_EQ(s.listed, k255);
     }},
    {"a name part of 256 bytes is not made",
     Nothing,
     [](Scene& s) { return s.CreateAt(s.Open("", kKeyAllAccess), k256); },
     kErrorInvalidParameter,
     [](Scene& s) { EXPECT_EQ(s.SubKeys(""), std::set<std::string>{}); },
     0, "Registry Element Size Limits: a key name has at most 255 characters"},
    {"a name part of 256 bytes above the last is not made",
     Nothing,
     [](Scene& s) { return s.CreateAt(s.Open("", kKeyAllAccess), k256 + "\\x"); },
     kErrorInvalidParameter,
     [](Scene& s) { EXPECT_EQ(s.SubKeys(""), std::set<std::string>{}); },
     0, "Registry Element Size Limits: a key name has at most 255 characters"},
    {"a name part of 256 bytes is not opened",
     [](Scene& s) { s.Add(k255); },
     [](Scene& s) { return s.OpenAt(s.Open("", kKeyRead), k256, kKeyRead); },
     kErrorInvalidParameter, nullptr, kErrorFileNotFound,
     "Registry Element Size Limits: a key name has at most 255 characters"},
    {"a name part of 257 bytes is not opened",
     [](Scene& s) { s.Add(k255); },
     [](Scene& s) { return s.OpenAt(s.Open("", kKeyRead), k256 + "n", kKeyRead); },
     kErrorInvalidParameter},
    {"a name of 255 bytes does not fit a buffer of 255",
     [](Scene& s) { s.Add(k255); },
     [](Scene& s) { return s.Enum(s.Open("", kKeyRead), 0, 255); },
     kErrorMoreData},
    {"a name of 254 bytes fits a buffer of 255",
     [](Scene& s) { s.Add(k254); },
     [](Scene& s) { return s.Enum(s.Open("", kKeyRead), 0, 255); },
     0,
     [](Scene& s) { EXPECT_EQ(s.listed, k254); }},

    // Creation.
    {"a create makes every missing key on its path",
     Nothing,
     [](Scene& s) { return s.Create("A\\B\\C"); },
     0,
     [](Scene& s) {
       // One disposition answers for the whole path, here with all three keys missing before the
       // call.
       EXPECT_EQ(s.disposition, kCreatedNewKey);
       EXPECT_TRUE(s.Exists("A\\B\\C"));
     }},
    {"a create below a key that denies KEY_CREATE_SUB_KEY",
     [](Scene& s) { s.Add("K"); s.Deny("K", kKeyCreateSubKey); },
     [](Scene& s) { return s.Create("K\\New"); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_EQ(s.SubKeys("K"), std::set<std::string>{}); },
     0, "KEY_CREATE_SUB_KEY: required to create a subkey of a registry key"},
    {"a create of a key that is there below a key that denies KEY_CREATE_SUB_KEY",
     [](Scene& s) { s.Add("K\\Sub"); s.Deny("K", kKeyCreateSubKey); },
     [](Scene& s) { return s.Create("K\\Sub"); },
     0,
     [](Scene& s) { EXPECT_EQ(s.disposition, kOpenedExistingKey); }},
    {"a create asks KEY_CREATE_SUB_KEY only of the key it creates in",
     [](Scene& s) { s.Add("K\\Sub"); s.Deny("K", kKeyCreateSubKey); },
     [](Scene& s) { return s.Create("K\\Sub\\New"); },
     0,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K\\Sub\\New")); }},
    {"a create through a handle without KEY_CREATE_SUB_KEY",
     Nothing,
     [](Scene& s) { return s.CreateAt(s.Open("", kKeyRead), "New"); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_FALSE(s.Exists("New")); },
     0, "RegCreateKeyEx: the calling process must have KEY_CREATE_SUB_KEY access to the key"},
    {"a create through a handle with KEY_CREATE_SUB_KEY alone",
     Nothing,
     [](Scene& s) { return s.CreateAt(s.Open("", kKeyCreateSubKey), "New"); },
     0,
     [](Scene& s) { EXPECT_TRUE(s.Exists("New")); }},

    // Deletion.
    {"a deletion by name of a key that still has subkeys",
     [](Scene& s) { s.Add("K\\Sub"); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyAllAccess), "K"); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K\\Sub")); }},
    {"a deletion through its own handle of a key that still has subkeys",
     [](Scene& s) { s.Add("K\\Sub"); },
     [](Scene& s) { return s.DeleteOpen(s.Open("K", kKeyAllAccess)); },
     kErrorAccessDenied,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K\\Sub")); }},
    {"a deletion by name of a key that is not there",
     Nothing,
     [](Scene& s) { return s.Delete(s.Open("", kKeyAllAccess), "K"); },
     kErrorFileNotFound},
    {"a deletion by name while another handle holds the key",
     [](Scene& s) { s.AddString("K", "V", "1"); },
     [](Scene& s) {
       // The result is not used, but the scene holds the handle, so the key is open elsewhere when
       // the next line deletes it.
       s.Open("K", kKeyAllAccess);
       return s.Delete(s.Open("", kKeyAllAccess), "K");
     },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},

    // A key deleted while another handle holds it: the handle answers ERROR_KEY_DELETED.
    {"a deleted key's query",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Info(s.Deleted("K")); },
     kErrorKeyDeleted},
    {"a deleted key's enumeration",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Enum(s.Deleted("K"), 0); },
     kErrorKeyDeleted},
    {"a deleted key's value query",
     [](Scene& s) { s.AddString("K", "V", "1"); },
     [](Scene& s) { return s.Query(s.Deleted("K"), "V"); },
     kErrorKeyDeleted},
    {"a deleted key's value store",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Set(s.Deleted("K"), "V", "1"); },
     kErrorKeyDeleted,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},
    {"an open below a deleted key",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.OpenAt(s.Deleted("K"), "", kKeyRead); },
     kErrorKeyDeleted},
    {"a create below a deleted key",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.CreateAt(s.Deleted("K"), "New"); },
     kErrorKeyDeleted,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},
    // Windows documents neither of the next two; the rows hold Wine's answers.
    {"a deleted key's deletion through its own handle",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.DeleteOpen(s.Deleted("K")); },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("K")); }},
    {"a deleted key's handle is refused a right it lacks before it answers 1018",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Enum(s.Deleted("K", kKeySetValue), 0); },
     kErrorAccessDenied},
    {"a deleted key's handle does not reach a key made again by its name",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) {
       // The order matters: the handle is taken and its key deleted before a key of the same name
       // is made. The new key has a value V, so a handle that found its key by name would answer 0
       // here and fail the row.
       const KeyHandle k = s.Deleted("K");
       s.AddString("K", "V", "1");
       return s.Query(k, "V");
     },
     kErrorKeyDeleted,
     [](Scene& s) { EXPECT_TRUE(s.Exists("K")); }},
    {"a deleted key's handle is closed",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Close(s.Deleted("K")); },
     0},

    // Symbolic links: followed at every part of a path, the last too unless opened as a link.
    {"a link opened as the link itself",
     [](Scene& s) { s.AddString("T", "V", "1"); s.Link("L", "T"); },
     [](Scene& s) {
       // With the option the last part of the path is not followed, so the handle is that of L and
       // not of T.
       return s.OpenAt(kHkeyCurrentUser, s.Path("L"), kKeyRead, kOptionOpenLink);
     },
     0,
     [](Scene& s) {
       const KeyHandle link = s.last;
       EXPECT_EQ(s.Query(link, kSymbolicLinkValue), 0);
       // Query asked with kRegSz, so kRegLink here can only have come from the store.
       EXPECT_EQ(s.type, kRegLink);
       // V belongs to the target T, so not finding it proves that the handle is the link's own.
       EXPECT_EQ(s.Query(link, "V"), kErrorFileNotFound);
     }},
    {"a link followed",
     [](Scene& s) { s.AddString("T", "V", "1"); s.Link("L", "T"); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("L"), kKeyRead); },
     0,
     [](Scene& s) { EXPECT_EQ(s.Query(s.last, "V"), 0); }},
    {"a link within a path is followed even with REG_OPTION_OPEN_LINK",
     [](Scene& s) { s.AddString("T\\Sub", "V", "1"); s.Link("L", "T"); },
     [](Scene& s) {
       // The option bears on the last part of the path alone. L comes before it and is followed,
       // and Sub is an ordinary key, so its value V is found.
       return s.OpenAt(kHkeyCurrentUser, s.Path("L\\Sub"), kKeyRead, kOptionOpenLink);
     },
     0,
     [](Scene& s) { EXPECT_EQ(s.Query(s.last, "V"), 0); }},
    {"a deletion by a link's name deletes what it points at",
     [](Scene& s) { s.Add("T"); s.Link("L", "T"); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyRead), "L"); },
     0,
     [](Scene& s) {
       // The deletion followed the link: T is gone, while L stays and now names a key that is not
       // there. Exists still counts such a link. A tree deletion that went by name would therefore
       // destroy keys outside its tree.
       EXPECT_FALSE(s.Exists("T"));
       EXPECT_TRUE(s.Exists("L"));
     }},
    {"a link deleted through its own handle leaves what it points at",
     [](Scene& s) { s.Add("T"); s.Link("L", "T"); },
     [](Scene& s) { return s.DeleteOpen(s.Open("L", kKeyAllAccess, kOptionOpenLink)); },
     0,
     [](Scene& s) {
       // The counterpart of the row above: opened as a link and deleted through that handle, L
       // goes and T stays. This is the way to remove a link without harm to its target.
       EXPECT_TRUE(s.Exists("T"));
       EXPECT_FALSE(s.Exists("L"));
     }},
    {"a create through a link makes the key below what it points at",
     [](Scene& s) { s.Add("T"); s.Link("L", "T"); },
     [](Scene& s) { return s.Create("L\\New"); },
     0,
     [](Scene& s) { EXPECT_TRUE(s.Exists("T\\New")); }},
    {"a create of a link's name opens what it points at",
     [](Scene& s) { s.AddString("T", "V", "1"); s.Link("L", "T"); },
     [](Scene& s) { return s.CreateAt(kHkeyCurrentUser, s.Path("L"), 0, kKeyRead); },
     0,
     [](Scene& s) {
       // The link's target counts as the key that is there, so nothing is created. The act passes
       // kKeyRead because the next line queries through the handle that the create gave.
       EXPECT_EQ(s.disposition, kOpenedExistingKey);
       EXPECT_EQ(s.Query(s.last, "V"), 0);
     }},
    {"a half-made link followed",
     [](Scene& s) { s.HalfMadeLink("L"); },
     [](Scene& s) { return s.OpenAt(kHkeyCurrentUser, s.Path("L"), kKeyRead); },
     kErrorFileNotFound},
    {"a half-made link opened as the link itself",
     [](Scene& s) { s.HalfMadeLink("L"); },
     [](Scene& s) {
       return s.OpenAt(kHkeyCurrentUser, s.Path("L"), kKeyRead, kOptionOpenLink);
     },
     0,
     [](Scene& s) {
       // Opened as itself, the link answers like any key, although the row before shows that
       // following it fails with kErrorFileNotFound. That leaves its own handle as the way to
       // delete it.
       EXPECT_EQ(s.Info(s.last), 0);
       EXPECT_EQ(s.info.values, 0U);
     }},

    {"a create through a half-made link",
     [](Scene& s) { s.HalfMadeLink("L"); },
     [](Scene& s) { return s.Create("L\\New"); },
     kErrorFileNotFound},
    {"a deletion by the name of a half-made link",
     [](Scene& s) { s.HalfMadeLink("L"); },
     [](Scene& s) { return s.Delete(s.Open("", kKeyRead), "L"); },
     kErrorFileNotFound,
     [](Scene& s) { EXPECT_TRUE(s.Exists("L")); }},

    // Volatile keys: made with REG_OPTION_VOLATILE, they take volatile subkeys only.
    {"a volatile key is made and deleted like any other",
     Nothing,
     [](Scene& s) {
       // If the create is refused, its status becomes the row's, and the deletion is not tried.
       if (const Status status = s.Create("V", kOptionVolatile); status != 0) {
         return status;
       }
       // The handle from the create is still held by the scene here, which does not stop the
       // deletion.
       return s.Delete(s.Open("", kKeyRead), "V");
     },
     0,
     [](Scene& s) { EXPECT_FALSE(s.Exists("V")); }},
    {"a create of a key that is not volatile below a volatile key",
     [](Scene& s) { EXPECT_EQ(s.Create("V", kOptionVolatile), 0); },
     [](Scene& s) { return s.Create("V\\Sub"); },
     kErrorChildMustBeVolatile,
     [](Scene& s) { EXPECT_EQ(s.SubKeys("V"), std::set<std::string>{}); }},
    {"a create of a volatile key below a volatile key",
     [](Scene& s) { EXPECT_EQ(s.Create("V", kOptionVolatile), 0); },
     [](Scene& s) { return s.Create("V\\Sub", kOptionVolatile); },
     0,
     [](Scene& s) { EXPECT_TRUE(s.Exists("V\\Sub")); }},
    {"a create with REG_OPTION_VOLATILE makes every missing key on its path volatile",
     Nothing,
     [](Scene& s) { return s.Create("A\\B", kOptionVolatile); },
     0,
     [](Scene& s) { EXPECT_EQ(s.Create("A\\C"), kErrorChildMustBeVolatile); }},
    {"a create with REG_OPTION_VOLATILE of a key that is there opens it as it is",
     [](Scene& s) { s.Add("K"); },
     [](Scene& s) { return s.Create("K", kOptionVolatile); },
     0,
     [](Scene& s) {
       EXPECT_EQ(s.disposition, kOpenedExistingKey);
       // A subkey without the option is accepted, which proves that K did not turn volatile: below
       // a volatile key the same create gives kErrorChildMustBeVolatile.
       EXPECT_EQ(s.Create("K\\Sub"), 0);
     }},
    {"a create of a volatile key that is there, without the option, opens it",
     [](Scene& s) { EXPECT_EQ(s.Create("V", kOptionVolatile), 0); },
     [](Scene& s) { return s.Create("V"); },
     0,
     [](Scene& s) { EXPECT_EQ(s.disposition, kOpenedExistingKey); }},
};
// clang-format on

class StoreConformance : public RegistryTest {};

// Each row runs arrange, act and effect in that order on a scene of its own. The checks do not
// stop the test, so one run reports every row that fails.
TEST_P(StoreConformance, EveryRowAnswersAsTheRealRegistryDoes) {
  int index = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // The counter gives each row its own key (0, 1, 2 and so on below the scratch key), so keys
    // left by one row cannot change the answer of another.
    const std::string base = scratch_ + "\\" + std::to_string(index++);
    try {
      // Made inside the try block, so its handles are closed before RemoveTree below, also when
      // the row throws.
      Scene scene(registry(), base);
      row.arrange(scene);
      // The in-memory store is always held to the row's own status. Wine's status is optional and
      // not a plain number because 0, success, is one of the answers it has to express.
      const bool wineDiffers = real() && row.wine.has_value();
      EXPECT_EQ(row.act(scene), wineDiffers ? *row.wine : row.status) << row.documented;
      if (row.effect != nullptr && !wineDiffers) {
        // Skipped where Wine differs: the effect describes the state after the documented answer,
        // such as a key that was not made.
        row.effect(scene);
      }
    } catch (const std::exception& e) {
      // A set-up step that threw fails its own row only; the loop goes on with the next.
      ADD_FAILURE() << e.what();
    }
    // Outside the try block, so a row that threw is cleaned up as well.
    registry().RemoveTree(base);
  }
}

// Every store of the build runs the whole table, so a new row is checked against all of them
// without further work.
INSTANTIATE_TEST_SUITE_P(Stores, StoreConformance, ::testing::ValuesIn(AllStores()), StoreName);

}  // namespace
}  // namespace tdx::test
