#ifndef OSX_IO_PLATFORMIDENTITY_H_
#define OSX_IO_PLATFORMIDENTITY_H_

// The platform the launcher reports itself as, wherever it actually runs: the pages and the
// game servers know the launcher only under this identity.
namespace PlatformIdentity {

// The operating system's name in the system information.
inline constexpr char kName[] = "osx";
inline constexpr char kArchitecture[] = "x86_64";
// The operating system's name in the user agent.
inline constexpr char kUserAgentSystem[] = "Mac OS X";

}  // namespace PlatformIdentity

#endif  // OSX_IO_PLATFORMIDENTITY_H_
