// The registry routines against every key store of the build. Cases that the real registry
// cannot show (a refused open, an exact call order) use the in-memory store and say so.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "registry/LibRegistry.h"
#include "registry/SystemRegistry.h"
#include "support/ForwardingStore.h"
#include "support/RegistryFixture.h"
#include "support/TestHandles.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

class LibRegistry : public RegistryTest {
 protected:
  std::string Path(const std::string& relative) const { return scratch_ + "\\" + relative; }
  std::wstring WPath(const std::wstring& relative) const { return wscratch_ + L"\\" + relative; }

  // The names given to every deletion of the last run, in the order they were made.
  std::vector<std::string> Deletions() {
    std::vector<std::string> names;
    for (const auto& call : memory()->Calls()) {
      if (call.op == "RegDeleteKeyA" || call.op == "NtDeleteKey") {
        names.push_back(call.op == "NtDeleteKey" ? call.target : call.name);
      }
    }
    return names;
  }
};

TEST_P(LibRegistry, OpenKeyCreatesAMissingKeyOnlyForExactlyKeyWrite) {
  for (const AccessMask access : {kKeyRead, kKeyAllAccess}) {
    EXPECT_EQ(Raised([&] { OpenKey(store(), kHkeyCurrentUser, WPath(L"Miss\\Deep"), access); }),
              Fresh(kErrorFileNotFound, L"RegOpenKeyEx failure"))
        << "access " << access;
    EXPECT_FALSE(registry().KeyExists(Path("Miss")));
  }

  UniqueKey key = OpenKey(store(), kHkeyCurrentUser, WPath(L"Miss\\Deep"), kKeyWrite);
  EXPECT_TRUE(key);
  EXPECT_TRUE(registry().KeyExists(Path("Miss\\Deep")));
  CloseKey(key);
  EXPECT_EQ(key.get(), 0U);
  CloseKey(key);  // a handle of 0 is left alone
  EXPECT_EQ(key.get(), 0U);
}

TEST_P(LibRegistry, CreateKeyMakesEveryMissingKeyAndLeavesAnExistingOneAsItWas) {
  registry().AddString(Path("Have"), "Kept", "yes");
  CreateKey(store(), kHkeyCurrentUser, WPath(L"Have"));
  CreateKey(store(), kHkeyCurrentUser, WPath(L"New\\Deeper\\Deepest"));
  EXPECT_TRUE(registry().KeyExists(Path("New\\Deeper\\Deepest")));
  EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, WPath(L"Have"), L"Kept", L"gone"), L"yes");
}

TEST(LibRegistryCalls, CreateKeyAsksForNoRightsAndGivesTheClassZero) {
  // The in-memory store's record of the call; registry_calls_tests reads the real one.
  MemoryKeyStore store;
  CreateKey(store, kHkeyCurrentUser, L"Software\\K");
  ASSERT_EQ(store.Calls().size(), 2U);
  const auto& create = store.Calls().front();
  EXPECT_EQ(create.op, "RegCreateKeyExA");
  EXPECT_EQ(create.keyClass, "0");
  EXPECT_EQ(create.access, 0U);
  EXPECT_EQ(create.options, 0U);
  EXPECT_EQ(store.Calls().back().op, "RegCloseKey");
  EXPECT_EQ(store.OpenHandles(), 0U);
}

