#include <gtest/gtest.h>

#include "error/RaisedError.h"
#include "error/SavedErr.h"
#include "support/Raised.h"

namespace tdx {
namespace {

TEST(RaisedError, FreshRaiseNamesTheApplicationAsItsSource) {
  const RaisedError e = test::Raised([] { RaiseError(5, L"RegDeleteKey failure"); });
  EXPECT_EQ(e, (RaisedError{5, L"TDXRegistryWipe", L"RegDeleteKey failure", L"", 0}));
}

TEST(SavedErr, RaisesTheSameFiveFieldsAgain) {
  // Every field differs from what a fresh raise would give, so none can be refilled unnoticed.
  const RaisedError original{-2147024891, L"OtherSource", L"", L"C:\\help.hlp", 42};
  const SavedErr saved(original);
  for (int i = 0; i < 2; ++i) {  // Raise leaves the saved error unchanged
    try {
      saved.Raise();
      FAIL() << "Raise returned";
    } catch (const RaisedError& again) {
      EXPECT_EQ(again, original);
    }
  }
}

}  // namespace
}  // namespace tdx
