#pragma once
// What must hold after any run of the wipe over the in-memory store, whatever tree and faults
// the fuzzer gave it: the checks of WipeFuzz.cpp, apart so that they can be shown to catch what
// they are for.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"

namespace tdx::fuzz {

// The wiped tree, HKCU\Software\Tandrel.
inline const std::string kRoot = "Software\\Tandrel";

// Whether a snapshot's entry (a key, or a key's value as "key|name") lies in the wiped tree.
bool InTree(const std::string& entry);

// What a run of the wipe was given and what it raised.
struct WipeRun {
  std::map<std::string, std::string> before;  // Snapshot("Software") before the wipe
  std::set<reg::Status> markStatuses;         // the statuses of the tree's refused deletions
  bool marked = false;                        // some mark or name can legitimately stop the wipe
  std::set<reg::Status> fired;                // the statuses of the injected faults that fired
  std::optional<RaisedError> error;           // what the wipe raised
};

// The first check that the run broke, with what shows it; nothing when every check holds:
//   - nothing outside the tree changes, and nothing inside it is created or altered;
//   - an error that arrives is a RaisedError of this program, with a known description and a
//     number that an injected fault or a mark of the tree explains;
//   - no key handle is left open;
//   - a tree without faults and marks is gone, and no error arrives.
std::optional<std::string> BrokenCheck(const reg::MemoryKeyStore& store, const WipeRun& run);

}  // namespace tdx::fuzz
