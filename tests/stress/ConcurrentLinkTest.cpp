// What a second process of the same user can do to a wipe by putting registry links into the
// tree while it runs. The wipe opens each key by its whole path and deletes it by name through
// its parent, so a link met on such a path is followed. These tests pin that limit with the
// second process's step made at a fixed point of the wipe, so that the interleaving is certain.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"
#include "support/SteppedStore.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

class ConcurrentLinks : public RegistryTest {
 protected:
  std::string Path(const std::string& relative) const { return scratch_ + "\\" + relative; }
};

TEST_P(ConcurrentLinks, AKeyReplacedByALinkWhileTheWipeHoldsItLeadsTheWipeIntoTheTarget) {
  registry().AddString(Path("Tree\\A\\B"), "Value", "inside");
  registry().AddString(Path("Victim\\B"), "Value", "outside");
  registry().AddString(Path("Victim\\C"), "Value", "outside");
  // The wipe has opened A and listed B; before it opens A\B by its path, the other process
  // replaces A by a link to Victim.
  SteppedStore stepped(store(), Path("Tree\\A\\B"), kOptionOpenLink, [&] {
    registry().RemoveTree(Path("Tree\\A"));
    registry().AddLink(Path("Tree\\A"), Path("Victim"));
  });

  const RaisedError error =
      Raised([&] { DeleteKeyTree(stepped, kHkeyCurrentUser, wscratch_, L"Tree"); });

  EXPECT_FALSE(registry().KeyExists(Path("Victim\\B"))) << "the limit: a key outside was deleted";
  EXPECT_TRUE(registry().KeyExists(Path("Victim\\C")));
  EXPECT_EQ(error, Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
}

TEST_P(ConcurrentLinks, AHalfMadeLinkCompletedBeforeItsDeletionLeadsItToTheTarget) {
  registry().AddBrokenLink(Path("Tree\\P\\L"), std::nullopt);
  registry().AddString(Path("Victim\\T"), "Value", "outside");
  // The wipe found no link value on L; before its deletion by name through P, which opens P
  // without the link option, the other process makes L a whole link (here by making it anew,
  // which is the same to the wipe as writing the missing target).
  SteppedStore stepped(store(), Path("Tree\\P"), 0, [&] {
    registry().RemoveTree(Path("Tree\\P\\L"));
    registry().AddLink(Path("Tree\\P\\L"), Path("Victim\\T"));
  });

  const RaisedError error =
      Raised([&] { DeleteKeyTree(stepped, kHkeyCurrentUser, wscratch_, L"Tree"); });

  EXPECT_FALSE(registry().KeyExists(Path("Victim\\T"))) << "the limit: a key outside was deleted";
  EXPECT_TRUE(registry().KeyExists(Path("Victim")));
  EXPECT_EQ(error, Fresh(kErrorAccessDenied, L"RegDeleteKey failure"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentLinks, ::testing::ValuesIn(AllStores()), StoreName);

}  // namespace
}  // namespace tdx::test
