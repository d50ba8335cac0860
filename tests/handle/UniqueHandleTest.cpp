#include "handle/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tdx {
namespace {

std::vector<int> g_closed;

struct CountingTraits {
  using Type = int;
  static Type Invalid() noexcept { return -1; }
  static void Close(Type handle) noexcept { g_closed.push_back(handle); }
};
using Owner = UniqueHandle<CountingTraits>;

TEST(UniqueHandle, ClosesEveryHandleExactlyOnceWhateverIsMovedOrReset) {
  g_closed.clear();
  {
    Owner a(1);
    Owner b(std::move(a));  // a gives 1 up
    EXPECT_FALSE(a);        // NOLINT(bugprone-use-after-move): the moved-from state is the point
    Owner c(2);
    c = std::move(b);  // closes 2, takes 1
    EXPECT_EQ(g_closed, std::vector<int>({2}));
    c.reset(3);  // closes 1
    Owner d(4);
    EXPECT_EQ(d.release(), 4);  // never closed: the system released it
    Owner none;
    none.reset();  // nothing to close
  }
  EXPECT_EQ(g_closed, std::vector<int>({2, 1, 3}));
}

#ifdef _WIN32
// Traits whose release leaves a last error of its own, as a CloseHandle of a bad handle does.
int g_failedCloses = 0;
struct FailingCloseTraits {
  using Type = int;
  static Type Invalid() noexcept { return -1; }
  static void Close(Type /*handle*/) noexcept {
    ++g_failedCloses;
    ::SetLastError(ERROR_INVALID_HANDLE);
  }
};
using FailingOwner = UniqueHandle<FailingCloseTraits>;

// A cleanup on a failure path runs between the failing call and the raising of its status.
TEST(UniqueHandle, KeepsTheLastErrorAcrossEveryRelease) {
  constexpr DWORD kStatus = ERROR_FILE_NOT_FOUND;
  struct Case {
    const char* name;
    void (*release)(std::optional<FailingOwner>& owner, FailingOwner& other);
  };
  const Case cases[] = {
      {"destroyed", [](std::optional<FailingOwner>& owner, FailingOwner&) { owner.reset(); }},
      {"reset", [](std::optional<FailingOwner>& owner, FailingOwner&) { owner->reset(); }},
      {"reset to another",
       [](std::optional<FailingOwner>& owner, FailingOwner&) { owner->reset(3); }},
      {"assigned",
       [](std::optional<FailingOwner>& owner, FailingOwner& other) { *owner = std::move(other); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FailingOwner> owner(std::in_place, 1);
    FailingOwner other(2);
    g_failedCloses = 0;
    ::SetLastError(kStatus);
    c.release(owner, other);
    const DWORD after = ::GetLastError();
    EXPECT_EQ(g_failedCloses, 1);
    EXPECT_EQ(after, kStatus);
  }
}
#endif  // _WIN32

// A store that notes which of its keys are closed.
struct NotingStore {
  std::vector<std::uintptr_t> closed;
  void CloseKey(std::uintptr_t key) noexcept { closed.push_back(key); }
};
using Key = UniqueHandle<StoreKeyTraits<NotingStore>>;

TEST(UniqueHandle, AKeyIsClosedByTheStoreThatOpenedItWhereverItMoves) {
  NotingStore first;
  NotingStore second;
  {
    Key a(0x1000, {&first});
    Key b(0x2000, {&second});
    b = std::move(a);  // 0x2000 goes back to second; b now holds first's key
    EXPECT_EQ(second.closed, std::vector<std::uintptr_t>({0x2000}));
    Key c(std::move(b));
    EXPECT_TRUE(first.closed.empty());
  }
  EXPECT_EQ(first.closed, std::vector<std::uintptr_t>({0x1000}));
  EXPECT_EQ(second.closed, std::vector<std::uintptr_t>({0x2000}));
}

// Traits that hold a share of what they close through: a copy would add a holder, a move does not.
struct SharingTraits {
  using Type = int;
  std::shared_ptr<std::vector<int>> closed;
  static Type Invalid() noexcept { return -1; }
  void Close(Type handle) const noexcept { closed->push_back(handle); }
};

TEST(UniqueHandle, MovesItsTraitsWithTheHandle) {
  const auto first = std::make_shared<std::vector<int>>();
  const auto second = std::make_shared<std::vector<int>>();
  {
    UniqueHandle<SharingTraits> a(1, {first});
    UniqueHandle<SharingTraits> b(std::move(a));
    EXPECT_EQ(first.use_count(), 2);
    UniqueHandle<SharingTraits> c(2, {second});
    c = std::move(b);  // 2 goes back through second's traits, which c then gives up
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(*second, std::vector<int>({2}));
  }
  EXPECT_EQ(*first, std::vector<int>({1}));
  EXPECT_EQ(first.use_count(), 1);
}

TEST(UniqueHandle, NeverClosesAPredefinedRoot) {
  NotingStore store;
  for (const std::uintptr_t root : {0x80000000U, 0x80000001U, 0x80000002U, 0x80000060U}) {
    Key key(root, {&store});
  }
  EXPECT_TRUE(store.closed.empty());
  {
    Key justBelow(0x7FFFFFFFU, {&store});
    Key justAbove(0x80000061U, {&store});
  }
  EXPECT_EQ(store.closed, std::vector<std::uintptr_t>({0x80000061U, 0x7FFFFFFFU}));
}

}  // namespace
}  // namespace tdx
