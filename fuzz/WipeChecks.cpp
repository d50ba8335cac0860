#include "WipeChecks.h"

namespace tdx::fuzz {

bool InTree(const std::string& entry) {
  return entry.compare(0, kRoot.size(), kRoot) == 0 &&
         (entry.size() == kRoot.size() || entry[kRoot.size()] == '\\' ||
          entry[kRoot.size()] == '|');
}

std::optional<std::string> BrokenCheck(const reg::MemoryKeyStore& store, const WipeRun& run) {
  const auto after = store.Snapshot("Software");
  for (const auto& [entry, value] : run.before) {
    const auto now = after.find(entry);
    if (!InTree(entry) && (now == after.end() || now->second != value)) {
      return "changed outside the tree: " + entry;
    }
  }
  for (const auto& [entry, value] : after) {
    const auto was = run.before.find(entry);
    if (was == run.before.end() || was->second != value) {
      return "created or altered: " + entry;
    }
  }
  if (store.OpenHandles() != 0) {
    return "handles left open: " + std::to_string(store.OpenHandles());
  }
  const bool explained = !run.fired.empty() || run.marked;
  if (const auto& error = run.error) {
    if (error->Source != L"TDXRegistryWipe" || !error->HelpFile.empty() ||
        error->HelpContext != 0) {
      return "error fields not as raised";
    }
    if (error->Description != L"RegDeleteKey failure" &&
        error->Description != L"RegOpenKeyEx failure") {
      return "unknown description";
    }
    // Without faults only the tree's marks explain an error: a refused deletion's own status,
    // access refused (also for a parent that keeps a subkey that could not be opened), or a name
    // too long for the buffer. Faults add their own statuses and what follows from them.
    std::set<reg::Status> known = run.markStatuses;
    known.insert({reg::kErrorAccessDenied, reg::kErrorMoreData});
    if (!run.fired.empty()) {
      known.insert(run.fired.begin(), run.fired.end());
      known.insert({reg::kErrorFileNotFound, reg::kErrorNoMoreItems, reg::kErrorKeyDeleted});
    }
    if (error->Number == 0 || known.count(error->Number) == 0) {
      return "unexplained error number: " + std::to_string(error->Number);
    }
    if (!explained) {
      return "error without fault or mark: " + std::to_string(error->Number);
    }
  } else if (!explained) {
    for (const auto& [entry, value] : after) {
      if (InTree(entry)) {
        return "left in a wiped tree: " + entry;
      }
    }
  }
  return std::nullopt;
}

}  // namespace tdx::fuzz
