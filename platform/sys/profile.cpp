/*
 * Keeps the chosen screen profile in one atomic, so any thread reads it without a lock.
 */
#include "platform/sys/profile.h"
#include <atomic>

namespace zs::sys {
namespace {
std::atomic<ScreenProfile> g_profile{ScreenProfile::kDesktop};
}  // namespace

void SetScreenProfile(ScreenProfile profile) { g_profile = profile; }
ScreenProfile CurrentScreenProfile() { return g_profile; }

}  // namespace zs::sys
