// Reads the resource table of built programs back through the system's resource calls: the icon
// group "AAA", the program file's own icon group 1 over the same images, and the file version.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestHandles.h"

namespace {

// A program file loaded only to read its resources.
tdx::UniqueModule LoadData(const std::string& path) {
  // Maps the file as data, so none of its code runs and its imports are not resolved. The result
  // is null when the file cannot be loaded; callers check that before use.
  return tdx::UniqueModule(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// A resource name: a number, or a text (which the system hands back in capitals).
struct ResName {
  // Counts only while text is empty.
  WORD id = 0;
  std::string text;

  // For a text, the pointer leads into this object and is good only while the object lives
  // unchanged. For a number, it is the number itself in pointer form and must not be read through.
  [[nodiscard]] LPCSTR get() const { return text.empty() ? MAKEINTRESOURCEA(id) : text.c_str(); }
  bool operator==(const ResName&) const = default;
};

void PrintTo(const ResName& name, std::ostream* out) {
  if (name.text.empty()) {
    *out << '#' << name.id;
  } else {
    *out << '"' << name.text << '"';
  }
}

// Id and Named leave the other field at zero or empty, because the defaulted comparison looks at
// both.
ResName Id(WORD id) { return ResName{id, {}}; }
ResName Named(std::string text) { return ResName{0, std::move(text)}; }

// Called by the system once for each name; param carries the address of the caller's vector.
// Returning TRUE asks for the next name, where FALSE would end the enumeration early.
BOOL CALLBACK AddName(HMODULE /*module*/, LPCSTR /*type*/, LPSTR name, LONG_PTR param) {
  auto& out = *reinterpret_cast<std::vector<ResName>*>(param);
  // The test must come first: a numeric name is no address, and reading it as text would crash. A
  // text is copied, since the system's buffer is only lent for the call.
  if (IS_INTRESOURCE(name)) {
    out.push_back(Id(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))));
  } else {
    out.push_back(Named(name));
  }
  return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE /*module*/, LPCSTR /*type*/, LPCSTR /*name*/, WORD language,
                          LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// The names of every resource of the type, in the order the system enumerates them.
std::vector<ResName> Names(HMODULE module, LPCSTR type) {
  // The enumeration's own result is not looked at: if it fails, the list stays empty and the
  // caller's comparison fails.
  std::vector<ResName> names;
  ::EnumResourceNamesA(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

std::vector<WORD> Languages(HMODULE module, LPCSTR type, const ResName& name) {
  std::vector<WORD> languages;
  ::EnumResourceLanguagesA(module, type, name.get(), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

using Bytes = std::vector<std::uint8_t>;

// The resource's bytes in exactly that language; empty when there is none.
Bytes Load(HMODULE module, LPCSTR type, const ResName& name, WORD language) {
  HRSRC found = ::FindResourceExA(module, type, name.get(), language);
  if (found == nullptr) {
    return {};
  }
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
  if (data == nullptr) {
    return {};
  }
  // Copies the bytes out of the mapped file, so they can outlive the module.
  return Bytes(data, data + ::SizeofResource(module, found));
}

// Copies instead of casting, as a field may lie at an unaligned offset. A field that does not fit
// wholly in the bytes reads as zero, so a short resource shows up as a wrong value, not as a read
// past the end.
template <typename T>
T Read(const Bytes& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) {
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
  }
  return value;
}

// PNG stores its numbers with the high byte first: 00 00 01 00 gives 256. Bytes beyond the end are
// left out.
std::uint32_t ReadBigEndian32(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) {
    value = (value << 8U) | bytes[offset + i];
  }
  return value;
}

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
static_assert(kEnglishUs == 1033);

struct Image {
  int size;
  WORD bits;
  bool png;
};

// The seven images of both groups, in the order of the group.
const Image kImages[] = {
    {48, 24, false}, {32, 24, false}, {16, 24, false}, {256, 32, true},
    {48, 32, false}, {32, 32, false}, {16, 32, false},
};

// One entry of an icon group, with its single-byte fields widened to int so that a failed check
// prints numbers and not characters.
struct GroupEntry {
  int width;
  int height;
  int colours;
  int reserved;
  int planes;
  int bits;
  std::uint32_t bytes;
  int id;
};

// Splits an icon group into its entries: a header of 6 bytes, then 14 bytes for each image, so
// seven images take 104. In this resource form an entry ends in the 2-byte id of an RT_ICON
// resource, where an .ico file has a 4-byte offset.
std::vector<GroupEntry> ParseGroup(const Bytes& group) {
  std::vector<GroupEntry> entries;
  EXPECT_GE(group.size(), 6U);
  EXPECT_EQ(Read<WORD>(group, 0), 0);  // reserved
  EXPECT_EQ(Read<WORD>(group, 2), 1);  // an icon, not a cursor
  const WORD count = Read<WORD>(group, 4);
  EXPECT_EQ(group.size(), 6U + 14U * count);
  // Bounded by the bytes at hand and not by the stored count, so a wrong count fails the check
  // above without a read past the end.
  for (std::size_t at = 6; at + 14 <= group.size(); at += 14) {
    entries.push_back(GroupEntry{group[at], group[at + 1], group[at + 2], group[at + 3],
                                 Read<WORD>(group, at + 4), Read<WORD>(group, at + 6),
                                 Read<DWORD>(group, at + 8), Read<WORD>(group, at + 12)});
  }
  return entries;
}

// Checks one icon group: its entries, in order, against kImages, and each image's own bytes.
// Returns the images' bytes.
std::vector<Bytes> CheckGroup(HMODULE module, const ResName& name, WORD language, int firstId) {
  const std::vector<GroupEntry> entries = ParseGroup(Load(module, RT_GROUP_ICON, name, language));
  std::vector<Bytes> images;
  // Only non-fatal checks are possible in a function that returns a value, so the loop has to stop
  // at the shorter of the two lists itself.
  EXPECT_EQ(entries.size(), std::size(kImages));
  for (std::size_t i = 0; i < entries.size() && i < std::size(kImages); ++i) {
    const Image& want = kImages[i];
    const GroupEntry& entry = entries[i];
    SCOPED_TRACE("image " + std::to_string(i + 1));
    const int side = want.size == 256 ? 0 : want.size;  // 256 is written as 0
    EXPECT_EQ(entry.width, side);
    EXPECT_EQ(entry.height, side);
    EXPECT_EQ(entry.colours, 0);
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits, want.bits);
    // Ids run on without a gap from firstId: 1 to 7 for "AAA", 30001 to 30007 for group 1.
    EXPECT_EQ(entry.id, firstId + static_cast<int>(i));

    const ResName imageName = Id(static_cast<WORD>(entry.id));
    // Each image exists in one language only, that of its group.
    EXPECT_EQ(Languages(module, RT_ICON, imageName), std::vector<WORD>{language});
    Bytes image = Load(module, RT_ICON, imageName, language);
    EXPECT_EQ(image.size(), entry.bytes);
    if (want.png) {
      const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      // 8 bytes of signature, then the IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
      // checksum, 33 in all. A shorter image is left out of the returned list, since the checks
      // below index into it directly.
      if (image.size() < 33U) {  // signature and header chunk
        ADD_FAILURE() << "PNG image of " << image.size() << " bytes";
        continue;
      }
      EXPECT_EQ(std::memcmp(image.data(), signature, sizeof signature), 0);
      EXPECT_EQ(std::memcmp(image.data() + 12, "IHDR", 4), 0);
      EXPECT_EQ(ReadBigEndian32(image, 16), 256U);  // width
      EXPECT_EQ(ReadBigEndian32(image, 20), 256U);  // height
      EXPECT_EQ(image[24], 8);                      // bits per channel
      EXPECT_EQ(image[25], 6);                      // RGBA: 32 bits a pixel
    } else {
      // The other images are bitmaps without a file header, so the resource begins with the info
      // header.
      const auto header = Read<BITMAPINFOHEADER>(image, 0);
      EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
      EXPECT_EQ(header.biWidth, want.size);
      EXPECT_EQ(header.biHeight, 2 * want.size);  // colour and mask
      EXPECT_EQ(header.biPlanes, 1);
      EXPECT_EQ(header.biBitCount, want.bits);
      EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
      // Bytes in a row of pixels, rounded up to a multiple of 4. At 48 pixels, 24 bits give 144
      // and the 1-bit mask gives 8, so that image takes 40 + 144 * 48 + 8 * 48 = 7336 bytes. No
      // colour table is counted, as 24 and 32 bits need none.
      const auto stride = [](int bits, int width) { return (bits * width + 31) / 32 * 4; };
      const auto colour = static_cast<std::size_t>(stride(want.bits, want.size) * want.size);
      const auto mask = static_cast<std::size_t>(stride(1, want.size) * want.size);
      EXPECT_EQ(image.size(), sizeof(BITMAPINFOHEADER) + colour + mask);
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::string Here() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

struct Version {
  unsigned major, minor, third, revision;
  bool operator==(const Version&) const = default;
};

void PrintTo(const Version& v, std::ostream* out) {
  *out << v.major << '.' << v.minor << '.' << v.third << '.' << v.revision;
}

// FILEVERSION and PRODUCTVERSION of the file, as the version calls read them.
std::pair<Version, Version> FileVersion(const std::string& path) {
  // The call requires this output but only sets it to zero.
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  EXPECT_NE(size, 0U) << path;
  // VerQueryValueA hands back a pointer into this block, so the numbers are copied into Version
  // values before it goes.
  std::vector<char> block(size);
  if (size == 0 || ::GetFileVersionInfoA(path.c_str(), 0, size, block.data()) == FALSE) {
    ADD_FAILURE() << "no version resource in " << path;
    return {};
  }
  void* data = nullptr;
  UINT length = 0;
  // The root block, which holds the fixed file information.
  char root[] = "\\";
  if (::VerQueryValueA(block.data(), root, &data, &length) == FALSE ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    ADD_FAILURE() << "no fixed file information in " << path;
    return {};
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(data);
  EXPECT_EQ(info->dwSignature, 0xFEEF04BDU);
  const auto split = [](DWORD ms, DWORD ls) {
    return Version{HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls)};
  };
  return {split(info->dwFileVersionMS, info->dwFileVersionLS),
          split(info->dwProductVersionMS, info->dwProductVersionLS)};
}

// The program files that carry the resources at the project's version: this test itself, which
// links them, and the program when it is built.
std::vector<std::string> ProgramFiles() {
  // This test's own file must stay first, because the suite's name generator calls index 0
  // "ThisTest".
  std::vector<std::string> files{Here()};
#ifdef TDX_APP_EXE
  files.emplace_back(TDX_APP_EXE);
#endif
  return files;
}

class ResourceTable : public testing::TestWithParam<std::string> {};

TEST_P(ResourceTable, HoldsTheIconGroupAAAInUsEnglishOverImagesOneToSeven) {
  const tdx::UniqueModule module = LoadData(GetParam());
  ASSERT_NE(module.get(), nullptr) << GetParam();

  EXPECT_EQ(Names(module.get(), RT_GROUP_ICON), (std::vector<ResName>{Named("AAA"), Id(1)}));
  EXPECT_EQ(Languages(module.get(), RT_GROUP_ICON, Named("AAA")), std::vector<WORD>{kEnglishUs});
  const std::vector<Bytes> images = CheckGroup(module.get(), Named("AAA"), kEnglishUs, 1);
  ASSERT_EQ(images.size(), 7U);
  // Each 24-bit image's mask leaves out just the pixels that its 32-bit twin covers less than
  // half: an edge pixel left in would show as a black dot, as its colour is left black.
  for (std::size_t i = 0; i < 3; ++i) {
    const int size = kImages[i].size;
    const auto maskStride = static_cast<std::size_t>((size + 31) / 32 * 4);
    const auto maskAt =
        sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>((size * 3 + 3) / 4 * 4 * size);
    const auto pixels = static_cast<std::size_t>(size * size);
    if (images[i].size() < maskAt + maskStride * static_cast<std::size_t>(size) ||
        images[i + 4].size() < sizeof(BITMAPINFOHEADER) + pixels * 4) {
      ADD_FAILURE() << size << " x " << size << ": an image is cut short";
      continue;
    }
    int wrong = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(size); ++row) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(size); ++x) {
        const bool left = ((images[i][maskAt + row * maskStride + x / 8] >> (7 - x % 8)) & 1U) != 0;
        const std::uint8_t alpha =
            images[i + 4]
                  [sizeof(BITMAPINFOHEADER) + (row * static_cast<std::size_t>(size) + x) * 4 + 3];
        wrong += left != (alpha < 128) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << size << " x " << size;
  }
}

TEST_P(ResourceTable, HoldsTheSameSevenImagesAsGroupOneLanguageNeutral) {
  const tdx::UniqueModule module = LoadData(GetParam());
  ASSERT_NE(module.get(), nullptr) << GetParam();

  EXPECT_EQ(Languages(module.get(), RT_GROUP_ICON, Id(1)), std::vector<WORD>{kNeutral});
  const std::vector<Bytes> app = CheckGroup(module.get(), Id(1), kNeutral, 30001);
  const std::vector<Bytes> aaa = CheckGroup(module.get(), Named("AAA"), kEnglishUs, 1);
  // Fatal, because the loop indexes both lists by the length of one.
  ASSERT_EQ(app.size(), aaa.size());
  for (std::size_t i = 0; i < app.size(); ++i) {
    // Compared inside EXPECT_TRUE so that a mismatch prints the two image numbers and not every
    // byte.
    EXPECT_TRUE(app[i] == aaa[i]) << "image " << 30001 + i << " differs from image " << i + 1;
  }

  // No other icon images: 1 to 7 and 30001 to 30007, nothing else.
  std::vector<ResName> want;
  for (WORD id = 1; id <= 7; ++id) {
    want.push_back(Id(id));
  }
  for (WORD id = 30001; id <= 30007; ++id) {
    want.push_back(Id(id));
  }
  // Compares order as well: the numeric ids are enumerated in ascending order.
  EXPECT_EQ(Names(module.get(), RT_ICON), want);
}

TEST_P(ResourceTable, RecordsTheProjectVersionAsMajorMinorZeroRevision) {
  // The third number is fixed at zero, and the project's revision goes in the fourth.
  const Version want{TDX_VERSION_MAJOR, TDX_VERSION_MINOR, 0, TDX_VERSION_REVISION};
  const auto [file, product] = FileVersion(GetParam());
  EXPECT_EQ(file, want);
  EXPECT_EQ(product, want);
}

INSTANTIATE_TEST_SUITE_P(Programs, ResourceTable, testing::ValuesIn(ProgramFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // Tells the programs apart by index alone, which holds while
                           // ProgramFiles returns two files at most.
                           return param.index == 0 ? std::string("ThisTest")
                                                   : std::string("TDXRegistryWipe");
                         });

// Resources built at other versions, as tdx_add_resources makes them for any build.
TEST(ResourceVersion, FollowsTheVersionTheResourcesWereBuiltWith) {
  // Both probes carry versions of their own, so a version fixed in the resource script could not
  // match the two of them. A name such as 10_0_3 has three numbers; the zero goes in before the
  // last, giving 10.0.0.3.
  const struct {
    const char* file;
    Version want;
  } cases[] = {
      {TDX_PROBE_3_4_12, {3, 4, 0, 12}},
      {TDX_PROBE_10_0_3, {10, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto [file, product] = FileVersion(c.file);
    EXPECT_EQ(file, c.want);
    EXPECT_EQ(product, c.want);
  }
}

}  // namespace
