// The firmware image check: CRC-32, size limits, and what happens to the temporary image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "logger/link/FirmwareImage.h"

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Appends the body's CRC-32 low byte first, which is the layout the image check expects at the end
// of the file.
std::vector<BYTE> WithCrc(std::vector<BYTE> body) {
    const uint32_t crc = Crc32(body.data(), body.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<BYTE>(crc >> (8 * i)));
    return body;
}

void Write(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place with a new folder's name; each test works in its own
        // folder, and TearDown removes it with everything in it, ignoring errors.
        char tmpl[] = "/tmp/zs-fw-XXXXXX";
        m_dir = mkdtemp(tmpl);
        m_image = m_dir + "/fw.bin";
        // This is the same name TemporaryImagePath gives beside an image, so the check's temporary
        // file lands in the test's folder.
        m_temp = m_dir + "/Zarvo_FW_Temp.bin";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Checks an image through the test's buffer of kMaxFirmwareBody bytes, writing a good body to
    // m_temp.
    ImageCheck Check(const std::string& image) { return CheckImageFile(image, m_temp, m_body.get()); }

    std::string m_dir, m_image, m_temp;
    std::unique_ptr<BYTE[]> m_body{new BYTE[kMaxFirmwareBody]};
};

}  // namespace

TEST(Crc32Test, KnownValues) {
    struct Case {
        std::string data;
        uint32_t crc;
    };
    // These are standard CRC-32 values: empty input gives 0, and "123456789" gives the usual check
    // value 0xCBF43926.
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(4, '\0'), 0x2144DF1Cu},
    };
    for (const auto& c : cases) {
        auto b = Bytes(c.data);
        EXPECT_EQ(Crc32(b.data(), b.size()), c.crc) << c.data;
    }
}

// The temporary image sits in the image's folder under one fixed name, even when that folder is
// the root.
TEST(ImagePathTest, TemporaryImageLiesBesideTheImage) {
    EXPECT_EQ(TemporaryImagePath("/home/u/fw/T580.bin"), "/home/u/fw/Zarvo_FW_Temp.bin");
    EXPECT_EQ(FolderOf("/home/u/fw/T580.bin"), "/home/u/fw");
    EXPECT_EQ(TemporaryImagePath("/x.bin"), "/Zarvo_FW_Temp.bin");
}

TEST_F(ImageTest, GoodImageLeavesItsBodyInTheTemporaryFile) {
    // The last four bytes are 0xCBF43926, the CRC of "123456789", low byte first; only the
    // nine-byte body reaches the temporary file.
    Write(m_image, Bytes("123456789\x26\x39\xF4\xCB"));
    EXPECT_EQ(Check(m_image), ImageCheck::Good);
    EXPECT_EQ(Read(m_temp), Bytes("123456789"));
    EXPECT_EQ(Read(m_image).size(), 13u);   // the chosen file is untouched
}

TEST_F(ImageTest, EdgeSizes) {
    struct Case {
        size_t bodySize;
        bool corrupt;
        ImageCheck expected;
    };
    // A 4-byte file is a CRC over an empty body and counts as too small. A body one byte over
    // kMaxFirmwareBody is too large even with a right CRC. The largest allowed body with a damaged
    // CRC is a mismatch.
    const Case cases[] = {
        {0, false, ImageCheck::TooSmall},                   // only a CRC (0): an empty body is no image
        {1, false, ImageCheck::Good},
        {kMaxFirmwareBody, false, ImageCheck::Good},        // 819,204 bytes in all
        {kMaxFirmwareBody + 1, false, ImageCheck::TooLarge},
        {100, true, ImageCheck::Mismatch},
        {kMaxFirmwareBody, true, ImageCheck::Mismatch},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> body(c.bodySize);
        // A varying byte pattern is used, so any body copied wrongly would differ from it.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<BYTE>(i * 7 + 3);
        auto file = WithCrc(body);
        // Flipping the low bit of the CRC's top byte makes the CRC wrong by exactly one bit.
        if (c.corrupt) file.back() ^= 0x01;
        Write(m_image, file);
        EXPECT_EQ(Check(m_image), c.expected) << c.bodySize;
        if (c.expected == ImageCheck::Good) {
            EXPECT_EQ(Read(m_temp), body);
        } else {
            // No result other than Good may leave a temporary file behind.
            EXPECT_FALSE(fs::exists(m_temp)) << c.bodySize;
        }
        // Removing the temporary file here lets each case start without one.
        fs::remove(m_temp);
    }
}

