// A real small disk for the full-disk cases: a tmpfs of its own, 64 KiB unless told, mounted on a folder
// (made when missing) and unmounted when the object goes. Mounting needs the right to (root, or a user
// namespace): where it is refused, Ready() is false and Why() says why, and the test skips:
//     zs::test::SmallDisk disk(m_dir + "/small");
//     if (!disk.Ready()) GTEST_SKIP() << disk.Why();
#pragma once
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zs::test {

class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir, size_t bytes = 64 * 1024) : m_dir(dir), m_bytes(bytes) {
        ::mkdir(dir.c_str(), 0755);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        m_ready = ::mount("zs-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_ready) m_why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_ready) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Why() const { return m_why; }
    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Another program's file takes the rest of the disk, to the last byte.
    void Fill(const std::string& name = "filler") const {
        const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
    }
    // Another program's file takes all but about `room` bytes of the disk.
    void FillAllBut(size_t room, const std::string& name = "filler") const {
        const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const std::string bytes(m_bytes > room ? m_bytes - room : 0, 'x');
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
    // The disk turns read-only, as a card whose lock is slid: what is on it stays readable.
    bool ReadOnly() const {
        return ::mount(nullptr, m_dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    // Room again: the filling file removed.
    void Free(const std::string& name = "filler") const { ::unlink(Path(name).c_str()); }

private:
    std::string m_dir;
    size_t m_bytes;
    bool m_ready = false;
    std::string m_why;
};

}  // namespace zs::test