TEST_P(LibRegistry, DeleteKeyRefusedForAKeyWithSubkeysRaisesAfterClosingTheParent) {
  registry().AddKey(Path("Parent\\Child"));
  const RaisedError e = Raised([&] { DeleteKey(store(), kHkeyCurrentUser, wscratch_, L"Parent"); });
  EXPECT_EQ(e, Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
  EXPECT_TRUE(registry().KeyExists(Path("Parent\\Child")));
  if (memory() != nullptr) {
    EXPECT_EQ(memory()->OpenHandles(), 0U);
  }
}

TEST_P(LibRegistry, DeleteKeyPassesTheOpenFailureOfTheParentOnUnchanged) {
  EXPECT_EQ(Raised([&] { DeleteKey(store(), kHkeyCurrentUser, WPath(L"Nowhere"), L"K"); }),
            Fresh(kErrorFileNotFound, L"RegOpenKeyEx failure"));
}

TEST_P(LibRegistry, DeleteKeyTreeOfAMissingKeyChangesNothing) {
  registry().AddString(Path("Other"), "V", "1");
  const auto before = registry().Snapshot(scratch_);
  ForgetCalls();
  DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Missing");
  EXPECT_EQ(registry().Snapshot(scratch_), before);
  if (memory() != nullptr) {
    ASSERT_EQ(memory()->Calls().size(), 1U);  // the open, and nothing to close
    EXPECT_EQ(memory()->Calls()[0].op, "RegOpenKeyExA");
  }
}

TEST_P(LibRegistry, DeleteKeyTreeOfALeafDeletesItThroughItsParentWhileItsOwnHandleIsOpen) {
  // A leaf with a value name as long as "SymbolicLinkValue" might be a link and is asked for
  // that value first; one with shorter names cannot be one.
  for (const std::string& valueName : {std::string("V"), std::string(17, 'N')}) {
    SCOPED_TRACE(valueName);
    const bool mayBeLink = valueName.size() >= 17;
    registry().AddString(Path("Leaf"), valueName, "1");
    ForgetCalls();
    DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Leaf");
    EXPECT_FALSE(registry().KeyExists(Path("Leaf")));
    if (memory() == nullptr) {
      continue;
    }
    // The exact sequence is only observable on the in-memory store.
    struct Expected {
      const char* op;
      std::string name;
      AccessMask access;
      std::uint32_t options;
      std::string target;
    };
    std::vector<Expected> expected = {
        {"RegOpenKeyExA", Path("Leaf"), kKeyAllAccess, kOptionOpenLink, ""},
        {"RegQueryInfoKeyA", "", 0, 0, Path("Leaf")},
        {"RegOpenKeyExA", scratch_, kKeyAllAccess, 0, ""},
        {"RegDeleteKeyA", "Leaf", 0, 0, scratch_},
        {"RegCloseKey", "", 0, 0, scratch_},      // the parent
        {"RegCloseKey", "", 0, 0, Path("Leaf")},  // the key itself, closed after its deletion
    };
    if (mayBeLink) {
      expected.insert(expected.begin() + 2,
                      {"RegQueryValueExA", "SymbolicLinkValue", 0, 0, Path("Leaf")});
    }
    const auto& calls = memory()->Calls();
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].op, expected[i].op) << "call " << i;
      EXPECT_EQ(calls[i].name, expected[i].name) << "call " << i;
      EXPECT_EQ(calls[i].access, expected[i].access) << "call " << i;
      EXPECT_EQ(calls[i].options, expected[i].options) << "call " << i;
      EXPECT_EQ(calls[i].target, expected[i].target) << "call " << i;
    }
  }
}

TEST_P(LibRegistry, DeleteKeyTreeGoesDepthFirstInTheRegistrysOrder) {
  // Created out of order: the registry lists subkeys by name, case-insensitively.
  registry().AddString(Path("A\\c"), "V", "c");
  registry().AddString(Path("A\\B\\D"), "V", "d");
  registry().AddString(Path("A"), "V", "a");
  registry().AddString(Path("A\\B"), "", "default value");
  registry().AddString(Path("Sibling"), "V", "stays");
  ForgetCalls();
  DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"A");
  EXPECT_FALSE(registry().KeyExists(Path("A")));
  EXPECT_EQ(registry().Snapshot(scratch_),
            (std::map<std::string, std::string>{
                {scratch_, "key"},
                {Path("Sibling"), "key"},
                {Path("Sibling") + "|V", "1:stays" + std::string(1, '\0')}}));
  if (memory() != nullptr) {
    EXPECT_EQ(Deletions(), (std::vector<std::string>{"D", "B", "c", "A"}));
  }
}

