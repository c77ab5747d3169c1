/*
 * Provides the photo tests' shared helpers: a scratch folder per test inside one temporary folder
 * per process, shell and exiftool runs whose stdout comes back as text, and MakeSynthetic, which
 * builds a TIFF block with testjpeg::Tiff and wraps it into a JPEG around a real fixture photo's
 * image data. MakeSynthetic first adds every part in the order the layout options ask for, because
 * the builder lays parts out in that order. Only then does it fill the directories with entries
 * and link them. ExifDate and WritePhoto turn a UTC time into camera date text and a default
 * synthetic photo.
 */
#include "tests/photos/PhotoTestSupport.h"

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>
#include "platform/sys/timezone.h"

namespace phototest {

namespace {

// One folder per test process, made unique by the system (a process id may repeat in another pid namespace
// sharing /tmp), so that suites running at once never meet; removed when the process ends.
struct ProcessFolder {
    std::filesystem::path path = MakeFolder();
    static std::filesystem::path MakeFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zs-photos-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the writable buffer in place and creates the
        // folder, so the returned path is tmpl itself.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
        return tmpl;
    }
    ~ProcessFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal at process exit from throwing out of a
        // destructor.
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string ScratchFolder() {
    // Function-local static: the process folder is made on the first call and removed when statics
    // are destroyed at exit.
    static ProcessFolder process;
    // This must be called while a test runs, since the folder is named from the current test's
    // info.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised suites and tests carry '/' in their names (for example Fixtures/CameraPhoto),
    // which would otherwise create nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path dir = process.path / name;
    // Clears whatever an earlier run of the same test left, so each test starts with an empty
    // folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string Run(const std::string& command) {
    std::string out;
    // pclose is the deleter, so the pipe is closed on every return; a failed popen yields an empty
    // string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

std::vector<std::string> Exiftool(const std::string& args, const std::string& path) {
    // The path is single-quoted for the shell, and stderr is sent to /dev/null so only exiftool's
    // stdout lines come back.
    std::istringstream in(Run(std::string(ZS_EXIFTOOL) + " " + args + " '" + path + "' 2>/dev/null"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

testjpeg::Bytes MakeSynthetic(const Synthetic& s) {
    using namespace testjpeg;
    const Bytes real = ReadFile(Fixture("exif-org__canon-ixus.jpg"));
    const Bytes tail = TailAfterExif(real);
    // The real photo's JPEG thumbnail: 5342 bytes at 1536 from the start of the file.
    const Bytes thumbnail(real.begin() + 1536, real.begin() + 1536 + 5342);

    Tiff t(s.big);
    // A raw next-directory value replaces the link to IFD1, so IFD1 and its thumbnail exist only
    // when none is asked for.
    const bool withIfd1 = s.rawNextIfd == 0;
    int ifd1 = -1, thumb = -1;
    auto addThumbnail = [&] {
        ifd1 = t.AddDirectory();
        // 48 * 8 * 3 = 1152 bytes, matching the width 48, height 8 and three 8-bit samples per
        // pixel written into IFD1 below.
        thumb = t.AddBlob(s.stripThumbnail ? Bytes(48 * 8 * 3, 0x5A) : thumbnail);
    };
    // Parts lie in the order added, so with the defaults the layout is IFD0, EXIF, maker note,
    // interop, IFD1, thumbnail.
    if (withIfd1 && s.ifd1First) addThumbnail();
    if (s.ifd0Later) t.AddBlob(Bytes(16, 0xEE));
    // The header is pointed at these two zero bytes, so a reader first meets a count of zero, and
    // IFD0's real count follows it.
    const int zeroCount = s.ifd0ZeroCount ? t.AddBlob(Bytes(2, 0)) : -1;
    const int ifd0 = t.AddDirectory();
    t.SetFirstDirectory(zeroCount >= 0 ? zeroCount : ifd0);
    const int exif = t.AddDirectory();
    int note = -1;
    if (s.makerNote) {
        const size_t size = MakerNoteSize(s.makerHeader, s.makerEntries, s.canonFooter);
        note = t.AddBlob(size, MakerNote(s.big, s.makerHeader, s.makerEntries, s.canonFooter));
    }
    const int interop = t.AddDirectory();
    const int gps = s.gpsDirectory ? t.AddDirectory() : -1;
    if (withIfd1 && !s.ifd1First) addThumbnail();

    t.Ascii(ifd0, 0x010F, s.make);
    t.Ascii(ifd0, 0x0110, "Synthetic Model");
    t.Short(ifd0, 0x0112, 1);
    t.Rational(ifd0, 0x011A, 180, 1);
    t.Rational(ifd0, 0x011B, 180, 1);
    t.Short(ifd0, 0x0128, 2);
    t.Ascii(ifd0, 0x0132, s.date);
    if (s.padding) {
        // With padding 1000 the value is 999 'c' characters plus a NUL, a 1000-byte out-of-line
        // value that enlarges the segment.
        Bytes text(s.padding - 1, 'c');
        text.push_back(0);
        t.Add(ifd0, 0x8298, 2, uint32_t(s.padding), text);
    }
    t.PointTo(ifd0, 0x8769, exif);
    if (gps >= 0) t.PointTo(ifd0, 0x8825, gps);
    if (withIfd1) t.SetNext(ifd0, ifd1);
    else t.SetNextRaw(ifd0, s.rawNextIfd);

    t.Add(exif, 0x9000, 7, 4, {'0', '2', '2', '0'});
    // Four bytes fit inline, so the value field holds rawDateOffset, and the count of 20 makes
    // readers take it as the date text's offset.
    if (s.rawDateOffset) t.Add(exif, 0x9003, 2, 20, t.U32(s.rawDateOffset));
    else t.Ascii(exif, 0x9003, s.date);
    t.Ascii(exif, 0x9004, s.date);
    t.Rational(exif, 0x9204, 0, 3);
    if (note >= 0) t.Embed(exif, 0x927C, 7, note);
    t.PointTo(exif, 0xA005, interop);
    t.Ascii(interop, 0x0001, "R98");
    t.Add(interop, 0x0002, 7, 4, {'0', '1', '0', '0'});
    if (gps >= 0) t.Add(gps, 0x0000, 1, 4, {2, 2, 0, 0});
    if (withIfd1) {
        if (s.stripThumbnail) {
            t.Short(ifd1, 0x0100, 48);
            t.Short(ifd1, 0x0101, 8);
            // Three SHORTs of 8 make 6 bytes, so this value goes out of line.
            Bytes bits = t.U16(8);
            for (int i = 0; i < 2; ++i) {
                Bytes b = t.U16(8);
                bits.insert(bits.end(), b.begin(), b.end());
            }
            t.Add(ifd1, 0x0102, 3, 3, bits);
            t.Short(ifd1, 0x0103, 1);
            t.Short(ifd1, 0x0106, 2);
            t.PointTo(ifd1, 0x0111, thumb);
            t.Short(ifd1, 0x0115, 3);
            t.Short(ifd1, 0x0116, 8);
            t.Long(ifd1, 0x0117, 48 * 8 * 3);
        } else {
            t.Short(ifd1, 0x0103, 6);
            t.PointTo(ifd1, 0x0201, thumb);
            t.Long(ifd1, 0x0202, uint32_t(thumbnail.size()));
        }
    }
    // Build fixes every part's offset before the block is wrapped around the real photo's tail.
    return Jpeg(t.Build(), s.before, tail);
}

std::string ExifDate(int64_t utcSeconds) {
    zs::sys::CivilTime c;
    zs::sys::ToUtcTime(utcSeconds, &c);
    char buf[32];
    // Zero-padded fields give the fixed 19-character form; 1209607200 becomes 2008:05:01 02:00:00.
    std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

void WritePhoto(const std::string& path, int64_t utcSeconds) {
    Synthetic s;
    s.date = ExifDate(utcSeconds);
    testjpeg::WriteFile(path, MakeSynthetic(s));
}

}  // namespace phototest
