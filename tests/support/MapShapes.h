// The shapes a user's port map may have besides a plain file of the usual mode: a file of another mode, or a
// symbolic link (absolute or relative) to a file kept elsewhere. Whoever rewrites the map keeps its shape.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zs::test {

struct MapShape {
    enum Kind { PlainFile, AbsoluteLink, RelativeLink };
    const char* name;
    Kind kind;
    mode_t mode;   // of the file holding the map; none is what a new file gets under umask 022
};

inline constexpr MapShape kMapShapes[] = {
    {"a plain file only its owner and group read", MapShape::PlainFile, 0640},
    {"a link to a file elsewhere", MapShape::AbsoluteLink, 0600},
    {"a relative link to a file elsewhere", MapShape::RelativeLink, 0664},
};

// The file the map's text is kept in: the map itself, or kept/ports.txt beside it.
inline std::string MapShapeFile(const std::string& map, const MapShape& shape) {
    if (shape.kind == MapShape::PlainFile) return map;
    return std::filesystem::path(map).parent_path().string() + "/kept/ports.txt";
}

// What the link says.
inline std::string MapShapeLinkText(const std::string& map, const MapShape& shape) {
    return shape.kind == MapShape::RelativeLink ? std::string("kept/ports.txt") : MapShapeFile(map, shape);
}

// Makes `map` of that shape, holding `text`.
inline void MakeMapOfShape(const std::string& map, const MapShape& shape, const std::string& text) {
    namespace fs = std::filesystem;
    const std::string file = MapShapeFile(map, shape);
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), shape.mode);
    if (shape.kind != MapShape::PlainFile) fs::create_symlink(MapShapeLinkText(map, shape), map);
}

// `map` still has its shape and now holds `text`.
inline void ExpectMapOfShape(const std::string& map, const MapShape& shape, const std::string& text) {
    namespace fs = std::filesystem;
    SCOPED_TRACE(shape.name);
    if (shape.kind != MapShape::PlainFile) {
        EXPECT_TRUE(fs::is_symlink(map));
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(map, ec).string(), MapShapeLinkText(map, shape));
    } else {
        EXPECT_FALSE(fs::is_symlink(map));
    }
    const std::string file = MapShapeFile(map, shape);
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, shape.mode);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text);
}

}  // namespace zs::test
