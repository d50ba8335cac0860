#include "memory_store/MemoryKeyStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "text/AnsiText.h"

namespace tdx::reg {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
constexpr int kMaxLinkHops = 16;
constexpr std::uint32_t kCreatedNewKey = 1;
constexpr std::uint32_t kOpenedExistingKey = 2;

// The registry matches names without case and, under Wine, lists them in the order of their
// lower-case characters ("_x" before "A"); Windows documents no order.
const std::array<std::uint32_t, 256>& LowerCodePoints() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
      const char byte = static_cast<char>(b);
      auto c = static_cast<std::uint32_t>(FromAnsi(std::string_view(&byte, 1))[0]);
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        c += 0x20;
      } else if (c == 0x160 || c == 0x152 || c == 0x17D) {
        c += 1;  // Š Œ Ž
      } else if (c == 0x178) {
        c = 0xFF;  // Ÿ
      }
      t[b] = c;
    }
    return t;
  }();
  return table;
}

// Cuts a path at its backslashes and drops empty parts, so "a\\b\" gives "a" and "b", and an empty
// path gives no parts, which callers take as the starting key itself.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) {
      parts.push_back(path.substr(start, end - start));
    }
    // When no backslash is left, end is the path's size, so start passes it and the loop ends.
    start = end + 1;
  }
  return parts;
}

}  // namespace

struct MemoryKeyStore::Node : std::enable_shared_from_this<Node> {
  struct Value {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
  };
  std::string name;
  std::string keyClass;
  Node* parent = nullptr;
  std::map<std::string, std::shared_ptr<Node>, NameLess> children;
  std::vector<Value> values;
  bool link = false;        // made as a link: its target is what its value SymbolicLinkValue holds
  bool isVolatile = false;  // made with REG_OPTION_VOLATILE: its subkeys must be too
  // Rights refused when the key is opened or created; kDelete here also makes DeleteKey fail.
  AccessMask denied = 0;
  // When set, the status that every attempt to delete this key returns.
  std::optional<Status> refuseDelete;
  // Set once the key has left the tree, so that handles still open on it report kErrorKeyDeleted.
  bool deleted = false;

  // Names are equal when neither sorts before the other, which ignores case as the key names do.
  // The pointer is valid only until values changes.
  Value* FindValue(const std::string& valueName) {
    const NameLess less;
    for (Value& v : values) {
      if (!less(v.name, valueName) && !less(valueName, v.name)) {
        return &v;
      }
    }
    return nullptr;
  }
};

struct MemoryKeyStore::Handle {
  std::shared_ptr<Node> node;
  // The rights asked for at opening; Use checks later calls against these, not against the node's
  // denied mask.
  AccessMask access = 0;
};

bool MemoryKeyStore::NameLess::operator()(const std::string& a, const std::string& b) const {
  const auto& lower = LowerCodePoints();
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [&lower](char x, char y) {
        return lower[static_cast<unsigned char>(x)] < lower[static_cast<unsigned char>(y)];
      });
}

MemoryKeyStore::MemoryKeyStore() : root_(std::make_shared<Node>()) {
  root_->name = "HKEY_CURRENT_USER";
}

MemoryKeyStore::~MemoryKeyStore() = default;

std::string MemoryKeyStore::FullPath(const Node* node) {
  std::vector<const std::string*> names;
  // Stops at the root, which has no parent, so its name is left out: a key b under a gives "a\b",
  // and the root gives an empty path.
  for (; node != nullptr && node->parent != nullptr; node = node->parent) {
    names.push_back(&node->name);
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) {
      path += '\\';
    }
    path += **name;
  }
  return path;
}

// Must run before the call's work: it takes the call's ordinal and asks the fault hook for a
// status to return instead. The ordinal advances whether or not recording is on, so a fault set
// for a given call hits the same one either way.
std::optional<Status> MemoryKeyStore::Begin(Call& call) {
  const std::size_t ordinal = ordinal_++;
  // The target is looked up now because CloseKey erases the handle before Finish runs.
  if (recording_ && call.target.empty()) {
    if (const auto found = handles_.find(call.key); found != handles_.end()) {
      call.target = FullPath(found->second->node.get());
    }
  }
  if (faults_) {
    return faults_(ordinal, call);
  }
  return std::nullopt;
}