TEST_P(LibRegistry, DeleteKeyTreeFailsOnA255ByteNameAndKeepsWhatItDeletedBefore) {
  const std::string longName(255, 'Z');
  registry().AddString(Path("Top\\A\\Inner"), "V", "1");
  registry().AddKey(Path("Top\\" + longName));
  const RaisedError e =
      Raised([&] { DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Top"); });
  EXPECT_EQ(e, Fresh(kErrorMoreData, L"RegDeleteKey failure"));
  EXPECT_FALSE(registry().KeyExists(Path("Top\\A")));
  EXPECT_TRUE(registry().KeyExists(Path("Top")));
}

TEST_P(LibRegistry, DeleteKeyTreeHandlesAccentedNamesOfTheCodePage) {
  // "Réglages\Ünïcödé" with a value "Clé" = "Été", all within Windows-1252.
  const std::wstring top = L"R\u00e9glages";
  SetStringValue(store(), kHkeyCurrentUser, WPath(top + L"\\\u00dcn\u00efc\u00f6d\u00e9"),
                 L"Cl\u00e9", L"\u00c9t\u00e9");
  EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, WPath(top + L"\\\u00dcn\u00efc\u00f6d\u00e9"),
                           L"Cl\u00e9", L""),
            L"\u00c9t\u00e9");
  DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, top);
  EXPECT_EQ(registry().Snapshot(scratch_).size(), 1U);
}

TEST_P(LibRegistry, DeleteKeyTreeRemovesLinksAsThemselvesAndNeverTheirTargets) {
  struct LinkCase {
    const char* label;
    std::function<void()> make;       // the links, beside Victim\Inner
    std::vector<std::wstring> wiped;  // each wiped in turn, none left after
  };
  const LinkCase cases[] = {
      // A link deep in the tree and a link as the key to delete itself, both pointing outside.
      {"links to a key outside",
       [&] {
         registry().AddString(Path("Tree\\A\\B"), "V", "1");
         registry().AddLink(Path("Tree\\A\\B\\Link"), Path("Victim"));
         registry().AddLink(Path("TopLink"), Path("Victim"));
       },
       {L"Tree", L"TopLink"}},
      // Links that a writer left half made: the value never written, empty, garbage, or naming
      // a key that does not exist. Deleted through the parent, each resolves to nothing.
      {"links that point nowhere",
       [&] {
         registry().AddString(Path("Tree\\A"), "V", "1");
         registry().AddBrokenLink(Path("Tree\\A\\NeverWritten"), std::nullopt);
         registry().AddBrokenLink(Path("Tree\\A\\Empty"), std::string());
         registry().AddBrokenLink(Path("Tree\\Garbage"), std::string("\x01\x02\x03"));
         registry().AddLink(Path("Tree\\Dangling"), Path("Missing"));
         registry().AddBrokenLink(Path("TopNeverWritten"), std::nullopt);
       },
       {L"Tree", L"TopNeverWritten"}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.label);
    registry().RemoveTree(scratch_);
    registry().AddString(Path("Victim\\Inner"), "Keep", "me");
    c.make();
    const auto victim = registry().Snapshot(Path("Victim"));
    ASSERT_EQ(victim.size(), 3U);

    for (const std::wstring& key : c.wiped) {
      DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, key);
      EXPECT_FALSE(registry().KeyExists(Path(ToAnsi(key)))) << ToAnsi(key);
    }
    EXPECT_FALSE(registry().KeyExists(Path("Missing")));
    EXPECT_EQ(registry().Snapshot(Path("Victim")), victim);
  }
}

