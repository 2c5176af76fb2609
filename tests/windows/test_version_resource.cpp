// The program's resource script is linked into this test executable: it reads its own
// version record and icons back the way Explorer and the shell do.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::wstring ownExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

class VersionRecord : public testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring path = ownExecutablePath();
        ASSERT_FALSE(path.empty());
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version record, error " << GetLastError();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
    }

    // Returns the value's address and its length (in characters for text values).
    const void* query(const std::wstring& subBlock, UINT* length = nullptr)
    {
        void* value = nullptr;
        UINT valueLength = 0;
        if (!VerQueryValueW(block_.data(), subBlock.c_str(), &value, &valueLength))
            return nullptr;
        if (length != nullptr)
            *length = valueLength;
        return value;
    }

    std::wstring text(const std::wstring& name)
    {
        UINT length = 0;
        const auto* value =
            static_cast<const wchar_t*>(query(L"\\StringFileInfo\\041004B0\\" + name, &length));
        if (value == nullptr)
            return L"(missing)";
        // The length counts the terminating zero.
        return std::wstring(value, length > 0 ? length - 1 : 0);
    }

private:
    std::vector<std::byte> block_;
};

TEST_F(VersionRecord, IsItalianInUtf16)
{
    UINT length = 0;
    const auto* translations =
        static_cast<const std::uint16_t*>(query(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translations, nullptr);
    ASSERT_EQ(length, 4u) << "exactly one language and code page";
    EXPECT_EQ(translations[0], 0x0410) << "Italian (Italy)";
    EXPECT_EQ(translations[1], 1200) << "UTF-16";
}

TEST_F(VersionRecord, FixedFileVersionIs0_1_3_0)
{
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(query(L"\\"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 0);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 1);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 3);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
}

TEST_F(VersionRecord, NamesTheProductVersionAndInternalName)
{
    EXPECT_EQ(text(L"ProductVersion"), L"1.0.0.0");
    EXPECT_EQ(text(L"InternalName"), L"Nocturo");
}

#pragma pack(push, 2)
// One entry of an icon group as the resource compiler stores it.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD iconId;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

const void* lockedResource(HRSRC resource)
{
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    return loaded != nullptr ? LockResource(loaded) : nullptr;
}

// Each icon group holds its sizes, in this order, each a 4-bit image of that size with
// its mask; Windows picks the size it needs (MAINICON's 32 x 32 at 96 DPI, 48 x 48 at
// 144), the shell the tray's small icon (16, or 24 at 144 DPI).
struct IconGroupCase {
    const wchar_t* name;
    std::vector<int> sizes;
};

class IconGroup : public testing::TestWithParam<IconGroupCase> {};

TEST_P(IconGroup, HoldsEachSizeIn16Colours)
{
    const IconGroupCase& c = GetParam();
    const HRSRC group = FindResourceW(nullptr, c.name, RT_GROUP_ICON);
    ASSERT_NE(group, nullptr) << "no icon group";
    const auto* header = static_cast<const GroupIconHeader*>(lockedResource(group));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->type, 1) << "an icon, not a cursor";
    ASSERT_EQ(header->count, c.sizes.size());

    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        const GroupIconEntry& entry = entries[i];
        const int size = c.sizes[i];
        SCOPED_TRACE(size);
        EXPECT_EQ(entry.width, size);
        EXPECT_EQ(entry.height, size);
        EXPECT_TRUE(entry.colorCount == 16 || entry.bitCount == 4)
            << "colours " << int{entry.colorCount} << ", bits " << entry.bitCount;

        // The image the entry points at must itself be the 4-bit picture of that size
        // (its height counts the AND mask too).
        const HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(entry.iconId), RT_ICON);
        ASSERT_NE(image, nullptr) << "the group points at a missing icon image";
        EXPECT_EQ(SizeofResource(nullptr, image), entry.bytesInResource);
        const auto* bitmap = static_cast<const BITMAPINFOHEADER*>(lockedResource(image));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->biWidth, size);
        EXPECT_EQ(bitmap->biHeight, 2 * size);
        EXPECT_EQ(bitmap->biBitCount, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, IconGroup,
                         testing::Values(IconGroupCase{L"MAINICON", {32, 48, 64}},
                                         IconGroupCase{L"CLOCKICON", {16, 22, 24, 32, 48}}),
                         [](const auto& test) {
                             return std::string(test.param.name[0] == L'M' ? "MainIcon"
                                                                           : "ClockIcon");
                         });

} // namespace