TEST_F(ImageTest, ShortFilesAreRefused) {
    // Files of 0 to 4 bytes hold no body beyond the CRC, so each one is too small.
    for (size_t n = 0; n <= 4; ++n) {
        Write(m_image, std::vector<BYTE>(n, 0));
        EXPECT_EQ(Check(m_image), ImageCheck::TooSmall) << n;
        EXPECT_FALSE(fs::exists(m_temp));
    }
}

TEST_F(ImageTest, WrongCrcRemovesAStaleTemporaryFile) {
    // A temporary file from an earlier run exists, and a failing check must delete it, so that no
    // old body is left for use.
    Write(m_temp, Bytes("old copy"));
    // The top byte of the CRC is 0xCA, one less than the right 0xCB.
    Write(m_image, Bytes("123456789\x26\x39\xF4\xCA"));
    EXPECT_EQ(Check(m_image), ImageCheck::Mismatch);
    EXPECT_FALSE(fs::exists(m_temp));
    EXPECT_EQ(Read(m_image).size(), 13u);
}

TEST_F(ImageTest, UnopenableImages) {
    // A missing file, a folder and a FIFO all count as unopenable.
    EXPECT_EQ(Check(m_dir + "/missing.bin"), ImageCheck::CannotOpen);
    fs::create_directory(m_dir + "/folder.bin");
    EXPECT_EQ(Check(m_dir + "/folder.bin"), ImageCheck::CannotOpen);
    ASSERT_EQ(mkfifo((m_dir + "/pipe.bin").c_str(), 0600), 0);
    EXPECT_EQ(Check(m_dir + "/pipe.bin"), ImageCheck::CannotOpen);   // and does not wait for a writer
    EXPECT_FALSE(fs::exists(m_temp));
}

TEST_F(ImageTest, TheTemporaryFileItselfIsRefusedAndKept) {
    const auto image = WithCrc(Bytes("firmware body"));
    Write(m_temp, image);
    // The image may not be the temporary file itself, whichever way it is reached, so the check
    // compares the file rather than its name and leaves its content intact.
    EXPECT_EQ(Check(m_temp), ImageCheck::IsTemporary);
    EXPECT_EQ(Read(m_temp), image);
    // Through a symbolic link and a hard link as well.
    fs::create_symlink(m_temp, m_dir + "/link.bin");
    EXPECT_EQ(Check(m_dir + "/link.bin"), ImageCheck::IsTemporary);
    fs::create_hard_link(m_temp, m_dir + "/hard.bin");
    EXPECT_EQ(Check(m_dir + "/hard.bin"), ImageCheck::IsTemporary);
    EXPECT_EQ(Read(m_temp), image);
}

TEST_F(ImageTest, ALinkNamedLikeTheTemporaryFileIsReplacedNotWrittenThrough) {
    const std::string other = m_dir + "/precious.txt";
    Write(other, Bytes("keep me"));
    // m_temp is a symbolic link to another file; a good check must replace the link with a regular
    // file rather than write through it.
    fs::create_symlink(other, m_temp);
    Write(m_image, WithCrc(Bytes("body")));
    EXPECT_EQ(Check(m_image), ImageCheck::Good);
    EXPECT_EQ(Read(other), Bytes("keep me"));
    EXPECT_FALSE(fs::is_symlink(m_temp));
    EXPECT_EQ(Read(m_temp), Bytes("body"));
}

TEST_F(ImageTest, TemporaryFileThatCannotBeCreatedIsReported) {
    Write(m_image, WithCrc(Bytes("body")));
    // The temporary path lies in a folder that does not exist, so writing it fails while the image
    // stays as it was.
    EXPECT_EQ(CheckImageFile(m_image, m_dir + "/gone/Zarvo_FW_Temp.bin", m_body.get()), ImageCheck::CannotWriteTemporary);
    EXPECT_EQ(Read(m_image), WithCrc(Bytes("body")));
}

TEST_F(ImageTest, UnwritableFolderIsReportedAndLeavesNothing) {
    // root ignores the folder's permissions, so the refusal could not happen there.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    const std::string folder = m_dir + "/ro";
    fs::create_directory(folder);
    Write(folder + "/fw.bin", WithCrc(Bytes("body")));
    // The folder can be read and entered but not written, so the temporary file cannot be created.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(CheckImageFile(folder + "/fw.bin", folder + "/Zarvo_FW_Temp.bin", m_body.get()),
              ImageCheck::CannotWriteTemporary);
    // The permissions are restored so that TearDown can remove the folder.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(folder + "/Zarvo_FW_Temp.bin"));
}