// Moves the record away when recording, so call must not be used afterwards.
Status MemoryKeyStore::Finish(Call& call, Status status) {
  if (recording_) {
    call.status = status;
    calls_.push_back(std::move(call));
  }
  return status;
}

void MemoryKeyStore::ClearCalls() {
  calls_.clear();
  // Ordinals start from 0 again, so faults chosen by number count from this point.
  ordinal_ = 0;
}

MemoryKeyStore::Handle* MemoryKeyStore::Find(KeyHandle key) {
  const auto found = handles_.find(key);
  return found == handles_.end() ? nullptr : found->second.get();
}

Status MemoryKeyStore::Use(KeyHandle key, AccessMask rights, Handle*& handle) {
  handle = Find(key);
  if (handle == nullptr) {
    return kErrorInvalidHandle;
  }
  // The handle's rights are checked before the key's state, as the registry does.
  if ((handle->access & rights) != rights) {
    return kErrorAccessDenied;
  }
  return handle->node->deleted ? kErrorKeyDeleted : 0;
}

// Finds the node a path starts from. status is written only on failure, so callers set it to 0
// first.
MemoryKeyStore::Node* MemoryKeyStore::Base(KeyHandle root, Status& status) const {
  if (root == kHkeyCurrentUser) {
    return root_.get();
  }
  const auto found = handles_.find(root);
  if (found == handles_.end()) {
    status = kErrorInvalidHandle;
    return nullptr;
  }
  if (found->second->node->deleted) {
    status = kErrorKeyDeleted;
    return nullptr;
  }
  return found->second->node.get();
}

// Follows a link, and links it leads to, until a plain key is reached; a node that is no link
// comes back unchanged. Targets are read as paths from root_. Null means that the target is
// missing or the chain too long.
MemoryKeyStore::Node* MemoryKeyStore::Follow(Node* node, int& hops) const {
  while (node != nullptr && node->link) {
    // hops is shared with the recursion below and with the caller's whole path, so cycles end: a
    // link to itself is given up when the count reaches 17.
    if (++hops > kMaxLinkHops) {
      return nullptr;
    }
    // A link whose target was never written, or is empty, leads nowhere.
    const Node::Value* target = node->FindValue(kSymbolicLinkValue);
    if (target == nullptr || target->data.empty()) {
      return nullptr;
    }
    Node* at = root_.get();
    for (const std::string& part : Split(target->data)) {
      const auto child = at->children.find(part);
      if (child == at->children.end()) {
        return nullptr;
      }
      at = child->second.get();
      if (at->link) {
        at = Follow(at, hops);
        if (at == nullptr) {
          return nullptr;
        }
      }
    }
    node = at;
  }
  return node;
}

// Walks a path from root without creating anything. An empty path yields the starting key, and
// null comes with the reason in status.
MemoryKeyStore::Node* MemoryKeyStore::Resolve(KeyHandle root, const std::string& path,
                                              bool followLast, Status& status) const {
  Node* node = Base(root, status);
  if (node == nullptr) {
    return nullptr;
  }
  const std::vector<std::string> parts = Split(path);
  int hops = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].size() > kMaxNameBytes) {
      status = kErrorInvalidParameter;
      return nullptr;
    }
    const auto child = node->children.find(parts[i]);
    if (child == node->children.end()) {
      status = kErrorFileNotFound;
      return nullptr;
    }
    node = child->second.get();
    // Links in the middle of a path are always followed; the last one only when followLast is set,
    // which lets a caller reach the link itself.
    if (node->link && (followLast || i + 1 < parts.size())) {
      node = Follow(node, hops);
      if (node == nullptr) {
        status = kErrorFileNotFound;
        return nullptr;
      }
    }
  }
  return node;
}

// Handle numbers only go up and are not given out again after a close, so a stale handle is not
// mistaken for a newer one.
KeyHandle MemoryKeyStore::NewHandle(Node* node, AccessMask access) {
  const KeyHandle key = nextHandle_;
  nextHandle_ += 4;
  handles_.emplace(key, std::make_unique<Handle>(Handle{node->shared_from_this(), access}));
  return key;
}

