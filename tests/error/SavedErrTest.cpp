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
  // Each record's fields differ from one another and from what a fresh raise would give, so that
  // none can be refilled, dropped or swapped with another unnoticed.
  const RaisedError records[] = {
      {-2147024891, L"OtherSource", L"", L"C:\\help.hlp", 42},
      {5, L"", L"RegDeleteKey failure", L"", 0},
      {1, L"Source", L"Description", L"HelpFile", -7},
  };
  for (const RaisedError& original : records) {
    SCOPED_TRACE(original.Number);
    const SavedErr saved(original);
    for (int i = 0; i < 2; ++i) {  // Raise leaves the saved error unchanged
      const RaisedError again = test::Raised([&] { saved.Raise(); });
      EXPECT_EQ(again.Number, original.Number);
      EXPECT_EQ(again.Source, original.Source);
      EXPECT_EQ(again.Description, original.Description);
      EXPECT_EQ(again.HelpFile, original.HelpFile);
      EXPECT_EQ(again.HelpContext, original.HelpContext);
    }
  }
}

}  // namespace
}  // namespace tdx