TEST_P(LibRegistry, DeleteKeyTreeDeletesAnOrdinaryKeyThatCarriesALinkValue) {
  // Only a real link is removed through its own handle; a key with the value but with
  // subkeys, or without them, is still deleted whole.
  registry().AddValue(Path("Odd\\Child"), "SymbolicLinkValue", kRegLink, "x");
  registry().AddValue(Path("Odd"), "SymbolicLinkValue", kRegLink, "x");
  DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Odd");
  EXPECT_FALSE(registry().KeyExists(Path("Odd")));
}

// A link is deleted through the handle the wipe holds: a handle without DELETE is refused with the
// system's own status, 5, not with the native status the deletion call gives.
TEST_P(LibRegistry, ADeletionThroughAHandleWithoutDeleteIsRefusedWithStatus5) {
  registry().AddString(Path("Victim"), "Keep", "me");
  registry().AddLink(Path("Link"), Path("Victim"));
  KeyHandle opened = 0;
  ASSERT_EQ(
      store().OpenKeyEx(kHkeyCurrentUser, Path("Link"), kOptionOpenLink, kKeyQueryValue, opened),
      0);
  const UniqueKey link(opened, {&store()});
  EXPECT_EQ(store().DeleteOpenKey(link.get()), kErrorAccessDenied);
  EXPECT_TRUE(registry().KeyExists(Path("Victim")));
}

// The rights that a deletion needs: a key that refuses one of them cannot be wiped.
const AccessMask kNeededRights[] = {kDelete, kKeyEnumerateSubKeys, kKeyQueryValue};
// Rights of KEY_ALL_ACCESS that a deletion does without.
const AccessMask kSpareRights[] = {kKeySetValue, kKeyCreateSubKey, kReadControl, kWriteDac};

TEST_P(LibRegistry, DeleteKeyTreeOpensAKeyAgainWithTheRightsADeletionNeeds) {
  for (const AccessMask spare : kSpareRights) {
    SCOPED_TRACE(testing::Message() << "denied 0x" << std::hex << spare);
    // Refused at the top, below it, and as the parent of the key deleted last.
    registry().AddString(Path("Tree\\A\\B"), "V", "1");
    registry().AddString(Path("Tree\\C"), "V", "1");
    registry().DenyRights(Path("Tree"), spare);
    registry().DenyRights(Path("Tree\\A"), spare);
    registry().DenyRights(Path("Tree\\A\\B"), spare);
    ForgetCalls();
    DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Tree");
    EXPECT_FALSE(registry().KeyExists(Path("Tree")));
    if (memory() != nullptr) {
      // KEY_ALL_ACCESS is asked first, as for every key, and only its refusal is retried.
      const auto& calls = memory()->Calls();
      ASSERT_GE(calls.size(), 2U);
      EXPECT_EQ(calls[0].access, kKeyAllAccess);
      EXPECT_EQ(calls[0].status, kErrorAccessDenied);
      EXPECT_EQ(calls[1].name, Path("Tree"));
      EXPECT_EQ(calls[1].access, kDelete | kKeyEnumerateSubKeys | kKeyQueryValue);
      EXPECT_EQ(calls[1].status, 0);
    }
  }
}