Status MemoryKeyStore::OpenKeyEx(KeyHandle root, const std::string& path, std::uint32_t options,
                                 AccessMask access, KeyHandle& key) {
  Call call{"RegOpenKeyExA", root, path, {}, access, options, {}, 0};
  key = 0;
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Status status = 0;
  Node* node = Resolve(root, path, (options & kOptionOpenLink) == 0, status);
  if (node == nullptr) {
    return Finish(call, status);
  }
  // One denied bit among those asked for is enough: with kDelete denied, kKeyRead (0x20019) still
  // opens, but kKeyAllAccess (0xF003F) contains 0x10000 and fails.
  if ((node->denied & access) != 0) {
    return Finish(call, kErrorAccessDenied);
  }
  key = NewHandle(node, access);
  return Finish(call, 0);
}

Status MemoryKeyStore::CreateKeyEx(KeyHandle root, const std::string& path,
                                   const std::string& keyClass, std::uint32_t options,
                                   AccessMask access, KeyHandle& key, std::uint32_t& disposition) {
  Call call{"RegCreateKeyExA", root, path, {}, access, options, keyClass, 0};
  key = 0;
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Status status = 0;
  Node* node = Base(root, status);
  if (node == nullptr) {
    return Finish(call, status);
  }
  const std::vector<std::string> parts = Split(path);
  if (std::any_of(parts.begin(), parts.end(),
                  [](const std::string& p) { return p.size() > kMaxNameBytes; })) {
    return Finish(call, kErrorInvalidParameter);
  }
  // A key below the handle's own key is made only with KEY_CREATE_SUB_KEY on the handle.
  const Handle* through = Find(root);
  disposition = kOpenedExistingKey;
  int hops = 0;
  for (const std::string& part : parts) {
    auto child = node->children.find(part);
    if (child == node->children.end()) {
      // Making a subkey takes KEY_CREATE_SUB_KEY of the key it is made in.
      const bool handleLacksRight = through != nullptr && node == through->node.get() &&
                                    (through->access & kKeyCreateSubKey) == 0;
      if (handleLacksRight || (node->denied & kKeyCreateSubKey) != 0) {
        return Finish(call, kErrorAccessDenied);
      }
      const bool makeVolatile = (options & kOptionVolatile) != 0;
      if (node->isVolatile && !makeVolatile) {
        return Finish(call, kErrorChildMustBeVolatile);
      }
      auto created = std::make_shared<Node>();
      created->name = part;
      created->keyClass = keyClass;
      created->parent = node;
      created->isVolatile = makeVolatile;
      child = node->children.emplace(part, std::move(created)).first;
      disposition = kCreatedNewKey;
    }
    node = Follow(child->second.get(), hops);
    if (node == nullptr) {
      return Finish(call, kErrorFileNotFound);
    }
  }
  if ((node->denied & access) != 0) {
    return Finish(call, kErrorAccessDenied);
  }
  key = NewHandle(node, access);
  return Finish(call, 0);
}

Status MemoryKeyStore::CloseKey(KeyHandle key) noexcept {
  try {
    Call call{"RegCloseKey", key, {}, {}, 0, 0, {}, 0};
    const auto fault = Begin(call);
    // An injected failure is reported, but the handle is released all the same.
    const Status status = handles_.erase(key) == 0 ? kErrorInvalidHandle : 0;
    return Finish(call, fault ? *fault : status);
  } catch (...) {
    // Recording or the fault hook can throw, and this method is noexcept. The handle goes in that
    // case too; erasing it twice does no harm.
    handles_.erase(key);
    return kErrorInvalidHandle;
  }
}

// Takes a node out of the tree, for both ways of deleting. The root and keys with subkeys are
// refused, so a tree must be deleted from its leaves up; a status set by RefuseDelete comes before
// the subkey check.
Status MemoryKeyStore::Remove(Node* node) {
  if (node == root_.get() || node->parent == nullptr) {
    return kErrorAccessDenied;
  }
  if (node->refuseDelete) {
    return *node->refuseDelete;
  }
  if (!node->children.empty()) {
    return kErrorAccessDenied;
  }
  // The parent's map may hold the last other reference, and erase is given the node's own name, so
  // the node must outlive that call.
  const std::shared_ptr<Node> keep = node->shared_from_this();
  node->deleted = true;
  node->parent->children.erase(node->name);
  return 0;
}

