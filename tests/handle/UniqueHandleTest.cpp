#include "handle/UniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tdx {
namespace {

std::vector<int> closed;

struct CountingTraits {
  using Type = int;
  static Type Invalid() noexcept { return -1; }
  static void Close(Type handle) noexcept { closed.push_back(handle); }
};
using Owner = UniqueHandle<CountingTraits>;

TEST(UniqueHandle, ClosesEveryHandleExactlyOnceWhateverIsMovedOrReset) {
  closed.clear();
  {
    Owner a(1);
    Owner b(std::move(a));  // a gives 1 up
    EXPECT_FALSE(a);        // NOLINT(bugprone-use-after-move): the moved-from state is the point
    Owner c(2);
    c = std::move(b);  // closes 2, takes 1
    EXPECT_EQ(closed, std::vector<int>({2}));
    c.reset(3);  // closes 1
    Owner d(4);
    EXPECT_EQ(d.release(), 4);  // never closed: the system released it
    Owner none;
    none.reset();  // nothing to close
  }
  EXPECT_EQ(closed, std::vector<int>({2, 1, 3}));
}

}  // namespace
}  // namespace tdx