TEST_P(LibRegistry, TheParentOfTheTreeNeedsOnlyToBeOpenedForItsDeletion) {
  // RegDeleteKeyA takes no right of the parent's handle: a parent that refuses DELETE, or any
  // other right but the one its second open asks for, gives the tree up whole. One that refuses
  // that right too cannot be opened at all: everything below the key is gone by then, and the
  // key stays with its own values.
  struct Case {
    const char* label;
    AccessMask denied;
    bool wiped;
  };
  const Case cases[] = {
      {"DELETE", kDelete, true},
      {"KEY_ENUMERATE_SUB_KEYS", kKeyEnumerateSubKeys, true},
      {"KEY_CREATE_SUB_KEY", kKeyCreateSubKey, true},
      {"WRITE_DAC", kWriteDac, true},
      {"every right but KEY_QUERY_VALUE", kKeyAllAccess & ~kKeyQueryValue, true},
      {"KEY_QUERY_VALUE", kKeyQueryValue, false},
  };
  const std::wstring parent = WPath(L"Parent");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry().AddString(Path("Parent\\Tree\\A\\B"), "V", "1");
    registry().AddString(Path("Parent\\Tree"), "Own", "1");
    registry().AddString(Path("Parent\\Beside"), "Keep", "1");
    registry().DenyRights(Path("Parent"), c.denied);
    ForgetCalls();
    const std::optional<RaisedError> raised =
        Caught([&] { DeleteKeyTree(store(), kHkeyCurrentUser, parent, L"Tree"); });
    const std::vector<MemoryKeyStore::Call> calls =
        memory() != nullptr ? memory()->Calls() : std::vector<MemoryKeyStore::Call>{};
    registry().DenyRights(Path("Parent"), 0);
    if (c.wiped) {
      EXPECT_EQ(raised, std::nullopt);
      EXPECT_FALSE(registry().KeyExists(Path("Parent\\Tree")));
    } else {
      EXPECT_EQ(raised, Fresh(kErrorAccessDenied, L"RegOpenKeyEx failure"));
      EXPECT_EQ(registry().Snapshot(Path("Parent\\Tree")),
                (TreeSnapshot{{Path("Parent\\Tree"), "key"},
                              {Path("Parent\\Tree") + "|Own", "1:1" + std::string(1, '\0')}}));
    }
    EXPECT_TRUE(registry().KeyExists(Path("Parent\\Beside")));
    // The parent's two opens: KEY_ALL_ACCESS first, refused; then only KEY_QUERY_VALUE.
    std::vector<std::pair<AccessMask, Status>> parentOpens;
    for (const auto& call : calls) {
      if (call.op == "RegOpenKeyExA" && call.name == Path("Parent")) {
        parentOpens.emplace_back(call.access, call.status);
      }
    }
    if (memory() != nullptr) {
      EXPECT_EQ(parentOpens, (std::vector<std::pair<AccessMask, Status>>{
                                 {kKeyAllAccess, kErrorAccessDenied},
                                 {kKeyQueryValue, c.wiped ? 0 : kErrorAccessDenied}}));
    }
    registry().RemoveTree(Path("Parent"));
  }
}

