// The photo KML: the track's KML document in which every point that received photos carries a
// description with the photos' times and pictures and the photo marker style. Lines end in CR LF;
// the caller writes the text as UTF-16 (CCodePageTextFile), so the declaration names UTF-16.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "logger/photos/PhotoMatching.h"

namespace zs::photos {

struct PhotoKmlInput {
    const std::vector<LinkPoint>& points;
    const std::vector<PhotoEntry>& photos;
    const std::vector<PhotoOrderEntry>& order;  // ascending adjusted time, with the matches
    int64_t calibrationSeconds = 0;
};

// Receives the document in pieces of whole lines; false stops the writing.
using KmlTextFn = std::function<bool(std::string_view text)>;
// Runs right after a matched photo's lines (the GPS copy is written there).
using MatchedPhotoFn = std::function<void(const PhotoEntry& photo, const LinkPoint& point)>;

// False when `write` failed.
bool WritePhotoKml(const PhotoKmlInput& input, const KmlTextFn& write, const MatchedPhotoFn& onMatched);

// The photo's path as the src value of an img element: '"', control bytes and the '>' of "]]>" are
// percent-encoded so that no name can end the attribute or the CDATA section.
std::string KmlImageSource(const std::string& path);

}  // namespace zs::photos
