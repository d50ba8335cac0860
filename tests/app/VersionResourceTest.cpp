// The version resource is parsed from the program's own image: a block that is cut short,
// misnamed or unsigned gives no version, and no read goes past the block.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "AppVersion.h"

namespace tdx::app {
namespace {

using Block = std::vector<std::byte>;

void PutWord(Block& block, std::size_t offset, WORD value) {
  std::memcpy(block.data() + offset, &value, sizeof value);
}

void AppendWord(Block& block, WORD value) {
  block.resize(block.size() + sizeof value);
  PutWord(block, block.size() - sizeof value, value);
}

// A VS_VERSIONINFO block as windres writes it: header, key, padding, fixed info, then a child.
Block WellFormedBlock() {
  Block block;
  AppendWord(block, 0);  // length, set below
  AppendWord(block, sizeof(VS_FIXEDFILEINFO));
  AppendWord(block, 0);  // binary
  for (const char16_t c : std::u16string_view(u"VS_VERSION_INFO")) {
    AppendWord(block, c);
  }
  AppendWord(block, 0);
  block.resize((block.size() + 3) & ~std::size_t{3});
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  info.dwStrucVersion = 0x10000;
  info.dwFileVersionMS = 3 << 16 | 4;
  info.dwFileVersionLS = 12;
  const std::size_t at = block.size();
  block.resize(at + sizeof info);
  std::memcpy(block.data() + at, &info, sizeof info);
  block.resize(block.size() + 68);  // a VarFileInfo child stands here
  PutWord(block, 0, static_cast<WORD>(block.size()));
  return block;
}

constexpr std::size_t kKeyOffset = 6;
constexpr std::size_t kInfoOffset = 40;

TEST(VersionResource, WellFormedBlockGivesItsFixedFileInfo) {
  const auto info = ParseFixedFileInfo(WellFormedBlock());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(FormatCaption(*info), L"Tandrel Registry Wiper v3.4.12");
}

TEST(VersionResource, EveryBlockCutShortGivesNothing) {
  const Block whole = WellFormedBlock();
  // Cut before the end of the fixed info, with the length field telling the truth or not.
  for (std::size_t size = 0; size < kInfoOffset + sizeof(VS_FIXEDFILEINFO); ++size) {
    const Block cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ParseFixedFileInfo(cut).has_value()) << size << " bytes, length unchanged";
    if (size >= sizeof(WORD)) {
      Block honest = cut;
      PutWord(honest, 0, static_cast<WORD>(size));
      EXPECT_FALSE(ParseFixedFileInfo(honest).has_value()) << size << " bytes, length " << size;
    }
  }
}

TEST(VersionResource, MalformedBlocksGiveNothing) {
  const struct {
    const char* what;
    std::function<void(Block&)> spoil;
  } cases[] = {
      {"length beyond the resource",
       [](Block& b) { PutWord(b, 0, static_cast<WORD>(b.size() + 1)); }},
      {"length cuts the fixed info", [](Block& b) { PutWord(b, 0, kInfoOffset + 51); }},
      {"value shorter than the fixed info", [](Block& b) { PutWord(b, 2, 51); }},
      {"another key", [](Block& b) { PutWord(b, kKeyOffset, u'X'); }},
      {"key without its NUL", [](Block& b) { PutWord(b, kKeyOffset + 30, u'X'); }},
      {"no signature", [](Block& b) { std::memset(b.data() + kInfoOffset, 0, sizeof(DWORD)); }},
      // 0xFEEF04BC, one bit off VS_FFI_SIGNATURE.
      {"another signature", [](Block& b) { PutWord(b, kInfoOffset, 0x04BC); }},
  };
  for (const auto& c : cases) {
    Block block = WellFormedBlock();
    c.spoil(block);
    EXPECT_FALSE(ParseFixedFileInfo(block).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace tdx::app