TEST_P(LibRegistry, ASubkeyThatRefusesARightOfTheDeletionStaysAndItsParentReportsIt) {
  for (const AccessMask needed : kNeededRights) {
    SCOPED_TRACE(testing::Message() << "denied 0x" << std::hex << needed);
    registry().AddString(Path("Top\\A\\Inner"), "V", "1");
    registry().AddString(Path("Top\\B\\Inner"), "V", "1");
    registry().AddString(Path("Top\\C"), "V", "1");
    registry().DenyRights(Path("Top\\B"), needed);
    EXPECT_EQ(Raised([&] { DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Top"); }),
              Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
    // The subtree before it is gone; it and the keys listed after it stay.
    EXPECT_FALSE(registry().KeyExists(Path("Top\\A")));
    registry().DenyRights(Path("Top\\B"), 0);
    EXPECT_TRUE(registry().KeyExists(Path("Top\\B\\Inner")));
    EXPECT_TRUE(registry().KeyExists(Path("Top\\C")));
    registry().RemoveTree(Path("Top"));
  }
}

TEST_P(LibRegistry, ANameListedWithABackslashIsNeverUsedAsAPath) {
  // "Ł＼A" is listed by the ANSI calls as "L\A". Beside it stands a link "L" to a key that has
  // a subkey "A": followed as a path, the name would lead out of the tree.
  registry().AddString(Path("Victim\\A"), "Keep", "me");
  registry().AddLink(Path("Tree\\L"), Path("Victim"));
  registry().AddKeyNamedOutsideTheCodePage(Path("Tree"), L"\u0141\uFF3CA", "L\\A");
  const auto victim = registry().Snapshot(Path("Victim"));
  ForgetCalls();

  // It is treated like a key that cannot be opened: it stays, and the tree's deletion fails.
  EXPECT_EQ(Raised([&] { DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Tree"); }),
            Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
  EXPECT_FALSE(registry().KeyExists(Path("Tree\\L")));
  EXPECT_TRUE(registry().KeyExists(Path("Tree")));
  EXPECT_EQ(registry().Snapshot(Path("Victim")), victim);
  if (memory() != nullptr) {
    for (const auto& call : memory()->Calls()) {
      EXPECT_EQ(call.name.find("L\\A"), std::string::npos) << call.op << " " << call.name;
    }
  }
}

TEST_P(LibRegistry, AKeyNamedOutsideTheCodePageStaysAndItsParentReportsIt) {
  // "Āx" is listed with a best fit or "?" in place of "Ā", which opens nothing; "€", listed
  // after it, is never reached.
  if (memory() != nullptr) {
    GTEST_SKIP() << "the in-memory store keeps names as bytes and lists them as they are";
  }
  registry().AddKey(Path("Tree\\A"));
  registry().AddKeyNamedOutsideTheCodePage(Path("Tree"), L"\u0100x", "");
  registry().AddKey(Path("Tree\\\x80"));
  EXPECT_EQ(Raised([&] { DeleteKeyTree(store(), kHkeyCurrentUser, wscratch_, L"Tree"); }),
            Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
  EXPECT_FALSE(registry().KeyExists(Path("Tree\\A")));
  EXPECT_TRUE(registry().KeyExists(Path("Tree\\\x80")));
}

// Value types as the system numbers them, for data that another tool wrote.
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegMultiSz = 7;

// A read is the stored bytes as text, whatever their type, less one terminating zero byte where
// the data ends in one: a value without a terminator keeps its last byte, a REG_EXPAND_SZ is
// neither expanded nor refused (RegQueryValueExA expands nothing; RegGetValue would), and the
// default stands only for a failure.
TEST_P(LibRegistry, GetStringValueReadsTheStoredBytesWhateverTheTypeAndTheDefaultOnlyOnFailure) {
#ifndef _WIN32
  ::setenv("TEMP", "/tmp", 0);  // Wine sets it: an expanding read would change the value
#endif
  ASSERT_NE(std::getenv("TEMP"), nullptr);
  struct Case {
    const char* value;  // null: the key holds none of that name
    std::uint32_t type;
    std::string data;
    std::wstring expected;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {nullptr, kRegSz, "", L"default"},
      {"Terminator", kRegSz, "\0"s, L""},
      {"NoData", kRegSz, "", L""},
      {"Text", kRegSz, "abc\0"s, L"abc"},
      {"Unterminated", kRegSz, "caf\xE9", L"caf\u00E9"},
      {"Binary", kRegBinary, "caf\xE9", L"caf\u00E9"},
      {"BinaryEndingInZero", kRegBinary, "ab\0"s, L"ab"},
      {"Expand", kRegExpandSz, "%TEMP%\\x\0"s, L"%TEMP%\\x"},
      {"Multi", kRegMultiSz, "a\0b\0\0"s, L"a\0b\0"s},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      registry().AddValue(Path("K"), c.value, c.type, c.data);
    }
  }
  for (const Case& c : cases) {
    const std::wstring name = c.value != nullptr ? FromAnsi(c.value) : L"Missing";
    EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, WPath(L"K"), name, L"default"), c.expected)
        << ToAnsi(name);
  }
  EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, WPath(L"Missing"), L"Text", L"default"),
            L"default");
  EXPECT_FALSE(registry().KeyExists(Path("Missing")));
}

// Passes every call to the store under test, but rewrites a value between the read's two
// queries, as another program may: the size query sees the old data, the data query the new.
class RewrittenBetweenQueries final : public ForwardingStore {
 public:
  RewrittenBetweenQueries(KeyStore& inner, std::function<void()> rewrite)
      : ForwardingStore(inner), rewrite_(std::move(rewrite)) {}

  Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                      unsigned char* data, std::uint32_t& count) override {
    if (data != nullptr) {
      rewrite_();
    }
    return ForwardingStore::QueryValueEx(key, valueName, type, data, count);
  }

 private:
  std::function<void()> rewrite_;
};

TEST_P(LibRegistry, GetStringValueReadsWhatTheDataQueryWroteAndGivesTheDefaultForNothing) {
  // "abc" and its terminator, 4 bytes by the size query, then rewritten before the data query.
  struct Case {
    const char* label;
    std::string rewritten;
    const wchar_t* expected;
  };
  const Case cases[] = {
      // The data query writes 0 bytes where the size query gave 4: not even a terminator.
      {"no data", "", L"default"},
      {"the terminator alone", std::string(1, '\0'), L""},
      {"shorter", std::string("x") + '\0', L"x"},
      {"as long", std::string("xyz") + '\0', L"xyz"},
      // More than the buffer of 4 bytes: the store answers ERROR_MORE_DATA.
      {"longer", std::string("wxyz") + '\0', L"default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry().AddString(Path("K"), "Text", "abc");
    RewrittenBetweenQueries rewriting(
        store(), [&] { registry().AddValue(Path("K"), "Text", kRegSz, c.rewritten); });
    EXPECT_EQ(GetStringValue(rewriting, kHkeyCurrentUser, WPath(L"K"), L"Text", L"default"),
              c.expected);
  }
}

TEST_P(LibRegistry, SetStringValueStoresTheTextWithOneTerminatorAndReplacesAnEarlierValue) {
  SetStringValue(store(), kHkeyCurrentUser, WPath(L"New\\Key"), L"Name", L"first");
  SetStringValue(store(), kHkeyCurrentUser, WPath(L"New\\Key"), L"Name", L"second value");
  const auto entries = registry().Snapshot(Path("New\\Key"));
  EXPECT_EQ(entries.at(Path("New\\Key") + "|Name"), "1:second value" + std::string(1, '\0'));
  EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, WPath(L"New\\Key"), L"Name", L""),
            L"second value");
}

