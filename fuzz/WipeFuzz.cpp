// Fuzzes the wipe over the in-memory store. From the input it builds a tree under
// HKCU\Software\Tandrel (names up to 256 bytes and mixed case, deep chains, values, symbolic
// links pointing inside and outside the tree or nowhere, half-made links, names with a backslash,
// refused opens and deletions) and a plan of failing calls, runs the wipe and aborts when one of
// the checks of WipeChecks.h breaks.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "WipeChecks.h"
#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/LibRegistry.h"

namespace {

using tdx::fuzz::kRoot;
using tdx::reg::MemoryKeyStore;
using tdx::reg::Status;

// The bytes names are made of: letters in both cases (the store matches names without regard to
// case, also for the accented pair), digits, blanks and punctuation. Never a backslash.
constexpr char kNameBytes[] = {'a', 'A', 'b', 'B', 'z',    'Z',    '0', '9',
                               ' ', '.', '_', '-', '\xE9', '\xC9', '{', '}'};

char Upper(char c) {
  if (c >= 'a' && c <= 'z') {
    return static_cast<char>(c - 'a' + 'A');
  }
  return c == '\xE9' ? '\xC9' : c;
}

std::string Canonical(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    c = Upper(c);
  }
  return out;
}

std::string MakeName(FuzzedDataProvider& in) {
  std::size_t length = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      length = 254;  // the longest name that can be listed
      break;
    case 1:
      length = 255;  // one byte too long for the name buffer
      break;
    case 2:
      length = in.ConsumeIntegralInRange<std::size_t>(200, 256);
      break;
    default:
      length = in.ConsumeIntegralInRange<std::size_t>(1, 4);
      break;
  }
  std::string name;
  for (std::size_t i = 0; i < length; ++i) {
    name.push_back(kNameBytes[in.ConsumeIntegralInRange<std::size_t>(0, sizeof(kNameBytes) - 1)]);
  }
  return name;
}

Status MakeStatus(FuzzedDataProvider& in) {
  constexpr Status kCommon[] = {1, 2, 5, 6, 87, 234, 259, 1018, 1009, 1021};
  if (in.ConsumeBool()) {
    return kCommon[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCommon) - 1)];
  }
  const Status any = in.ConsumeIntegral<Status>();
  return any == 0 ? 1 : any;
}

struct Scenario {
  std::vector<std::string> keys;  // keys of the tree that may take children, the root first
  std::vector<std::string> outside;
  std::set<std::string> taken;  // canonical paths in use
  std::set<Status> markStatuses;
  bool marked = false;  // some mark or name can legitimately stop the wipe
};

// Adds a key or a link below parent unless a key of that name (in any case) is there already.
std::optional<std::string> NewPath(Scenario& s, const std::string& parent,
                                   const std::string& name) {
  std::string path = parent + "\\" + name;
  if (!s.taken.insert(Canonical(path)).second) {
    return std::nullopt;
  }
  if (name.size() >= 255) {
    s.marked = true;  // too long for the name buffer: cannot be listed
  }
  return path;
}