Status MemoryKeyStore::DeleteKey(KeyHandle parent, const std::string& name) {
  Call call{"RegDeleteKeyA", parent, name, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  if (Find(parent) == nullptr && parent != kHkeyCurrentUser) {
    return Finish(call, kErrorInvalidHandle);
  }
  // Like the registry, the named key is opened before it is deleted, so a link resolves.
  Status status = 0;
  Node* node = Resolve(parent, name, true, status);
  if (node == nullptr) {
    return Finish(call, status);
  }
  // Only the node's denied mask counts here; the rights of the parent handle are not looked at.
  if ((node->denied & kDelete) != 0) {
    return Finish(call, kErrorAccessDenied);
  }
  return Finish(call, Remove(node));
}

Status MemoryKeyStore::DeleteOpenKey(KeyHandle key) {
  Call call{"NtDeleteKey", key, {}, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Handle* handle = nullptr;
  const Status refused = Use(key, kDelete, handle);
  if (refused == kErrorKeyDeleted) {
    return Finish(call, 0);  // as under Wine: the key is gone already
  }
  if (refused != 0) {
    return Finish(call, refused);
  }
  return Finish(call, Remove(handle->node.get()));
}

Status MemoryKeyStore::QueryInfoKey(KeyHandle key, KeyInfo& info) {
  Call call{"RegQueryInfoKeyA", key, {}, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Handle* handle = nullptr;
  if (const Status refused = Use(key, kKeyQueryValue, handle); refused != 0) {
    return Finish(call, refused);
  }
  const Node& node = *handle->node;
  info.subKeys = static_cast<std::uint32_t>(node.children.size());
  info.values = static_cast<std::uint32_t>(node.values.size());
  info.longestValueName = 0;
  for (const Node::Value& value : node.values) {
    info.longestValueName =
        std::max(info.longestValueName, static_cast<std::uint32_t>(value.name.size()));
  }
  return Finish(call, 0);
}

Status MemoryKeyStore::EnumKeyEx(KeyHandle key, std::uint32_t index, char* name,
                                 std::uint32_t& nameLength) {
  Call call{"RegEnumKeyExA", key, {}, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Handle* handle = nullptr;
  if (const Status refused = Use(key, kKeyEnumerateSubKeys, handle); refused != 0) {
    return Finish(call, refused);
  }
  const Node& node = *handle->node;
  if (index >= node.children.size()) {
    return Finish(call, kErrorNoMoreItems);
  }
  // The index counts in name order over the present children, so deleting one moves the later ones
  // down: a caller that deletes while enumerating asks for index 0 again.
  const std::string& childName =
      std::next(node.children.begin(), static_cast<std::ptrdiff_t>(index))->second->name;
  // The terminator needs room as well: a name of 3 bytes fits only from nameLength 4. On
  // kErrorMoreData nameLength is left as it was.
  if (childName.size() >= nameLength) {
    return Finish(call, kErrorMoreData);
  }
  std::memcpy(name, childName.data(), childName.size());
  name[childName.size()] = '\0';
  nameLength = static_cast<std::uint32_t>(childName.size());
  return Finish(call, 0);
}

Status MemoryKeyStore::QueryValueEx(KeyHandle key, const std::string& valueName,
                                    std::uint32_t& type, unsigned char* data,
                                    std::uint32_t& count) {
  Call call{"RegQueryValueExA", key, valueName, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Handle* handle = nullptr;
  if (const Status refused = Use(key, kKeyQueryValue, handle); refused != 0) {
    return Finish(call, refused);
  }
  const Node::Value* value = handle->node->FindValue(valueName);
  if (value == nullptr) {
    return Finish(call, kErrorFileNotFound);
  }
  // Set before the size is checked, so the type is known even when the data does not fit.
  type = value->type;
  const auto size = static_cast<std::uint32_t>(value->data.size());
  if (data == nullptr) {
    count = size;
    return Finish(call, 0);
  }
  // Nothing is copied in part: for 5 bytes of data and a count of 4, count becomes 5 and the
  // buffer stays untouched.
  if (count < size) {
    count = size;
    return Finish(call, kErrorMoreData);
  }
  std::copy_n(value->data.data(), size, data);
  count = size;
  return Finish(call, 0);
}

Status MemoryKeyStore::SetValueEx(KeyHandle key, const std::string& valueName, std::uint32_t type,
                                  const unsigned char* data, std::uint32_t count) {
  Call call{"RegSetValueExA", key, valueName, {}, 0, 0, {}, 0};
  if (const auto fault = Begin(call)) {
    return Finish(call, *fault);
  }
  Handle* handle = nullptr;
  if (const Status refused = Use(key, kKeySetValue, handle); refused != 0) {
    return Finish(call, refused);
  }
  if (valueName.size() > kMaxValueNameBytes) {
    return Finish(call, kErrorInvalidParameter);
  }
  // Exactly count bytes are kept, embedded NULs included; no terminator is added or removed.
  std::string bytes(reinterpret_cast<const char*>(data), count);
  // Replacing a value keeps its place and the spelling of its first name; only type and data
  // change.
  if (Node::Value* existing = handle->node->FindValue(valueName)) {
    existing->type = type;
    existing->data = std::move(bytes);
  } else {
    handle->node->values.push_back({valueName, type, std::move(bytes)});
  }
  return Finish(call, 0);
}

// Returns the node at path, creating what is missing. It does not follow links, so setup can reach
// a link itself, and it does not apply the name length limit of the calls.
MemoryKeyStore::Node* MemoryKeyStore::Ensure(const std::string& path) {
  Node* node = root_.get();
  for (const std::string& part : Split(path)) {
    auto child = node->children.find(part);
    if (child == node->children.end()) {
      auto created = std::make_shared<Node>();
      created->name = part;
      created->parent = node;
      child = node->children.emplace(part, std::move(created)).first;
    }
    node = child->second.get();
  }
  return node;
}

void MemoryKeyStore::AddKey(const std::string& path) { Ensure(path); }

void MemoryKeyStore::AddValue(const std::string& path, const std::string& name, std::uint32_t type,
                              const std::string& data) {
  Node* node = Ensure(path);
  if (Node::Value* existing = node->FindValue(name)) {
    existing->type = type;
    existing->data = data;
  } else {
    node->values.push_back({name, type, data});
  }
}

void MemoryKeyStore::AddLink(const std::string& path, const std::optional<std::string>& target) {
  Node* node = Ensure(path);
  node->link = true;
  // Without a target the link is dangling, and following it gives kErrorFileNotFound.
  if (target) {
    // As in the registry, the link carries its target as a REG_LINK value.
    node->values.push_back({kSymbolicLinkValue, kRegLink, *target});
  }
}

// Takes the name whole instead of splitting it, so it may contain a backslash. Resolve splits
// paths there and cannot find such a key, though EnumKeyEx still lists it. If the name is already
// taken, the existing key stays.
void MemoryKeyStore::AddKeyWithName(const std::string& parentPath, const std::string& name) {
  Node* parent = Ensure(parentPath);
  auto created = std::make_shared<Node>();
  created->name = name;
  created->parent = parent;
  parent->children.emplace(name, std::move(created));
}

void MemoryKeyStore::DenyAccess(const std::string& path, AccessMask rights) {
  // Replaces the earlier mask. Handles already open keep the rights they were given.
  Ensure(path)->denied = rights;
}

void MemoryKeyStore::RefuseDelete(const std::string& path, Status status) {
  Ensure(path)->refuseDelete = status;
}

bool MemoryKeyStore::Exists(const std::string& path) const {
  Status status = 0;
  // The last link is not followed, so a dangling link still exists.
  return Resolve(kHkeyCurrentUser, path, false, status) != nullptr;
}

// Lists the key at path and everything below it as text, for comparing states. A value v of type 1
// with data x in key a\b becomes the entry "a\b|v" with "1:x"; a missing path gives an empty map.
std::map<std::string, std::string> MemoryKeyStore::Snapshot(const std::string& path) const {
  std::map<std::string, std::string> entries;
  Status status = 0;
  const Node* start = Resolve(kHkeyCurrentUser, path, false, status);
  if (start == nullptr) {
    return entries;
  }
  std::vector<const Node*> pending{start};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    const std::string full = FullPath(node);
    // Links are listed but not followed, so a link that points back up the tree cannot make the
    // walk endless.
    entries[full] = node->link ? "link" : "key";
    for (const Node::Value& v : node->values) {
      entries[full + "|" + v.name] = std::to_string(v.type) + ":" + v.data;
    }
    for (const auto& child : node->children) {
      pending.push_back(child.second.get());
    }
  }
  return entries;
}

}  // namespace tdx::reg