#ifdef _WIN32
// A limit of the ANSI calls, not a fault to mend: a program of the family that writes with the
// wide calls can store text that the code page cannot carry, and the ANSI read gives the system's
// stand-ins for it, with no error.
TEST(LibRegistryAnsiLimit, AValueStoredByAUnicodeWriterOutsideTheCodePageReadsAsOtherText) {
  const std::wstring path = L"Software\\TDXTests\\LibRegistryAnsiLimit";
  struct Case {
    const wchar_t* stored;
    const wchar_t* read;
  };
  const Case cases[] = {
      {L"\u65E5\u672C", L"??"},                // 日本: no counterpart at all
      {L"\u0141\u00F3d\u017A", L"L\u00F3dz"},  // Łódź: best fits where 1252 has none
      {L"caf\u00E9", L"caf\u00E9"},            // the code page's own characters come back
  };
  HKEY made = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &made, nullptr),
            ERROR_SUCCESS);
  UniqueHkey key(made);
  for (const Case& c : cases) {
    const std::wstring text = c.stored;
    const DWORD bytes = static_cast<DWORD>(text.size() + 1) * static_cast<DWORD>(sizeof(wchar_t));
    ASSERT_EQ(::RegSetValueExW(key.get(), L"Value", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(GetStringValue(SystemRegistry(), kHkeyCurrentUser, path, L"Value", L"default"),
              c.read)
        << ToAnsi(c.stored);
  }
  key.reset();
  ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}
#endif

INSTANTIATE_TEST_SUITE_P(Stores, LibRegistry, ::testing::ValuesIn(AllStores()), StoreName);

}  // namespace
}  // namespace tdx::test