void Build(FuzzedDataProvider& in, MemoryKeyStore& store, Scenario& s) {
  // The neighbourhood that must survive: a sibling whose name starts like the root's, another
  // sibling with a subtree, and a value on the common parent.
  for (const char* path :
       {"Software\\TandrelX", "Software\\Other\\Deep\\Leaf", "Software\\Other\\B"}) {
    store.AddKey(path);
    s.taken.insert(Canonical(path));
    s.outside.emplace_back(path);
  }
  s.outside.emplace_back("Software\\Other\\Deep");
  s.outside.emplace_back("Software\\Other");
  store.AddValue("Software", "Kept", 1, std::string("yes\0", 4));
  store.AddValue("Software\\TandrelX", "Kept", 1, std::string("yes\0", 4));

  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    // The root itself is a link: only the link goes.
    store.AddLink(kRoot,
                  s.outside[in.ConsumeIntegralInRange<std::size_t>(0, s.outside.size() - 1)]);
    return;
  }
  store.AddKey(kRoot);
  s.taken.insert(Canonical(kRoot));
  s.keys.push_back(kRoot);

  const int steps = in.ConsumeIntegralInRange<int>(0, 120);
  constexpr std::size_t kMaxKeys = 300;  // keeps each run in the milliseconds
  for (int step = 0; step < steps && in.remaining_bytes() > 0 && s.keys.size() < kMaxKeys; ++step) {
    const std::string& parent =
        s.keys[in.ConsumeIntegralInRange<std::size_t>(0, s.keys.size() - 1)];
    switch (in.ConsumeIntegralInRange<int>(0, 10)) {
      case 0: {  // a link: to a key inside the tree, outside it, to the root, or to nothing
        const auto path = NewPath(s, parent, MakeName(in));
        if (!path) {
          break;
        }
        std::optional<std::string> target;
        const int kind = in.ConsumeIntegralInRange<int>(0, 5);
        switch (kind) {
          case 0:
            target = s.keys[in.ConsumeIntegralInRange<std::size_t>(0, s.keys.size() - 1)];
            break;
          case 1:
            target = s.outside[in.ConsumeIntegralInRange<std::size_t>(0, s.outside.size() - 1)];
            break;
          case 2:
            target = "Software\\Missing";
            break;
          case 3:
            target = *path;  // itself
            break;
          default:
            break;  // half made: its target never written, or garbage written later
        }
        store.AddLink(*path, target);
        if (kind == 5) {
          store.AddValue(*path, tdx::reg::kSymbolicLinkValue, tdx::reg::kRegLink,
                         in.ConsumeRandomLengthString(8));
        }
        break;
      }
      case 1: {  // a value
        std::string name = in.ConsumeRandomLengthString(16);
        if (Canonical(name) == "SYMBOLICLINKVALUE") {
          name += "2";  // a link's own value is not rewritten
        }
        store.AddValue(parent, name, in.ConsumeIntegralInRange<std::uint32_t>(0, 11),
                       in.ConsumeRandomLengthString(64));
        break;
      }
      case 2: {  // refused opens
        constexpr tdx::reg::AccessMask kRights[] = {0x10000, 0x0008, 0x0001, 0xF003F, 0x20000};
        store.DenyAccess(parent, kRights[in.ConsumeIntegralInRange<std::size_t>(0, 4)]);
        s.marked = true;
        break;
      }
      case 3: {  // a refused deletion
        const Status status = MakeStatus(in);
        store.RefuseDelete(parent, status);
        s.markStatuses.insert(status);
        s.marked = true;
        break;
      }
      case 5: {  // a key listed with a backslash in its name, as a best fit can give one
        const std::string name = MakeName(in) + "\\" + MakeName(in);
        if (NewPath(s, parent, name)) {
          store.AddKeyWithName(parent, name);
          s.marked = true;
        }
        break;
      }
      case 4: {  // a chain
        std::string at = parent;
        const int depth = in.ConsumeIntegralInRange<int>(1, 40);
        for (int d = 0; d < depth; ++d) {
          const auto path = NewPath(s, at, MakeName(in));
          if (!path) {
            break;
          }
          store.AddKey(*path);
          s.keys.push_back(*path);
          at = *path;
        }
        break;
      }
      default: {  // a plain key
        const auto path = NewPath(s, parent, MakeName(in));
        if (!path) {
          break;
        }
        store.AddKey(*path);
        s.keys.push_back(*path);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  MemoryKeyStore store;
  store.SetRecording(false);
  Scenario s;
  Build(in, store, s);

  // The fault plan: call ordinals of the wipe that fail, and with which status.
  std::map<std::size_t, Status> plan;
  const int faults = in.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < faults; ++i) {
    plan[in.ConsumeIntegralInRange<std::size_t>(0, 400)] = MakeStatus(in);
  }
  std::set<Status> fired;
  store.SetFaultPlan(
      [&](std::size_t ordinal, const MemoryKeyStore::Call& call) -> std::optional<Status> {
        const auto found = plan.find(ordinal);
        if (found == plan.end()) {
          return std::nullopt;
        }
        // The registry never says that a link has no link value while it still follows the link;
        // such an answer would be the store's own inconsistency, not a case the wipe meets.
        if (call.op == "RegQueryValueExA" && found->second == tdx::reg::kErrorFileNotFound) {
          return std::nullopt;
        }
        fired.insert(found->second);
        return found->second;
      });

  tdx::fuzz::WipeRun run;
  run.before = store.Snapshot("Software");
  try {
    tdx::reg::DeleteKeyTree(store, tdx::reg::kHkeyCurrentUser, L"Software", L"Tandrel");
  } catch (const tdx::RaisedError& raised) {
    run.error = raised;
  }
  store.SetFaultPlan(nullptr);
  run.markStatuses = s.markStatuses;
  run.marked = s.marked;
  run.fired = fired;
  if (const std::optional<std::string> broken = tdx::fuzz::BrokenCheck(store, run)) {
    std::fprintf(stderr, "invariant broken: %s\n", broken->c_str());
    std::abort();
  }
  return 0;
}
