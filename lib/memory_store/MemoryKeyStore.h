#pragma once
// A hierarchical key store in memory that answers like the Windows registry: the same status
// codes, names matched without case and listed in Wine's order (by lower-case name), values in
// the order written, rights checked when a handle is used, name parts of at most 255 bytes,
// handles that outlive a deleted key and then answer ERROR_KEY_DELETED, volatile keys, and
// symbolic links that are followed unless opened as links. Where Wine is looser than Windows
// documents, it answers as Windows (tests/registry/StoreConformanceTest.cpp holds both). For
// tests it records every call, can make any call fail with any status, and counts the handles
// left open.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "key_store/KeyStore.h"

namespace tdx::reg {

class MemoryKeyStore final : public KeyStore {
 public:
  struct Call {
    std::string op;             // the registry call's name, e.g. "RegDeleteKeyA"
    KeyHandle key = 0;          // the handle or root it was given
    std::string name;           // the path or name it was given, empty where it takes none
    std::string target;         // the key that the handle stands for, as a full path
    AccessMask access = 0;      // the rights asked for, where the call takes them
    std::uint32_t options = 0;  // the options given, where the call takes them
    std::string keyClass;       // the class given to RegCreateKeyExA
    Status status = 0;          // what it returned
  };
  // Decides, before a call runs, whether it fails and with which status.
  using FaultPlan = std::function<std::optional<Status>(std::size_t ordinal, const Call& call)>;

  MemoryKeyStore();
  ~MemoryKeyStore() override;
  MemoryKeyStore(const MemoryKeyStore&) = delete;
  MemoryKeyStore& operator=(const MemoryKeyStore&) = delete;
  MemoryKeyStore(MemoryKeyStore&&) = delete;
  MemoryKeyStore& operator=(MemoryKeyStore&&) = delete;

  Status OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                   AccessMask access, KeyHandle& key) override;
  Status CreateKeyEx(KeyHandle root, const std::string& path, const std::string& keyClass,
                     std::uint32_t options, AccessMask access, KeyHandle& key,
                     std::uint32_t& disposition) override;
  Status CloseKey(KeyHandle key) noexcept override;
  Status DeleteKey(KeyHandle parent, const std::string& name) override;
  Status QueryInfoKey(KeyHandle key, KeyInfo& info) override;
  Status EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                   std::uint32_t& nameLength) override;
  Status QueryValueEx(KeyHandle key, const std::string& valueName, std::uint32_t& type,
                      unsigned char* data, std::uint32_t& count) override;
  Status SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                    const unsigned char* data, std::uint32_t count) override;
  Status DeleteOpenKey(KeyHandle key) override;

  // Set-up for tests; paths are under HKEY_CURRENT_USER and these calls are not recorded.
  void AddKey(const std::string& path);
  void AddValue(const std::string& path, const std::string& name, std::uint32_t type,
                const std::string& data);
  // A symbolic link at path that resolves to target (a path under HKEY_CURRENT_USER), or, without
  // a target, a link whose value SymbolicLinkValue was never written. A link follows whatever
  // that value holds: AddValue can make it empty or garbage.
  void AddLink(const std::string& path, const std::optional<std::string>& target);
  // A key below parentPath whose name is taken as it stands, backslashes included.
  void AddKeyWithName(const std::string& parentPath, const std::string& name);
  // Opens of the key asking for any of these rights are refused with ERROR_ACCESS_DENIED; so are,
  // for KEY_CREATE_SUB_KEY, the creation of a subkey and, for DELETE, its deletion by name.
  void DenyAccess(const std::string& path, AccessMask rights);
  // Deletions of the key are refused with this status.
  void RefuseDelete(const std::string& path, Status status);
  [[nodiscard]] bool Exists(const std::string& path) const;
  // Every key at or under path, and every value of those keys as "key|value" with its type and
  // data, keyed by full path; links are listed, not followed.
  [[nodiscard]] std::map<std::string, std::string> Snapshot(const std::string& path) const;

  void SetFaultPlan(FaultPlan plan) { faults_ = std::move(plan); }
  void SetRecording(bool on) { recording_ = on; }
  [[nodiscard]] const std::vector<Call>& Calls() const { return calls_; }
  [[nodiscard]] std::size_t CallCount() const { return ordinal_; }
  void ClearCalls();
  [[nodiscard]] std::size_t OpenHandles() const { return handles_.size(); }

 private:
  struct Node;
  struct Handle;
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  std::optional<Status> Begin(Call& call);
  Status Finish(Call& call, Status status);
  Node* Resolve(KeyHandle root, const std::string& path, bool followLast, Status& status) const;
  Node* Base(KeyHandle root, Status& status) const;
  Node* Follow(Node* node, int& hops) const;
  Handle* Find(KeyHandle key);
  // The open handle for a call that needs these rights, or the status that refuses the call.
  Status Use(KeyHandle key, AccessMask rights, Handle*& handle);
  KeyHandle NewHandle(Node* node, AccessMask access);
  Node* Ensure(const std::string& path);
  Status Remove(Node* node);
  static std::string FullPath(const Node* node);

  std::shared_ptr<Node> root_;
  std::map<KeyHandle, std::unique_ptr<Handle>> handles_;
  KeyHandle nextHandle_ = 0x1000;
  FaultPlan faults_;
  bool recording_ = true;
  std::size_t ordinal_ = 0;
  std::vector<Call> calls_;
};

}  // namespace tdx::reg
